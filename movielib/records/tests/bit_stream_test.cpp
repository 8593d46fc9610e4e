/*
 * Exercises the bit and byte streams: CSWFInput reads fields most significant bit first, and
 * little-endian values, from a borrowed buffer. CBitStreamBase writes the same encodings into its
 * own vector or into a lent one. Reads that run short yield zero, and the tests pin down where the
 * cursor stands afterwards. Writes keep partial bits pending until FlushBits pads them out.
 * Several tests write with CBitStreamBase and read back with CSWFInput, so the two must agree on
 * bit order.
 */
#include "CSWFInput.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A reader over a copy of the bytes, kept alive with it.
struct Reader {
    // input holds only pointers into bytes, so the vector is filled before SetInputBufferPtr is
    // called and must live as long as the reader.
    explicit Reader(Bytes data) : bytes(std::move(data)) {
        input.SetInputBufferPtr(bytes.data(), bytes.data() + bytes.size());
    }
    Bytes bytes;
    CSWFInput input;
};

// Copies the stream's current output vector; bits still pending before FlushBits are not in it.
Bytes written(CBitStreamBase& stream) {
    const auto* out = stream.getOutputBufferPtr();
    return Bytes(out->begin(), out->end());
}

TEST(BitReader, GathersFieldsAcrossByteBoundaries) {
    // 1011 0011 1100 0101 1111 0000
    Reader r({0xB3, 0xC5, 0xF0});
    EXPECT_EQ(r.input.GetBits(3), 0b101u);
    // Bits 3 to 9 span the first two bytes: 10011 from the first and 11 from the second give
    // 1001111.
    EXPECT_EQ(r.input.GetBits(7), 0b1001111u);
    EXPECT_EQ(r.input.GetSBits(5), 2);  // 00010
    // The 3-bit field takes the last bit of the second byte and the first two of the third; 111
    // sign-extends to -1.
    EXPECT_EQ(r.input.GetSBits(3), -1); // 111
    EXPECT_EQ(r.input.GetBits(6), 0b110000u);
    // 3 + 7 + 5 + 3 + 6 = 24 bits, exactly three bytes, so the reader is at the end.
    EXPECT_EQ(r.input.GetByteOffset(), 3u);
    EXPECT_EQ(r.input.IsEnded(), 1);
}

// A width of zero returns 0 without moving the cursor, for signed and unsigned reads alike.
TEST(BitReader, ZeroWidthReadConsumesNothing) {
    Reader r({0xFF});
    EXPECT_EQ(r.input.GetBits(0), 0u);
    EXPECT_EQ(r.input.GetInputBufferCurPtr(), r.bytes.data());
    EXPECT_EQ(r.input.GetByteOffset(), 0u);
    EXPECT_EQ(r.input.GetSBits(0), 0);
}

TEST(BitReader, SignedFieldOfFiveBits) {
    // The top bit of the field is its sign, so 10000 reads as -16, the smallest 5-bit value.
    Reader r({0x80}); // 10000
    EXPECT_EQ(r.input.GetSBits(5), -16);
}

TEST(BitReader, ReadsPastTheEndYieldZeroAndStayAtTheEnd) {
    Reader r({0xFF});
    EXPECT_EQ(r.input.GetBits(4), 0xFu);
    EXPECT_EQ(r.input.GetBits(12), 0xF00u); // four real bits, then zeros
    // Once at the end, further reads return zero and the cursor does not pass the end pointer.
    EXPECT_EQ(r.input.GetBits(32), 0u);
    EXPECT_EQ(r.input.GetInputBufferCurPtr(), r.input.GetInputBufferEndPtr());
    EXPECT_EQ(r.input.GetByte(), 0);
    EXPECT_EQ(r.input.GetInputBufferCurPtr(), r.input.GetInputBufferEndPtr());
}

// Each reader gets one byte fewer than it needs: one for a 16-bit value, three for a 32-bit one,
// none for a byte. It must return 0 and leave the whole input unread rather than take the partial
// bytes.
TEST(ByteReader, ShortInputReadsZeroAndDoesNotMove) {
    struct Case {
        const char* name;
        int remaining;
        uint32_t (*read)(CSWFInput&);
    };
    const Case cases[] = {
        {"GetWord", 1, [](CSWFInput& in) { return uint32_t{in.GetWord()}; }},
        {"GetInt16", 1, [](CSWFInput& in) { return static_cast<uint32_t>(in.GetInt16()); }},
        {"GetFixed16", 1, [](CSWFInput& in) { return uint32_t{in.GetFixed16()}; }},
        {"GetDWord", 3, [](CSWFInput& in) { return in.GetDWord(); }},
        {"GetLong", 3, [](CSWFInput& in) { return static_cast<uint32_t>(in.GetLong()); }},
        {"GetFixed32", 3, [](CSWFInput& in) { return in.GetFixed32(); }},
        {"GetByte", 0, [](CSWFInput& in) { return uint32_t{in.GetByte()}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reader r(Bytes(static_cast<size_t>(c.remaining), 0xAB));
        EXPECT_EQ(c.read(r.input), 0u);
        EXPECT_EQ(r.input.GetRemainBytes(), c.remaining);
        EXPECT_EQ(r.input.GetByteOffset(), 0u);
    }
}

TEST(ByteReader, LittleEndianValues) {
    Reader r({0x34, 0x12, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12, 0x80, 0x01, 0x00, 0x80, 0x01, 0x00,
              0x00, 0x00, 0xFF, 0xFF});
    EXPECT_EQ(r.input.GetWord(), 0x1234);
    EXPECT_EQ(r.input.GetInt16(), -2);
    EXPECT_EQ(r.input.GetDWord(), 0x12345678u);
    // The fixed readers return only the integer part. 1.5 gives 1, and the 16.16 value -1.0 gives
    // 0xFFFF, its high half as an unsigned number.
    EXPECT_EQ(r.input.GetFixed16(), 1);       // 1.5 in 8.8
    EXPECT_EQ(r.input.GetFixed32(), 1u);      // 00 80 01 00: 1.5 in 16.16
    EXPECT_EQ(r.input.GetFixed32(), 0xFFFFu); // 00 00 FF FF: -1.0
    // 2 + 2 + 4 + 2 + 4 + 4 = 18 bytes consumed.
    EXPECT_EQ(r.input.GetByteOffset(), 18u);
}

TEST(ByteReader, SkipAndBlockReadsStopAtTheEnd) {
    Reader r({1, 2, 3, 4});
    // A skip longer than the input returns 0 but still moves to the end; a skip that fits returns
    // 1.
    EXPECT_EQ(r.input.SkipBytes(10), 0);
    EXPECT_EQ(r.input.GetInputBufferCurPtr(), r.input.GetInputBufferEndPtr());

    Reader s({1, 2, 3, 4});
    uint8_t out[8] = {};
    EXPECT_EQ(s.input.SkipBytes(1), 1);
    // A block read copies only what remains, three bytes after the skip, and reports that count;
    // at the end it copies none.
    EXPECT_EQ(s.input.ReadBytes(out, 8), 3u);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[2], 4);
    EXPECT_EQ(s.input.ReadBytes(out, 8), 0u);
    EXPECT_EQ(s.input.GetByteOffset(), 4u);
}

TEST(BitWriter, FieldsAndFlush) {
    CBitStreamBase out;
    // Three bits make no complete byte, so the buffer stays empty until FlushBits pads 101 with
    // zeros to 10100000.
    out.WriteBits(5, 3);
    EXPECT_EQ(out.GetBufferSize(), 0u);
    out.FlushBits();
    EXPECT_EQ(written(out), (Bytes{0xA0}));

    CBitStreamBase s;
    // -1 in three bits is 111, padded to 11100000.
    s.WriteSBits(-1, 3);
    s.FlushBits();
    EXPECT_EQ(written(s), (Bytes{0xE0}));
}

TEST(BitWriter, FieldsAcrossByteBoundariesRoundTrip) {
    // The widths total 94 bits, so fields straddle byte edges and the flush pads the last two
    // bits. -1 in 32 bits reads back as 0xFFFFFFFF, the same unsigned value.
    const std::pair<int, int> fields[] = {{0x5, 3},         {0x1FF, 9}, {0, 1}, {0x12345, 17},
                                          {0x7FFFFFFF, 31}, {-1, 32},   {1, 1}};
    CBitStreamBase out;
    for (auto [value, width] : fields)
        out.WriteBits(value, width);
    out.FlushBits();
    Reader r(written(out));
    for (auto [value, width] : fields)
        EXPECT_EQ(r.input.GetBits(width), static_cast<unsigned>(value)) << width;
}

TEST(BitWriter, ByteWritersAppendAfterCompletedBytesOnly) {
    CBitStreamBase out;
    // 0xABC fills one byte, 0xAB, and leaves the nibble C pending. The byte write goes straight
    // after 0xAB, and the nibble lands after it at the flush, so bits must be flushed before byte
    // writes if they are to stay in order.
    out.WriteBits(0xABC, 12);
    out.WriteUInt8(0x11);
    out.FlushBits();
    EXPECT_EQ(written(out), (Bytes{0xAB, 0x11, 0xC0}));
}

TEST(ByteWriter, Encodings) {
    struct Case {
        const char* name;
        void (*write)(CBitStreamBase&);
        Bytes expected;
    };
    // Multi-byte values come out little-endian, with 1.5 in 16.16 as 00 80 01 00; the double is
    // the exception, its bytes coming out most significant first. writeColor with alpha -1 writes
    // only three bytes, and a null string is written as a lone NUL.
    const Case cases[] = {
        {"WriteFixed(1.5)", [](CBitStreamBase& o) { o.WriteFixed(1.5); }, {0x00, 0x80, 0x01, 0x00}},
        {"WriteFixed(-0.5)",
         [](CBitStreamBase& o) { o.WriteFixed(-0.5); },
         {0x00, 0x80, 0xFF, 0xFF}},
        {"WriteFixed8(1.5)", [](CBitStreamBase& o) { o.WriteFixed8(1.5); }, {0x80, 0x01}},
        {"WriteFloat(1.0f)",
         [](CBitStreamBase& o) { o.WriteFloat(1.0f); },
         {0x00, 0x00, 0x80, 0x3F}},
        {"WriteDouble(1.0)",
         [](CBitStreamBase& o) { o.WriteDouble(1.0); },
         {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
        {"WriteFloat16(1.0f)", [](CBitStreamBase& o) { o.WriteFloat16(1.0f); }, {0x00, 0x3C}},
        {"WriteFloat16(-2.0f)", [](CBitStreamBase& o) { o.WriteFloat16(-2.0f); }, {0x00, 0xC0}},
        {"writeColor alpha -1", [](CBitStreamBase& o) { o.writeColor(1, 2, 3, -1); }, {1, 2, 3}},
        {"writeColor alpha 0", [](CBitStreamBase& o) { o.writeColor(1, 2, 3, 0); }, {1, 2, 3, 0}},
        {"WriteString(nullptr)", [](CBitStreamBase& o) { o.WriteString(nullptr); }, {0}},
        {"WriteString(ab)", [](CBitStreamBase& o) { o.WriteString("ab"); }, {'a', 'b', 0}},
        {"WriteSInt16(-2)", [](CBitStreamBase& o) { o.WriteSInt16(-2); }, {0xFE, 0xFF}},
        {"WriteSInt32(-2)", [](CBitStreamBase& o) { o.WriteSInt32(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"WriteUInt32", [](CBitStreamBase& o) { o.WriteUInt32(0x01020304); }, {4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        CBitStreamBase out;
        c.write(out);
        EXPECT_EQ(written(out), c.expected) << c.name;
    }
}

TEST(BitWidths, UnsignedAndSignedSizes) {
    // Unsigned sizes count the bits of the value: 255 needs 8 and 256 needs 9, while zero and
    // negatives take none.
    const std::pair<int, int> unsignedSizes[] = {{0, 0}, {-5, 0}, {1, 1}, {255, 8}, {256, 9}};
    for (auto [value, bits] : unsignedSizes)
        EXPECT_EQ(CBitStreamBase::GetBitsSize(value), bits) << value;
    // Signed sizes are the bits of the magnitude plus a sign bit. -2 has magnitude 2, which takes
    // two bits, so 3; INT32_MIN has a 32-bit magnitude, so 33.
    const std::pair<int, int> signedSizes[] = {{0, 1}, {-1, 2},     {-2, 3},
                                               {1, 2}, {16383, 15}, {INT32_MIN, 33}};
    for (auto [value, bits] : signedSizes)
        EXPECT_EQ(CBitStreamBase::GetSBitsSize(value), bits) << value;
}

TEST(OutputSelection, LentVectorAndOwnVector) {
    CBitStreamBase out;
    // A fresh stream has no buffer, and flushing it with nothing written returns null.
    EXPECT_EQ(out.GetBuffer(), nullptr);
    EXPECT_EQ(out.FlushBits(), nullptr);
    out.WriteUInt8(7);
    std::vector<unsigned char> lent;
    out.setOutputBuffer(&lent);
    out.WriteUInt8(9);
    out.ResetBuffer(); // empties the own vector, not the lent one
    EXPECT_EQ(lent, (std::vector<unsigned char>{9}));
    // Passing null goes back to the stream's own vector, which ResetBuffer emptied, so the 7
    // written earlier is gone.
    out.setOutputBuffer(nullptr);
    EXPECT_EQ(out.GetBufferSize(), 0u);
}

TEST(RawPointers, ReadAndWriteAdvance) {
    uint8_t buffer[16] = {};
    CBitStreamBase stream;
    // The pointer writers work on a caller's buffer and return the position after what they wrote:
    // 2 + 4 + 3 bytes, the string counted with its NUL.
    uint8_t* p = stream.WriteUInt16(buffer, 0x1234);
    p = stream.WriteSInt32(p, -2);
    p = CBitStreamBase::WriteString(p, "hi");
    EXPECT_EQ(p - buffer, 9);
    uint16_t word = 0;
    uint32_t dword = 0;
    const uint8_t* q = CBitStreamBase::GetWord(buffer, &word);
    EXPECT_EQ(word, 0x1234);
    stream.GetDWordFromBuffer(const_cast<uint8_t*>(q), &dword);
    EXPECT_EQ(dword, 0xFFFFFFFEu);
    // The _BE variant reads the same first four bytes most significant first: 34 12 FE FF as
    // 0x3412FEFF.
    stream.GetDWordFromBuffer_BE(buffer, &dword);
    EXPECT_EQ(dword, 0x3412FEFFu);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer + 6), "hi");
}

} // namespace
