// Resizing, patterns and drawing of the converter's planes, drawn on the memory surface.
#include "CImageConverter.h"
#include "image_converter_fixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace image_converter_test;
using tarvo::platform::DrawingSurface;

// Red, green, blue (and alpha) of each pixel.
using PixelFunction = std::function<std::array<uint8_t, 4>(int x, int y)>;

// Every channel is a function of the position alone, cut to 8 bits, so a test can recompute the
// expected pixel of any source position: (3, 1) gives red 3, green 1, blue 4 and alpha 252.
std::array<uint8_t, 4> coordinates(int x, int y) {
    return {uint8_t(x), uint8_t(y), uint8_t(x + y), uint8_t(255 - x)};
}

// Planes loaded without alpha hold 255 there, so expectations built from coordinates go through
// this before being compared with such planes.
std::array<uint8_t, 4> opaque(std::array<uint8_t, 4> pixel) {
    pixel[3] = 255;
    return pixel;
}

// Decodes a DefineBitsLossless(2) body of the pixels into the converter's own planes.
void loadPlanes(CImageConverter& converter, int w, int h, const PixelFunction& pixel,
                bool alpha = false) {
    Bytes argb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto p = pixel(x, y);
            // Each pixel is stored alpha first, then red, green, blue; without the alpha flag the
            // alpha byte is 255 whatever the function returns, so the image is opaque.
            argb.insert(argb.end(), {alpha ? p[3] : uint8_t(255), p[0], p[1], p[2]});
        }
    // Tag 36 (DefineBitsLossless2) carries the alpha bytes and tag 20 (DefineBitsLossless) does
    // not; both get the same ARGB body here.
    auto rec = record(alpha ? 36 : 20, losslessBody(1, 5, uint16_t(w), uint16_t(h), 0, argb));
    uint8_t lossless = 0;
    // ASSERT_EQ in a void helper only leaves the helper, so a failed decode is reported but the
    // calling test goes on with whatever planes the converter holds.
    ASSERT_EQ(converter.Decode(rec.get(), &lossless, 0, 1), 1);
}

// The converter's planes as its own 32-bit bitmap shows them: the size, then red, green, blue
// and alpha of the pixel (x, y) counted from the top.
struct Shown {
    int width = 0, height = 0;
    const uint8_t* pixels = nullptr;
    std::array<uint8_t, 4> at(int x, int y) const {
        // The bitmap stores rows bottom first at four bytes a pixel, so row y from the top is row
        // height - 1 - y in memory; in a 4 x 4 bitmap pixel (0, 0) starts at byte (3 x 4 + 0) x 4
        // = 48.
        const uint8_t* p = pixels + (size_t(height - 1 - y) * width + x) * 4;
        // Memory order is blue, green, red, alpha; this puts it back to red, green, blue, alpha so
        // it compares directly with coordinates.
        return {p[2], p[1], p[0], p[3]};
    }
};

// The pixels are not copied: the result keeps the pointer GetBitmapPixelBuffer returns, with the
// width and height from the header it fills.
Shown shown(CImageConverter& converter) {
    BITMAPINFO info{};
    Shown out;
    out.pixels = converter.GetBitmapPixelBuffer(&info);
    out.width = info.bmiHeader.biWidth;
    out.height = info.bmiHeader.biHeight;
    return out;
}

TEST(ImageResize, PowerOf2ResamplesToTheNextPowerOfTwoAtMost128) {
    CImageConverter converter;
    // 100 x 300 is enlarged in width and reduced in height, both landing on 128, the cap; the
    // original size is still reported afterwards.
    loadPlanes(converter, 100, 300, coordinates);
    converter.ResizePowerOf2();
    EXPECT_EQ(shown(converter).width, 128);
    EXPECT_EQ(shown(converter).height, 128);
    EXPECT_EQ(converter.GetOrgWidth(), 100);
    EXPECT_EQ(converter.GetOrgHeight(), 300u);

    CImageConverter small;
    loadPlanes(small, 3, 3, coordinates, true);
    small.ResizePowerOf2();
    const Shown planes = shown(small);
    ASSERT_EQ(planes.width, 4);
    // The source index comes from truncation: 0 x 3 / 4 = 0, 1 x 3 / 4 = 0, 2 x 3 / 4 = 1, 3 x 3 /
    // 4 = 2, so source column and row 0 appear twice and 1 and 2 once each; alpha comes through
    // because these planes were loaded with it.
    const int source[] = {0, 0, 1, 2}; // (i x 3) / 4
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(planes.at(x, y), coordinates(source[x], source[y])) << x << "," << y;

    CImageConverter exact;
    loadPlanes(exact, 64, 32, coordinates);
    // Both sides are already powers of two, so the planes stay 64 wide; the original size set to 7
    // x 7 beforehand is then cleared to 0 x 0 instead of being kept.
    exact.SetOrgImageInfo(7, 7);
    exact.ResizePowerOf2();
    EXPECT_EQ(shown(exact).width, 64);
    EXPECT_EQ(exact.GetOrgWidth(), 0);
    EXPECT_EQ(exact.GetOrgHeight(), 0u);
}

TEST(ImageResize, PaddingCopiesThePlanesIntoZeroFilledOnes) {
    CImageConverter converter;
    loadPlanes(converter, 129, 64, coordinates);
    ASSERT_TRUE(converter.ResizePadding());
    const Shown planes = shown(converter);
    // Widths are padded up to the next multiple of 32, so 129 becomes 160, while the height of 64
    // stays; the original width is kept as 129.
    ASSERT_EQ(planes.width, 160);
    ASSERT_EQ(planes.height, 64);
    EXPECT_EQ(converter.GetOrgWidth(), 129);
    // The last copied column keeps its pixels; alpha is 255 because these planes were loaded
    // without it.
    EXPECT_EQ(planes.at(128, 63), opaque(coordinates(128, 63)));
    // Padding pixels read as black with alpha 255, both at the top of the first added column and
    // at the bottom of the last one.
    EXPECT_EQ(planes.at(129, 0), (std::array<uint8_t, 4>{0, 0, 0, 255}));
    EXPECT_EQ(planes.at(159, 63), (std::array<uint8_t, 4>{0, 0, 0, 255}));

    // More roundings to a multiple of 32: 200 to 224, 250 to 256, 257 to 288 and 100 to 128.
    for (auto [side, padded] : {std::pair{200, 224}, {250, 256}, {257, 288}, {100, 128}}) {
        SCOPED_TRACE(testing::Message() << "side " << +side);
        CImageConverter other;
        loadPlanes(other, side, 1, coordinates);
        ASSERT_TRUE(other.ResizePadding());
        EXPECT_EQ(shown(other).width, padded) << side;
    }

    CImageConverter exact;
    // 128 is already a multiple of 32: the width is unchanged and the original size reads as the
    // planes' own 128 x 32.
    loadPlanes(exact, 128, 32, coordinates);
    ASSERT_TRUE(exact.ResizePadding());
    EXPECT_EQ(shown(exact).width, 128);
    EXPECT_EQ(exact.GetOrgWidth(), 128);
    EXPECT_EQ(exact.GetOrgHeight(), 32u);
}

TEST(ImageResize, PaddingPast65535IsRefused) {
    CImageConverter converter;
    // 65535 rounded up to a multiple of 32 is 65536, one more than 65535, so ResizePadding returns
    // false and the planes keep their width.
    loadPlanes(converter, 65535, 1, [](int, int) { return std::array<uint8_t, 4>{1, 2, 3, 4}; });
    EXPECT_FALSE(converter.ResizePadding());
    EXPECT_EQ(shown(converter).width, 65535);
}

TEST(ImageResize, PatternsNeedPlanes) {
    CImageConverter converter;
    // With nothing decoded there are no planes to build patterns from, so false comes back before
    // any load.
    EXPECT_FALSE(converter.MakeImage4Pattern());
    loadPlanes(converter, 200, 20, coordinates, true);
    EXPECT_TRUE(converter.MakeImage4Pattern());
    EXPECT_TRUE(converter.MakeImage4Pattern()); // the earlier patterns are freed first
    // Making the patterns leaves the converter's own bitmap at its decoded width.
    EXPECT_EQ(shown(converter).width, 200);
}

// Planes of a source for the static ResizeImage.
struct Source {
    int width, height;
    Bytes r, g, b;
    // Fills the planes row by row, top row first: red is x, green is y and blue is 10x + y, the
    // values sourceAt gives back for any position.
    Source(int w, int h) : width(w), height(h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                r.push_back(uint8_t(x));
                g.push_back(uint8_t(y));
                b.push_back(uint8_t(10 * x + y));
            }
    }
};

// A 24-bit bitmap, rows bottom first: the (red, green, blue) of pixel (x, y) from the top.
std::array<uint8_t, 3> at24(const Bytes& out, int width, int height, int x, int y) {
    // Each row is padded to a multiple of 4 bytes: width 2 takes 6 bytes and is stored in 8, width
    // 8 takes 24 with no padding.
    const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    // Rows are stored bottom first and pixels as blue, green, red, so row y from the top sits at
    // height - 1 - y and the bytes are reversed on return.
    const uint8_t* p = &out[size_t(height - 1 - y) * stride + size_t(x) * 3];
    return {p[2], p[1], p[0]};
}

std::array<uint8_t, 3> sourceAt(int x, int y) {
    return {uint8_t(x), uint8_t(y), uint8_t(10 * x + y)};
}

TEST(ImageResize, StaticResizeImageModes) {
    const Source source(4, 2);
    auto resize = [&](int w, int h, int mode) {
        // The output is filled with 0xEE so bytes ResizeImage never writes stay visible; its size
        // uses the same padded stride as at24.
        Bytes out(size_t((w * 3 + 3) / 4 * 4) * h, 0xEE);
        CImageConverter::ResizeImage(source.width, source.height, source.r.data(), source.g.data(),
                                     source.b.data(), w, h, out.data(), mode, 1);
        return out;
    };
    // At the source's own size every mode gives back the source pixel for pixel.
    for (int mode : {0, 1, 2}) {
        const Bytes same = resize(4, 2, mode);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(at24(same, 4, 2, x, y), sourceAt(x, y)) << mode;
    }
    const Bytes stretched = resize(8, 6, 0);
    // Stretching 4 x 2 to 8 x 6 picks source x = 7 x 4 / 8 = 3 and y = 5 x 2 / 6 = 1 here, and for
    // (2, 2) x = 2 x 4 / 8 = 1, y = 2 x 2 / 6 = 0.
    EXPECT_EQ(at24(stretched, 8, 6, 7, 5), sourceAt(3, 1));
    EXPECT_EQ(at24(stretched, 8, 6, 2, 2), sourceAt(1, 0));

    // 4 x 2 inside 4 x 4: two rows of image centred, one bar row above and below left alone.
    const Bytes fitted = resize(4, 4, 1);
    EXPECT_EQ(at24(fitted, 4, 4, 0, 0), (std::array<uint8_t, 3>{0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(at24(fitted, 4, 4, 3, 1), sourceAt(3, 0));
    EXPECT_EQ(at24(fitted, 4, 4, 3, 2), sourceAt(3, 1));
    EXPECT_EQ(at24(fitted, 4, 4, 2, 3), (std::array<uint8_t, 3>{0xEE, 0xEE, 0xEE}));

    // 4 x 2 filling 2 x 2: the middle two columns.
    const Bytes filled = resize(2, 2, 2);
    // Scaled by height at 1, the 4-wide source is cropped to its middle: destination column 0 is
    // source column 1 and column 1 is source column 2.
    EXPECT_EQ(at24(filled, 2, 2, 0, 0), sourceAt(1, 0));
    EXPECT_EQ(at24(filled, 2, 2, 1, 1), sourceAt(2, 1));

    Bytes untouched(16 * 3, 0xEE);
    // With 3 as the last argument nothing is written, so all 48 bytes, 4 x 4 pixels of 3 bytes,
    // stay 0xEE.
    CImageConverter::ResizeImage(4, 2, source.r.data(), source.g.data(), source.b.data(), 4, 4,
                                 untouched.data(), 0, 3);
    EXPECT_EQ(untouched, Bytes(16 * 3, 0xEE));
}

TEST(ImageResize, MemberResizeImageTakesTheFirstSamplesInMode1) {
    CImageConverter converter;
    loadPlanes(converter, 4, 4, coordinates);
    // The destination has 3 bytes a pixel and no row padding: 3 rows of 9 bytes.
    Bytes first(3 * 3 * 3, 0);
    EXPECT_EQ(converter.ResizeImage(4, 4, 3, 3, first.data(), 1), 0);
    // Rows of 3 read from rows of 4: the fourth sample is the last of the first source row.
    // Pixels are blue, green, red.
    EXPECT_EQ(Bytes(first.begin() + 9, first.begin() + 12), (Bytes{3, 0, 3}));
    // Destination pixel 4 is source sample 4, the first of source row 1: red 0, green 1, blue 1,
    // stored as 1, 1, 0.
    EXPECT_EQ(Bytes(first.begin() + 12, first.begin() + 15), (Bytes{1, 1, 0}));
    // Destination pixel 7 is source sample 7, position (3, 1): red 3, green 1, blue 4.
    EXPECT_EQ(Bytes(first.begin() + 21, first.begin() + 24), (Bytes{4, 1, 3}));
    // More samples than the planes hold: nothing is read.
    Bytes tooMany(5 * 5 * 3, 0xEE);
    // 5 x 5 = 25 samples are asked of planes holding 4 x 4 = 16, so ResizeImage leaves the output
    // as it was.
    converter.ResizeImage(4, 4, 5, 5, tooMany.data(), 1);
    EXPECT_EQ(tooMany, Bytes(5 * 5 * 3, 0xEE));
}

TEST(ImageResize, MemberResizeImageAveragesAreas) {
    CImageConverter converter;
    loadPlanes(converter, 4, 4, [](int x, int y) {
        // Red is 40x, green 40y, and blue 0 in the left half and 200 in the right, so each 2 x 2
        // block has a known mean.
        return std::array<uint8_t, 4>{uint8_t(40 * x), uint8_t(40 * y), uint8_t(x < 2 ? 0 : 200),
                                      255};
    });
    Bytes half(2 * 2 * 3, 0);
    converter.ResizeImage(4, 4, 2, 2, half.data(), 0);
    // Each output pixel is the mean of a 2 x 2 block, stored red, green, blue with rows top first:
    // the top-left block gives red (0 + 40) / 2 = 20, green 20, blue 0; the top-right red (80 +
    // 120) / 2 = 100, green 20, blue 200.
    EXPECT_EQ(half, (Bytes{20, 20, 0, 100, 20, 200, 20, 100, 0, 100, 100, 200}));

    // A flat image stays flat, and every destination pixel is written.
    for (auto [src, dst] : {std::pair{3, 2}, {5, 2}, {7, 3}, {9, 4}, {10, 10}, {33, 5}}) {
        SCOPED_TRACE(std::to_string(src) + " to " + std::to_string(dst));
        CImageConverter flat;
        loadPlanes(flat, src, src + 1, [](int, int) {
            return std::array<uint8_t, 4>{100, 150, 200, 255};
        });
        Bytes out(size_t(dst) * dst * 3, 0xEE);
        flat.ResizeImage(src, src + 1, dst, dst, out.data(), 0);
        for (size_t i = 0; i < out.size(); i += 3) {
            // A tolerance of 1 allows for rounding in each average.
            EXPECT_NEAR(out[i], 100, 1) << i / 3;
            EXPECT_NEAR(out[i + 1], 150, 1) << i / 3;
            EXPECT_NEAR(out[i + 2], 200, 1) << i / 3;
        }
    }
}

TEST(ImageResize, MemberResizeImageDoesNotEnlarge) {
    CImageConverter converter;
    loadPlanes(converter, 10, 10, coordinates);
    // 10 to 400: the average's divisor would be zero.
    Bytes out(400 * 400 * 3, 0xEE);
    converter.ResizeImage(10, 10, 400, 400, out.data(), 0);
    EXPECT_EQ(out, Bytes(400 * 400 * 3, 0xEE));
    // A source larger than the planes is not read.
    Bytes small(2 * 2 * 3, 0xEE);
    converter.ResizeImage(20, 20, 2, 2, small.data(), 0);
    EXPECT_EQ(small, Bytes(2 * 2 * 3, 0xEE));
}

TEST(ImageDraw, BitmapPixelBufferIsBottomFirstBgraOfTheExactSize) {
    CImageConverter converter;
    loadPlanes(converter, 3, 2, coordinates);
    Bytes buffer(3 * 2 * 4);
    BITMAPINFO info;
    info.bmiHeader.biWidth = 77;
    // The buffer is one byte short of 3 x 2 x 4 = 24, so nothing comes back and the header is
    // cleared: the 77 set beforehand reads 0.
    EXPECT_EQ(converter.GetBitmapPixelBuffer(buffer.data(), 3 * 2 * 4 - 1, &info), nullptr);
    EXPECT_EQ(info.bmiHeader.biWidth, 0);
    EXPECT_EQ(info.bmiHeader.biSize, 0u);
    // With exactly 24 bytes the pixels go into the caller's buffer and that buffer's own pointer
    // is returned.
    ASSERT_EQ(converter.GetBitmapPixelBuffer(buffer.data(), 3 * 2 * 4, &info), buffer.data());
    // 40 is sizeof(BITMAPINFOHEADER); then one plane, 32 bits a pixel and an image size of 3 x 2 x
    // 4 bytes.
    EXPECT_EQ(info.bmiHeader.biSize, 40u);
    EXPECT_EQ(info.bmiHeader.biWidth, 3);
    EXPECT_EQ(info.bmiHeader.biHeight, 2);
    EXPECT_EQ(info.bmiHeader.biPlanes, 1);
    EXPECT_EQ(info.bmiHeader.biBitCount, 32);
    EXPECT_EQ(info.bmiHeader.biSizeImage, 24u);
    // Bottom row first: pixel (2, 1) is the third of the buffer; blue, green, red, then 255.
    EXPECT_EQ(Bytes(buffer.begin() + 8, buffer.begin() + 12), (Bytes{3, 1, 2, 255}));
}

// Ways a caller leaves the converter's width and height apart from the size its planes hold,
// starting from planes of 300 x 100: the size claimed afterwards and the size held.
struct SizeChange {
    const char* name;
    // Changes what the converter claims while its planes stay as loaded; the claimed and held
    // fields give the sizes that follow on planes of 300 x 100.
    std::function<void(CImageConverter&)> apply;
    int claimedWidth, claimedHeight;
    int heldWidth, heldHeight;
};

const SizeChange kSizeChanges[] = {
    {"resized to 128 x 128, then the original size back",
     [](CImageConverter& converter) {
         // 300 x 100 becomes 128 x 128 planes, and ResetImageInfo claims the original 300 x 100
         // again, larger than what is held.
         converter.ResizePowerOf2();
         converter.ResetImageInfo();
     },
     300, 100, 128, 128},
    {"a larger size set", [](CImageConverter& converter) { converter.SetImageInfo(400, 200); }, 400,
     200, 300, 100},
    {"a smaller size set", [](CImageConverter& converter) { converter.SetImageInfo(100, 50); }, 100,
     50, 300, 100},
    {"another record's header parsed",
     [](CImageConverter& converter) {
         auto other = record(20, losslessBody(2, 5, 500, 400, 0, {}));
         // Parsing the header of a 500 x 400 record takes on its size without decoding pixels into
         // the converter's planes.
         converter.ParseImageTagHeader(other.get());
     },
     500, 400, 300, 100},
    {"another image decoded into the caller's planes",
     [](CImageConverter& converter) {
         auto other = record(20, losslessBody(2, 5, 20, 10, 0, Bytes(20 * 10 * 4, 9)));
         Planes planes;
         // Decoding into planes the caller supplies takes on the 20 x 10 size while the
         // converter's own planes stay 300 x 100.
         decode(converter, other.get(), planes);
     },
     20, 10, 300, 100},
};

// Every operation that reads the converter's own planes, told the size the converter claims;
// true when it made something of them.
struct PlaneReader {
    const char* name;
    // Takes the claimed width and height so readers that need a size can ask for exactly what the
    // converter claims.
    std::function<bool(CImageConverter&, int width, int height)> makes;
};

// Output buffers are filled with 0xEE first, so any byte that differs shows the operation wrote
// something.
bool written(const Bytes& out) {
    return out != Bytes(out.size(), 0xEE);
}

const PlaneReader kPlaneReaders[] = {
    {"GetBitmapPixelBuffer()",
     [](CImageConverter& converter, int, int) {
         const uint8_t* pixels = converter.GetBitmapPixelBuffer();
         return pixels != nullptr;
     }},
    {"GetBitmapPixelBuffer(info)",
     [](CImageConverter& converter, int, int) {
         BITMAPINFO info{};
         return converter.GetBitmapPixelBuffer(&info) && info.bmiHeader.biWidth > 0;
     }},
    {"GetBitmapPixelBuffer into a buffer of the claimed size",
     [](CImageConverter& converter, int width, int height) {
         // Sized to the claimed size, since GetBitmapPixelBuffer refuses a buffer that does not
         // match the planes exactly.
         Bytes buffer(size_t(width) * height * 4);
         BITMAPINFO info{};
         return converter.GetBitmapPixelBuffer(buffer.data(), unsigned(buffer.size()), &info) !=
                nullptr;
     }},
    {"Draw",
     [](CImageConverter& converter, int, int) {
         // A white 40 x 40 surface; Draw returns 1 when it has drawn.
         DrawingSurface surface(40, 40, 0x00FFFFFF);
         return converter.Draw(&surface, 0, 0, 40, 40, 1, 1) == 1;
     }},
    {"ResizeImage, area average",
     [](CImageConverter& converter, int width, int height) {
         // Half the claimed size each way, so the area average reduces 2 to 1.
         Bytes out(size_t(width / 2) * (height / 2) * 3, 0xEE);
         converter.ResizeImage(width, height, width / 2, height / 2, out.data(), 0);
         return written(out);
     }},
    {"ResizeImage, first samples",
     [](CImageConverter& converter, int width, int height) {
         Bytes out(size_t(width) * height * 3, 0xEE);
         converter.ResizeImage(width, height, width, height, out.data(), 1);
         return written(out);
     }},
    {"ResizePowerOf2",
     [](CImageConverter& converter, int, int) {
         // A successful resize changes the original size away from 7: to the planes' size, or to 0
         // when no resizing is needed.
         converter.SetOrgImageInfo(7, 7);
         converter.ResizePowerOf2();
         return converter.GetOrgWidth() != 7;
     }},
    {"ResizePadding",
     [](CImageConverter& converter, int, int) { return converter.ResizePadding(); }},
    {"MakeImage4Pattern",
     [](CImageConverter& converter, int, int) { return converter.MakeImage4Pattern(); }},
    {"Convert",
     [](CImageConverter& converter, int, int) {
         auto target = record(20, losslessBody(3, 5, 1, 1, 0, Bytes(4, 0)));
         // Converts the held planes into a 1 x 1 lossless target; a return above 1 is counted as a
         // result.
         return converter.Convert(target.get(), 1, 1, 8, 3, 0, 21, 0) > 1;
     }},
};

void loadWideImage(CImageConverter& converter) {
    // Every converter in the planes test starts from 300 x 100, the size kSizeChanges assumes.
    loadPlanes(converter, 300, 100, coordinates);
}

TEST(ImagePlanes, ReadersRefuseASizeThePlanesDoNotHold) {
    for (const PlaneReader& reader : kPlaneReaders) {
        SCOPED_TRACE(reader.name);
        CImageConverter held;
        loadWideImage(held);
        // The planes' own size must work first, so a refusal below comes from the size change and
        // not from the reader.
        EXPECT_TRUE(reader.makes(held, 300, 100)) << "the planes' own size";
        for (const SizeChange& change : kSizeChanges) {
            SCOPED_TRACE(change.name);
            CImageConverter apart;
            loadWideImage(apart);
            change.apply(apart);
            // Claimed size and held planes now differ, and each reader must refuse.
            EXPECT_FALSE(reader.makes(apart, change.claimedWidth, change.claimedHeight));
            CImageConverter setBack;
            loadWideImage(setBack);
            change.apply(setBack);
            // Setting the claimed size back to what is held makes the same reader work again after
            // the same change.
            setBack.SetImageInfo(uint16_t(change.heldWidth), uint16_t(change.heldHeight));
            EXPECT_TRUE(reader.makes(setBack, change.heldWidth, change.heldHeight))
                << "the size the planes hold, set back";
        }
    }
}

// The rectangle of surface pixels of this colour: x, y, width, height.
std::array<int, 4> extentOf(const DrawingSurface& surface, COLORREF colour) {
    // With no match left stays at the width and right at -1, so the width comes back as -width and
    // the height as -height; a 130-wide surface without the colour gives width -130.
    int left = surface.width(), top = surface.height(), right = -1, bottom = -1;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            if (surface.colour(x, y) == colour) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return {left, top, right - left + 1, bottom - top + 1};
}

constexpr COLORREF kImageColour = 0x00302010; // red 0x10, green 0x20, blue 0x30

TEST(ImageDraw, ReDrawFitsTheImageToTheRectangle) {
    // Each case draws into the 100 x 200 area at (10, 20): a 50 x 50 image kept in aspect and
    // fitted grows to 100 x 100, centred at y = 20 + (200 - 100) / 2 = 70; unfitted it stays 50 x
    // 50 at x = 10 + 25 = 35, y = 20 + 75 = 95; 400 x 200 kept shrinks to 100 x 50 at y = 95.
    struct Case {
        const char* name;
        int width, height, keepAspect, fitSmaller;
        std::array<int, 4> drawn; // inside the area at (10, 20)
    } const cases[] = {
        {"smaller, keep and fit: enlarged", 50, 50, 1, 1, {10, 70, 100, 100}},
        {"smaller, keep: own size, centred", 50, 50, 1, 0, {35, 95, 50, 50}},
        {"smaller, neither: own size, centred", 50, 50, 0, 0, {35, 95, 50, 50}},
        {"smaller, fit: stretched", 50, 50, 0, 1, {10, 20, 100, 200}},
        {"larger, keep: reduced", 400, 200, 1, 0, {10, 95, 100, 50}},
        {"larger: stretched", 400, 200, 0, 1, {10, 20, 100, 200}},
        {"the area's own size", 100, 200, 1, 1, {10, 20, 100, 200}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CImageConverter converter;
        loadPlanes(converter, row.width, row.height, [](int, int) {
            return std::array<uint8_t, 4>{0x10, 0x20, 0x30, 255};
        });
        DrawingSurface surface(130, 240, 0x00FFFFFF);
        ASSERT_EQ(converter.Draw(&surface, 10, 20, 100, 200, row.keepAspect, row.fitSmaller), 1);
        EXPECT_EQ(extentOf(surface, kImageColour), row.drawn);
        // The topmost white pixel is in row 0, above the area, so the surface outside the area is
        // not painted over.
        EXPECT_EQ(extentOf(surface, 0x00FFFFFF)[1], 0); // outside the area: untouched
        // Where the image does not reach the area's top-left corner, that corner is painted the
        // system background colour; where it does, the image colour is there instead.
        EXPECT_EQ(surface.colour(10, 20) == GetSysColor(COLOR_BACKGROUND),
                  row.drawn[0] != 10 || row.drawn[1] != 20);
        EXPECT_EQ(surface.stretchMode(), BLACKONWHITE); // restored
        // ReDraw shows the pixel buffer Draw made.
        DrawingSurface again(130, 240, 0x00FFFFFF);
        // ReDraw on a fresh surface with the same arguments must draw the same rectangle.
        ASSERT_EQ(converter.ReDraw(&again, 10, 20, 100, 200, row.keepAspect, row.fitSmaller), 1);
        EXPECT_EQ(extentOf(again, kImageColour), row.drawn);
    }
}

TEST(ImageDraw, EmptyRectanglesAndMissingImagesDrawNothing) {
    CImageConverter converter;
    DrawingSurface surface(20, 20, 0x00FFFFFF);
    // No planes have been decoded yet, so both Draw and ReDraw return 0.
    EXPECT_EQ(converter.Draw(&surface, 0, 0, 10, 10, 1, 1), 0);
    EXPECT_EQ(converter.ReDraw(&surface, 0, 0, 10, 10, 1, 1), 0);
    loadPlanes(converter, 4, 4, coordinates);
    BITMAPINFO info{};
    uint8_t* pixels = converter.GetBitmapPixelBuffer(&info);
    ASSERT_NE(pixels, nullptr);
    // Each pair gives the area a zero or negative side, which ReDraw with explicit pixels and Draw
    // both refuse.
    for (auto [cx, cy] : {std::pair{0, 10}, {10, 0}, {-5, 10}}) {
        SCOPED_TRACE(testing::Message() << "centre " << cx << ", " << cy);
        EXPECT_EQ(converter.ReDraw(&surface, pixels, &info, 0, 0, cx, cy, 1, 1), 0);
        EXPECT_EQ(converter.Draw(&surface, 0, 0, cx, cy, 1, 1), 0);
    }
    // A null pixel pointer is refused even with a filled header; the extent check then shows the
    // whole 20 x 20 surface still white.
    EXPECT_EQ(converter.ReDraw(&surface, nullptr, &info, 0, 0, 10, 10, 1, 1), 0);
    EXPECT_EQ(extentOf(surface, 0x00FFFFFF), (std::array<int, 4>{0, 0, 20, 20}));
}

} // namespace
