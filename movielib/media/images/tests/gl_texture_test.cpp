// GL texture tiles: the header, and the payload that UCL gives back, tile by tile.
#include "case_rows.h"
#include "media/images/gl_texture/gl_texture_encoder.h"
#include "media/images/lossless/lossless_compression.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Synthetic test image with one row-major plane per channel, each sample derived from its
// coordinates and wrapped to 8 bits: red 2x, green 3y, blue x+y, alpha x^y. At x = 129, red is 258
// mod 256 = 2, and neighbouring pixels always differ in some plane.
struct Image {
    int width, height;
    Bytes r, g, b, a;
    Image(int w, int h) : width(w), height(h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                r.push_back(uint8_t(x * 2));
                g.push_back(uint8_t(y * 3));
                b.push_back(uint8_t(x + y));
                a.push_back(uint8_t(x ^ y));
            }
    }
    // Row-major index of (x, y), computed in size_t so that the product cannot overflow int.
    size_t at(int x, int y) const { return size_t(y) * size_t(width) + size_t(x); }
};

// Decompresses with UCL everything after the encoder's fixed-size header. The output must come out
// exactly four bytes longer than the tiled pixel data, which starts at offset 0 and is all that
// callers read.
Bytes payloadOf(const VyGLTextureEncoder& encoder, size_t expected) {
    Bytes payload(expected + 4);
    size_t produced = 0;
    EXPECT_TRUE(halvane::images::lossless::DecompressUCL(
        encoder.output() + VyGLTextureEncoder::kHeaderSize,
        size_t(encoder.outputSize() - VyGLTextureEncoder::kHeaderSize), payload.data(),
        payload.size(), &produced));
    EXPECT_EQ(produced, expected + 4);
    return payload;
}

// Packs the top 5 bits of red into bits 11 to 15, the top 6 bits of green into bits 5 to 10 and
// the top 5 bits of blue into bits 0 to 4. Red 255 with green and blue 0 gives 0xF800.
unsigned rgb565(const Image& image, size_t i) {
    return unsigned(image.r[i] >> 3) << 11 | unsigned(image.g[i] >> 2) << 5 | (image.b[i] >> 3);
}

// One tile of the layout: where it starts in the payload, the image pixels it covers and its
// padded size.
struct Tile {
    size_t offset;
    int x0, y0, width, height, paddedWidth, paddedHeight;
};

// The image pixel a tile pixel shows: the last pixel repeated once across, the last row once
// down; false beyond that.
bool sourceOf(const Tile& tile, int x, int y, int* sx, int* sy) {
    // Tile pixels up to and including the tile's width and height map back to the image. For the
    // 2-wide tile, x = 2 shows image column 129 again and x = 3 gives false, so the caller expects
    // 0 there.
    if (x > tile.width || y > tile.height)
        return false;
    *sx = tile.x0 + std::min(x, tile.width - 1);
    *sy = tile.y0 + std::min(y, tile.height - 1);
    return true;
}

// 130 x 70 in tiles of 128: one full-width tile of 70 rows padded to 128, then a 2-wide tile.
const Tile k130x70[] = {{0, 0, 0, 128, 70, 128, 128}, {0, 128, 0, 2, 70, 2, 128}};

TEST(GlTexture, Rgb565TilesOf128Of130x70) {
    Image image(130, 70);
    VyGLTextureEncoder encoder(image.r.data(), image.g.data(), image.b.data(), nullptr, 130, 70,
                               128, 1, 1);
    ASSERT_GT(encoder.Encode(), 0);
    const uint8_t* header = encoder.output();
    // Width 130 and height 70 appear little-endian in bytes 2 to 5 of the header.
    EXPECT_EQ(Bytes(header, header + 7), (Bytes{0, 7, 130, 0, 70, 0, 1}));
    // Padded to 130 x 128 at 3 bytes a pixel, RGB565 in the first 2.
    const Bytes payload = payloadOf(encoder, 3 * 130 * 128);
    Tile tiles[2] = {k130x70[0], k130x70[1]};
    // The table's second offset is replaced: the first tile spans 128 x 128 pixels at 3 bytes
    // each, so the second tile starts at 49152.
    tiles[1].offset = 3 * 128 * 128;
    for (const Tile& tile : tiles) {
        for (int y = 0; y < tile.paddedHeight; ++y)
            for (int x = 0; x < tile.paddedWidth; ++x) {
                int sx = 0, sy = 0;
                const uint8_t* p = &payload[tile.offset + (size_t(y) * tile.paddedWidth + x) * 2];
                // Pixels are little-endian 16-bit values, two bytes each, laid out from the tile's
                // start at its padded width.
                const unsigned value = p[0] | unsigned(p[1]) << 8;
                if (sourceOf(tile, x, y, &sx, &sy))
                    ASSERT_EQ(value, rgb565(image, image.at(sx, sy)))
                        << tile.x0 << ":" << x << "," << y;
                else
                    ASSERT_EQ(value, 0u) << tile.x0 << ":" << x << "," << y;
            }
    }
}

TEST(GlTexture, AlphaAsRgba8888OrASeparateBlock) {
    // 11 x 5 in tiles of 8: a full-width 8 x 5 tile padded to 8 x 8, then 3 x 5 padded to 4 x 8.
    Image image(11, 5);
    // With separate alpha, each tile holds its RGB565 block followed by one alpha byte per padded
    // pixel, 3 bytes a pixel. Otherwise RGBA is interleaved at 4 bytes a pixel. The first header
    // byte tells the two layouts apart.
    for (uint8_t separate : {0, 1}) {
        SCOPED_TRACE(int(separate));
        VyGLTextureEncoder encoder(image.r.data(), image.g.data(), image.b.data(), image.a.data(),
                                   11, 5, 8, 1, separate);
        ASSERT_GT(encoder.Encode(), 0);
        EXPECT_EQ(encoder.output()[0], separate ? 2 : 1);
        EXPECT_EQ(encoder.output()[1], 0); // not one of 128 to 2048
        const int bytesPerPixel = separate ? 3 : 4;
        // Both tiles, once padded, make 12 x 8 pixels.
        const Bytes payload = payloadOf(encoder, size_t(bytesPerPixel) * 12 * 8);
        const Tile tiles[] = {{0, 0, 0, 8, 5, 8, 8},
                              {size_t(bytesPerPixel) * 64, 8, 0, 3, 5, 4, 8}};
        for (const Tile& tile : tiles) {
            SCOPED_TRACE(tarvo::test::rowOf(tiles, tile));
            const size_t pixels = size_t(tile.paddedWidth) * tile.paddedHeight;
            // Only the image pixels plus the one repeated column and row are checked, and never
            // past the padded width. In the 8-wide tile x stops at 7; in the 3-wide tile it runs
            // to 3 within its padded 4.
            for (int y = 0; y <= tile.height; ++y)
                for (int x = 0; x <= tile.width && x < tile.paddedWidth; ++x) {
                    int sx = 0, sy = 0;
                    ASSERT_TRUE(sourceOf(tile, x, y, &sx, &sy));
                    const size_t i = image.at(sx, sy);
                    const size_t n = size_t(y) * tile.paddedWidth + x;
                    if (separate) {
                        const uint8_t* p = &payload[tile.offset + n * 2];
                        EXPECT_EQ(p[0] | unsigned(p[1]) << 8, rgb565(image, i));
                        // The alpha block begins after the tile's 2-byte RGB565 block. In the
                        // second tile of the separate layout, offset 96 and 32 pixels put the
                        // alpha of pixel n at byte 160 + n.
                        EXPECT_EQ(payload[tile.offset + pixels * 2 + n], image.a[i]);
                    } else {
                        const uint8_t* p = &payload[tile.offset + n * 4];
                        EXPECT_EQ(Bytes(p, p + 4),
                                  (Bytes{image.r[i], image.g[i], image.b[i], image.a[i]}));
                    }
                }
        }
    }
}

// A tile size of zero or less makes Encode return 0 and leaves the output pointer null and its
// size 0.
TEST(GlTexture, TileSizesOfZeroOrLessProduceNothing) {
    Image image(4, 4);
    for (int tile : {0, -1, -128}) {
        SCOPED_TRACE(testing::Message() << "tile " << +tile);
        VyGLTextureEncoder encoder(image.r.data(), image.g.data(), image.b.data(), nullptr, 4, 4,
                                   tile, 1, 0);
        EXPECT_EQ(encoder.Encode(), 0) << tile;
        EXPECT_EQ(encoder.output(), nullptr);
        EXPECT_EQ(encoder.outputSize(), 0);
    }
}

TEST(GlTexture, NoiseThatUclCannotShrinkStillFitsTheOutput) {
    Image image(64, 64);
    uint32_t seed = 12345;
    // A 32-bit linear congruential generator fills all four planes, taking bits 23 to 30 of each
    // state as a byte. The data therefore resembles noise, and the encoder must still hold output
    // that UCL does not shrink.
    for (Bytes* plane : {&image.r, &image.g, &image.b, &image.a})
        for (uint8_t& sample : *plane) {
            seed = seed * 1103515245 + 12345;
            sample = uint8_t(seed >> 23);
        }
    VyGLTextureEncoder encoder(image.r.data(), image.g.data(), image.b.data(), image.a.data(), 64,
                               64, 64, 5, 0);
    ASSERT_GT(encoder.Encode(), 0);
    const Bytes payload = payloadOf(encoder, 4 * 64 * 64);
    // With one 64 x 64 tile there is no padding and RGBA is interleaved, so pixel 65, which is (1,
    // 1), has its red at byte 260.
    EXPECT_EQ(payload[4 * 65], image.r[65]);
}

} // namespace
