#pragma once

// Encoder of the GL texture image: power-of-two tiles, UCL-compressed.

#include <cstdint>

// Cuts an image of 8-bit planes into square power-of-two tiles for an OpenGL ES texture, packed
// as RGB565, RGBA8888 or RGB565 with a separate alpha block, behind a 7-byte header (alpha
// mode, log2 of the tile size, width, height, format), the payload compressed with UCL NRV2E.
// The planes stay the caller's; the output is the encoder's.
class VyGLTextureEncoder {
public:
    enum AlphaMode : uint8_t { kNoAlpha = 0, kRgba8888 = 1, kSeparateAlpha = 2 };
    static constexpr int kHeaderSize = 7;

    VyGLTextureEncoder(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a, int width, int height,
                       int tileSize, int format, uint8_t separateAlpha);
    VyGLTextureEncoder(const VyGLTextureEncoder&) = delete;
    VyGLTextureEncoder& operator=(const VyGLTextureEncoder&) = delete;
    virtual ~VyGLTextureEncoder();

    // Builds the output; returns its size, 0 when nothing was produced (no planes, a size or
    // tile size of 0 or less, sides above 65535, or a failed compression).
    int Encode();

    uint8_t* output() const { return output_; }
    int outputSize() const { return outputSize_; }

private:
    void packTiles(uint8_t* payload) const;
    void packTile(uint8_t* tile, int x0, int y0, int width, int height, int paddedWidth,
                  int paddedHeight) const;

    uint8_t* red_;
    uint8_t* green_;
    uint8_t* blue_;
    uint8_t* alpha_;
    int width_;
    int height_;
    int tileSize_;
    uint8_t separateAlpha_;
    uint8_t compress_;
    int format_;
    int bytesPerPixel_;
    uint8_t* output_;
    int outputSize_;
};
