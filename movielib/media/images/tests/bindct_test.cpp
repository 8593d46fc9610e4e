// The BinDCT device image "VYI" (image type 22): header layout, versions, the "VYR" region
// form, the transform and the streams a decoder must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "CxImageDecoder.h"
#include "allocation_probe.h"
#include "media/images/bindct/bindct_encoder.h"
#include "media/images/bindct/bindct_transform.h"
#include "test_images.h"

using lossy_test::Image;
using Bytes = std::vector<uint8_t>;

namespace {

// Runs the BinDCT decoder in its constructor and frees every plane it returned in its destructor.
// Quality starts at 0xEE, so a test can tell whether the decoder wrote it. refusedAtTheHeader
// reads result and noPlanes.
struct Decoded {
    uint8_t result = 0;
    uint16_t width = 0, height = 0;
    uint8_t quality = 0xEE;
    uint8_t *red = nullptr, *green = nullptr, *blue = nullptr, *alpha = nullptr;

    explicit Decoded(const Bytes& blob, uint8_t headerOnly = 0) {
        CxImageDecoder decoder;
        result = decoder.DecodePixelsOfBinDCT(blob.data(), static_cast<unsigned>(blob.size()),
                                              &width, &height, &quality, &red, &green, &blue,
                                              &alpha, headerOnly);
    }
    bool noPlanes() const { return !red && !green && !blue && !alpha; }
    // Widening width to size_t keeps width × height from overflowing int. For example, 65535 ×
    // 65535 needs more than 31 bits.
    Bytes plane(const uint8_t* p) const { return Bytes(p, p + size_t(width) * height); }
    ~Decoded() {
        std::free(red);
        std::free(green);
        std::free(blue);
        std::free(alpha);
    }
};

uint32_t bigEndian32(const Bytes& blob, size_t at) {
    return uint32_t(blob[at]) << 24 | blob[at + 1] << 16 | blob[at + 2] << 8 | blob[at + 3];
}

// Builds the 13-byte header. It holds the magic, version 2, big-endian width and height, four zero
// bytes at 8 to 11 (where encoded blobs keep the alpha offset) and the quality at byte 12.
Bytes vyiHeader(uint16_t width, uint16_t height, uint8_t quality) {
    return {'V',
            'Y',
            'I',
            2,
            uint8_t(width >> 8),
            uint8_t(width),
            uint8_t(height >> 8),
            uint8_t(height),
            0,
            0,
            0,
            0,
            quality};
}

// A one-macroblock "VYI" image of the given DC bytes and AC stream. The blob is sized once and
// filled in place: appending to a vector made from a 13-byte list misleads GCC's -Warray-bounds
// and -Wstringop-overflow at -O3.
Bytes oneMacroblock(const Bytes& dc, const Bytes& ac) {
    const Bytes header = vyiHeader(16, 16, 7);
    // The layout is header, DC bytes, four-byte big-endian AC length, then the AC bytes. With 6 DC
    // and 3 AC bytes the blob is 26 bytes, and byte 22 is the low byte of the AC length.
    Bytes blob(header.size() + dc.size() + 4 + ac.size());
    auto out = std::copy(header.begin(), header.end(), blob.begin());
    out = std::copy(dc.begin(), dc.end(), out);
    for (int shift = 24; shift >= 0; shift -= 8) {
        *out++ = uint8_t(ac.size() >> shift);
    }
    std::copy(ac.begin(), ac.end(), out);
    return blob;
}

TEST(LossyBinDctImage, OneColourMacroblockIsSixDcBytesAndSixEndOfBlocks) {
    const Bytes blob =
        lossy_test::encodeLossy(lossy_test::solidImage(16, 16, 128, 128, 128), 22, 3);
    // Bytes 8 to 11 hold 26, the alpha offset: 13 header bytes, 6 DC bytes, 4 length bytes and 3
    // AC bytes. The three 0xAA bytes carry the six end-of-blocks.
    const Bytes expected{
        'V', 'Y', 'I', 2,   0,    16,   0,   16,  0,   0,
        0,   26,  3,   125, 125,  125,  125, 128, 128, // DC: Y = 125 and neutral chroma
        0,   0,   0,   3,   0xAA, 0xAA, 0xAA};
    EXPECT_EQ(blob, expected);
}

TEST(LossyBinDctImage, LuminanceOfGreysAndQualityLimit) {
    struct Case {
        uint8_t grey;
        uint8_t luma;
    };
    for (const Case c : {Case{255, 235}, Case{0, 16}, Case{128, 125}}) {
        SCOPED_TRACE(testing::Message() << "grey " << +c.grey);
        const Bytes blob =
            lossy_test::encodeLossy(lossy_test::solidImage(16, 16, c.grey, c.grey, c.grey), 22, 9);
        // Byte 12 is the quality. Bytes 13 to 16 are the macroblock's four luma DC values, and
        // bytes 17 and 18 are its two chroma DC values.
        EXPECT_EQ(blob[12], 7) << "quality 9 is coded as 7";
        EXPECT_EQ(blob[13], c.luma) << int(c.grey);
        EXPECT_EQ(blob[17], 128);
        EXPECT_EQ(blob[18], 128);
    }
}

TEST(LossyBinDctImage, TransformOfAConstantBlockIsItsScaledDc) {
    for (int16_t value : {int16_t(0), int16_t(77), int16_t(255)}) {
        SCOPED_TRACE(testing::Message() << "value " << +value);
        int16_t block[64];
        std::fill(block, block + 64, value);
        halvane::images::forwardBinDct(block);
        // A constant block puts its whole energy in the DC term, which is the sum of the 64
        // samples. For example, 77 gives 4928 and 255 gives 16320, both within int16.
        EXPECT_EQ(block[0], 64 * value);
        EXPECT_TRUE(std::all_of(block + 1, block + 64, [](int16_t v) { return v == 0; }));
        halvane::images::inverseBinDct(block);
        EXPECT_TRUE(std::all_of(block, block + 64, [value](int16_t v) { return v == value; }));
    }
}

TEST(LossyBinDctImage, VersionOneWithATwoByteAcLengthDecodesAlike) {
    Image image = lossy_test::syntheticImage(40, 24, true);
    const Bytes current = lossy_test::encodeLossy(image, 22, 5);
    // A 40 × 24 image is coded as 48 × 32, which is 6 macroblocks of 256 pixels with 6 DC bytes
    // each. The AC length therefore starts at 13 + 36 = 49.
    const size_t lengthOffset = 13 + 6 * (48 * 32 / 256);
    const uint32_t acLength = bigEndian32(current, lengthOffset);
    ASSERT_LT(acLength, 65536u);
    Bytes old(current.begin(), current.begin() + lengthOffset);
    old[3] = 1;
    // Version 1 stores a two-byte AC length instead of four, so everything after it, the alpha
    // plane included, starts 2 bytes earlier.
    const uint32_t alphaOffset = bigEndian32(current, 8) - 2;
    for (int i = 0; i < 4; ++i) {
        old[8 + i] = uint8_t(alphaOffset >> (24 - 8 * i));
    }
    old.push_back(uint8_t(acLength >> 8));
    old.push_back(uint8_t(acLength));
    old.insert(old.end(), current.begin() + lengthOffset + 4, current.end());

    Decoded fromCurrent(current);
    Decoded fromOld(old);
    ASSERT_EQ(fromCurrent.result, 1);
    ASSERT_EQ(fromOld.result, 1);
    EXPECT_EQ(fromOld.plane(fromOld.red), fromCurrent.plane(fromCurrent.red));
    EXPECT_EQ(fromOld.plane(fromOld.blue), fromCurrent.plane(fromCurrent.blue));
    ASSERT_NE(fromOld.alpha, nullptr);
    // An alpha plane that matches the source shows the rewritten alpha offset points at the alpha
    // bytes.
    EXPECT_EQ(fromOld.plane(fromOld.alpha), image.alpha);
}

TEST(LossyBinDctImage, RegionFormIsWrittenButNotRead) {
    const Image image = lossy_test::solidImage(16, 16, 10, 20, 30);
    VyLossyEncoderBinDCT encoder(image.red.data(), image.green.data(), image.blue.data(), 16, 16,
                                 4);
    // The region pair fills bytes 4 to 7. This shifts width, height and the alpha offset four
    // bytes later than in "VYI" and puts the quality at byte 16. The alpha offset is 30 = 17 + 6 +
    // 4 + 3.
    encoder.SetRegion(0x0102, 0x0304);
    encoder.Encode();
    ASSERT_NE(encoder.outputBuffer(), nullptr);
    const Bytes blob(encoder.outputBuffer(), encoder.outputBuffer() + encoder.outputSize());
    EXPECT_EQ(Bytes(blob.begin(), blob.begin() + 17),
              (Bytes{'V', 'Y', 'R', 2, 1, 2, 3, 4, 0, 16, 0, 16, 0, 0, 0, 30, 4}));
    EXPECT_EQ(blob.size(), 17u + 6 + 4 + 3);
    Decoded decoded(blob);
    // The BinDCT entry point accepts only "VYI", so the region form is refused without planes.
    EXPECT_EQ(decoded.result, 0);
    EXPECT_TRUE(decoded.noPlanes());
    // The lossy entry point reads anything but "VYI" as a DCT image, which this is not.
    CxImageDecoder decoder;
    uint16_t width, height;
    uint8_t quality;
    uint8_t *red, *green, *blue, *alpha;
    EXPECT_EQ(decoder.DecodePixelsOfDCT(blob.data(), unsigned(blob.size()), &width, &height,
                                        &quality, &red, &green, &blue, &alpha, 0),
              0);
}

TEST(LossyBinDctImage, HeaderOnlyNeedsEightBytes) {
    // 0x0140 is 320 and 0x00F0 is 240. A header-only decode reads just these eight bytes. The same
    // bytes are refused for a full decode, and seven bytes are refused either way.
    const Bytes header{'V', 'Y', 'I', 2, 0x01, 0x40, 0x00, 0xF0};
    Decoded decoded(header, 1);
    EXPECT_EQ(decoded.result, 1);
    EXPECT_EQ(decoded.width, 320);
    EXPECT_EQ(decoded.height, 240);
    EXPECT_EQ(decoded.quality, 0xEE) << "the quality is not reported";
    EXPECT_EQ(Decoded(Bytes(header.begin(), header.begin() + 7), 1).result, 0);
    EXPECT_EQ(Decoded(header, 0).result, 0);
}

TEST(LossyBinDctImage, SixteenOneBitsAreSkipped) {
    // 0xFFFF, then six end-of-blocks: 16 + 24 bits.
    Decoded decoded(oneMacroblock({50, 50, 50, 50, 128, 128}, {0xFF, 0xFF, 0xAA, 0xAA, 0xAA}));
    ASSERT_EQ(decoded.result, 1);
    // With DC values only, the block is flat, so its first and last pixels match.
    EXPECT_EQ(decoded.red[0], decoded.red[255]);
}

struct BadBlob {
    const char* name;
    Bytes blob;
};

TEST(LossyBinDctImage, RefusesBrokenBlobsWithoutPlanes) {
    const Bytes dc{50, 50, 50, 50, 128, 128};
    Bytes badQuality = oneMacroblock(dc, {0xAA, 0xAA, 0xAA});
    // Byte 12 is the quality, and 8 is above the highest accepted value of 7.
    badQuality[12] = 8;
    Bytes longAc = oneMacroblock(dc, {0xAA, 0xAA, 0xAA});
    // Byte 22 is the low byte of the AC length. Setting it to 4 declares one byte more than the 3
    // present.
    longAc[22] = 4;
    Bytes shortDc = vyiHeader(32, 32, 3);
    // A 32 × 32 image has 4 macroblocks, which need 24 DC bytes, but only 20 follow the header.
    shortDc.resize(13 + 20);
    const BadBlob cases[] = {
        {"not VYI", {'V', 'Y', 'X', 2, 0, 16, 0, 16, 0, 0, 0, 0, 3}},
        {"quality above 7", badQuality},
        {"AC length past the data", longAc},
        {"DC area past the data", shortDc},
        {"AC bits end before the last end-of-block", oneMacroblock(dc, {0xAA, 0xAA, 0xA0})},
        // (0, 1) codes "00" plus one bit: 64 of them pass position 63.
        {"coefficients past position 63", oneMacroblock(dc, Bytes(24, 0x00))},
        {"zero-run-lengths past position 63",
         oneMacroblock(dc, {0xFF, 0x3F, 0xE7, 0xFC, 0xFF, 0x9A, 0xAA, 0xAA, 0xAA})},
    };
    for (const BadBlob& c : cases) {
        Decoded decoded(c.blob);
        EXPECT_EQ(decoded.result, 0) << c.name;
        EXPECT_TRUE(decoded.noPlanes()) << c.name;
    }
}

// Refused at the header, before any plane is allocated, whether the declared size passes the
// pixel limit of the decoders or not: no allocation near it is made, nor any work over its
// macroblocks, which need the planes.
TEST(LossyBinDctImage, HugeDeclaredSizesFailAtOnce) {
    for (uint16_t side : {uint16_t(65535), uint16_t(8200), uint16_t(4096)}) {
        SCOPED_TRACE(testing::Message() << "side " << +side);
        Bytes blob = vyiHeader(side, side, 3);
        // Twenty bytes are far fewer than the DC area of any of these sizes, so the decoder can
        // refuse without reading past the header.
        blob.resize(20, 0);
        EXPECT_TRUE(lossy_test::refusedAtTheHeader<Decoded>(blob));
    }
}

} // namespace
