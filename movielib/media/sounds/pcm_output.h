#pragma once

// Rounding of libmad's fixed-point samples to 16-bit PCM.

#include <algorithm>
#include <cstdint>

#include <mad.h>

#include "records/byte_order.h"

// Turning libmad's 28-bit fixed-point samples into 16-bit PCM.
namespace halvane::sounds {

// Rounds to 16 bits without dither: + half a step, clamp, drop the 13 fraction bits beyond 16.
inline int16_t RoundToPcm16(mad_fixed_t sample) {
    const int64_t value = std::clamp<int64_t>(int64_t{sample} + 4096, -0x0FFFFFFF, 0x0FFFFFFF);
    return static_cast<int16_t>(value >> 13);
}

// Linear-congruential dither of the whole-file decoder: each sample takes the next state, and
// the difference of two successive draws spreads the rounding error.
class PcmDither {
public:
    int16_t Apply(mad_fixed_t sample) {
        const uint32_t previous = state_;
        state_ = state_ * 1664525u + 1013904223u;
        const int64_t value = int64_t{sample} - (previous & 0x1FFF) + (state_ & 0x1FFF) + 4096;
        return static_cast<int16_t>(std::clamp<int64_t>(value, -0x10000000, 0x0FFFFFFF) >> 13);
    }

private:
    uint32_t state_ = 0xA8B9FF7Eu;
};

inline uint8_t* StoreLittleEndian16(uint8_t* out, int16_t value) {
    return byte_order::storeLittleEndian(out, static_cast<uint16_t>(value), 2);
}

} // namespace halvane::sounds
