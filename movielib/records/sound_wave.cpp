// CSWFInput: sound format bytes of SWF and QXF, and WAV file headers.
#include "CSWFInput.h"

#include "records/byte_order.h"
#include "records/tag_codes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// 12 bytes of RIFF header, the 24-byte fmt chunk and the 8-byte data chunk header.
constexpr unsigned kWaveHeaderSize = 44;

constexpr unsigned kSoundPCM = 8, kSoundADPCM = 16, kSoundMP3 = 32, kSoundNelly = 524288,
                   kSoundDevice = 1073741824;

// QXF device sound codes (low 4 bits) to sound type bits.
constexpr unsigned kDeviceSoundTypes[16] = {
    kSoundPCM, kSoundADPCM, kSoundMP3, 1,    2,      4,      64,          128,
    16384,     32768,       65536,     8192, 131072, 262144, kSoundNelly, kSoundDevice};

// SWF SoundFormat (high 4 bits) to sound type bits.
unsigned swfSoundType(unsigned format) {
    switch (format) {
    case 0: // uncompressed, native byte order
    case 3: // uncompressed, little-endian
        return kSoundPCM;
    case 1:
        return kSoundADPCM;
    case 2:
        return kSoundMP3;
    case 6:
        return kSoundNelly;
    case 15:
        return kSoundDevice;
    default:
        return 0;
    }
}

constexpr unsigned kSwfSampleRates[4] = {5500, 11025, 22050, 44100};

uint8_t* putU16(uint8_t* p, unsigned value) {
    return byte_order::storeLittleEndian(p, value, 2);
}

uint8_t* putU32(uint8_t* p, uint32_t value) {
    return byte_order::storeLittleEndian(p, value, 4);
}

uint8_t* putTag(uint8_t* p, const char* fourCC) {
    std::memcpy(p, fourCC, 4);
    return p + 4;
}

} // namespace

// The table has 16 entries, so any device nibble indexes it; an SWF format that swfSoundType does
// not list gives 0.
unsigned CSWFInput::GetSoundType(uint8_t formatByte, uint8_t isDevice) {
    if (isDevice)
        return kDeviceSoundTypes[formatByte & 0x0F];
    return swfSoundType(formatByte >> 4);
}

uint8_t CSWFInput::ParseSoundFlags(uint16_t code, uint8_t formatByte, uint8_t* bit5,
                                   unsigned* soundType, unsigned* sampleRate,
                                   uint8_t* bytesPerSample, uint8_t* stereo) {
    const bool deviceSound =
        code == tag_code::DeviceSound || code == tag_code::DeviceSoundReference;
    if (bit5)
        *bit5 = (formatByte >> 5) & 1;
    unsigned type = 0;
    // Device codes 13 and 14 and SWF format 6 give type 0 here, though GetSoundType maps them to
    // nonzero bits.
    if (deviceSound) {
        const unsigned deviceCode = formatByte & 0x0F;
        type = deviceCode == 13 || deviceCode == 14 ? 0 : kDeviceSoundTypes[deviceCode];
    } else {
        const unsigned format = formatByte >> 4;
        type = format == 6 ? 0 : swfSoundType(format);
    }
    if (soundType)
        *soundType = type;
    // Device sounds report rate 0, one byte per sample and mono. An SWF byte 0x3E gives format 3
    // (PCM), rate index 3 (44100), 2 bytes since 0x02 is set, mono, and bit5 1.
    if (sampleRate)
        *sampleRate = deviceSound ? 0 : kSwfSampleRates[(formatByte >> 2) & 3];
    if (bytesPerSample)
        *bytesPerSample = !deviceSound && (formatByte & 0x02) ? 2 : 1;
    if (stereo)
        *stereo = deviceSound ? 0 : formatByte & 0x01;
    return 1;
}

unsigned CSWFInput::GetWaveFileHeaderSize() {
    return kWaveHeaderSize;
}

unsigned CSWFInput::GetWaveFileSize(unsigned dataSize) {
    return dataSize + kWaveHeaderSize;
}

// sampleBytes is what samples holds; data it cannot supply is written as silence.
uint8_t* CSWFInput::FillWaveFileBuffer(uint8_t* dst, unsigned fileSize, uint8_t* samples,
                                       unsigned sampleBytes, uint16_t code, uint8_t formatByte) {
    // Below 44 bytes nothing is written and dst comes back unchanged.
    if (!dst || fileSize < kWaveHeaderSize)
        return dst;
    const unsigned dataSize = fileSize - kWaveHeaderSize;
    unsigned rate = 0;
    uint8_t bytesPerSample = 1;
    uint8_t stereo = 0;
    ParseSoundFlags(code, formatByte, nullptr, nullptr, &rate, &bytesPerSample, &stereo);
    const unsigned channels = stereo ? 2 : 1;
    uint8_t* p = putTag(dst, "RIFF");
    p = putU32(p, fileSize - 8);
    p = putTag(p, "WAVE");
    p = putTag(p, "fmt ");
    p = putU32(p, 16);
    p = putU16(p, 1); // PCM
    p = putU16(p, channels);
    p = putU32(p, rate);
    // Byte rate and block align follow from the flags: 44100 Hz, stereo and 2 bytes give 176400
    // and 4.
    p = putU32(p, rate * channels * bytesPerSample);
    p = putU16(p, channels * bytesPerSample);
    p = putU16(p, bytesPerSample * 8u);
    p = putTag(p, "data");
    p = putU32(p, dataSize);
    // Without samples, the data area is left as it is but still counted in the returned end.
    if (!samples)
        return p + dataSize;
    const unsigned copied = std::min(dataSize, sampleBytes);
    std::memcpy(p, samples, copied);
    std::memset(p + copied, 0, dataSize - copied);
    return p + dataSize;
}

// DefineSound: id, format byte, u32 sample count, data. The device sound (514) has its device
// code before the format byte.
uint8_t* CSWFInput::FillWaveFileBuffer(tag_data_s* tag, uint8_t** buffer, unsigned* size) {
    *buffer = nullptr;
    *size = 0;
    if (!tag || !tag->body)
        return nullptr;
    SetInputBufferPtr(tag->body, tag->body + tag->length);
    GetWord();
    const uint8_t formatByte = GetByte();
    if (tag->code == tag_code::DeviceSound)
        GetByte();
    SkipBytes(4);
    const unsigned dataSize = static_cast<unsigned>(GetRemainBytes());
    const unsigned fileSize = GetWaveFileSize(dataSize);
    // The buffer comes from malloc and passes to the caller through *buffer, so it is released
    // with free. On a null tag or failed allocation, *buffer stays null and *size stays 0.
    uint8_t* file = static_cast<uint8_t*>(std::malloc(fileSize));
    if (!file)
        return nullptr;
    uint8_t* end =
        FillWaveFileBuffer(file, fileSize, GetInputBufferCurPtr(), dataSize, tag->code, formatByte);
    *buffer = file;
    *size = fileSize;
    return end;
}

namespace {

bool chunkIs(const uint8_t* p, const char* fourCC) {
    return std::memcmp(p, fourCC, 4) == 0;
}

uint32_t readU32(const uint8_t* p) {
    return byte_order::loadLittleEndian(p, 4);
}

} // namespace

// RIFF "WAVE" with a "fmt " chunk, then "data" directly or after one other chunk. The data
// size is capped at the bytes the file holds after the data chunk's header.
uint8_t CSWFInput::ParseWaveFileHeader(uint8_t* file, unsigned length, wave_file_header_s* header,
                                       unsigned* dataSize) {
    if (length < 8)
        return 0;
    SetInputBufferPtr(file + 4, file + length);
    *dataSize = 0;
    const uint64_t end = length;
    // The RIFF size must equal the length exactly, so trailing bytes after the RIFF chunk reject
    // the file.
    if (!chunkIs(file, "RIFF") || readU32(file + 4) != length - 8)
        return 0;
    if (end < 8 + sizeof(wave_file_header_s))
        return 0;
    std::memcpy(header, file + 8, sizeof(wave_file_header_s));
    if (std::memcmp(header->wave, "WAVE", 4) != 0 || std::memcmp(header->fmt, "fmt ", 4) != 0)
        return 0;
    // The 12-byte RIFF header, the 8-byte fmt chunk header and the declared fmt length locate the
    // next chunk; with fmtLength 16 that is 36.
    uint64_t chunk = 20 + uint64_t{header->fmtLength};
    if (chunk + 8 > end)
        return 0;
    if (!chunkIs(file + chunk, "data")) {
        const uint64_t skipped = readU32(file + chunk + 4);
        // An extra chunk whose declared size runs past the file has only its 8-byte header
        // skipped, and data must then follow directly. 64-bit sums keep u32 sizes from wrapping.
        chunk += 8 + (chunk + 8 + skipped <= end ? skipped : 0);
        if (chunk + 8 > end || !chunkIs(file + chunk, "data"))
            return 0;
    }
    // A 1000-byte file with data at 36 declaring 2000 bytes reports 1000 - 44 = 956.
    const uint64_t declared = readU32(file + chunk + 4);
    *dataSize = static_cast<unsigned>(std::min(declared, end - (chunk + 8)));
    return 1;
}
