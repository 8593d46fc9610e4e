#pragma once

// sound_data_s: one parsed DefineSound or QXF device sound record.

#include <cstdint>

// One parsed DefineSound (14) or QXF device sound (514) record. Its field order is part of the
// library's exported interface; CSoundConverter fills and reads it.
struct sound_data_s {
    uint16_t characterId;
    uint8_t isQXF;        // 1 for a device sound record (514)
    uint8_t sampleSize;   // bytes per sample: 2 when bit 1 of the flag byte is set, else 1
    uint32_t sampleRate;  // Hz, from bits 3-2 of the flag byte
    uint8_t stereo;       // bit 0 of the flag byte
    uint8_t flag;         // SWF record: the flag byte; device record: the device sound code
    uint8_t deviceCode;   // device record: the byte after the character id; SWF record: 0
    uint32_t soundType;   // sound type bit; 0 when the coding is not recognised
    uint16_t seekSamples; // MP3 only: the field after the sample count
    uint32_t sampleCount; // samples per channel
    uint8_t* data;        // first byte of the sound data, inside the record's body (not owned)
    uint32_t reserved;    // set by no operation
    uint32_t dataSize;    // bytes of sound data
    uint32_t pcmSize;     // channels x (2 when the sample size is above 1, else 1) x samples
};
