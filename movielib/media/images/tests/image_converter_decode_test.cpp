/*
 * Checks CImageConverter's decode paths. They are the raw Decode that takes a code, a body and
 * output pointers, and the record-based Decode that either fills caller planes or keeps planes of
 * its own, plus header-only requests, JPEG table use, bitmap packing and behaviour on cut or
 * corrupted bodies. Bodies come from the fixture helpers, whose first two bytes are the character
 * id, and results land in Planes, which frees them when the case ends. Most cases use a fresh
 * converter so no planes or tables carry over; the table and held-plane tests reuse one to check
 * exactly that state.
 */
#include "image_converter_fixtures.h"
#include "media/images/bindct/bindct_encoder.h"
#include "media/images/lossy/lossy_encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace image_converter_test;

namespace {

// One row of the dispatch table: the record code and body handed to Decode, then the result, image
// type, lossless flag and quality the call is expected to leave in its outputs.
struct DispatchCase {
    std::string name;
    uint16_t code;
    Bytes body;
    uint8_t result;
    uint32_t imageType;
    uint8_t lossless;
    uint8_t quality; // 7 stands for "left unchanged"
};

TEST(ImageConverterDecode, DispatchReportsTypeLosslessAndQuality) {
    const Bytes ucl2 = uclImage(9, 4, 2);
    Bytes lol = uclImage(9, 4, 1);
    // The rows show outputs written even when decoding fails: lossless format 6 still reports type
    // 102 and lossless 1, unknown code 2 writes type 0 and lossless 0, and a UCL body under code
    // 513 writes lossless 0 while type and quality keep 7. Codes 20 and 36 both map to type 102.
    const std::vector<DispatchCase> cases = {
        {"jpeg2", 21, cat({le16(3), jpegOf(9, 4)}), 1, 101, 0, 255},
        {"lossless", 20, losslessBody(3, 5, 1, 1, 0, {0, 1, 2, 3}), 1, 102, 1, 255},
        {"lossless2", 36, losslessBody(3, 5, 1, 1, 0, {9, 1, 2, 3}), 1, 102, 1, 255},
        {"ucl", 570, cat({le16(3), ucl2}), 1, 2, 1, 7},
        {"uclIn513", 513, cat({le16(3), ucl2}), 0, 7, 0, 7},
        {"losslessFormat6", 20, losslessBody(3, 6, 1, 1, 0, {0, 1, 2, 3}), 0, 102, 1, 255},
        {"unknownCode", 2, cat({le16(3), ucl2}), 0, 0, 0, 7},
    };
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        CImageConverter converter;
        Bytes body = c.body;
        // Outputs start at 7 so a value the call leaves alone can be told from one it writes.
        uint32_t type = 7;
        uint8_t lossless = 7, quality = 7;
        Planes out;
        // The fourteenth argument, 0 here, asks for pixels; the header-only test passes 1 in that
        // place.
        out.result = converter.Decode(short(c.code), &type, &lossless, &quality, 1, body.data(),
                                      uint32_t(body.size()), &out.w, &out.h, &out.r, &out.g, &out.b,
                                      &out.a, 0, 0);
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(type, c.imageType);
        EXPECT_EQ(lossless, c.lossless);
        EXPECT_EQ(quality, c.quality);
        // Planes are made exactly when the call succeeds, never on failure.
        EXPECT_EQ(out.r != nullptr, c.result == 1);
        if (c.result) {
            // The id comes from the body's first two bytes, le16(3) in every row.
            EXPECT_EQ(converter.GetID(), 3);
        }
    }
}

// A lossy device image of the test picture: the DCT image (type 21) or the BinDCT "VYI" one.
template <typename Encoder> Bytes lossyDeviceImage(int w, int h) {
    // The packed RGB picture is split into three separate planes, the form the encoder's
    // constructor takes, and the output is copied so the bytes outlive the encoder.
    const Bytes rgb = picture(w, h);
    Bytes r, g, b;
    for (size_t i = 0; i < rgb.size(); i += 3) {
        r.push_back(rgb[i]);
        g.push_back(rgb[i + 1]);
        b.push_back(rgb[i + 2]);
    }
    Encoder encoder(r.data(), g.data(), b.data(), w, h, 3);
    encoder.Encode();
    return Bytes(encoder.outputBuffer(), encoder.outputBuffer() + encoder.outputSize());
}

// Asked for the header alone, every kind reports its size and makes no planes, whether the
// caller hands plane pointers or not; the SWF lossless form then answers 0, its decoder's rule,
// and a DCT image cut inside its 13-byte header has no size to report.
TEST(ImageConverterDecode, HeaderOnlyReportsTheSizeAndMakesNoPlanes) {
    const Bytes dct = lossyDeviceImage<VyLossyEncoder>(9, 4);
    // Keeps the id and the first cut bytes of the DCT image; cuts of 8 and 12 both end inside its
    // 13-byte header, so both rows expect failure with width and height 0.
    const auto dctCutAt = [&](long cut) {
        return cat({le16(3), Bytes(dct.begin(), dct.begin() + cut)});
    };
    const struct {
        const char* name;
        uint16_t code;
        Bytes body;
        uint8_t result;
        uint16_t w, h;
    } cases[] = {
        {"jpeg2", 21, cat({le16(3), jpegOf(9, 4)}), 1, 9, 4},
        {"lossless", 20, losslessBody(3, 5, 9, 4, 0, Bytes(9 * 4 * 4, 1)), 0, 9, 4},
        {"ucl", 570, cat({le16(3), uclImage(9, 4, 2)}), 1, 9, 4},
        {"dct", 513, cat({le16(3), dct}), 1, 9, 4},
        {"vyi", 513, cat({le16(3), lossyDeviceImage<VyLossyEncoderBinDCT>(9, 4)}), 1, 9, 4},
        {"dct cut after its size", 513, dctCutAt(8), 0, 0, 0},
        {"dct cut before its quality", 513, dctCutAt(12), 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row runs twice so a header-only call is checked both with and without places to put
        // planes.
        for (bool withPlanes : {true, false}) {
            SCOPED_TRACE(withPlanes ? "with plane pointers" : "without plane pointers");
            CImageConverter converter;
            Bytes body = c.body;
            Planes out;
            // Type, lossless and quality outputs are null, which the call must tolerate, and the
            // header-only argument is 1.
            out.result = converter.Decode(
                short(c.code), nullptr, nullptr, nullptr, 1, body.data(), uint32_t(body.size()),
                &out.w, &out.h, withPlanes ? &out.r : nullptr, withPlanes ? &out.g : nullptr,
                withPlanes ? &out.b : nullptr, withPlanes ? &out.a : nullptr, 1, 0);
            EXPECT_EQ(out.result, c.result);
            EXPECT_EQ(out.w, c.w);
            EXPECT_EQ(out.h, c.h);
            // No plane is allocated in either mode, even when the caller offers pointers.
            EXPECT_TRUE(!out.r && !out.g && !out.b && !out.a);
        }
        // The same record through the record-based Decode, with 1 as its third argument, must give
        // the same result and leave the converter holding nothing.
        CImageConverter own;
        Tag rec = record(c.code, c.body);
        uint8_t lossless = 0;
        EXPECT_EQ(own.Decode(rec.get(), &lossless, 1, 0), c.result);
        EXPECT_EQ(own.IsDecoded(), 0);
    }
}

TEST(ImageConverterDecode, SwfLosslessLayouts) {
    CImageConverter converter;
    // Format 3 with alpha, width 3: rows padded to 4 index bytes; index 2 lies past the two
    // colours and gives a transparent black pixel.
    Tag mapped = record(36, losslessBody(1, 3, 3, 2, 2,
                                         {10, 20, 30, 40, 50, 60, 70, 80, //
                                          0, 1, 2, 9, 1, 0, 0, 9}));
    Planes out;
    // decode reads the body as loaded, fromLoaded being 1 by default.
    decode(converter, mapped.get(), out);
    ASSERT_EQ(out.result, 1);
    // Row 0 holds indices 0, 1, 2 and pad 9, row 1 holds 1, 0, 0 and pad 9; index 0 is colour (10,
    // 20, 30, 40) and index 1 is (50, 60, 70, 80), so red reads 10, 50, 0, 50, 10, 10 and alpha
    // follows the same pattern.
    EXPECT_EQ(Bytes(out.r, out.r + 6), (Bytes{10, 50, 0, 50, 10, 10}));
    EXPECT_EQ(Bytes(out.a, out.a + 6), (Bytes{40, 80, 0, 80, 40, 40}));

    // Format 4, odd width: two padding bytes after each row. 0x7C00 is full red, 0x03E0 full
    // green, 0x001F full blue.
    Tag rgb15 = record(
        20, losslessBody(1, 4, 1, 3, 0, {0x7C, 0x00, 9, 9, 0x03, 0xE0, 9, 9, 0x00, 0x1F, 9, 9}));
    Planes out15;
    decode(converter, rgb15.get(), out15);
    ASSERT_EQ(out15.result, 1);
    // Each 5-bit field is widened by a left shift of 3, so 31 becomes 248 rather than 255.
    EXPECT_EQ(Bytes(out15.r, out15.r + 3), (Bytes{248, 0, 0}));
    EXPECT_EQ(Bytes(out15.g, out15.g + 3), (Bytes{0, 248, 0}));
    EXPECT_EQ(Bytes(out15.b, out15.b + 3), (Bytes{0, 0, 248}));
    // Code 20 carries no alpha, so no alpha plane is made.
    EXPECT_EQ(out15.a, nullptr);

    // Format 5 whose stream stops half way: the pixels it does not reach are zero.
    std::mt19937 random(1);
    Bytes argb(4 * 64);
    for (uint8_t& sample : argb)
        sample = uint8_t(1 + random() % 255);
    Bytes stream = zlibOf(argb);
    // Halving the compressed stream cuts the data well before its last pixel.
    stream.resize(stream.size() / 2);
    // The header is built by hand: id 1, format 5, width 64, height 1, then the cut stream.
    Tag cut = record(36, cat({le16(1), {5}, le16(64), le16(1), stream}));
    Planes outCut;
    decode(converter, cut.get(), outCut);
    ASSERT_EQ(outCut.result, 1);
    // Format 5 stores each pixel as alpha, red, green, blue, so the first red sample is argb[1].
    EXPECT_EQ(outCut.r[0], argb[1]);
    EXPECT_EQ(outCut.r[63], 0);
    EXPECT_EQ(outCut.a[63], 0);
}

TEST(ImageConverterDecode, Jpeg3AlphaIsBoundedByTheBody) {
    const Bytes jpeg = jpegOf(4, 2);
    CImageConverter converter;
    // An alpha stream of 5 of the 8 samples: the other three stay opaque.
    Tag shortAlpha = record(35, jpeg3Body(4, jpeg, zlibOf({1, 2, 3, 4, 5})));
    Planes out;
    decode(converter, shortAlpha.get(), out);
    ASSERT_EQ(out.result, 1);
    EXPECT_EQ(Bytes(out.a, out.a + 8), (Bytes{1, 2, 3, 4, 5, 255, 255, 255}));

    // The JPEG size field points past the body.
    Bytes body = jpeg3Body(4, jpeg, zlibOf({1}));
    // Bytes 2 to 5 hold the little-endian JPEG size after the id; setting the low two to 0xFF
    // makes it at least 65535, far beyond this body.
    body[2] = 0xFF;
    body[3] = 0xFF;
    Tag pastEnd = record(35, body);
    Planes none;
    decode(converter, pastEnd.get(), none);
    EXPECT_EQ(none.result, 0);
    EXPECT_EQ(none.w, 0);
    // Failure leaves width 0 and makes no planes.
    EXPECT_EQ(none.r, nullptr);
}

TEST(ImageConverterDecode, DefineBitsUsesTheConvertersTable) {
    const Bytes jpeg = jpegOf(12, 10);
    // Split the stream before its frame header into JPEGTables and the image.
    size_t frame = 2;
    // Walks the marker segments from just past SOI, reading each one's big-endian length two bytes
    // past its marker, until it reaches the SOF0 frame marker FF C0.
    while (!(jpeg[frame] == 0xFF && jpeg[frame + 1] == 0xC0))
        frame += 2 + size_t(jpeg[frame + 2] << 8 | jpeg[frame + 3]);
    // Everything before the frame, closed with an EOI marker, forms the table stream.
    Bytes tables = cat({Bytes(jpeg.begin(), jpeg.begin() + long(frame)), {0xFF, 0xD9}});
    // Code 6 body: id 8, a fresh SOI, then the frame and scan data with no tables of their own.
    Tag bits =
        record(6, cat({le16(8), {0xFF, 0xD8}, Bytes(jpeg.begin() + long(frame), jpeg.end())}));
    CImageConverter converter;
    Planes without;
    decode(converter, bits.get(), without);
    // Without the tables the image cannot be decoded.
    EXPECT_EQ(without.result, 0);
    converter.SetJpegTable(tables.data(), int(tables.size()));
    uint16_t w = 0, h = 0;
    // ScanJpegHeader returns the character id, 8, and reads width and height from the frame with
    // the tables given.
    EXPECT_EQ(converter.ScanJpegHeader(bits.get(), &w, &h, tables.data(), unsigned(tables.size())),
              8);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 10);
    Planes with;
    decode(converter, bits.get(), with);
    ASSERT_EQ(with.result, 1);
    EXPECT_EQ(with.w, 12);

    // DefineBitsJPEG2 data behind the erroneous EOI/SOI header of older writers; the exchange
    // is made in the body itself.
    Tag jpeg2 = record(21, cat({le16(9), {0xFF, 0xD9, 0xFF, 0xD8}, jpeg}));
    Planes swapped;
    decode(converter, jpeg2.get(), swapped);
    ASSERT_EQ(swapped.result, 1);
    // Decode rewrites the record's own body, so offsets 3 and 5 now read D8 and D9 and the markers
    // stand in SOI, EOI order.
    EXPECT_EQ(jpeg2->body[3], 0xD8);
    EXPECT_EQ(jpeg2->body[5], 0xD9);
}

TEST(ImageConverterDecode, OwnPlanesAreKeptUntilRedecoded) {
    CImageConverter converter;
    Tag first = record(20, losslessBody(1, 5, 2, 1, 0, {0, 1, 2, 3, 0, 4, 5, 6}));
    Tag second = record(20, losslessBody(2, 5, 1, 1, 0, {0, 7, 8, 9}));
    uint8_t lossless = 0;
    // With the third argument 0 the converter keeps the decoded planes itself.
    EXPECT_EQ(converter.Decode(first.get(), &lossless, 0, 0), 1);
    EXPECT_EQ(converter.IsDecoded(), 1);
    EXPECT_EQ(converter.GetOrgWidth(), 2);
    EXPECT_EQ(converter.Decode(second.get(), &lossless, 0, 0), 1);
    EXPECT_EQ(converter.GetOrgWidth(), 2) << "planes held: nothing decoded";
    // The last argument 1 makes it decode anew, replacing the held width and id.
    EXPECT_EQ(converter.Decode(second.get(), &lossless, 0, 1), 1);
    EXPECT_EQ(converter.GetOrgWidth(), 1);
    EXPECT_EQ(converter.GetID(), 2);
    converter.Clear(50);
    EXPECT_EQ(converter.IsDecoded(), 0);
}

TEST(ImageConverterDecode, TagHeadersWithoutPixels) {
    CImageConverter converter;
    Tag jpeg = record(21, cat({le16(5), jpegOf(7, 3)}));
    // ParseImageTagHeader returns 1 for the JPEG record and records its id without decoding any
    // pixels.
    EXPECT_EQ(converter.ParseImageTagHeader(jpeg.get()), 1);
    EXPECT_EQ(converter.GetID(), 5);
    EXPECT_EQ(converter.IsDecoded(), 0);
    Tag lossless = record(36, losslessBody(6, 5, 300, 200, 0, {}));
    // The lossless header with no pixel data returns 0, yet its id 6 is still recorded.
    EXPECT_EQ(converter.ParseImageTagHeader(lossless.get()), 0);
    EXPECT_EQ(converter.GetID(), 6);
    uint8_t sub[] = {'V', 'Y', 'R'};
    EXPECT_EQ(converter.GetImageSubType(sub), 22u);
}

TEST(ImageConverterDecode, BitmapPixelsAreInterleavedAndBounded) {
    CImageConverter converter;
    Tag rec = record(36, losslessBody(1, 5, 2, 1, 0, {9, 1, 2, 3, 8, 4, 5, 6}));
    uint8_t lossless = 0;
    // GetBitmapPixels is given only planes and a channel count, so width and height come from the
    // converter; this Decode stores them, and SetImageInfo below replaces them.
    ASSERT_EQ(converter.Decode(rec.get(), &lossless, 0, 0), 1);
    Planes planes;
    decode(converter, rec.get(), planes);
    uint8_t* pixels = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(converter.GetBitmapPixels(planes.r, planes.g, planes.b, planes.a, 4, &pixels, &size),
              1);
    // With 4 channels each pixel is written alpha first, matching the format-5 input bytes
    // exactly.
    EXPECT_EQ(Bytes(pixels, pixels + size), (Bytes{9, 1, 2, 3, 8, 4, 5, 6}));
    // The packed buffer belongs to the caller and is released with std::free.
    std::free(pixels);
    ASSERT_EQ(converter.GetBitmapPixels(planes.r, planes.g, planes.b, nullptr, 3, &pixels, &size),
              1);
    // With 3 channels and no alpha plane only red, green and blue are written.
    EXPECT_EQ(Bytes(pixels, pixels + size), (Bytes{1, 2, 3, 4, 5, 6}));
    std::free(pixels);
    // 65535 x 65535 x 4 bytes does not fit the 32-bit size: refused before anything is read.
    converter.SetImageInfo(65535, 65535);
    EXPECT_EQ(converter.GetBitmapPixels(planes.r, planes.g, planes.b, planes.a, 4, &pixels, &size),
              0);
    // A refusal writes null and 0 to the outputs, over the pointer left from the previous call.
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(size, 0u);
}

// Cut and corrupted bodies of every kind the converter reads end in a clean failure or a
// complete image, never outside the data.
TEST(ImageConverterDecode, TruncatedAndCorruptedBodiesFailCleanly) {
    const Bytes jpeg = jpegOf(24, 16);
    const std::vector<std::pair<uint16_t, Bytes>> samples = {
        {21, cat({le16(1), jpeg})},
        {35, jpeg3Body(1, jpeg, zlibOf(Bytes(24 * 16, 77)))},
        {570, cat({le16(1), uclImage(13, 7, 3)})},
        {36, losslessBody(1, 3, 5, 3, 4, Bytes(12 + 4 * 8 * 3, 1))},
    };
    // A fixed seed makes the corruptions the same on every run.
    std::mt19937 random(3);
    for (const auto& [code, body] : samples) {
        SCOPED_TRACE(code);
        // Every prefix from empty to one byte short of the whole body is decoded.
        for (size_t cut = 0; cut < body.size(); ++cut) {
            Tag rec = record(code, Bytes(body.begin(), body.begin() + long(cut)));
            CImageConverter converter;
            Planes out;
            decode(converter, rec.get(), out);
            if (out.result) {
                // A reported success must come with planes and a non-zero size.
                ASSERT_TRUE(out.r && out.w > 0 && out.h > 0);
            }
        }
        for (int trial = 0; trial < 150; ++trial) {
            Bytes corrupted = body;
            // Changes one byte from offset 2 onward, leaving the character id alone; the XOR value
            // is never 0, so the byte always differs.
            corrupted[2 + random() % (corrupted.size() - 2)] ^= uint8_t(1 + random() % 255);
            Tag rec = record(code, corrupted);
            CImageConverter converter;
            Planes out;
            decode(converter, rec.get(), out);
            if (out.result) {
                ASSERT_TRUE(out.r && out.w > 0 && out.h > 0);
            }
        }
    }
}

} // namespace
