// GL texture tiles: an image cut into power-of-two tiles, packed for OpenGL ES and compressed
// with UCL behind a 7-byte header.
#include "gl_texture_encoder.h"

#include "media/images/lossless/lossless_compression.h"
#include "media/images/lossless/lossless_format.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace lossless = halvane::images::lossless;

namespace {

// Both sides travel as 16-bit little-endian fields of the header, so 65535 is the most a side can
// be.
constexpr int kMaxSide = 0xFFFF;
// Zero bytes passed to the compressor after the tiles; calloc leaves them zero.
constexpr int kTrailingBytes = 4; // compressed after the payload

// Smallest power of two at or above n, and 1 for any n of 1 or less: 44 gives 64.
int64_t nextPowerOf2(int64_t n) {
    int64_t p = 1;
    while (p < n)
        p *= 2;
    return p;
}

// Whole tiles, then the remainder rounded up to a power of two.
int64_t paddedSide(int64_t side, int64_t tile) {
    // Side 300 with tile 128: rest 44, so 256 + 64 = 320, the same total packTiles lays out as two
    // full tiles and one of 64.
    const int64_t rest = side % tile;
    return side - rest + (rest ? nextPowerOf2(rest) : 0);
}

// 7 for 128 up to 11 for 2048; 0 for any other tile size.
uint8_t tileSizeCode(int tile) {
    // The header stores this code in place of the tile size, so a tile that is no power of two
    // from 128 to 2048 is written as 0.
    for (uint8_t log2 = 7; log2 <= 11; ++log2)
        if (tile == 1 << log2)
            return log2;
    return 0;
}

} // namespace

// Separate alpha is kept only when there is an alpha plane and the format is 1; otherwise it is
// forced to 0.
VyGLTextureEncoder::VyGLTextureEncoder(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a, int width,
                                       int height, int tileSize, int format, uint8_t separateAlpha)
    : red_(r), green_(g), blue_(b), alpha_(a), width_(width), height_(height), tileSize_(tileSize),
      separateAlpha_(a && format == 1 ? separateAlpha : 0), compress_(1), format_(format),
      output_(nullptr), outputSize_(0) {
    // Three bytes a pixel for separate alpha are two of RGB565 and one of alpha; with no alpha
    // plane, format 5 counts four.
    if (a)
        bytesPerPixel_ = separateAlpha_ ? 3 : 4;
    else
        bytesPerPixel_ = format == 5 ? 4 : 3;
}

VyGLTextureEncoder::~VyGLTextureEncoder() {
    std::free(output_);
}

// Any earlier output is freed first, so a failed call leaves output() null and outputSize() 0.
int VyGLTextureEncoder::Encode() {
    std::free(output_);
    output_ = nullptr;
    outputSize_ = 0;
    if (!red_ || !green_ || !blue_ || tileSize_ <= 0 || width_ <= 0 || height_ <= 0 ||
        width_ > kMaxSide || height_ > kMaxSide)
        return 0;
    // Computed in 64 bits: four bytes with two padded sides near 65536 reach 2^34.
    const int64_t raw =
        int64_t(bytesPerPixel_) * paddedSide(width_, tileSize_) * paddedSide(height_, tileSize_);
    // The compressor takes the length as an int, so tiles and trailing bytes together must fit in
    // one.
    if (raw + kTrailingBytes > std::numeric_limits<int>::max())
        return 0;
    // Zeroed, because packTile fills only the real pixels, one repeated column and one repeated
    // row; the rest of each padded tile stays 0.
    auto* payload = static_cast<uint8_t*>(std::calloc(size_t(raw + kTrailingBytes), 1));
    if (!payload)
        return 0;
    packTiles(payload);
    uint8_t* compressed = nullptr;
    const int length = CompressUCL(payload, int(raw + kTrailingBytes), &compressed);
    std::free(payload);
    // UCL may write more than it was given: the output is made for what it wrote.
    output_ = length > 0 ? static_cast<uint8_t*>(std::malloc(size_t(kHeaderSize) + size_t(length)))
                         : nullptr;
    if (!output_) {
        std::free(compressed);
        return 0;
    }
    // Values 0, 1 and 2 of AlphaMode, from whether there is an alpha plane and whether it is kept
    // apart.
    const uint8_t alphaMode = !alpha_ ? kNoAlpha : separateAlpha_ ? kSeparateAlpha : kRgba8888;
    // With compress_ zero the mode byte gains the high bit 0x80; the constructor sets compress_ to
    // 1.
    output_[0] = uint8_t(compress_ ? alphaMode : alphaMode | 0x80);
    output_[1] = tileSizeCode(tileSize_);
    lossless::writeLE16(output_ + 2, uint16_t(width_));
    lossless::writeLE16(output_ + 4, uint16_t(height_));
    output_[6] = uint8_t(format_);
    std::memcpy(output_ + kHeaderSize, compressed, size_t(length));
    std::free(compressed);
    // The size counts the 7 header bytes plus the compressed bytes.
    outputSize_ = kHeaderSize + length;
    return outputSize_;
}

void VyGLTextureEncoder::packTiles(uint8_t* payload) const {
    uint8_t* tile = payload;
    // Tiles go one after another in rows from the top left, each taking its padded area times
    // bytesPerPixel_.
    for (int y0 = 0; y0 < height_; y0 += tileSize_) {
        const int height = std::min(tileSize_, height_ - y0);
        // Only the last row or column of tiles can be partial, and only it is rounded up to a
        // power of two.
        const int paddedHeight = height == tileSize_ ? height : int(nextPowerOf2(height));
        for (int x0 = 0; x0 < width_; x0 += tileSize_) {
            const int width = std::min(tileSize_, width_ - x0);
            const int paddedWidth = width == tileSize_ ? width : int(nextPowerOf2(width));
            packTile(tile, x0, y0, width, height, paddedWidth, paddedHeight);
            tile += size_t(bytesPerPixel_) * size_t(paddedWidth) * size_t(paddedHeight);
        }
    }
}

// The tile's colour rows (4 bytes a pixel for RGBA8888, else 2), then with separate alpha its
// alpha rows. Padding repeats the last pixel of each row once and the last row once.
void VyGLTextureEncoder::packTile(uint8_t* tile, int x0, int y0, int width, int height,
                                  int paddedWidth, int paddedHeight) const {
    const bool rgba = alpha_ && !separateAlpha_;
    const size_t colourBytes = rgba ? 4 : 2;
    const size_t colourStride = colourBytes * size_t(paddedWidth);
    uint8_t* alphaBlock = separateAlpha_ ? tile + colourStride * size_t(paddedHeight) : nullptr;
    // One column past the image is filled when there is room for it; width 44 in a tile padded to
    // 64 fills columns 0 to 44.
    const int filledWidth = std::min(width + 1, paddedWidth);
    for (int y = 0; y < height; ++y) {
        uint8_t* colourRow = tile + size_t(y) * colourStride;
        for (int x = 0; x < filledWidth; ++x) {
            // The min makes that extra column read the row's last real pixel from the caller's
            // planes.
            const size_t i = size_t(y0 + y) * size_t(width_) + size_t(x0 + std::min(x, width - 1));
            uint8_t* p = colourRow + size_t(x) * colourBytes;
            if (rgba) {
                p[0] = red_[i];
                p[1] = green_[i];
                p[2] = blue_[i];
                p[3] = alpha_[i];
            } else {
                // RGB565, the less significant byte first.
                lossless::writeLE16(p, lossless::packRGB565(red_[i], green_[i], blue_[i]));
            }
            if (alphaBlock)
                alphaBlock[size_t(y) * size_t(paddedWidth) + size_t(x)] = alpha_[i];
        }
    }
    // A single row below the image repeats its last row, in the colour block and the alpha block
    // alike.
    if (paddedHeight > height) {
        std::memcpy(tile + size_t(height) * colourStride, tile + size_t(height - 1) * colourStride,
                    colourStride);
        if (alphaBlock)
            std::memcpy(alphaBlock + size_t(height) * size_t(paddedWidth),
                        alphaBlock + size_t(height - 1) * size_t(paddedWidth), size_t(paddedWidth));
    }
}
