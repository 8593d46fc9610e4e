// Colour reduction to the 3-3-2 cube of 8-bit device screens, with error diffusion.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "CxImageDecoder.h"

namespace {

void addLimited(uint8_t& sample, int error) {
    sample = static_cast<uint8_t>(std::clamp(sample + error, 0, 255));
}

// Reduces one plane to (sample >> shift). The error of each pixel is measured against its own
// starting value, kept in a two-row buffer (even rows first half, odd rows second), and spread to
// the right and lower neighbours; the last row and column are reduced without diffusion.
void reducePlane(uint8_t* plane, size_t width, size_t height, unsigned shift, uint8_t* reference) {
    if (width >= 2 && height >= 2) {
        std::memcpy(reference, plane, 2 * width);
        for (size_t y = 0; y + 1 < height; ++y) {
            uint8_t* row = plane + y * width;
            uint8_t* below = row + width;
            uint8_t* rowReference = reference + (y % 2) * width;
            for (size_t x = 0; x + 1 < width; ++x) {
                const int level = row[x] >> shift;
                row[x] = static_cast<uint8_t>(level);
                const int error = rowReference[x] - level * (1 << shift);
                addLimited(row[x + 1], error >> 1);
                if (x > 0) {
                    addLimited(below[x - 1], error >> 2);
                }
                addLimited(below[x], error >> 2);
                addLimited(below[x + 1], error >> 4);
                if (y + 2 < height) {
                    rowReference[x] = row[2 * width + x];
                }
            }
        }
        for (size_t y = 0; y < height; ++y) {
            uint8_t& last = plane[y * width + width - 1];
            last = static_cast<uint8_t>(last >> shift);
        }
        for (size_t x = 0; x + 1 < width; ++x) {
            uint8_t& last = plane[(height - 1) * width + x];
            last = static_cast<uint8_t>(last >> shift);
        }
        return;
    }
    for (size_t p = 0; p < width * height; ++p) {
        plane[p] = static_cast<uint8_t>(plane[p] >> shift);
    }
}

} // namespace

void CxImageDecoder::Dithering(uint8_t* red, uint8_t* green, uint8_t* blue, int width, int height) {
    if (!red || !green || !blue || width <= 0 || height <= 0) {
        return;
    }
    const size_t columns = static_cast<size_t>(width);
    const size_t rows = static_cast<size_t>(height);
    uint8_t* reference = static_cast<uint8_t*>(std::malloc(2 * columns));
    if (!reference) {
        return;
    }
    reducePlane(red, columns, rows, 5, reference);
    reducePlane(green, columns, rows, 5, reference);
    reducePlane(blue, columns, rows, 6, reference);
    std::free(reference);
    for (size_t p = 0; p < columns * rows; ++p) {
        red[p] = static_cast<uint8_t>(red[p] | green[p] << 3 | blue[p] << 6);
    }
}
