// CWavADPcm: reads a WAV file's RIFF chunks, its fmt header and its sample data.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "media/sounds/CWavADPcm.h"
#include "media/sounds/pcm_conversion.h"
#include "records/byte_order.h"

namespace {

// The bytes of "RIFF" and its 32-bit length.
constexpr uint32_t kRiffHeadBytes = 8;
constexpr uint32_t kFmtChunkStart = 20; // "RIFF", size, "WAVE", "fmt ", fmt length
constexpr uint32_t kChunkHeaderBytes = 8;
// A skipped chunk that claims this length or more is refused.
constexpr uint32_t kLargestSkippedChunk = 0x7FFFFFFF;

// RIFF chunks are padded to an even length; the pad byte is not counted in the chunk length.
uint64_t paddedChunkLength(uint32_t length) {
    // Widened to 64 bits so that 0xFFFFFFFF plus its pad byte cannot wrap to 0. A length of 3
    // becomes 4, and 16 stays 16.
    return uint64_t{length} + (length & 1);
}

// The chunk walk of both header readers, over any source that reads at an offset.
template <typename ReadAt>
bool readWaveLayout(ReadAt readAt, uint64_t fileLength, uint8_t* riffHead,
                    wave_file_header_s* header, uint32_t* dataLength, uint64_t* dataStart) {
    *dataLength = 0;
    // The RIFF length covers everything after the first 8 bytes, so it plus 8 must equal the
    // source length exactly. The 64-bit sum keeps 0xFFFFFFFF from wrapping, and dataLength is
    // cleared first so every refusal reports 0.
    if (!readAt(0, riffHead, kRiffHeadBytes) ||
        byte_order::loadLittleEndian(riffHead + 4, 4) + 8ull != fileLength)
        return false;
    // The header is read just after the RIFF head and its first 8 bytes must spell "WAVEfmt ";
    // fmtLength comes from this same read.
    if (!readAt(kRiffHeadBytes, header, sizeof *header) ||
        std::memcmp(header->wave, "WAVEfmt ", 8) != 0)
        return false;
    // The next chunk lies at 20 + 16 = 36 after a plain PCM fmt body. A huge fmt length only
    // points past the source, so the read below fails.
    uint64_t chunk = kFmtChunkStart + paddedChunkLength(header->fmtLength);
    uint8_t chunkHeader[kChunkHeaderBytes];
    if (!readAt(chunk, chunkHeader, kChunkHeaderBytes))
        return false;
    // At most one chunk between fmt and data is skipped; a second one is refused.
    if (std::memcmp(chunkHeader, "data", 4) != 0) {
        const uint32_t skipped = byte_order::loadLittleEndian(chunkHeader + 4, 4);
        if (skipped >= kLargestSkippedChunk)
            return false;
        // A 4-byte fact chunk at 36 moves the next header to 36 + 8 + 4 = 48.
        chunk += kChunkHeaderBytes + paddedChunkLength(skipped);
        if (!readAt(chunk, chunkHeader, kChunkHeaderBytes) ||
            std::memcmp(chunkHeader, "data", 4) != 0)
            return false;
    }
    // Only the unpadded length has to fit, so an odd data chunk needs no pad byte at the end of
    // the source.
    const uint32_t length = byte_order::loadLittleEndian(chunkHeader + 4, 4);
    *dataStart = chunk + kChunkHeaderBytes;
    // The samples must be there: a length beyond the file would promise bytes it lacks.
    if (length > fileLength - *dataStart)
        return false;
    *dataLength = length;
    return true;
}

} // namespace

CWavADPcm::CWavADPcm() = default;
CWavADPcm::~CWavADPcm() = default;

bool CWavADPcm::ReadWaveHeader(FILE* file, uint8_t* riffHead, wave_file_header_s* header,
                               uint32_t* fileLength, uint32_t* dataLength) {
    *dataLength = 0;
    const long length = GetFileLength(file);
    *fileLength = static_cast<uint32_t>(length);
    // Seeks and then reads each field; a failed seek or a short read refuses the layout.
    auto readAt = [file](uint64_t offset, void* destination, size_t size) {
        return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
               std::fread(destination, 1, size, file) == size;
    };
    uint64_t dataStart = 0;
    if (!readWaveLayout(readAt, static_cast<uint64_t>(length), riffHead, header, dataLength,
                        &dataStart))
        return false;
    // Leaves the file at the first sample byte, where ReadPCMSamples starts reading.
    return std::fseek(file, static_cast<long>(dataStart), SEEK_SET) == 0;
}

bool CWavADPcm::ParseWaveHeader(const uint8_t* buffer, uint32_t length, uint8_t* riffHead,
                                wave_file_header_s* header, uint32_t* dataLength) {
    *dataLength = 0;
    if (buffer == nullptr)
        return false;
    auto readAt = [buffer, length](uint64_t offset, void* destination, size_t size) {
        // Tested as size > length - offset so that offset + size cannot overflow; once offset <=
        // length holds, the subtraction cannot wrap.
        if (offset > length || size > length - offset)
            return false;
        std::memcpy(destination, buffer + offset, size);
        return true;
    };
    uint64_t dataStart = 0;
    return readWaveLayout(readAt, length, riffHead, header, dataLength, &dataStart);
}

int16_t* CWavADPcm::ReadPCMSamples(FILE* file, uint8_t is16Bit, uint8_t stereo, uint32_t byteLength,
                                   uint32_t* frames) {
    *frames = 0;
    const uint32_t width = is16Bit ? 2 : 1;
    const uint32_t channels = stereo ? 2 : 1;
    // Never trust a length beyond the bytes the file still holds.
    const long position = std::ftell(file);
    const long end = GetFileLength(file);
    if (position < 0 || end < position)
        return nullptr;
    // With 6 bytes left, a byteLength of 1000000 is cut to 6.
    const uint64_t available = std::min<uint64_t>(byteLength, uint64_t(end - position));
    // Partial frames are dropped: 6 bytes of 16-bit stereo make one frame, and 1 byte of 16-bit
    // mono makes none.
    const uint32_t frameCount = static_cast<uint32_t>(available / width / channels);
    if (frameCount < 1)
        return nullptr;
    const size_t samples = size_t{frameCount} * channels;
    auto* bytes = static_cast<uint8_t*>(std::malloc(samples * width));
    auto* pcm = static_cast<int16_t*>(std::malloc(samples * sizeof(int16_t)));
    // fread counts width-byte elements, so it must return exactly samples; any shortfall frees
    // both buffers and returns null with frames still 0.
    if (bytes == nullptr || pcm == nullptr || std::fread(bytes, width, samples, file) != samples) {
        std::free(bytes);
        std::free(pcm);
        return nullptr;
    }
    for (size_t i = 0; i < samples; ++i)
        pcm[i] = is16Bit ? static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8)
                         : halvane::sounds::Pcm8To16(bytes[i]);
    std::free(bytes);
    *frames = frameCount;
    // The caller owns this malloc block and must release it with free.
    return pcm;
}
