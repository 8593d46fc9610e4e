#pragma once

// AMR-NB constants: the 8000 Hz rate, 160-sample blocks and the encoder modes.

#include <cstdint>

// AMR-NB narrowband speech as the AMR writer codes it.
namespace halvane::sounds {

constexpr uint32_t kAmrSampleRate = 8000;
constexpr uint32_t kAmrBlockSamples = 160; // 20 ms at 8000 Hz
constexpr int kAmrModeCount = 8;           // 4.75 to 12.2 kbit/s
constexpr int kAmrDefaultMode = 5;         // 7.95 kbit/s

// A mode outside 0 to 7 becomes the default mode.
int NormalisedAmrMode(int mode);

// Bytes of one storage-format frame of the (normalised) mode.
uint32_t AmrFrameBytes(int mode);

} // namespace halvane::sounds
