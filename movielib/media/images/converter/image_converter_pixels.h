#pragma once

// The converter's drawing buffer: BITMAPINFO and pixels in one block.

#include "DrawingSurface.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

// The converter's pixel buffer for drawing carries its BITMAPINFO just in front of the pixels,
// in one malloc block, so that the header the converter draws with always describes the pixels
// it holds, whatever happened to the planes since the buffer was made.
namespace halvane::images {

constexpr size_t kPixelBlockHead = 64; // the BITMAPINFO, the pixels 16-byte aligned after it
static_assert(sizeof(BITMAPINFO) <= kPixelBlockHead, "the header must fit in front");

// The pixels of a new block of pixelBytes, or null.
inline uint8_t* AllocPixelBlock(size_t pixelBytes) {
    auto* block = static_cast<uint8_t*>(std::malloc(kPixelBlockHead + pixelBytes));
    if (!block)
        return nullptr;
    new (block) BITMAPINFO{};
    return block + kPixelBlockHead;
}

inline BITMAPINFO* PixelBlockInfo(uint8_t* pixels) {
    return std::launder(reinterpret_cast<BITMAPINFO*>(pixels - kPixelBlockHead));
}

inline void FreePixelBlock(uint8_t*& pixels) {
    if (pixels)
        std::free(pixels - kPixelBlockHead);
    pixels = nullptr;
}

} // namespace halvane::images
