// CSWFSound: MP3 frame headers, sync search and frame lengths, read from a file or a buffer.

#include <algorithm>
#include <cstring>

#include "CSWFSound.h"
#include "media/sounds/id3_probe.h"
#include "media/sounds/mp3_search.h"
#include "media/sounds/mpeg_audio_header.h"
#include "records/byte_order.h"

using namespace halvane::sounds;

namespace {

// The SWF sound flag byte of an MP3 sound: format 2, 16-bit, the rate bits and the channels.
constexpr uint8_t kMp3FormatAnd16Bit = 0x22;

// SWF rate bits by version: MPEG-1 rates as 44 kHz, MPEG-2 as 22 kHz, MPEG-2.5 as 11 kHz.
uint8_t rateCodeOf(uint8_t version) {
    return version == kMpeg1 ? 12 : version == kMpeg2 ? 8 : 4;
}

// Maps the caller's numbering to the table constants: 1 gives MPEG-1, 2 gives MPEG-2, and any
// other value gives MPEG-2.5.
uint8_t tableVersion(uint8_t callerVersion) {
    return callerVersion == 1 ? kMpeg1 : callerVersion == 2 ? kMpeg2 : kMpeg25;
}

// Consumes count bytes of the file; false when it holds fewer.
bool skipFileBytes(FILE* file, size_t count) {
    // Reads and discards the data in chunks of at most 4096 bytes. For example, 5000 bytes are
    // read as 4096 and then 904.
    uint8_t scratch[4096];
    while (count > 0) {
        const size_t chunk = std::min(count, sizeof scratch);
        if (std::fread(scratch, 1, chunk, file) != chunk)
            return false;
        count -= chunk;
    }
    return true;
}

} // namespace

// Returns 0 without writing any output when the word is no valid header. swfFlag is not used.
int CSWFSound::ParseMP3Flags(uint32_t header, uint8_t* version, uint8_t* layer, uint8_t* padding,
                             uint8_t* stereo, int* sampleRate, uint8_t* rateCode, int* bitrate,
                             uint8_t /*swfFlag*/, uint8_t* flag) {
    const uint32_t layerBits = MpegLayerBits(header);
    const uint32_t bitrateIndex = MpegBitrateIndex(header);
    const uint32_t rateIndex = MpegRateIndex(header);
    // No table holds a bitrate index of 15 or a rate index of 3: such a word is no header.
    if (layerBits == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    // Layer bits 3, 2 and 1 give layers I, II and III.
    const uint8_t frameLayer = static_cast<uint8_t>(4 - layerBits);
    const uint32_t versionBits = MpegVersionBits(header);
    // Version bits of 1 name no version, so the caller's *version and *rateCode stand and choose
    // the tables. Bits 3, 2 and 0 give MPEG-1, MPEG-2 and MPEG-2.5 and overwrite both outputs.
    uint8_t tables = tableVersion(*version);
    if (versionBits != 1) {
        tables = versionBits == 3 ? kMpeg1 : versionBits == 2 ? kMpeg2 : kMpeg25;
        *version = tables;
        *rateCode = rateCodeOf(tables);
    }
    *layer = frameLayer;
    *padding = static_cast<uint8_t>(((header >> 9) & 1) * (frameLayer == 1 ? 4 : 1));
    *stereo = ((header >> 6) & 3) != 3;
    *sampleRate = static_cast<int>(MpegSampleRate(tables, rateIndex));
    *bitrate = static_cast<int>(MpegBitrateKbps(tables, frameLayer, bitrateIndex));
    *flag = static_cast<uint8_t>(*stereo | *rateCode | kMp3FormatAnd16Bit);
    return 1;
}

int CSWFSound::CalcMP3FrameLength(uint8_t version, uint8_t layer, int bitrate, int sampleRate,
                                  uint8_t padding) {
    // Without a positive bitrate and rate there is no frame size to compute, and the padding value
    // alone is returned.
    if (bitrate <= 0 || sampleRate <= 0)
        return static_cast<int>(padding);
    return static_cast<int>(MpegFrameBytes(tableVersion(version), layer,
                                           static_cast<uint32_t>(bitrate),
                                           static_cast<uint32_t>(sampleRate), padding != 0));
}

// Slides a 4-byte window forward one byte at a time until it holds a sync, then returns how many
// bytes came before it. The result is 0 both when the sync is at the current position and when the
// file ends first; in the latter case the position is left where reading stopped.
int CSWFSound::GotoNextMP3Sync(FILE* file) {
    const long start = std::ftell(file);
    uint8_t head[4];
    if (start < 0 || std::fread(head, 1, sizeof head, file) != sizeof head)
        return 0;
    uint32_t word = byte_order::loadBigEndian(head, 4);
    int skipped = 0;
    while (!HasMpegSync(word)) {
        const int next = std::fgetc(file);
        if (next == EOF)
            return 0;
        // The shift drops the oldest byte and appends the new one, keeping the last four bytes
        // read.
        word = word << 8 | static_cast<uint32_t>(next);
        ++skipped;
    }
    // Seeks back so the next read starts at the header's first byte and not after the four bytes
    // already consumed.
    std::fseek(file, start + skipped, SEEK_SET);
    return skipped;
}

int CSWFSound::GoNextMP3Frame(FILE* file, uint8_t* destination) {
    // A capacity of UINT32_MAX sets no limit on the frame size.
    return GoNextMP3Frame(file, destination, UINT32_MAX);
}

// Returns the frame length in bytes. It returns 0 at the end of the file or for a cut-off frame,
// -1 for a word that is no valid header, and kMp3FrameDoesNotFit when the frame exceeds capacity.
// In every one of these cases the position returns to where it started.
int CSWFSound::GoNextMP3Frame(FILE* file, uint8_t* destination, uint32_t capacity) {
    const long start = std::ftell(file);
    uint8_t head[4];
    if (start < 0 || std::fread(head, 1, sizeof head, file) != sizeof head) {
        std::fseek(file, start, SEEK_SET);
        return 0;
    }
    MpegAudioHeader frame;
    const uint32_t word = byte_order::loadBigEndian(head, 4);
    // Frames shorter than their own 4-byte header are refused, since rest below subtracts 4 from
    // an unsigned length.
    if (!HasMpegSync(word) || !DecodeMpegAudioHeader(word, frame) || frame.frameBytes < 4) {
        std::fseek(file, start, SEEK_SET);
        return -1;
    }
    // Capacity matters only when copying; a skip without a destination ignores it.
    if (destination != nullptr && frame.frameBytes > capacity) {
        std::fseek(file, start, SEEK_SET);
        return kMp3FrameDoesNotFit;
    }
    const size_t rest = frame.frameBytes - 4;
    bool whole;
    if (destination != nullptr) {
        // The four header bytes are already consumed, so they are copied in front of the rest to
        // give the whole frame.
        std::memcpy(destination, head, sizeof head);
        whole = std::fread(destination + 4, 1, rest, file) == rest;
    } else {
        whole = skipFileBytes(file, rest);
    }
    if (!whole) {
        // A frame cut short by the end of the file carries no sound.
        std::fseek(file, start, SEEK_SET);
        return 0;
    }
    return static_cast<int>(frame.frameBytes);
}

// The version is preset to 1, which counts as MPEG-1 when the header's version bits name none.
// *dataOffset is written whenever a frame is found, even if parsing then fails. The file position
// is restored in every case.
int CSWFSound::GetMP3SoundFlags(FILE* file, uint8_t swfFlag, long* dataOffset, uint8_t* flag) {
    const long start = std::ftell(file);
    Mp3FirstFrame first;
    int result = 0;
    if (FindFirstMp3Frame(file, first)) {
        *dataOffset = first.offset;
        uint8_t version = 1, layer = 0, padding = 0, stereo = 0, rateCode = 0;
        int sampleRate = 0, bitrate = 0;
        result = ParseMP3Flags(first.header, &version, &layer, &padding, &stereo, &sampleRate,
                               &rateCode, &bitrate, swfFlag, flag);
    }
    std::fseek(file, start, SEEK_SET);
    return result;
}

int CSWFSound::GetMP3Info(FILE* file, uint8_t* version, uint8_t* layer, uint8_t* padding,
                          uint8_t* stereo, int* sampleRate, uint8_t* rateCode, int* bitrate,
                          long* dataOffset, uint8_t* valid, unsigned long* total, uint8_t swfFlag,
                          uint8_t* flag) {
    *rateCode = 0;
    *bitrate = 0;
    *total = 0;
    // On every failure the position returns to where it started.
    const long start = std::ftell(file);
    Mp3FirstFrame first;
    if (!FindFirstMp3Frame(file, first)) {
        std::fseek(file, start, SEEK_SET);
        return 0;
    }
    *dataOffset = first.offset;
    *valid = 0;
    if (!ParseMP3Flags(first.header, version, layer, padding, stereo, sampleRate, rateCode, bitrate,
                       swfFlag, flag)) {
        std::fseek(file, start, SEEK_SET);
        return 0;
    }
    *valid = 1;
    // Adds up consecutive whole frames and stops at the first thing that is not one, such as a
    // trailing tag, a gap or the end of the file.
    for (int length; (length = GoNextMP3Frame(file, nullptr)) > 0;)
        *total += static_cast<unsigned long>(length);
    // On success the file is left at the first frame rather than at its starting position.
    std::fseek(file, first.offset, SEEK_SET);
    return 1;
}

// Unlike the file version, *total here holds only the first frame's length, and only when that
// frame fits in the bytes after its offset.
int CSWFSound::GetMP3Info(const uint8_t* buffer, uint32_t length, uint8_t* version, uint8_t* layer,
                          uint8_t* padding, uint8_t* stereo, int* sampleRate, uint8_t* rateCode,
                          int* bitrate, long* dataOffset, uint8_t* valid, unsigned long* total,
                          uint8_t swfFlag, uint8_t* flag) {
    *rateCode = 0;
    *bitrate = 0;
    *total = 0;
    Mp3FirstFrame first;
    if (!FindFirstMp3Frame(buffer, length, first))
        return 0;
    *dataOffset = first.offset;
    *valid = static_cast<uint8_t>(ParseMP3Flags(first.header, version, layer, padding, stereo,
                                                sampleRate, rateCode, bitrate, swfFlag, flag));
    const int frameLength =
        *valid ? CalcMP3FrameLength(*version, *layer, *bitrate, *sampleRate, *padding) : 0;
    // The search returns only offsets with four bytes after them, so the subtraction cannot wrap.
    // For example, a 418-byte frame at offset 10 of a 400-byte buffer exceeds the 390 bytes left,
    // and *total stays 0.
    if (frameLength >= 4 && static_cast<uint32_t>(frameLength) <= length - first.offset)
        *total = static_cast<unsigned long>(frameLength);
    return 1;
}

// Returns the file length without a leading ID3v2 tag. The position stays where it was unless it
// lay inside the tag, in which case it moves to just past the tag. For example, with a 2048-byte
// tag, a 10000-byte file and position 100, the position becomes 2048 and 7952 is returned.
unsigned long CSWFSound::GetMP3FileLength(FILE* file) {
    long position = std::ftell(file);
    const long length = GetFileLength(file);
    if (position < 0)
        return 0;
    std::fseek(file, 0, SEEK_SET);
    const Id3Probe tag = ProbeId3Tag(file);
    // The tag length is capped at the file length, so a tag that claims more than the file holds
    // cannot give a negative result.
    const long tagLength = tag.kind == kId3v2 ? std::min<long>(tag.length, length) : 0;
    position = std::max(position, tagLength);
    std::fseek(file, position, SEEK_SET);
    return static_cast<unsigned long>(length - tagLength);
}

// Returns size less the length of an ID3v2 tag found at the current position, never below 0.
// *tagLength is written only when such a tag is found.
int CSWFSound::GetMP3Size(FILE* file, int size, int* tagLength) {
    const Id3Probe tag = ProbeId3Tag(file);
    if (tag.kind != kId3v2)
        return size;
    *tagLength = static_cast<int>(tag.length);
    return std::max(0, size - *tagLength);
}
