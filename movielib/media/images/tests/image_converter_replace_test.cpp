/*
 * Checks ReplaceImageData, which rewrites a record in place. A JPEG with alpha replaces the loaded
 * body and code, and a palette image is kept as a converted body with the id set apart. Empty data
 * or an unknown code leave the record as it was. Each successful case then decodes the rewritten
 * record to show the new body reads back.
 */
#include "image_converter_fixtures.h"

#include <gtest/gtest.h>

using namespace image_converter_test;

namespace {

TEST(ImageConverterReplace, NewJpeg3BecomesTheLoadedBody) {
    Tag rec = record(21, cat({le16(9), jpegOf(6, 4)}));
    Bytes jpeg = jpegOf(5, 3);
    Bytes alpha(15, 200);
    CImageConverter converter;
    uint16_t w = 0, h = 0;
    // The new data is a 5 x 3 JPEG with 15 alpha samples, one per pixel, under code 35.
    ASSERT_EQ(converter.ReplaceImageData(rec.get(), &w, &h, 1, 35, jpeg.data(),
                                         uint32_t(jpeg.size()), 5, 3, 0, 0, alpha.data(), 15),
              1);
    EXPECT_EQ(w, 6) << "the old size is reported";
    EXPECT_EQ(h, 4);
    EXPECT_EQ(rec->code, 35);
    EXPECT_EQ(rec->flags & 0x11, 0x01);
    const Bytes zlibAlpha = zlibOf(alpha);
    // id, the 4-byte JPEG size, the JPEG and the compressed alpha.
    EXPECT_EQ(rec->length, 2 + 4 + jpeg.size() + zlibAlpha.size());
    // The original id 9 is kept ahead of the new JPEG's size.
    EXPECT_EQ(Bytes(rec->body, rec->body + 6), cat({le16(9), le32(uint32_t(jpeg.size()))}));
    Planes out;
    decode(converter, rec.get(), out);
    ASSERT_EQ(out.result, 1);
    EXPECT_EQ(out.w, 5);
    // The alpha, stored compressed, decodes back to 200 at its last sample.
    EXPECT_EQ(out.a[14], 200);
}

TEST(ImageConverterReplace, NewLosslessBecomesAKeptConvertedBody) {
    Tag rec = record(20, losslessBody(4, 5, 2, 2, 0, Bytes(16, 1)));
    // Two RGB colours, (1, 2, 3) and (4, 5, 6), then one row of indices 0 and 1 padded to 4 bytes.
    const Bytes mapped = zlibOf({1, 2, 3, 4, 5, 6, 0, 1, 0, 0});
    CImageConverter converter;
    uint16_t w = 0, h = 0;
    ASSERT_EQ(converter.ReplaceImageData(rec.get(), &w, &h, 0, 20,
                                         const_cast<uint8_t*>(mapped.data()),
                                         uint32_t(mapped.size()), 2, 1, 3, 1, nullptr, 0),
              1);
    // As in the JPEG case, the width reported is that of the old 2 x 2 image.
    EXPECT_EQ(w, 2);
    EXPECT_EQ(rec->code, 20);
    EXPECT_EQ(rec->convertedCode, 20);
    EXPECT_EQ(rec->convertedType, 0u);
    EXPECT_EQ(rec->flags & 0x16, 0x16);
    EXPECT_EQ(rec->apiFlags & 0xC0, 0xC0);
    // The id 4 is set aside in the prefix, outside the converted body.
    EXPECT_EQ(Bytes(rec->prefix, rec->prefix + rec->prefixLength), le16(4));
    // Format, width, height and the colour-table size, without the id.
    EXPECT_EQ(rec->convertedLength, 6 + mapped.size());
    // Format 3, width 2 and height 1 little-endian, then colour-table size byte 1.
    EXPECT_EQ(Bytes(rec->convertedBody, rec->convertedBody + 6), (Bytes{3, 2, 0, 1, 0, 1}));
    Planes out;
    // fromLoaded 0 makes decode read the converted body.
    decode(converter, rec.get(), out, 0);
    ASSERT_EQ(out.result, 1);
    // Index 0 gives red 1 and index 1 red 4.
    EXPECT_EQ(Bytes(out.r, out.r + 2), (Bytes{1, 4}));
}

TEST(ImageConverterReplace, RefusesEmptyDataAndUnknownCodes) {
    Tag rec = record(21, cat({le16(9), jpegOf(6, 4)}));
    const Bytes before(rec->body, rec->body + rec->length);
    Bytes data = {1, 2, 3};
    CImageConverter converter;
    EXPECT_EQ(converter.ReplaceImageData(rec.get(), nullptr, nullptr, 1, 21, data.data(), 0, 1, 1,
                                         0, 0, nullptr, 0),
              0);
    EXPECT_EQ(converter.ReplaceImageData(rec.get(), nullptr, nullptr, 1, 570, data.data(), 3, 1, 1,
                                         0, 0, nullptr, 0),
              0);
    // Neither refused call touched the body.
    EXPECT_EQ(Bytes(rec->body, rec->body + rec->length), before);
    // JPEGTables carry no character id.
    ASSERT_EQ(converter.ReplaceImageData(rec.get(), nullptr, nullptr, 1, 8, data.data(), 3, 0, 0, 0,
                                         0, nullptr, 0),
              1);
    // The body becomes the data exactly, with no id added.
    EXPECT_EQ(Bytes(rec->body, rec->body + rec->length), data);
}

} // namespace
