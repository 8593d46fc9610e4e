#pragma once

// Finds ID3v1 and ID3v2 tags in an MP3 file so that frame scanning skips them.

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Recognises an ID3 tag at the start of MP3 data, so that the frame search can step over it.
namespace halvane::sounds {

enum Id3Kind : uint8_t { kNoId3 = 0, kId3v1 = 1, kId3v2 = 2 };

struct Id3Probe {
    Id3Kind kind = kNoId3;
    uint32_t length = 0; // bytes of the whole tag, header and footer included
};

constexpr size_t kId3ProbeBytes = 10;

// Classifies the first bytes of the data; fewer than 10 bytes can still hold "TAG".
Id3Probe ProbeId3Tag(const uint8_t* head, size_t available);

// Probes at the file's current position and leaves the position where it was.
Id3Probe ProbeId3Tag(FILE* file);

} // namespace halvane::sounds
