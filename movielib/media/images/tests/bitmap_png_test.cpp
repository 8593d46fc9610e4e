// Bitmap characters from PNG files: every kind of PNG decodes back, through the library's own
// lossless reader, to the pixels libpng reads from the same file (premultiplied where the
// character has alpha); hostile headers are refused.
#include "bitmap_fixtures.h"
#include "png_reference.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>

namespace {

using namespace bitmap_test;
using image_converter_test::Planes;
using image_converter_test::record;

// libpng's own decode of the file to 8-bit red, green, blue, alpha (255 where the file has no
// alpha), 16-bit samples reduced by libpng.
using Rgba = tarvo::test::RgbaImage;
using tarvo::test::libpngRgba;

uint8_t premultiplied(uint8_t colour, uint8_t alpha) {
    return uint8_t((unsigned(colour) * alpha + 127) / 255);
}

Bytes inflated(const uint8_t* stream, size_t size, size_t expected) {
    Bytes out(expected + 1);
    uLongf produced = out.size();
    EXPECT_EQ(uncompress(out.data(), &produced, stream, uLong(size)), Z_OK);
    out.resize(produced);
    return out;
}

struct PngCase {
    const char* file;
    uint16_t code;
    uint8_t format;
    unsigned colourEntries; // format 3
};

const PngCase kPngCases[] = {
    {"palette-8.png", 20, 3, 16}, {"palette-4.png", 20, 3, 16},     {"palette-trns.png", 36, 5, 0},
    {"grey-1.png", 20, 3, 2},     {"grey-8.png", 20, 3, 256},       {"grey-16.png", 20, 3, 256},
    {"grey-trns.png", 36, 5, 0},  {"grey-alpha.png", 36, 5, 0},     {"rgb-8.png", 20, 5, 0},
    {"rgb-16.png", 20, 5, 0},     {"rgb-interlaced.png", 20, 5, 0}, {"rgba-8.png", 36, 5, 0},
    {"rgba-16.png", 36, 5, 0},
};

TEST(BitmapPng, EveryKindDecodesBackToLibpngsPixels) {
    for (const PngCase& row : kPngCases) {
        SCOPED_TRACE(row.file);
        const Rgba reference = libpngRgba(fixture(row.file));
        ASSERT_GT(reference.width, 0u);
        int8_t type = -1;
        CSWFBitmap bitmap(9, fixture(row.file).c_str(), 0, &type, 0, 1);
        ASSERT_EQ(bitmap.GetImageCount(), 1);
        EXPECT_EQ(type, 4);
        EXPECT_EQ(bitmap.GetFilePtr(), nullptr); // closed once libpng has read it
        EXPECT_EQ(bitmap.GetBitmapID(), 9);
        EXPECT_EQ(bitmap.GetWidth(), int(reference.width));
        EXPECT_EQ(bitmap.GetHeight(), int(reference.height));
        const TagBody tag = tagBodyOf(bitmap, 9);
        ASSERT_EQ(tag.result, 1);
        EXPECT_EQ(tag.code, row.code);
        ASSERT_GE(tag.body.size(), 8u);
        EXPECT_EQ(tag.body[2], row.format);
        EXPECT_EQ(tag.headerSize, row.format == 3 ? 8u : 7u);
        if (row.format == 3) {
            EXPECT_EQ(tag.body[7] + 1u, row.colourEntries);
        }
        auto* character = static_cast<SWFDBLBitmapData_s*>(bitmap.GetBitmap());
        EXPECT_EQ(character->bodyLength, tag.body.size());

        CImageConverter converter;
        auto rec = record(tag.code, tag.body);
        Planes planes;
        image_converter_test::decode(converter, rec.get(), planes);
        ASSERT_EQ(planes.result, 1);
        ASSERT_EQ(planes.w, reference.width);
        ASSERT_EQ(planes.h, reference.height);
        ASSERT_EQ(planes.a != nullptr, row.code == 36);
        int wrong = 0;
        for (size_t i = 0; i < size_t(planes.w) * planes.h; ++i) {
            const uint8_t* p = &reference.pixels[i * 4];
            const uint8_t alpha = row.code == 36 ? p[3] : 255;
            wrong += planes.r[i] != premultiplied(p[0], alpha) ||
                     planes.g[i] != premultiplied(p[1], alpha) ||
                     planes.b[i] != premultiplied(p[2], alpha) || (planes.a && planes.a[i] != p[3]);
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(BitmapPng, IndexRowsArePaddedToFourBytesAfterTheColourTable) {
    CSWFBitmap bitmap(1, fixture("palette-8.png").c_str(), 0, nullptr, 0, 1);
    auto* character = static_cast<SWFDBLBitmapData_s*>(bitmap.GetBitmap());
    ASSERT_NE(character, nullptr);
    ASSERT_EQ(character->width, 3);
    const Bytes raw = inflated(character->zlibData, character->dataSize, 16 * 3 + 4 * 5);
    ASSERT_EQ(raw.size(), 16u * 3 + 4 * 5);
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(raw[16 * 3 + y * 4 + 3], 0) << "row " << y;
}

TEST(BitmapPng, OpaquePixelsCarryAlpha255InFront) {
    CSWFBitmap bitmap(1, fixture("rgb-8.png").c_str(), 0, nullptr, 0, 1);
    auto* character = static_cast<SWFDBLBitmapData_s*>(bitmap.GetBitmap());
    ASSERT_NE(character, nullptr);
    const Bytes raw = inflated(character->zlibData, character->dataSize, 7 * 5 * 4);
    ASSERT_EQ(raw.size(), 7u * 5 * 4);
    for (size_t i = 0; i < raw.size(); i += 4)
        ASSERT_EQ(raw[i], 255) << "pixel " << i / 4;
}

// A PNG of the given header followed by one IDAT of `rows` zero-filtered rows and IEND.
Bytes handMadePng(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType,
                  uint64_t rowBytes, uint32_t rows) {
    auto be32 = [](uint32_t v) {
        return Bytes{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    };
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const Bytes& data) {
        Bytes body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        const Bytes length = be32(uint32_t(data.size()));
        png.insert(png.end(), length.begin(), length.end());
        png.insert(png.end(), body.begin(), body.end());
        const Bytes crc = be32(uint32_t(crc32(0, body.data(), uInt(body.size()))));
        png.insert(png.end(), crc.begin(), crc.end());
    };
    Bytes header = be32(width);
    const Bytes h = be32(height);
    header.insert(header.end(), h.begin(), h.end());
    header.insert(header.end(), {depth, colourType, 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", image_converter_test::zlibOf(Bytes(size_t(rowBytes + 1) * rows, 0)));
    chunk("IEND", {});
    return png;
}

TEST(BitmapPng, HostileHeadersAreRefused) {
    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        // The lossless header holds sides in 16 bits.
        {"width above 65535", handMadePng(70000, 1, 1, 0, 70000 / 8, 1)},
        {"height above 65535", handMadePng(1, 70000, 1, 0, 1, 70000)},
        // 16 GB of pixels declared, a few hundred bytes present.
        {"more pixels than the file can hold", handMadePng(65535, 65535, 8, 6, 65535 * 4, 2)},
        {"rows cut short", handMadePng(64, 64, 8, 2, 64 * 3, 10)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        int8_t type = -1;
        CSWFBitmap bitmap(1, fileOf(row.file), 0, &type, 0, 1);
        EXPECT_EQ(type, 4);
        EXPECT_EQ(bitmap.GetImageCount(), 0);
        EXPECT_EQ(bitmap.GetBitmap(), nullptr);
    }
}

// Grey images of one bit per pixel, every row present in a few kilobytes of zlib: past the
// pixels the library's decoders take, the character could never be decoded again, so the file is
// refused at its header.
TEST(BitmapPng, ImagesOfMorePixelsThanTheDecodersTakeAreRefused) {
    const struct {
        const char* name;
        uint32_t width, height;
        int imageCount;
    } cases[] = {
        {"8193 x 8193", 8193, 8193, 0},
        {"65535 x 1025", 65535, 1025, 0},
        {"16384 x 4096, the largest taken", 16384, 4096, 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const Bytes file =
            handMadePng(row.width, row.height, 1, 0, (row.width + 7) / 8, row.height);
        CSWFBitmap bitmap(1, fileOf(file), 0, nullptr, 0, 1);
        EXPECT_EQ(bitmap.GetImageCount(), row.imageCount);
        EXPECT_EQ(bitmap.GetWidth(), row.imageCount ? int(row.width) : 0);
        EXPECT_EQ(bitmap.GetFilePtr(), nullptr); // read by libpng and closed, as every PNG file
    }
}

TEST(BitmapPng, AFileThatIsNotPngIsLeftOpenForItsOwner) {
    CSWFBitmap probe(1, fileOf(fileBytes(fixture("rgb-8.png"))), 0, nullptr, 0, 1);
    int w = 0, h = 0;
    FILE* jpeg = fileOf(fileBytes(fixture("baseline-exif-comment.jpg")));
    EXPECT_EQ(probe.AllocSWFDBLBitmapDataForPNG(1, jpeg, &w, &h, 0), nullptr);
    EXPECT_EQ(std::fclose(jpeg), 0);
}

} // namespace
