#pragma once

// PCM sample buffers and the writers that turn them into AMR and SMAF files.

#include <cstdint>

// Writers of sound files for devices outside the movie formats: AMR-NB storage files and SMAF
// images, and the PCM conversion they share. The file images are malloc blocks that the caller
// frees with free().

// PCM samples as the converters see them; 16-bit samples are host-order int16_t, 8-bit samples
// unsigned bytes with 128 as silence.
struct pcm_info_s {
    void* samples;
    uint32_t frames;     // sample frames (one sample per channel each)
    uint32_t sampleRate; // Hz
    uint8_t stereo;      // 0 = mono
    uint8_t width;       // bytes per sample: 1 or 2
};

// ConvertPCM results.
enum : int {
    kPcmConverted = 0,
    kPcmBadSourceWidth = -1,
    kPcmTargetNotMono = -2,
    kPcmBadRate = -3,
    kPcmNoMemory = -4,
    kPcmTarget16BitOnly = -10,
};

// Mixes the source to 16-bit mono and resamples it to the target's rate by picking the nearest
// earlier sample. On success target->samples is a new heap block of target->frames samples.
int ConvertPCM(const pcm_info_s* source, pcm_info_s* target);

// AMR-NB storage file ("#!AMR\n" and one frame per 160 samples at 8000 Hz) in mode 0 to 7
// (others become 5); a last partial block is dropped. Returns the bytes of *image, 0 on failure.
uint32_t WriteAMRFile(const void* samples, uint32_t frames, uint8_t stereo, uint8_t width,
                      uint32_t sampleRate, int mode, uint8_t** image);

// SMAF ("MMMD") image holding the sound as Yamaha 4-bit ADPCM at 4000 Hz mono. Returns the bytes
// of *image, 0 on failure.
uint32_t WriteSMAFFile(const void* samples, uint32_t frames, uint8_t stereo, uint8_t width,
                       uint32_t sampleRate, uint8_t** image);
