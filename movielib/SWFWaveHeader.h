#pragma once

// wave_file_header_s: the RIFF fields of a WAV file.

#include <cstdint>

// The RIFF fields of a WAV file after "RIFF" and its size, in file order (28 bytes).
struct wave_file_header_s {
    char wave[4]; // "WAVE"
    char fmt[4];  // "fmt "
    uint32_t fmtLength;
    uint16_t formatTag;
    uint16_t channels;
    uint32_t sampleRate;
    uint32_t byteRate;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
};

static_assert(sizeof(wave_file_header_s) == 28, "the WAV header fields are copied from the file");
