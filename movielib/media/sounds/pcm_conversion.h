#pragma once

// PCM conversions: 8 to 16 bits, mixing to mono and resampling.

#include <cstdint>
#include <vector>

#include "media/sounds/sound_writers.h"

namespace halvane::sounds {

// 8-bit WAV samples are unsigned with 128 as silence; this is their 16-bit value.
inline int16_t Pcm8To16(uint8_t sample) {
    return static_cast<int16_t>((sample - 128) * 256);
}

// The source mixed to 16-bit mono; false for a width other than 1 or 2 or missing samples.
bool MixToMono16(const pcm_info_s& source, std::vector<int16_t>& mono);

// Frames at targetRate: sample k is the source sample at trunc(k * sourceRate / targetRate).
// Samples already at the target rate are handed back as they are.
std::vector<int16_t> Resample(std::vector<int16_t> mono, uint32_t sourceRate, uint32_t targetRate);

} // namespace halvane::sounds
