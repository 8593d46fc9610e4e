// The DCT device image (image type 21): its header, colour space, run-level lists, hand-made
// streams and the faults a crafted stream must not reach.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "CxImageDecoder.h"
#include "allocation_probe.h"
#include "case_rows.h"
#include "media/images/bindct/bindct_encoder.h"
#include "media/images/lossy/dct_tables.h"
#include "media/images/lossy/lossy_encoder.h"
#include "test_images.h"

using lossy_test::BitWriter;
using lossy_test::Decoded;
using lossy_test::Image;

namespace {

// Test-only subclass that re-exports the protected run-level builder and constructor and reads the
// encoder's planes and settings, so colour conversion can be checked without coding a stream.
class EncoderProbe : public VyLossyEncoder {
public:
    using VyLossyEncoder::buildRunLevelList;
    using VyLossyEncoder::VyLossyEncoder;
    // Pads and converts without coding, exposing the colour planes.
    void convert() {
        // Planes must exist before padding fills them. Padding comes before conversion because
        // conversion reads the padded source, which is why y(31) of a 17-pixel row repeats column
        // 16.
        ASSERT_TRUE(allocatePlanes());
        padSourcePlanes();
        ConvertColorSpace();
    }
    int16_t y(size_t p) const { return m_y[p]; }
    int16_t i(size_t p) const { return m_i[p]; }
    int16_t q(size_t p) const { return m_q[p]; }
    unsigned quality() const { return m_quality; }
    int paddedWidth() const { return m_paddedWidth; }
};

// A DCT header for the given size and quality, the alpha offset left 0.
void putHeader(BitWriter& bits, uint16_t width, uint16_t height, unsigned quality) {
    // The fields are big-endian, as the one-pixel test reads them: four zero bytes, then width and
    // height in bytes 4 to 7, then the alpha offset in bytes 8 to 11. Byte 12 is a 0 bit, three
    // quality bits and four 0 bits, so quality 3 gives 0x30.
    bits.put(32, 0);
    bits.put(16, width);
    bits.put(16, height);
    bits.put(32, 0);
    bits.put(1, 0);
    bits.put(3, quality);
    bits.put(4, 0);
}

// kEndOfBlock ends a block's AC list. kZeroRunLength stands for the (15, 0) pair, sixteen zero
// positions, as the run-level lists below show.
constexpr uint32_t kEndOfBlock = 0xA;      // 1010
constexpr uint32_t kZeroRunLength = 0x7F9; // 11111111001

// Six bits: size category 0 for the DC difference, then end-of-block, so the block has the
// predicted DC and no AC values.
void putEmptyBlock(BitWriter& bits) {
    bits.put(2, 0); // DC difference 0
    bits.put(4, kEndOfBlock);
}

TEST(LossyDctImage, HeaderOfAOnePixelImage) {
    Image pixel = lossy_test::solidImage(1, 1, 200, 100, 50);
    const std::vector<uint8_t> blob = lossy_test::encodeLossy(pixel, 21, 3);
    // The header alone is 13 bytes.
    ASSERT_GE(blob.size(), 13u);
    EXPECT_EQ(std::vector<uint8_t>(blob.begin(), blob.begin() + 8),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 1, 0, 1}));
    const uint32_t alphaOffset = uint32_t(blob[8]) << 24 | blob[9] << 16 | blob[10] << 8 | blob[11];
    // With no alpha plane the offset points at the end of the blob.
    EXPECT_EQ(alphaOffset, blob.size());
    EXPECT_EQ(blob[12], 3 << 4);

    Decoded decoded(blob);
    ASSERT_EQ(decoded.result, 1);
    EXPECT_EQ(decoded.width, 1);
    EXPECT_EQ(decoded.height, 1);
    EXPECT_EQ(decoded.quality, 3);
    EXPECT_NEAR(decoded.red[0], 200, 6);
    EXPECT_NEAR(decoded.green[0], 100, 6);
    EXPECT_NEAR(decoded.blue[0], 50, 6);
}

TEST(LossyDctImage, QualityAboveSevenIsCodedAsSeven) {
    // The constructor clamps quality 9 to 7. The 200 passed below is clamped the same way, so byte
    // 12 holds 7 << 4.
    EncoderProbe encoder(nullptr, nullptr, nullptr, 0, 0, 9);
    EXPECT_EQ(encoder.quality(), 7u);
    const std::vector<uint8_t> blob =
        lossy_test::encodeLossy(lossy_test::solidImage(2, 2, 1, 2, 3), 21, 200);
    EXPECT_EQ(blob[12], 7 << 4);
}

TEST(LossyDctImage, ImagesBeyondTheLimitsProduceNoOutput) {
    const uint8_t sample = 0;
    struct Case {
        int width, height;
        const uint8_t* planes;
    };
    // Sizes are refused before any plane is read.
    for (const Case c : {Case{9000, 9000, &sample}, Case{65535, 65535, &sample},
                         Case{-1, 4, &sample}, Case{70000, 1, &sample}, Case{4, 4, nullptr}}) {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << (c.planes ? "" : " without planes"));
        // Encode and EncodeAlpha are both called on a refused encoder, and neither may leave an
        // output buffer.
        VyLossyEncoder dct(c.planes, c.planes, c.planes, c.width, c.height, 3);
        dct.Encode();
        dct.EncodeAlpha(&sample);
        EXPECT_EQ(dct.outputBuffer(), nullptr) << c.width << "x" << c.height;
        EXPECT_EQ(dct.outputSize(), 0);
        VyLossyEncoderBinDCT binDct(c.planes, c.planes, c.planes, c.width, c.height, 3);
        binDct.Encode();
        EXPECT_EQ(binDct.outputBuffer(), nullptr) << c.width << "x" << c.height;
        EXPECT_EQ(binDct.outputSize(), 0);
    }
}

TEST(LossyDctImage, YiqConversionTruncatesDoubleSums) {
    struct Case {
        uint8_t r, g, b;
        int y, i, q;
    };
    const Case cases[] = {
        {128, 128, 128, 127, 0, 0}, // 127.99999999999999 truncated
        {255, 255, 255, 255, 0, 0},
        {0, 0, 0, 0, 0, 0},
        {255, 0, 0, 76, 151, 54},
        // Exact I of 5, -62 and Q of 61, whose double sums fall just short of them.
        {25, 36, 0, 28, 4, -13},
        {11, 3, 211, 29, -61, 66},
        {0, 35, 255, 49, -91, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(tarvo::test::rowOf(cases, c));
        // Width 17 pads to the next multiple of 16, 32, so y(31) is a padded sample.
        const Image image = lossy_test::solidImage(17, 2, c.r, c.g, c.b);
        EncoderProbe encoder(image.red.data(), image.green.data(), image.blue.data(), 17, 2, 3);
        encoder.convert();
        EXPECT_EQ(encoder.paddedWidth(), 32);
        EXPECT_EQ(encoder.y(0), c.y);
        EXPECT_EQ(encoder.y(31), c.y) << "padding repeats the last column";
        EXPECT_EQ(encoder.i(0), c.i);
        EXPECT_EQ(encoder.q(0), c.q);
    }
}

// The planes come from integer quotients where the exact value is not whole; over a lattice of
// 65536 x 16 colours every sample must still be the truncated double sum, including those where
// the double sum falls just below a whole number.
TEST(LossyDctImage, YiqPlanesEqualTheDoubleSumsOverAColourLattice) {
    constexpr int kWidth = 4096, kHeight = 256;
    // Red runs over 0 to 255 along each 256-pixel stretch, green over the rows, and blue over 16
    // steps of 17. That gives 256 x 256 x 16 colours, each once.
    Image image = lossy_test::solidImage(kWidth, kHeight, 0, 0, 0);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const size_t p = static_cast<size_t>(y) * kWidth + x;
            image.red[p] = static_cast<uint8_t>(x % 256);
            image.green[p] = static_cast<uint8_t>(y);
            image.blue[p] = static_cast<uint8_t>(x / 256 * 17);
        }
    }
    EncoderProbe encoder(image.red.data(), image.green.data(), image.blue.data(), kWidth, kHeight,
                         3);
    encoder.convert();
    int lumaMismatches = 0, chromaMismatches = 0, roundedBelowWhole = 0;
    for (size_t p = 0; p < image.red.size(); ++p) {
        const int r = image.red[p], g = image.green[p], b = image.blue[p];
        const auto expected = static_cast<int16_t>(r * 0.299 + g * 0.587 + b * 0.114);
        lumaMismatches += encoder.y(p) != expected;
        // Counts colours where the integer quotient differs from the truncated double sum. These
        // are the cases a plain integer formula would get wrong.
        roundedBelowWhole += (299 * r + 587 * g + 114 * b) / 1000 != expected;
    }
    for (int y = 0; y < kHeight; y += 2) {
        for (int x = 0; x < kWidth; x += 2) {
            const size_t p = static_cast<size_t>(y) * kWidth + x;
            auto sum = [&](const std::vector<uint8_t>& plane) {
                return plane[p] + plane[p + 1] + plane[p + kWidth] + plane[p + kWidth + 1];
            };
            const int sr = sum(image.red), sg = sum(image.green), sb = sum(image.blue);
            // Chroma is the 2 x 2 sum scaled by each weight and by 0.25, in this order of double
            // operations, then truncated.
            const auto i =
                static_cast<int16_t>(sr * 0.596 * 0.25 - sg * 0.275 * 0.25 - sb * 0.321 * 0.25);
            const auto q =
                static_cast<int16_t>(sr * 0.212 * 0.25 - sg * 0.523 * 0.25 + sb * 0.311 * 0.25);
            // 4096 is a multiple of 16, so the padded width equals kWidth and the chroma rows are
            // kWidth / 2 long.
            const size_t half = static_cast<size_t>(y / 2) * (kWidth / 2) + x / 2;
            chromaMismatches += (encoder.i(half) != i) + (encoder.q(half) != q);
        }
    }
    EXPECT_EQ(lumaMismatches, 0);
    EXPECT_EQ(chromaMismatches, 0);
    EXPECT_GT(roundedBelowWhole, 0) << "the lattice holds colours whose double sum rounds down";
}

TEST(LossyDctImage, RunLevelListsEndWithEndOfBlockAndSplitLongRuns) {
    int16_t block[64] = {};
    block[0] = 9;
    block[halvane::images::kZigzagToNatural[41]] = 5; // after 40 zeros
    int16_t list[kRunLevelListLength];
    // The list is the DC value, then (run, level) pairs, then a (0, 0) end pair. The return value
    // counts the pairs including the end pair: 40 zeros are two (15, 0) pairs covering 32
    // positions, then (8, 5), then (0, 0), which is 4 pairs.
    ASSERT_EQ(EncoderProbe::buildRunLevelList(block, list), 4);
    EXPECT_EQ(std::vector<int16_t>(list, list + 9),
              (std::vector<int16_t>{9, 15, 0, 15, 0, 8, 5, 0, 0}));

    int16_t last[64] = {};
    last[63] = -3;
    // 62 zeros before position 63: three (15, 0) pairs cover 48 positions, (14, -3) covers the
    // last 15, and (0, 0) ends the list, which is 5 pairs.
    ASSERT_EQ(EncoderProbe::buildRunLevelList(last, list), 5);
    EXPECT_EQ(std::vector<int16_t>(list, list + 11),
              (std::vector<int16_t>{0, 15, 0, 15, 0, 15, 0, 14, -3, 0, 0}));
}

// Hand-made 16 x 16 image at quality 7 (every shift 1): the Y top-left block codes +20 from 0,
// top-right +10 and the two lower blocks 0; those are predicted from the top-left block, not
// from their left neighbour, so they decode like the top-left.
TEST(LossyDctImage, DecodesDcDifferencesAgainstTheirPredictors) {
    BitWriter bits;
    putHeader(bits, 16, 16, 7);
    // Size code 110 means five magnitude bits follow. 20 is 10100, positive because its top bit is
    // set.
    bits.put(3, 0x6); // size 5
    bits.put(5, 20);
    bits.put(4, kEndOfBlock);
    bits.put(3, 0x5); // size 4
    bits.put(4, 10);
    bits.put(4, kEndOfBlock);
    for (int block = 0; block < 4; ++block) {
        putEmptyBlock(bits);
    }
    Decoded decoded(bits.finish());
    ASSERT_EQ(decoded.result, 1);
    // DC 20 dequantises to 40, the shortcut paths give (40 * 8 + 32) >> 6 = 5, plus 128.
    EXPECT_EQ(decoded.red[0], 133);
    // The top-right DC is 20 + 10 = 30, dequantised to 60, and (60 * 8 + 32) >> 6 = 8, plus 128
    // gives 136.
    EXPECT_EQ(decoded.red[15], 136);
    EXPECT_EQ(decoded.red[8 * 16], 133);
    EXPECT_EQ(decoded.red[15 * 16 + 15], 133);
    // Both chroma blocks are empty, so with zero chrominance green matches red.
    EXPECT_EQ(decoded.green[0], 133);
    // No bytes follow the colour data, so no alpha plane is made.
    EXPECT_EQ(decoded.alpha, nullptr);
}

TEST(LossyDctImage, NegativeDcAndAcValuesUseOnesComplementBits) {
    BitWriter bits;
    // An 8 x 8 image still codes the padded macroblock's six blocks, so five empty blocks follow
    // the first.
    putHeader(bits, 8, 8, 7);
    bits.put(3, 0x6); // DC size 5, -20: bits 01011
    bits.put(5, 0x0B);
    bits.put(2, 0x1); // AC (0, 2): code 01, level -3: bits 00
    bits.put(2, 0x0);
    bits.put(4, kEndOfBlock);
    for (int block = 0; block < 5; ++block) {
        putEmptyBlock(bits);
    }
    Decoded decoded(bits.finish());
    ASSERT_EQ(decoded.result, 1);
    // The negative DC puts the level below the 128 offset.
    EXPECT_LT(decoded.red[0], 128);
    EXPECT_NE(decoded.red[0], decoded.red[7]); // the horizontal AC value makes a slope
}

// A stream fault written after a valid 16 x 16 header.
struct BadStream {
    const char* name;
    void (*write)(BitWriter&);
};

const BadStream kBadStreams[] = {
    {"sixteen 1 bits where an AC code is expected",
     [](BitWriter& bits) {
         bits.put(2, 0);
         bits.put(16, 0xFFFF);
     }},
    {"nine 1 bits where a DC code is expected", [](BitWriter& bits) { bits.put(9, 0x1FF); }},
    {"64 AC values in one block",
     [](BitWriter& bits) {
         bits.put(2, 0);
         for (int i = 0; i < 64; ++i) {
             // Position 64 does not exist: 63 values fill positions 1 to 63, so the 64th runs past
             // the block.
             bits.put(3, 0x1); // (0, 1) with level -1
         }
         bits.put(4, kEndOfBlock);
     }},
    {"thousands of AC values without an end-of-block",
     [](BitWriter& bits) {
         bits.put(2, 0);
         for (int i = 0; i < 4000; ++i) {
             bits.put(3, 0x1);
         }
     }},
    {"four zero-run-lengths pass position 63",
     [](BitWriter& bits) {
         bits.put(2, 0);
         for (int i = 0; i < 4; ++i) {
             // Four runs of sixteen zeros from position 1 reach position 64.
             bits.put(11, kZeroRunLength);
         }
         bits.put(4, kEndOfBlock);
     }},
    {"a run that passes position 63",
     [](BitWriter& bits) {
         bits.put(2, 0);
         for (int i = 0; i < 3; ++i) {
             // Three zero-run-lengths cover positions 1 to 48. A run of 15 then covers 49 to 63
             // and puts its level at 64.
             bits.put(11, kZeroRunLength);
         }
         const halvane::images::HuffmanCode& code = halvane::images::acCode(15, 1);
         bits.put(code.length, code.bits);
         // One magnitude bit, 1, is level +1.
         bits.put(1, 1);
         bits.put(4, kEndOfBlock);
     }},
    {"colour data that ends early", [](BitWriter& bits) { putEmptyBlock(bits); }},
};

TEST(LossyDctImage, RefusesCraftedStreamsWithoutPlanes) {
    for (const BadStream& stream : kBadStreams) {
        BitWriter bits;
        // Quality 3 differs from the hand-made streams above, so the faults are met under ordinary
        // shifts.
        putHeader(bits, 16, 16, 3);
        stream.write(bits);
        Decoded decoded(bits.finish());
        EXPECT_EQ(decoded.result, 0) << stream.name;
        EXPECT_TRUE(decoded.noPlanes()) << stream.name;
        // The size is reported even though decoding fails, since the header was read before the
        // fault.
        EXPECT_EQ(decoded.width, 16) << "size reported as read: " << stream.name;
    }
}

TEST(LossyDctImage, ABlockMayFillPosition63ThenEnd) {
    BitWriter bits;
    putHeader(bits, 8, 8, 7);
    bits.put(2, 0);
    // Exactly 63 values fill positions 1 to 63, the limit that the 64-value stream passes.
    for (int i = 0; i < 63; ++i) {
        bits.put(3, 0x1);
    }
    bits.put(4, kEndOfBlock);
    for (int block = 0; block < 5; ++block) {
        putEmptyBlock(bits);
    }
    Decoded decoded(bits.finish());
    EXPECT_EQ(decoded.result, 1);
}

TEST(LossyDctImage, AlphaPlaneIsPresentExactlyWhenBytesFollowTheColourData) {
    Image image = lossy_test::syntheticImage(20, 20, true);
    const std::vector<uint8_t> withAlpha = lossy_test::encodeLossy(image, 21, 3);
    const uint32_t offset =
        uint32_t(withAlpha[8]) << 24 | withAlpha[9] << 16 | withAlpha[10] << 8 | withAlpha[11];
    // The offset lies inside the blob only when alpha bytes were coded.
    ASSERT_LT(offset, withAlpha.size());
    {
        // Cutting the blob at the offset leaves the colour data whole and removes only the alpha
        // bytes.
        Decoded decoded(std::vector<uint8_t>(withAlpha.begin(), withAlpha.begin() + offset));
        EXPECT_EQ(decoded.result, 1);
        EXPECT_EQ(decoded.alpha, nullptr);
    }
    Decoded decoded(withAlpha);
    ASSERT_EQ(decoded.result, 1);
    ASSERT_NE(decoded.alpha, nullptr);
    // The alpha plane comes back unchanged.
    EXPECT_TRUE(std::equal(image.alpha.begin(), image.alpha.end(), decoded.alpha));
}

// Refused at the header, before any plane is allocated: no allocation near the declared size is
// made, nor any work over its macroblocks, which need the planes.
TEST(LossyDctImage, HugeDeclaredSizesFailAtOnce) {
    for (uint16_t side : {uint16_t(65535), uint16_t(8200), uint16_t(4096)}) {
        SCOPED_TRACE(testing::Message() << "side " << +side);
        BitWriter bits;
        putHeader(bits, side, side, 3);
        // A few body bytes, so a refusal comes from the size and not from data running out.
        bits.put(32, 0);
        bits.put(24, 0);
        EXPECT_TRUE(lossy_test::refusedAtTheHeader<Decoded>(bits.finish()));
    }
}

} // namespace
