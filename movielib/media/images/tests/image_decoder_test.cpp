// The decoder object's own members: bit reader, DC/AC values, clipping, copying and dithering,
// and the Annex K code tables that both lossy codings share.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include <memory>
#include <vector>

#include "CxImageDecoder.h"
#include "test_images.h"
#include "media/images/lossy/dct_tables.h"

using namespace halvane::images;

namespace {

// Exposes the decoder's protected members to the tests and points its bit reader at a byte vector
// it owns.
class DecoderProbe : public CxImageDecoder {
public:
    explicit DecoderProbe(const std::vector<uint8_t>& blob) : m_blob(blob) {
        // m_blob is constructed before this body runs, so the reading range stays valid for the
        // probe's whole life.
        startReading(m_blob.data(), m_blob.data() + m_blob.size());
    }
    using CxImageDecoder::clip_0_255;
    using CxImageDecoder::Dithering;
    using CxImageDecoder::GetBits;
    using CxImageDecoder::getDCACValue;
    using CxImageDecoder::idctcol;
    using CxImageDecoder::Initialize_Fast_IDCT;
    using CxImageDecoder::readPastEnd;
    using CxImageDecoder::RestoreBits;
    const int16_t* clipCentre() const { return m_clipCentre; }
    const int16_t* clipTable() const { return m_clipTable; }

private:
    std::vector<uint8_t> m_blob;
};

TEST(LossyBitReader, ReadsMostSignificantBitsFirstAndRestoresTheLastRead) {
    DecoderProbe decoder({0xB5});
    // 0xB5 is 1011 0101: the first 3 bits 101 give 5, the next 5 bits 10101 give 21.
    EXPECT_EQ(decoder.GetBits(3), 5);
    EXPECT_EQ(decoder.GetBits(5), 21);
    // RestoreBits gives back the last read, so the same 5 bits come again.
    decoder.RestoreBits();
    EXPECT_EQ(decoder.GetBits(5), 21);
    EXPECT_EQ(decoder.GetBits(0), 0);
    EXPECT_FALSE(decoder.readPastEnd());
}

TEST(LossyBitReader, SuppliesZeroBitsPastTheEndAndCountsOnlyKeptOnes) {
    DecoderProbe decoder({0xFF, 0x80});
    // Nine ones are 0x1FF; 7 zero bits remain in the data.
    EXPECT_EQ(decoder.GetBits(9), 0x1FF);
    // A look-ahead over the end reads padding and, once given back, does not count.
    EXPECT_EQ(decoder.GetBits(16), 0);
    EXPECT_TRUE(decoder.readPastEnd());
    decoder.RestoreBits();
    EXPECT_FALSE(decoder.readPastEnd());
    // The 7 real zero bits are read without passing the end; the next bit lies beyond it.
    EXPECT_EQ(decoder.GetBits(7), 0);
    EXPECT_FALSE(decoder.readPastEnd());
    EXPECT_EQ(decoder.GetBits(1), 0);
    EXPECT_TRUE(decoder.readPastEnd());
}

TEST(LossyBitReader, SixteenBitReadsSpanThreeBytes) {
    DecoderProbe decoder({0x12, 0x34, 0x56, 0x78});
    EXPECT_EQ(decoder.GetBits(4), 0x1);
    // The 16 bits take the low nibble of 0x12, all of 0x34 and the high nibble of 0x56.
    EXPECT_EQ(decoder.GetBits(16), 0x2345);
    EXPECT_EQ(decoder.GetBits(12), 0x678);
    EXPECT_FALSE(decoder.readPastEnd());
}

TEST(LossyValues, ExtendsDcAcBitsAsJpegDoes) {
    struct Case {
        std::vector<uint8_t> blob;
        uint16_t size;
        int expected;
    };
    // A size-n value below 2^(n-1) is negative, value - (2^n - 1): 011 is 3, below 4, so 3 - 7 =
    // -4, while 100 is 4 and stays.
    const Case cases[] = {
        {{0x60}, 3, -4}, // 011
        {{0x80}, 3, 4},  // 100
        {{0x00}, 1, -1}, // 0
        {{0x80}, 1, 1},  // 1
        {{0xFF, 0xE0}, 11, 2047}, {{0x00, 0x00}, 11, -2047},
        {{0x00}, 0, -1}, // sizes outside 1..11 read nothing
        {{0xFF}, 12, -1},
    };
    for (const Case& c : cases) {
        DecoderProbe decoder(c.blob);
        EXPECT_EQ(decoder.getDCACValue(c.size), c.expected) << "size " << c.size;
    }
    DecoderProbe untouched({0xA0});
    untouched.getDCACValue(0);
    // The size-0 call read nothing, so 101 is still the next three bits.
    EXPECT_EQ(untouched.GetBits(3), 5);
}

TEST(LossyValues, ClipsToByteRange) {
    DecoderProbe decoder({});
    EXPECT_EQ(decoder.clip_0_255(-1), 0);
    EXPECT_EQ(decoder.clip_0_255(0), 0);
    EXPECT_EQ(decoder.clip_0_255(254), 254);
    EXPECT_EQ(decoder.clip_0_255(255), 255);
    EXPECT_EQ(decoder.clip_0_255(1000), 255);
}

TEST(LossyIdct, ClipTableCoversItsRangeAndColumnsNeverIndexPastIt) {
    DecoderProbe decoder({});
    decoder.Initialize_Fast_IDCT();
    // The table reaches 512 entries below its centre.
    EXPECT_EQ(decoder.clipCentre() - decoder.clipTable(), 512);
    // Indices under -256 clamp to -256 and those over 255 to 255; values between map to
    // themselves.
    EXPECT_EQ(decoder.clipCentre()[-512], -256);
    EXPECT_EQ(decoder.clipCentre()[-256], -256);
    EXPECT_EQ(decoder.clipCentre()[100], 100);
    EXPECT_EQ(decoder.clipCentre()[511], 255);
    // (b0 + 32) >> 6 reaches 512 and beyond for large DC values: limited, not read past.
    for (int16_t dc : {int16_t(32735), int16_t(32767), int16_t(-32768)}) {
        SCOPED_TRACE(testing::Message() << "dc " << +dc);
        int16_t column[64] = {};
        column[0] = dc;
        decoder.idctcol(column);
        // A DC-only column gives every row the same value, so row 7 at index 56 matches row 0,
        // saturated at 255 or -256.
        EXPECT_EQ(column[0], dc > 0 ? 255 : -256);
        EXPECT_EQ(column[56], column[0]);
    }
}

TEST(LossyDecoderObject, CopiesOwnTheirClipTableAndDecodeAlone) {
    auto source = std::make_unique<DecoderProbe>(std::vector<uint8_t>{0xB5});
    source->Initialize_Fast_IDCT();
    // Both copy construction and assignment are checked, since each must allocate its own table.
    DecoderProbe copy(*source);
    DecoderProbe assigned({});
    assigned = *source;
    const int16_t* sourceTable = source->clipTable();
    // Destroying the source shows the copies no longer depend on its table.
    source.reset();
    for (auto [name, decoder] : {std::pair{"copied", &copy}, std::pair{"assigned", &assigned}}) {
        SCOPED_TRACE(name);
        EXPECT_NE(decoder->clipTable(), sourceTable);
        EXPECT_EQ(decoder->clipCentre(), decoder->clipTable() + 512);
        // 300 lies past 255 and must still clamp through the copy's own table.
        EXPECT_EQ(decoder->clipCentre()[300], 255);
    }
    // The copy decodes alone, exactly like a fresh decoder.
    const std::vector<uint8_t> blob =
        lossy_test::encodeLossy(lossy_test::syntheticImage(20, 20, false), 21, 7);
    auto decodeRed = [&blob](CxImageDecoder& decoder) {
        uint16_t width, height;
        uint8_t quality;
        uint8_t *red, *green, *blue, *alpha;
        EXPECT_EQ(decoder.DecodePixelsOfDCT(blob.data(), unsigned(blob.size()), &width, &height,
                                            &quality, &red, &green, &blue, &alpha, 0),
                  1);
        std::vector<uint8_t> plane(red, red + width * height);
        std::free(red);
        std::free(green);
        std::free(blue);
        return plane;
    };
    CxImageDecoder fresh;
    // The copy's red plane must match a fresh decoder's, byte for byte.
    EXPECT_EQ(decodeRed(copy), decodeRed(fresh));
}

class DitheringTest : public ::testing::Test {
protected:
    void dither(std::vector<uint8_t>& r, std::vector<uint8_t>& g, std::vector<uint8_t>& b, int w,
                int h) {
        // A fresh probe over no data; Dithering works on the planes alone.
        DecoderProbe decoder({});
        decoder.Dithering(r.data(), g.data(), b.data(), w, h);
    }
};

TEST_F(DitheringTest, PacksLevelsIntoTheRedPlane) {
    std::vector<uint8_t> r(4, 255), g(4, 0), b(4, 0);
    dither(r, g, b, 2, 2);
    // Top-left level 7 with error 31; its neighbours reach 255 again after the limit.
    EXPECT_EQ(r, (std::vector<uint8_t>{7, 7, 7, 7}));
    EXPECT_EQ(g, (std::vector<uint8_t>{0, 0, 0, 0}));

    std::vector<uint8_t> r2{0, 0, 0, 0}, g2(4, 255), b2(4, 255);
    dither(r2, g2, b2, 2, 2);
    // The red plane packs the red level in bits 0 to 2, green in bits 3 to 5 and blue in bits 6
    // and 7, while the green and blue planes keep their own levels, 7 and 3.
    EXPECT_EQ(r2, (std::vector<uint8_t>(4, 7 << 3 | 3 << 6)));
    EXPECT_EQ(g2, (std::vector<uint8_t>(4, 7)));
    EXPECT_EQ(b2, (std::vector<uint8_t>(4, 3)));
}

TEST_F(DitheringTest, DiffusesErrorAgainstEachPixelsStartingValue) {
    // 3 x 3 of red 24: (0, 0) keeps level 0 and passes 12 right, 6 down and 1 down-right; its
    // right neighbour, now 36, becomes level 1 and its error is 24 - 32 = -8, measured against
    // its own starting value, not against the 36 it reached.
    std::vector<uint8_t> r(9, 24), g(9, 0), b(9, 0);
    dither(r, g, b, 3, 3);
    EXPECT_EQ(r, (std::vector<uint8_t>{0, 1, 0, 0, 1, 0, 0, 0, 0}));

    // The bottom-right pixel, in both the last row and the last column, is reduced once.
    std::vector<uint8_t> corner(9, 0), g2(9, 0), b2(9, 0);
    corner[8] = 100;
    dither(corner, g2, b2, 3, 3);
    // 100 >> 5 is 3: the last pixel passes no error on.
    EXPECT_EQ(corner[8], 100 >> 5);
}

TEST_F(DitheringTest, ThinPlanesAreOnlyReduced) {
    std::vector<uint8_t> r{255, 100, 31}, g{64, 64, 64}, b{192, 128, 63};
    dither(r, g, b, 3, 1);
    // One row gets no diffusion, so red and green shift right by 5 and blue by 6: 255, 64, 192
    // give 7, 2, 3, and 100, 64, 128 give 3, 2, 2.
    EXPECT_EQ(r, (std::vector<uint8_t>{7 | 2 << 3 | 3 << 6, 3 | 2 << 3 | 2 << 6, 0 | 2 << 3}));
}

// The code tables must be those of T.81 Annex K, which libjpeg installs as its defaults.
TEST(LossyCodeTables, MatchTheStandardLuminanceTables) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    info.in_color_space = JCS_RGB;
    info.input_components = 3;
    // jpeg_set_defaults installs the Annex K tables, which serve as the reference here.
    jpeg_set_defaults(&info);
    struct Table {
        JHUFF_TBL* table;
        bool ac;
    };
    for (const Table& t :
         {Table{info.dc_huff_tbl_ptrs[0], false}, Table{info.ac_huff_tbl_ptrs[0], true}}) {
        // Canonical codes: codes of one length are consecutive, and the next length starts from
        // the running code doubled.
        unsigned code = 0;
        unsigned index = 0;
        for (unsigned length = 1; length <= 16; ++length) {
            for (unsigned i = 0; i < t.table->bits[length]; ++i, ++code) {
                const uint8_t value = t.table->huffval[index++];
                const HuffmanCode& ours = t.ac ? acCode(value >> 4, value & 15) : dcCode(value);
                EXPECT_EQ(ours.bits, code) << int(value);
                EXPECT_EQ(ours.length, length) << int(value);
                // The code left-aligned in a 16-bit window, as the matchers receive it.
                const uint16_t window = static_cast<uint16_t>(code << (16 - length));
                const HuffmanMatch match = t.ac ? matchAcCode(window) : matchDcCode(window);
                EXPECT_EQ(match.value, value);
                EXPECT_EQ(match.length, length);
            }
            code <<= 1;
        }
        // Annex K lists 162 AC and 12 DC luminance values.
        EXPECT_EQ(index, t.ac ? 162u : 12u);
    }
    jpeg_destroy_compress(&info);
    // All-ones prefixes are never assigned, so nothing matches and the length is 0.
    EXPECT_EQ(matchAcCode(0xFFFF).length, 0);
    EXPECT_EQ(matchDcCode(0xFF80).length, 0);
}

TEST(LossyCodeTables, ZigzagVisitsEveryPositionOnce) {
    std::vector<int> seen(64, 0);
    for (uint8_t natural : kZigzagToNatural) {
        ++seen[natural];
    }
    EXPECT_EQ(seen, std::vector<int>(64, 1));
    // Zigzag step 2 moves to row 1, column 0, natural index 8; the last step ends at 63.
    EXPECT_EQ(kZigzagToNatural[2], 8);
    EXPECT_EQ(kZigzagToNatural[63], 63);
}

} // namespace
