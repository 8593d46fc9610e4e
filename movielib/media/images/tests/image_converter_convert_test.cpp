/*
 * Runs CImageConverter::Convert on SWF-style records built by the fixtures and checks what it
 * leaves in each record: converted type, tag code, quality, flags, the two-byte character-id
 * prefix and the converted body. Each case creates a record, calls Clear with the record's
 * quality, then calls Convert with direction, version, quality, encode-type mask, fallback and
 * image type. Converted bodies are wrapped again with the id and decoded, to show they read back
 * at the original size. The return values seen here are 0 when nothing is stored, 1 when the
 * record already matches, and a larger length after a new encoding.
 */
#include "image_converter_fixtures.h"

#include <gtest/gtest.h>

#include <string>

using namespace image_converter_test;

namespace {

// Bits that each successful conversion below sets. A record that fails to decode keeps only 0x01,
// and a dropped conversion has none of these bits.
constexpr uint8_t kConvertedFlags = 0x02 | 0x04 | 0x10;

// Turns the fixture's RGB picture into ARGB with a leading alpha byte of 255, or 0 without alpha;
// the triple 10, 20, 30 with alpha becomes 255, 10, 20, 30.
Bytes losslessPicture(uint16_t id, int w, int h, bool alpha) {
    const Bytes rgb = picture(w, h);
    Bytes argb;
    for (size_t i = 0; i < rgb.size(); i += 3)
        for (uint8_t sample : {uint8_t(alpha ? 255 : 0), rgb[i], rgb[i + 1], rgb[i + 2]})
            argb.push_back(sample);
    return losslessBody(id, 5, uint16_t(w), uint16_t(h), 0, argb);
}

// One row of the settings table: the source tag code and body, the arguments given to Convert, and
// the converted type and tag code the record must end with.
struct Setting {
    std::string name;
    uint16_t code;
    Bytes body;
    uint8_t toQXF;
    uint8_t mask;
    uint8_t imageType;
    unsigned fallback;
    uint32_t convertedType;
    uint16_t convertedCode;
};

// The plug-in's settings: mask 3 with image type 1 for QXF, 0 for SWF; and the fallback of an
// empty mask.
TEST(ImageConverterConvert, TargetFollowsTheOutputSettings) {
    const Bytes jpeg2 = cat({le16(7), jpegOf(20, 12)});
    const Bytes ucl = cat({le16(7), uclImage(20, 12, 1)});
    Tag vyiSource = record(21, jpeg2);
    CImageConverter toVyi;
    toVyi.Clear(0);
    // The device image for the vyiToJpeg row is first made from the JPEG record itself, then given
    // the id prefix like any loaded record.
    ASSERT_GT(toVyi.Convert(vyiSource.get(), 1, 1, 8, 3, 3, 1, 1), 1u);
    const Bytes vyi = cat({le16(7), Bytes(vyiSource->convertedBody,
                                          vyiSource->convertedBody + vyiSource->convertedLength)});
    // Under mask 3 and image type 1, lossless sources end as type 1 at code 570 and the JPEG
    // source as type 22 at code 513. Image type 0 sends the device codes back to SWF codes 20 and
    // 21. With mask 0, the fallback value itself becomes the converted type, 21 or 102.
    const std::vector<Setting> settings = {
        {"losslessToUcl", 20, losslessPicture(7, 20, 12, false), 1, 3, 1, 1, 1, 570},
        {"lossless2ToUcl", 36, losslessPicture(7, 20, 12, true), 1, 3, 1, 1, 1, 570},
        {"jpegToVyi", 21, jpeg2, 1, 3, 1, 1, 22, 513},
        {"uclToLossless", 570, ucl, 0, 3, 0, 0, 102, 20},
        {"vyiToJpeg", 513, vyi, 0, 3, 0, 0, 101, 21},
        {"version1ToLzo", 20, losslessPicture(7, 20, 12, false), 1, 3, 0, 0, 11, 570},
        {"emptyMaskLossyFallback", 20, losslessPicture(7, 20, 12, false), 1, 0, 0, 21, 21, 513},
        {"emptyMaskSwfFallback", 570, ucl, 0, 0, 0, 102, 102, 20},
    };
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.name);
        Tag rec = record(s.code, s.body);
        CImageConverter converter;
        converter.Clear(rec->quality);
        // Only the version1ToLzo row passes version 1, which turns the same lossless request into
        // type 11 instead of 1.
        const uint8_t version = s.name == "version1ToLzo" ? 1 : 8;
        ASSERT_GT(
            converter.Convert(rec.get(), 1, s.toQXF, version, 3, s.mask, s.fallback, s.imageType),
            1u);
        EXPECT_EQ(rec->convertedType, s.convertedType);
        EXPECT_EQ(rec->convertedCode, s.convertedCode);
        EXPECT_EQ(rec->flags & kConvertedFlags, kConvertedFlags);
        EXPECT_EQ(rec->convertedQuality, 3);
        // The prefix is character id 7 as two little-endian bytes, carried over from the source.
        EXPECT_EQ(Bytes(rec->prefix, rec->prefix + rec->prefixLength), le16(7));
        if (s.convertedCode == 570) {
            // Records converted to code 570 also carry the paired code 573.
            EXPECT_EQ(rec->pairedCode, 573);
        }
        // The converted body is rebuilt into a record with the id prefix, so that a fresh
        // converter can decode it.
        Tag converted = record(
            rec->convertedCode,
            cat({le16(7), Bytes(rec->convertedBody, rec->convertedBody + rec->convertedLength)}));
        CImageConverter check;
        Planes out;
        decode(check, converted.get(), out);
        EXPECT_EQ(out.result, 1);
        EXPECT_EQ(out.w, 20);
        EXPECT_EQ(out.h, 12);
    }
}

TEST(ImageConverterConvert, LosslessDeviceFallbackWithoutCompressionStoresNothing) {
    Tag rec = record(20, losslessPicture(7, 8, 8, false));
    CImageConverter converter;
    converter.Clear(rec->quality);
    // Mask 0 with fallback 1 at quality 5 returns 0 and stores no body or code, yet the record
    // still notes type 1, quality 5 and a 2-byte prefix length.
    EXPECT_EQ(converter.Convert(rec.get(), 1, 1, 8, 5, 0, 1, 0), 0u);
    EXPECT_EQ(rec->convertedCode, 0);
    EXPECT_EQ(rec->flags & 0x10, 0);
    EXPECT_EQ(rec->convertedBody, nullptr);
    EXPECT_EQ(rec->prefixLength, 2u);
    EXPECT_EQ(rec->convertedType, 1u);
    EXPECT_EQ(rec->convertedQuality, 5);
}

TEST(ImageConverterConvert, MatchingTypesAndQualitiesAreLeftAlone) {
    Tag rec = record(20, losslessPicture(7, 8, 8, false));
    CImageConverter converter;
    converter.Clear(rec->quality);
    const unsigned length = converter.Convert(rec.get(), 1, 1, 8, -4, 3, 1, 1);
    ASSERT_GT(length, 1u);
    // Quality -4 is stored as 0.
    EXPECT_EQ(rec->convertedQuality, 0) << "a negative quality is 0";
    uint8_t* body = rec->convertedBody;
    // Converting again to the same type and quality returns 1 and keeps the stored body. Mask bit
    // 0x08 makes it encode again, giving the same length.
    EXPECT_EQ(converter.Convert(rec.get(), 1, 1, 8, 0, 3, 1, 1), 1u);
    EXPECT_EQ(rec->convertedBody, body);
    EXPECT_EQ(converter.Convert(rec.get(), 1, 1, 8, 0, 3 | 0x08, 1, 1), length);

    // The loaded body already is the target: a lossless SWF bitmap stays as it is.
    Tag swf = record(20, losslessPicture(7, 8, 8, false));
    CImageConverter again;
    again.Clear(swf->quality);
    // Converting a lossless SWF bitmap toward SWF returns 0 at quality 255 or 90, and the 0x10
    // flag stays clear. Bit 0x08 forces an encoding, which keeps code 20.
    EXPECT_EQ(again.Convert(swf.get(), 1, 0, 8, 255, 3, 0, 0), 0u);
    EXPECT_EQ(swf->flags & 0x10, 0);
    again.Clear(swf->quality);
    EXPECT_EQ(again.Convert(swf.get(), 1, 0, 8, 90, 3, 0, 0), 0u) << "not re-encoded";
    again.Clear(swf->quality);
    EXPECT_GT(again.Convert(swf.get(), 1, 0, 8, 90, 3 | 0x08, 0, 0), 1u);
    EXPECT_EQ(swf->convertedCode, 20);
}

TEST(ImageConverterConvert, JpegIsReencodedOnlyAtAnotherQuality) {
    Tag rec = record(21, cat({le16(7), jpegOf(16, 16)}));
    CImageConverter converter;
    converter.Clear(100);
    // After Clear(100), a requested quality of 100 leaves the JPEG as it is; 60 re-encodes it at
    // code 21 and records quality 60.
    EXPECT_EQ(converter.Convert(rec.get(), 1, 0, 8, 100, 3, 0, 0), 0u);
    EXPECT_EQ(rec->flags & 0x10, 0);
    converter.Clear(100);
    EXPECT_GT(converter.Convert(rec.get(), 1, 0, 8, 60, 3, 0, 0), 1u);
    EXPECT_EQ(rec->convertedCode, 21);
    EXPECT_EQ(rec->convertedQuality, 60);
}

TEST(ImageConverterConvert, KeepOnlySmallerLeavesTheRecordUnconverted) {
    // At a higher quality the same encoder gives a larger stream.
    Tag rec = record(21, cat({le16(7), jpegOf(16, 16, 50)}));
    CImageConverter converter;
    converter.Clear(rec->quality);
    // Bit 0x04 drops an encoding larger than the source. The forced quality-100 stream outgrows
    // the quality-50 original, so Convert returns 0 and the record keeps its unconverted values:
    // prefix null, quality 255, type 101.
    EXPECT_EQ(converter.Convert(rec.get(), 1, 0, 8, 100, 3 | 0x04 | 0x08, 0, 0), 0u);
    EXPECT_EQ(rec->flags & kConvertedFlags, 0);
    EXPECT_EQ(rec->prefix, nullptr);
    EXPECT_EQ(rec->convertedQuality, 255);
    EXPECT_EQ(rec->convertedType, 101u);
}

TEST(ImageConverterConvert, TextureTargetsProduceNothing) {
    for (uint8_t type = 201; type <= 206; ++type) {
        Tag rec = record(20, losslessPicture(7, 4, 4, false));
        CImageConverter converter;
        converter.Clear(rec->quality);
        // Types 201 to 206, given as both fallback and image type, produce nothing and leave type
        // 0 and quality 255.
        EXPECT_EQ(converter.Convert(rec.get(), 1, 1, 8, 3, 0, type, type), 0u);
        EXPECT_EQ(rec->convertedType, 0u);
        EXPECT_EQ(rec->convertedQuality, 255);
        EXPECT_EQ(rec->convertedBody, nullptr);
    }
}

// A one-pixel image with alpha keeps its alpha in JPEG3 and gives a complete zlib stream in the
// lossless form.
TEST(ImageConverterConvert, TinyImagesKeepAlphaAndZlibData) {
    // One ARGB pixel, alpha first: alpha 128, red 100, green 50, blue 25.
    const Bytes pixel = losslessBody(7, 5, 1, 1, 0, {128, 100, 50, 25});
    for (uint8_t mask : {0x01, 0x02 | 0x08}) {
        SCOPED_TRACE(testing::Message() << "mask " << +mask);
        Tag rec = record(36, pixel);
        CImageConverter converter;
        converter.Clear(rec->quality);
        ASSERT_GT(converter.Convert(rec.get(), 1, 0, 8, 80, mask, 0, 0), 1u);
        // Mask 0x01 gives the lossy code 35, whose red may drift by up to 12. Mask 0x02 with 0x08
        // gives code 36 with red exact. Alpha 128 survives both.
        EXPECT_EQ(rec->convertedCode, mask == 0x01 ? 35 : 36);
        Tag back = record(
            rec->convertedCode,
            cat({le16(7), Bytes(rec->convertedBody, rec->convertedBody + rec->convertedLength)}));
        CImageConverter check;
        Planes out;
        decode(check, back.get(), out);
        ASSERT_EQ(out.result, 1);
        ASSERT_NE(out.a, nullptr);
        EXPECT_EQ(out.a[0], 128);
        EXPECT_NEAR(out.r[0], 100, mask == 0x01 ? 12 : 0);
    }
}

TEST(ImageConverterConvert, UndecodableRecordIsUntouched) {
    // A JPEG start-of-image marker and nothing more, so decoding fails: Convert returns 0 and the
    // flags stay 0x01, with no prefix or body.
    Tag rec = record(21, cat({le16(7), {0xFF, 0xD8, 0xFF}}));
    CImageConverter converter;
    converter.Clear(rec->quality);
    EXPECT_EQ(converter.Convert(rec.get(), 1, 1, 8, 3, 3, 1, 1), 0u);
    EXPECT_EQ(rec->prefix, nullptr);
    EXPECT_EQ(rec->flags, 0x01);
    EXPECT_EQ(rec->convertedBody, nullptr);
}

} // namespace
