#pragma once

// Size limits of lossy device images, checked before anything is allocated.

#include <cstdint>

// Sizes of lossy device images. Header fields are untrusted: every size derived from them is
// computed in 64 bits and checked against these limits and against the bytes present before
// anything is allocated.
namespace halvane::images {

// The largest image, counted at its padded size, that the lossy codecs accept: 8192 x 8192
// pixels, far beyond any device screen.
constexpr uint64_t kMaxLossyPaddedPixels = uint64_t(1) << 26;

constexpr uint64_t paddedTo16(uint64_t size) {
    return (size + 15) & ~uint64_t(15);
}

constexpr uint64_t macroblockCount(uint64_t width, uint64_t height) {
    return paddedTo16(width) * paddedTo16(height) / 256;
}

} // namespace halvane::images
