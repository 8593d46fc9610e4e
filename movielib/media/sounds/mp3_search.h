#pragma once

// Finds the first MPEG audio frame header in a file or buffer.

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The search for the first MPEG audio frame: behind an ID3v2 tag at the start, then byte by
// byte to the first frame sync.
namespace halvane::sounds {

struct Mp3FirstFrame {
    uint32_t header = 0; // the big-endian header word
    long offset = 0;     // position of the header in the file or buffer
};

// From the file's current position; on success the file stands at the frame's header.
bool FindFirstMp3Frame(FILE* file, Mp3FirstFrame& frame);

// In length bytes of memory from their first byte.
bool FindFirstMp3Frame(const uint8_t* buffer, size_t length, Mp3FirstFrame& frame);

} // namespace halvane::sounds
