/*
 * Covers RECT, MATRIX and CXFORM records byte for byte. CBitStreamBase or CSWFOutput writes each
 * record, and the output is checked against hand-packed bits and then read back through CSWFInput.
 * The Reader helper gives the reader a copy of the bytes with one zero byte just past its range.
 * The remaining tests cover the colour, string and bounds helpers, and the vector overloads of
 * CSWFOutput that write into a caller's vector and then go back to the output's own buffer.
 */
#include "CSWFInput.h"
#include "CSWFOutput.h"
#include "case_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the stream's own output buffer so results can be compared as byte vectors.
Bytes written(CBitStreamBase& stream) {
    const auto* out = stream.getOutputBufferPtr();
    return Bytes(out->begin(), out->end());
}

// Owns both the bytes and the reader that points into them, so the reader stays valid only while
// this object lives.
struct Reader {
    explicit Reader(Bytes data) : bytes(std::move(data)) {
        // The zero byte must be appended before the pointers are taken, because push_back may
        // reallocate and would leave the range dangling.
        bytes.push_back(0); // every lent buffer is followed by a zero byte
        input.SetInputBufferPtr(bytes.data(), bytes.data() + bytes.size() - 1);
    }
    Bytes bytes;
    CSWFInput input;
};

// A multiplier of 256 is 1.0 in 8.8 and the adds are 0, so this is a transform the writer encodes
// as the single byte 0x00.
_VyCxform identityCxform() {
    _VyCxform c{};
    c.multR = c.multG = c.multB = c.multA = 256;
    return c;
}

TEST(RectRecord, ByteExactEncodings) {
    struct Case {
        int xmin, ymin, xmax, ymax;
        Bytes expected;
    };
    const Case cases[] = {
        {0, 0, 0, 0, {0x08, 0x00}},
        // A 550 by 400 pixel stage: Nbits 15.
        {0, 0, 11000, 8000, {0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00}},
        // Nbits 2: -1 is 11, 1 is 01: 00010 11 01 11 01 -> 0001 0110 1110 1000
        {-1, -1, 1, 1, {0x16, 0xE8}},
    };
    // 11000 needs 14 magnitude bits plus a sign bit, so Nbits is 15: 5 + 4 × 15 = 65 bits, which
    // is 9 bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(tarvo::test::rowOf(cases, c));
        CBitStreamBase out;
        EXPECT_EQ(out.WriteRect(c.xmin, c.ymin, c.xmax, c.ymax), 1);
        EXPECT_EQ(written(out), c.expected);
        // GetRectSize must predict exactly the byte count that WriteRect produced.
        EXPECT_EQ(CBitStreamBase::GetRectSize(c.xmin, c.ymin, c.xmax, c.ymax),
                  static_cast<int>(c.expected.size()));

        Reader r(c.expected);
        _VyRect rect{};
        r.input.GetRect(&rect);
        EXPECT_EQ(rect.xmin, c.xmin);
        EXPECT_EQ(rect.ymin, c.ymin);
        EXPECT_EQ(rect.xmax, c.xmax);
        EXPECT_EQ(rect.ymax, c.ymax);
    }
}

TEST(RectRecord, RefusesValuesOfThirtyTwoBits) {
    CBitStreamBase out;
    // 1 << 30 needs 32 signed bits, more than the 31 that the 5-bit Nbits can name, so the write
    // returns 0 and emits nothing.
    EXPECT_EQ(out.WriteRect(0, 0, 1 << 30, 0), 0);
    EXPECT_EQ(out.GetBufferSize(), 0u);
}

TEST(RectRecord, FactorTruncatesTowardZero) {
    CBitStreamBase out;
    _VyRect rect{-1, 0, 1, 0};
    // Each coordinate is multiplied by the factor: −1 × 20.5 = −20.5, which truncates to −20, not
    // −21.
    EXPECT_EQ(out.WriteRect(&rect, 20.5f), 1); // -20.5 -> -20, 20.5 -> 20
    Reader r(written(out));
    _VyRect back{};
    r.input.GetRect(&back);
    EXPECT_EQ(back.xmin, -20);
    EXPECT_EQ(back.xmax, 20);
}

TEST(MatrixRecord, ByteExactEncodings) {
    struct Case {
        const char* name;
        _VyMatrix matrix;
        Bytes expected;
    };
    const Case cases[] = {
        {"identity", {1.0f, 0, 0, 1.0f, 0, 0}, {0x00}},
        {"zero scale writes as identity", {0, 0, 0, 0, 0, 0}, {0x00}},
        // HasScale 0, HasRotate 0, NTranslateBits 6, 20 and 20: 0 0 00110 010100 010100
        {"translation", {0, 0, 0, 0, 20, 20}, {0x0C, 0xA2, 0x80}},
        // HasScale 1, NScaleBits 17, 32768 twice; HasRotate 0; NTranslateBits 0.
        {"half scale", {0.5f, 0, 0, 0.5f, 0, 0}, {0xC5, 0x00, 0x00, 0x80, 0x00, 0x00}},
        // A quarter turn: HasScale 1, NScaleBits 1, two zeros; HasRotate 1, NRotateBits 19,
        // 1.5 and -2 in 16.16; NTranslateBits 0.
        {"rotation keeps its zero scale",
         {0, 1.5f, -2.0f, 0, 0, 0},
         {0x84, 0xCC, 0xC0, 0x00, 0x60, 0x00, 0x00, 0x00}},
        // Rotate terms and (1, 1) beside them: only the rotate part is written.
        {"skew with unit scale", {1.0f, 0.5f, 0, 1.0f, 0, 0}, {0x62, 0x80, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        CBitStreamBase out;
        _VyMatrix m = c.matrix;
        out.WriteMatrix(&m);
        EXPECT_EQ(written(out), c.expected) << c.name;
    }
}

TEST(MatrixRecord, RoundTripsThroughTheReader) {
    _VyMatrix m{2.5f, -0.25f, 0.75f, -3.0f, -12345, 678};
    CBitStreamBase out;
    out.WriteMatrix(&m);
    Reader r(written(out));
    _VyMatrix back{};
    r.input.GetMatrix(&back);
    EXPECT_FLOAT_EQ(back.scaleX, 2.5f);
    EXPECT_FLOAT_EQ(back.rotateSkew0, -0.25f);
    EXPECT_FLOAT_EQ(back.rotateSkew1, 0.75f);
    EXPECT_FLOAT_EQ(back.scaleY, -3.0f);
    EXPECT_EQ(back.translateX, -12345);
    EXPECT_EQ(back.translateY, 678);
    // No bytes are left, so the reader used exactly the bits the writer produced, padding
    // included.
    EXPECT_EQ(r.input.GetRemainBytes(), 0);
}

TEST(MatrixRecord, ValuesBeyondThirtyOneBitsAreClamped) {
    // 1e9 × 65536 and the INT32 extremes do not fit in 31 signed bits, so they must be clamped
    // rather than wrapped.
    _VyMatrix m{1e9f, 0, 0, -1e9f, INT32_MAX, INT32_MIN};
    CBitStreamBase out;
    out.WriteMatrix(&m);
    Reader r(written(out));
    EXPECT_EQ(r.input.GetBit(), 1u);
    EXPECT_EQ(r.input.GetBits(5), 31u); // the widest field NScaleBits can name
    // The first bits are read only to check the scale width; rewinding to the start lets GetMatrix
    // parse the whole record again.
    r.input.SetInputBufferCurPtr(r.input.GetInputBufferStartPtr());
    _VyMatrix back{};
    r.input.GetMatrix(&back);
    // (1 << 30) − 1 is the largest value a 31-bit signed field holds; scale values come back as
    // limit / 65536.
    const int32_t limit = (1 << 30) - 1;
    EXPECT_FLOAT_EQ(back.scaleX, static_cast<float>(limit / 65536.0));
    EXPECT_FLOAT_EQ(back.scaleY, static_cast<float>(-limit / 65536.0));
    EXPECT_EQ(back.translateX, limit);
    EXPECT_EQ(back.translateY, -limit);
}

TEST(CxformRecord, ByteExactEncodings) {
    struct Case {
        const char* name;
        _VyCxform cxform;
        uint16_t tagCode;
        Bytes expected;
    };
    _VyCxform addAlphaOnly = identityCxform();
    addAlphaOnly.addA = 10;
    _VyCxform multRed = identityCxform();
    multRed.multR = 128;
    _VyCxform both = identityCxform();
    both.multA = 0;
    both.addR = -1;
    const Case cases[] = {
        {"identity", identityCxform(), 26, {0x00}},
        // HasAdd 1, HasMult 0, Nbits 1 (three zeros, the alpha term is not in the record).
        {"alpha add without alpha", addAlphaOnly, 4, {0x84, 0x00}},
        // HasAdd 1, HasMult 0, Nbits 5, then 0 0 0 10.
        {"alpha add with alpha", addAlphaOnly, 26, {0x94, 0x00, 0x02, 0x80}},
        // 0 1 1010 (256 takes 10 bits), then 128 256 256.
        {"multiply red", multRed, 4, {0x68, 0x80, 0x40, 0x10, 0x00}},
        // 1 1 1010: 256 256 256 0, then -1 0 0 0.
        {"both groups with alpha",
         both,
         70,
         {0xE9, 0x00, 0x40, 0x10, 0x00, 0x03, 0xFF, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBitStreamBase out;
        _VyCxform cxform = c.cxform;
        EXPECT_EQ(out.WriteCXform(&cxform, c.tagCode), 1);
        EXPECT_EQ(written(out), c.expected) << c.name;
    }
}

// The alpha terms belong to the colour transforms of PlaceObject2, DefineButton2's button
// records and PlaceObject3 (CXFORMWITHALPHA); every other code writes a CXFORM. Each record is
// read back by the library's reader in its own form, and reads to its end.
TEST(CxformRecord, AlphaTermsByTagCode) {
    _VyCxform halfRedAlpha = identityCxform();
    halfRedAlpha.multR = 128;
    halfRedAlpha.multA = 200;
    struct Case {
        uint16_t tagCode;
        bool withAlpha;
        Bytes expected;
    };
    // 0 1 1010, then 128 256 256 (and 200) in 10 bits each.
    const Bytes withAlpha = {0x68, 0x80, 0x40, 0x10, 0x03, 0x20};
    const Bytes withoutAlpha = {0x68, 0x80, 0x40, 0x10, 0x00};
    const Case cases[] = {
        {26, true, withAlpha},     // PlaceObject2
        {34, true, withAlpha},     // DefineButton2
        {70, true, withAlpha},     // PlaceObject3
        {23, false, withoutAlpha}, // DefineButtonCxform
        {4, false, withoutAlpha},  // PlaceObject
        {7, false, withoutAlpha},  // DefineButton
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tagCode);
        _VyCxform cxform = halfRedAlpha;
        CSWFOutput out;
        EXPECT_EQ(out.WriteCXform(&cxform, c.tagCode), 1);
        const Bytes bytes(out.getOutputBufferPtr()->begin(), out.getOutputBufferPtr()->end());
        EXPECT_EQ(bytes, c.expected);
        Reader r(bytes);
        _VyCxform back{};
        // The reader must be told the form; with alpha off, multA keeps its identity value 256.
        r.input.GetCxform(&back, c.withAlpha ? 1 : 0);
        EXPECT_EQ(r.input.GetRemainBytes(), 0);
        EXPECT_EQ(back.multR, 128);
        EXPECT_EQ(back.multA, c.withAlpha ? 200 : 256);
    }
}

TEST(CxformRecord, TermsBeyondFifteenBitsAreClampedNotDropped) {
    _VyCxform c = identityCxform();
    // 20000 and −32768 are beyond what a 4-bit Nbits (at most 15 bits) can hold; the test expects
    // ±16383 rather than a dropped group.
    c.multR = 20000;
    c.addB = -32768;
    CBitStreamBase out;
    out.WriteCXform(&c, 26);
    Reader r(written(out));
    _VyCxform back{};
    r.input.GetCxform(&back, 1);
    // Terms in range (multG 256, addA 0) come back unchanged beside the clamped ones.
    EXPECT_EQ(back.multR, 16383);
    EXPECT_EQ(back.multG, 256);
    EXPECT_EQ(back.addB, -16383);
    EXPECT_EQ(back.addA, 0);
}

TEST(CxformRecord, ReaderWithoutAlphaKeepsAlphaIdentity) {
    _VyCxform c = identityCxform();
    c.multR = 100;
    c.addG = 7;
    CBitStreamBase out;
    out.WriteCXform(&c, 4);
    Reader r(written(out));
    _VyCxform back{};
    r.input.GetCxform(&back, 0);
    EXPECT_EQ(back.multR, 100);
    EXPECT_EQ(back.multA, 256);
    EXPECT_EQ(back.addG, 7);
    EXPECT_EQ(back.addA, 0);
}

TEST(CSWFOutputForwards, VectorOverloadsWriteIntoTheVectorThenReturnToTheOwnOne) {
    CSWFOutput out;
    // A new output defaults to version 8.
    EXPECT_EQ(out.GetOutputVersion(), 8);
    std::vector<unsigned char> lent;
    _VyMatrix identity{1.0f, 0, 0, 1.0f, 0, 0};
    // Both writes go into lent: the identity matrix as 0x00, then "a" with its terminating NUL.
    out.WriteMatrix(&lent, &identity);
    out.WriteString(&lent, "a");
    EXPECT_EQ(lent, (std::vector<unsigned char>{0x00, 'a', 0}));
    EXPECT_EQ(out.getOutputBufferPtr(), out.getOutputBufferPtr());
    // After the vector writes, plain writes land in the output's own buffer again, and lent is no
    // longer touched.
    out.WriteUInt8(5);
    EXPECT_EQ(out.GetBufferSize(), 1u);
    EXPECT_EQ(lent.size(), 3u);
}

TEST(ColourReaders, ColourWordsAndShortInput) {
    Reader r({0x10, 0x20, 0x30, 0x01, 0x02, 0x03, 0x04});
    // Without alpha, three bytes are read as RGB and 0xFF fills the top byte; with alpha, the
    // fourth byte goes to the top byte.
    EXPECT_EQ(r.input.GetColor(0), 0xFF102030u);
    EXPECT_EQ(r.input.GetColor(1), 0x04010203u);
    Reader s({0x10});
    // With one byte available, the missing channels read as 0 rather than from past the range.
    const tagRGBA rgba = s.input.GetRGBA();
    EXPECT_EQ(rgba.r, 0x10);
    EXPECT_EQ(rgba.g, 0);
    EXPECT_EQ(rgba.a, 0);
}

TEST(StringReader, TerminatedAndCutAtTheEnd) {
    Reader r({'a', 'b', 'c', 0, 'x', 'y'});
    // length starts at 99 so the test can tell that GetString always stores it.
    unsigned length = 99;
    const char* first = r.input.GetString(&length);
    EXPECT_STREQ(first, "abc");
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(r.input.GetRemainBytes(), 2);
    // The last string has no NUL inside the range: it ends at the end.
    const char* last = r.input.GetString(&length);
    // The last string is cut by the range end; strlen works only because Reader placed a zero byte
    // there.
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(std::strlen(last), 2u);
    EXPECT_EQ(r.input.IsEnded(), 1);
    // At the end, a further read gives an empty string of length 0, not a null pointer.
    EXPECT_EQ(r.input.GetString(&length)[0], '\0');
    EXPECT_EQ(length, 0u);

    // An empty body (a tag of length 0 has none at all) still gives a terminated string.
    CSWFInput none;
    none.SetInputBufferPtr(nullptr, nullptr);
    const char* empty = none.GetString(&length);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    EXPECT_EQ(length, 0u);
}

TEST(Bounds, CalcAndUpdate) {
    CSWFInput in;
    _VyRect rect{100, 100, 100, 100};
    // With true the rectangle is reset to the point (5, −7); GetBounds returns xmin, xmax, ymin,
    // ymax in that order, not the rect's field order.
    in.CalcBounds(&rect, 5, -7, true);
    int xmin, xmax, ymin, ymax;
    in.GetBounds(&rect, &xmin, &xmax, &ymin, &ymax);
    EXPECT_EQ(xmin, 5);
    EXPECT_EQ(xmax, 5);
    EXPECT_EQ(ymin, -7);
    // With false the rectangle grows to take in (9, 3).
    in.CalcBounds(&rect, 9, 3, false);
    EXPECT_EQ(rect.xmax, 9);
    EXPECT_EQ(rect.ymax, 3);
    // The result −10 to 10 on both axes covers the point (0, 0) widened by 10 each way.
    in.UpdateBounds(&rect, 0, 0, 10);
    EXPECT_EQ(rect.xmin, -10);
    EXPECT_EQ(rect.ymin, -10);
    EXPECT_EQ(rect.xmax, 10);
    EXPECT_EQ(rect.ymax, 10);
}

} // namespace
