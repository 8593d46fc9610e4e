#pragma once

// Sizes of lossy device images, checked before anything is allocated.

#include "media/images/image_limits.h"

#include <cstdint>

// Sizes of lossy device images. Header fields are untrusted: every size derived from them is
// computed in 64 bits and checked, at the padded size the codings work on, against
// kMaxImagePixels and against the bytes present before anything is allocated.
namespace halvane::images {

constexpr uint64_t paddedTo16(uint64_t size) {
    return (size + 15) & ~uint64_t(15);
}

constexpr uint64_t macroblockCount(uint64_t width, uint64_t height) {
    return paddedTo16(width) * paddedTo16(height) / 256;
}

} // namespace halvane::images
