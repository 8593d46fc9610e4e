// Finds the first MPEG audio frame header in a file or buffer.

#include "media/sounds/mp3_search.h"

#include "media/sounds/id3_probe.h"
#include "media/sounds/mpeg_audio_header.h"
#include "records/byte_order.h"

namespace halvane::sounds {

// Searches from the current position, past an ID3v2 tag found there. The offset it reports is
// absolute. On failure the position is left wherever the search stopped.
bool FindFirstMp3Frame(FILE* file, Mp3FirstFrame& frame) {
    const long start = std::ftell(file);
    if (start < 0)
        return false;
    const Id3Probe tag = ProbeId3Tag(file);
    // The tag is measured from where the data starts, not from the file's beginning.
    const long tagLength = tag.kind == kId3v2 ? static_cast<long>(tag.length) : 0;
    if (std::fseek(file, start + tagLength, SEEK_SET) != 0)
        return false;
    uint8_t head[4];
    if (std::fread(head, 1, sizeof head, file) != sizeof head)
        return false;
    uint32_t word = byte_order::loadBigEndian(head, 4);
    long stepped = 0;
    // Slides a 4-byte window forward one byte at a time, counting each step.
    while (!HasMpegSync(word)) {
        const int next = std::fgetc(file);
        if (next == EOF)
            return false;
        word = word << 8 | static_cast<uint32_t>(next);
        ++stepped;
    }
    frame.header = word;
    // For example, starting at 0 with a 1034-byte tag and 3 bytes before the sync gives an offset
    // of 1037.
    frame.offset = start + tagLength + stepped;
    return std::fseek(file, frame.offset, SEEK_SET) == 0;
}

// When the tag length reaches the buffer length, the loop never runs and false is returned. The
// loop condition keeps all four bytes of the loaded word inside the buffer.
bool FindFirstMp3Frame(const uint8_t* buffer, size_t length, Mp3FirstFrame& frame) {
    if (buffer == nullptr)
        return false;
    const Id3Probe tag = ProbeId3Tag(buffer, length);
    size_t position = tag.kind == kId3v2 ? tag.length : 0;
    for (; position < length && length - position >= 4; ++position) {
        const uint32_t word = byte_order::loadBigEndian(buffer + position, 4);
        if (HasMpegSync(word)) {
            frame.header = word;
            frame.offset = static_cast<long>(position);
            return true;
        }
    }
    return false;
}

} // namespace halvane::sounds
