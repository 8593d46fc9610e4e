/*
 * Checks the byte and bit encodings that CSWFOutput writes for fill styles, gradients, line
 * styles, shape records and the DefineShape4 style header. ShapeFixture builds a shape through
 * CSWFInput's list helpers, hands it heap records and releases it all on destruction. readEdges
 * decodes the bit-packed edge records again to check that long edges were split correctly.
 * bytesReadAsFillStyle runs the library's own CFlashParser over written bytes to check that the
 * reader consumes exactly what the writer produced. The single-fill writer has a stream form and a
 * caller-vector form, and both must agree byte for byte.
 */
#include "CFlashParser.h"
#include "CSWFInput.h"
#include "CSWFOutput.h"
#include "case_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Copies only the bytes the stream has buffered, so tests of bit-packed records call FlushBits
// before comparing.
Bytes written(CBitStreamBase& stream) {
    const auto* out = stream.getOutputBufferPtr();
    return Bytes(out->begin(), out->end());
}

// A shape with its lists, released at the end of the test.
struct ShapeFixture {
    // The lists must exist before add() pushes onto shape.records; code 32 is the default tag
    // code, which shapeVersion maps to version 3, and tests may override it.
    ShapeFixture() {
        lists.InitShapesMemberVars(&shape);
        shape.code = 32;
    }
    // Passes true for the final release, whereas StylesAndRelease shows that false empties the
    // lists but keeps them.
    ~ShapeFixture() { lists.FreeShapesMemberVars(&shape, true); }

    // calloc leaves every other record field zero; the record and its data then belong to the
    // shape and are freed by FreeShapesMemberVars.
    ShapeRecord_s* add(uint32_t kind, void* data) {
        auto* record = static_cast<ShapeRecord_s*>(std::calloc(1, sizeof(ShapeRecord_s)));
        record->kind = kind;
        record->data = data;
        shape.records->push_back(record);
        return record;
    }
    ShapeRecord_s* straight(int32_t dx, int32_t dy) {
        auto* edge =
            static_cast<SWFStraightEdgeRecord_s*>(std::calloc(1, sizeof(SWFStraightEdgeRecord_s)));
        *edge = {dx, dy};
        return add(kShapeStraightEdge, edge);
    }
    // The control deltas come first and the anchor deltas second, so the edge ends at (cx + ax, cy
    // + ay), which is how readEdges sums it.
    ShapeRecord_s* curved(int32_t cx, int32_t cy, int32_t ax, int32_t ay) {
        auto* edge =
            static_cast<SWFCurvedEdgeRecord_s*>(std::calloc(1, sizeof(SWFCurvedEdgeRecord_s)));
        *edge = {cx, cy, ax, ay};
        return add(kShapeCurvedEdge, edge);
    }
    // Only the flagged index fields are written; fillStyle0 and lineStyle stay zero from calloc
    // unless a test sets them.
    ShapeRecord_s* change(uint8_t flags, uint32_t fill1) {
        auto* data =
            static_cast<SWFStyleChangeRecord_s*>(std::calloc(1, sizeof(SWFStyleChangeRecord_s)));
        data->flags = flags;
        data->fillStyle1 = fill1;
        return add(kShapeStyleChange, data);
    }

    // Used only for its shape list helpers, not as an input stream.
    CSWFInput lists;
    SWFShape_s shape{};
};

// Reads back the edge records that the writer produced, summing their deltas.
struct EdgeSum {
    int64_t x = 0;
    int64_t y = 0;
    int records = 0;
    // Largest NumBits value plus two seen across all records, which must stay within the 17 bits a
    // 4-bit field allows.
    int widestBits = 0;
};

// Two zero bytes are appended so the final bit reads cannot run off the buffer, and zero bits also
// read as the end of the shape.
EdgeSum readEdges(const Bytes& bytes) {
    Bytes data = bytes;
    data.push_back(0);
    data.push_back(0);
    CSWFInput in;
    in.SetInputBufferPtr(data.data(), data.data() + data.size());
    EdgeSum sum;
    // A leading 1 marks an edge record; the loop stops at the first 0, which is the six-bit
    // end-of-shape record the caller writes.
    while (in.GetBit() == 1) {
        const bool straight = in.GetBit() == 1;
        // The 4-bit field stores the coordinate width minus two, so the field value 0 gives 2-bit
        // deltas.
        const int bits = static_cast<int>(in.GetBits(4)) + 2;
        sum.widestBits = std::max(sum.widestBits, bits);
        ++sum.records;
        if (straight) {
            // A general line carries both deltas; otherwise a vertical-line bit picks whether only
            // dy or only dx follows.
            if (in.GetBit()) {
                sum.x += in.GetSBits(bits);
                sum.y += in.GetSBits(bits);
            } else if (in.GetBit()) {
                sum.y += in.GetSBits(bits);
            } else {
                sum.x += in.GetSBits(bits);
            }
        } else {
            const int cx = in.GetSBits(bits), cy = in.GetSBits(bits);
            const int ax = in.GetSBits(bits), ay = in.GetSBits(bits);
            sum.x += cx + ax;
            sum.y += cy + ay;
        }
    }
    return sum;
}

TEST(FillStyles, ByteExactEncodings) {
    SWFFillStyle_s red{};
    red.type = kFillSolid;
    red.r = 255;
    red.a = 128;
    struct Case {
        int code;
        Bytes expected;
    };
    // A solid fill is type 0x00 followed by RGB, plus alpha for codes 32 and 83 but not for 22.
    const Case cases[] = {{32, {0x00, 0xFF, 0x00, 0x00, 0x80}},
                          {83, {0x00, 0xFF, 0x00, 0x00, 0x80}},
                          {22, {0x00, 0xFF, 0x00, 0x00}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << +c.code);
        CSWFOutput out;
        EXPECT_EQ(out.WriteFillStyle(&red, c.code), 1);
        EXPECT_EQ(written(out), c.expected) << c.code;
    }

    SWFFillStyle_s bitmap{};
    bitmap.type = kFillClippedBitmap;
    bitmap.bitmapId = 0x0102;
    bitmap.matrix = {1.0f, 0, 0, 1.0f, 0, 0};
    CSWFOutput out;
    EXPECT_EQ(out.WriteFillStyle(&bitmap, 32), 1);
    // The type byte 0x41 is followed by the id 0x0102 in little-endian order and the identity
    // MATRIX as a single zero byte.
    EXPECT_EQ(written(out), (Bytes{0x41, 0x02, 0x01, 0x00}));
}

TEST(FillStyles, ExtendedCount) {
    CSWFOutput out;
    std::vector<SWFFillStyle_s*> none;
    // A count of 255 is written as the 0xFF escape followed by a 16-bit count, FF 00; the empty
    // vector adds no styles after it.
    out.WriteFillStyles(&none, 255, 32);
    EXPECT_EQ(written(out), (Bytes{0xFF, 0xFF, 0x00}));
}

// A gradient fill with the identity matrix, which MATRIX writes as one byte.
SWFFillStyle_s gradientFill(uint8_t type, SWFGradient_s* gradient) {
    SWFFillStyle_s fill{};
    fill.type = type;
    fill.matrix = {1.0f, 0, 0, 1.0f, 0, 0};
    fill.gradient = gradient;
    return fill;
}

// The shape version that the library's reader takes for a shape tag code.
int shapeVersion(int code) {
    // Code 83 and any other unlisted code fall to version 4.
    switch (code) {
    case 2:
        return 1;
    case 22:
        return 2;
    case 32:
        return 3;
    default:
        return 4;
    }
}

// The bytes of one fill style that CFlashParser::ParseFillStyle takes for the given shape code.
long bytesReadAsFillStyle(const Bytes& written, int code) {
    Bytes padded = written;
    padded.resize(written.size() + 16, 0); // room for a reader that reads too far
    CFlashParser parser(nullptr);
    parser.SetInputBufferPtr(padded.data(), padded.data() + padded.size());
    tag_data_s tag{};
    SWFShape_s shape{};
    parser.ParseFillStyle(&tag, shapeVersion(code), &shape, 0);
    // The cursor's distance from the start is the number of bytes consumed, so a result above
    // written.size() means the reader went into the padding.
    return parser.GetInputBufferCurPtr() - padded.data();
}

// A fill that the shape tag cannot hold is refused whole; every fill accepted is read back by
// the library's own reader exactly as long as it was written.
TEST(FillStyles, RefusesWhatTheShapeTagCannotHold) {
    SWFGradient_s gradient{};
    // All 15 entries are filled once, so each row only has to set the count it wants.
    for (int i = 0; i < 15; ++i)
        gradient.records[i] = {static_cast<uint8_t>(i * 10), 1, 2, 3, 4};
    gradient.focalPoint = 0.5;
    struct Case {
        uint8_t type;
        int entries;
        int code;
        int result;
    };
    const Case cases[] = {
        {kFillFocalGradient, 2, 32, 0},   // 13 bytes, which the reader takes as 15
        {kFillFocalGradient, 2, 22, 0},   //
        {kFillFocalGradient, 2, 83, 1},   //
        {kFillLinearGradient, 12, 32, 0}, // 8 of the 12 entries would be written
        {kFillLinearGradient, 8, 32, 1},  //
        {kFillRadialGradient, 9, 2, 0},   //
        {kFillRadialGradient, 15, 83, 1}, //
        {0x11, 2, 32, 0},                 // the gradient bit without a gradient type
        {0x50, 2, 83, 0},                 //
        {kFillClippedBitmapHard, 0, 32, 1},
        {0x44, 0, 32, 0}, // the bitmap bit without a bitmap type
        {0x01, 0, 32, 0}, // neither bit, and not solid
        {0x05, 0, 22, 0}, //
        {0x20, 0, 83, 0}, //
        {0x80, 0, 2, 0},  //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(tarvo::test::rowOf(cases, c));
        gradient.count = c.entries;
        SWFFillStyle_s fill = gradientFill(c.type, &gradient);
        // Set on every row so that bitmap-type rows have an id to write.
        fill.bitmapId = 7;
        CSWFOutput out;
        EXPECT_EQ(out.WriteFillStyle(&fill, c.code), c.result);
        const Bytes bytes = written(out);
        // A refused fill must leave the stream empty, with no partial bytes.
        if (c.result == 0) {
            EXPECT_TRUE(bytes.empty());
        } else {
            EXPECT_EQ(bytesReadAsFillStyle(bytes, c.code), static_cast<long>(bytes.size()));
        }
        std::vector<unsigned char> lent;
        // The vector overload must return the same result and write the same bytes as the stream
        // form.
        EXPECT_EQ(out.WriteFillStyle(&lent, &fill, c.code), c.result);
        EXPECT_EQ(Bytes(lent.begin(), lent.end()), bytes);
    }
}

// The list writer has no result and writes every style: a focal gradient goes into the shapes
// before DefineShape4 as the radial gradient it then is, which the reader reads to its end.
TEST(FillStyles, TheListWriterLeavesOutAFocalPointTheShapeCannotHold) {
    SWFGradient_s gradient{};
    gradient.count = 2;
    gradient.focalPoint = 0.5;
    SWFFillStyle_s fill = gradientFill(kFillFocalGradient, &gradient);
    std::vector<SWFFillStyle_s*> styles{&fill};
    for (int code : {22, 32, 83}) {
        SCOPED_TRACE(code);
        CSWFOutput out;
        out.WriteFillStyles(&styles, 1, code);
        const Bytes bytes = written(out);
        // bytes[0] is the count of 1 and bytes[1] is the fill type.
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes[1], code == 83 ? kFillFocalGradient : kFillRadialGradient);
        // Drops the count byte so that the reader measures the one fill on its own.
        const Bytes style(bytes.begin() + 1, bytes.end());
        EXPECT_EQ(bytesReadAsFillStyle(style, code), static_cast<long>(style.size()));
    }
}

TEST(Gradients, CountsAndFocalPoint) {
    SWFGradient_s gradient{};
    gradient.count = 3;
    gradient.spreadMode = 1;
    for (int i = 0; i < 15; ++i)
        gradient.records[i] = {static_cast<uint8_t>(i), 1, 2, 3, 4};
    {
        CSWFOutput out;
        out.WriteGradient(&gradient, 83);
        // 0x43 packs spread mode 1 into the top two bits and count 3 into the low bits; each entry
        // is the ratio plus RGBA, 5 bytes in all.
        EXPECT_EQ(written(out).front(), 0x43);
        EXPECT_EQ(written(out).size(), 1u + 3 * 5);
    }
    gradient.count = 10;
    {
        CSWFOutput out;
        out.WriteGradient(&gradient, 32);
        // A count of 10 is cut to 8 for code 32: both the count byte and the entries written show
        // 8.
        EXPECT_EQ(written(out).front(), 8);
        EXPECT_EQ(written(out).size(), 1u + 8 * 5);
    }
    {
        CSWFOutput out;
        out.WriteGradient(&gradient, 22); // no alpha before DefineShape3
        EXPECT_EQ(written(out).size(), 1u + 8 * 4);
    }
    // FOCALGRADIENT: the focal point belongs to fill type 0x13, even when it is zero, and to
    // no other gradient type.
    gradient.count = 1;
    struct Case {
        uint8_t type;
        double focal;
        size_t size;
    };
    // type, identity MATRIX, count, one entry, then the FIXED8 focal point
    const Case cases[] = {{kFillFocalGradient, 0.0, 1 + 1 + 1 + 5 + 2},
                          {kFillFocalGradient, -0.5, 1 + 1 + 1 + 5 + 2},
                          {kFillRadialGradient, 0.5, 1 + 1 + 1 + 5},
                          {kFillLinearGradient, 0.5, 1 + 1 + 1 + 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(tarvo::test::rowOf(cases, c));
        gradient.focalPoint = c.focal;
        SWFFillStyle_s fill = gradientFill(c.type, &gradient);
        CSWFOutput out;
        out.WriteFillStyle(&fill, 83);
        const Bytes bytes = written(out);
        ASSERT_EQ(bytes.size(), c.size) << int(c.type) << " " << c.focal;
        if (c.type == kFillFocalGradient && c.focal != 0.0) {
            // -0.5 as signed 8.8 fixed point is 0xFF80, stored little-endian after type, matrix,
            // count and the one 5-byte entry, at offsets 8 and 9.
            EXPECT_EQ((Bytes{bytes[8], bytes[9]}), (Bytes{0x80, 0xFF}));
        }
    }
}

TEST(LineStyles, BothForms) {
    SWFLineStyle_s line{};
    line.width = 20;
    line.r = 1;
    line.g = 2;
    line.b = 3;
    line.a = 4;
    {
        CSWFOutput out;
        out.WriteLineStyle1(&line, 32);
        // Width is 16-bit little-endian, then RGB, then alpha only from code 32 on.
        EXPECT_EQ(written(out), (Bytes{20, 0, 1, 2, 3, 4}));
    }
    {
        CSWFOutput out;
        out.WriteLineStyle1(&line, 22);
        EXPECT_EQ(written(out), (Bytes{20, 0, 1, 2, 3}));
    }
    {
        line.flags = kLineJoinMiter;
        line.miterLimit = 1.5f;
        CSWFOutput out;
        out.WriteLineStyle2(&line, 83);
        // Width, two flag bytes, then the miter limit 1.5 as 8.8 fixed point (0x0180 as 80 01)
        // because the join is miter, then RGBA.
        EXPECT_EQ(written(out), (Bytes{20, 0, 0x20, 0x00, 0x80, 0x01, 1, 2, 3, 4}));
    }
    {
        // The fill flag without a fill style: the line's colour is written as a solid fill.
        line.flags = kLineHasFill;
        CSWFOutput out;
        out.WriteLineStyle2(&line, 83);
        // After the flag bytes 08 00 comes a solid fill of type 0x00 in place of a bare colour.
        EXPECT_EQ(written(out), (Bytes{20, 0, 0x08, 0x00, 0x00, 1, 2, 3, 4}));
    }
}

TEST(ShapeRecords, EdgeEncodings) {
    struct Case {
        const char* name;
        int32_t dx, dy;
        Bytes expected;
    };
    const Case cases[] = {
        // 1 1 0000 0 1, delta 00
        {"zero edge", 0, 0, {0xC1, 0x00}},
        // 1 1 0000 0 1, delta 11
        {"one up", 0, -1, {0xC1, 0xC0}},
        // 1 1 0110 0 0, 100 in 8 bits: 01100100
        {"horizontal", 100, 0, {0xD8, 0x64}},
        // 1 1 0001 1, 3 bits each: 011 101
        {"general", 3, -3, {0xC6, 0xE8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeFixture f;
        CSWFOutput out;
        // A written edge returns 1; FlushBits pads the last partial byte with zero bits so whole
        // bytes can be compared.
        EXPECT_EQ(out.WriteShapeRecord(&f.shape, f.straight(c.dx, c.dy)), 1);
        out.FlushBits();
        EXPECT_EQ(written(out), c.expected) << c.name;
    }
}

TEST(ShapeRecords, StyleChangeIndexWidths) {
    ShapeFixture f;
    for (int i = 0; i < 3; ++i)
        f.lists.AddShapesSolidFillStyle(&f.shape, 0, 0, 0, 255);
    CSWFOutput out;
    EXPECT_EQ(out.WriteShapeRecord(&f.shape, f.change(kStyleChangeFillStyle1, 2)), 1);
    out.FlushBits();
    // A leading 0 marks a non-edge record, five flag bits follow, then index 2 in the 2 bits that
    // three fill styles need.
    EXPECT_EQ(written(out), (Bytes{0x12})); // 000100 10

    ShapeFixture empty;
    CSWFOutput noStyle;
    EXPECT_EQ(noStyle.WriteShapeRecord(&empty.shape, empty.change(kStyleChangeFillStyle1, 0)), 1);
    noStyle.FlushBits();
    // With no fill styles the index width is zero, so only the six header bits remain.
    EXPECT_EQ(written(noStyle), (Bytes{0x10})); // index 0 of no styles takes no bits

    CSWFOutput end;
    // A style change with no flags would be all zeros and read as the end of the shape, so it is
    // refused with nothing written and no bits left pending.
    EXPECT_EQ(end.WriteShapeRecord(&empty.shape, empty.change(0, 0)), 0);
    EXPECT_EQ(end.FlushBits(), nullptr);
}

// An index past the shape's styles would be cut to the index width and name another style: the
// record is refused whole. Every index up to the count is written as it is.
TEST(ShapeRecords, StyleIndexesPastTheShapesStylesAreRefused) {
    struct Case {
        uint8_t flags;
        uint32_t fill0, fill1, line;
        uint8_t result;
    };
    const Case cases[] = {
        {kStyleChangeFillStyle1, 0, 7, 0, 0}, // 7 in 2 bits would be 3
        {kStyleChangeFillStyle0, 4, 0, 0, 0}, // 4 in 2 bits would be 0
        {kStyleChangeLineStyle, 0, 0, 3, 0},  //
        {kStyleChangeMoveTo | kStyleChangeFillStyle1 | kStyleChangeLineStyle, 0, 1, 4, 0},
        {kStyleChangeFillStyle0 | kStyleChangeFillStyle1, 3, 3, 0, 1},
        {kStyleChangeLineStyle, 0, 0, 2, 1},
        {kStyleChangeMoveTo, 9, 9, 9, 1}, // indexes without their flags are not written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(tarvo::test::rowOf(cases, c));
        ShapeFixture f;
        // Three fills and two lines: indexes 1 to 3 and 1 to 2 are valid, with 0 for none, and
        // both fit in 2 bits.
        for (int i = 0; i < 3; ++i)
            f.lists.AddShapesSolidFillStyle(&f.shape, 0, 0, 0, 255);
        for (int i = 0; i < 2; ++i)
            f.lists.AddShapesLineStyle(&f.shape, 20, 0, 0, 0, 255);
        ShapeRecord_s* record = f.change(c.flags, c.fill1);
        auto* change = static_cast<SWFStyleChangeRecord_s*>(record->data);
        change->fillStyle0 = c.fill0;
        change->lineStyle = c.line;
        CSWFOutput out;
        EXPECT_EQ(out.WriteShapeRecord(&f.shape, record), c.result);
        out.FlushBits();
        // A refused record writes no bits at all, not just a bad index.
        EXPECT_EQ(written(out).empty(), c.result == 0);
    }
}

TEST(ShapeRecords, LongEdgesAreSplitAndEndWhereTheyShould) {
    struct Case {
        bool straight;
        int32_t a, b, c, d;
    };
    // Each delta is beyond what 17-bit coordinates can hold, so the writer must split the edge
    // into several records.
    const Case cases[] = {
        {true, 200000, 0, 0, 0},          {true, 0, -70000, 0, 0},
        {true, 1000000, -3, 0, 0},        {true, 65535, -65535, 0, 0},
        {false, 100000, 5, -3, 90000},    {false, 65535, 0, 0, -65535},
        {false, -2000000, 1, 1999999, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(tarvo::test::rowOf(cases, c));
        ShapeFixture f;
        CSWFOutput out;
        ShapeRecord_s* record = c.straight ? f.straight(c.a, c.b) : f.curved(c.a, c.b, c.c, c.d);
        EXPECT_EQ(out.WriteShapeRecord(&f.shape, record), 1);
        // Six zero bits, the end-of-shape record that stops readEdges.
        out.WriteBits(0, 6); // end of shape
        out.FlushBits();
        const EdgeSum sum = readEdges(written(out));
        EXPECT_LE(sum.widestBits, 17);
        // The pieces must add up to the whole displacement; a curve ends at control plus anchor.
        EXPECT_EQ(sum.x, int64_t{c.a} + (c.straight ? 0 : c.c)) << c.a;
        EXPECT_EQ(sum.y, int64_t{c.b} + (c.straight ? 0 : c.d)) << c.b;
    }
}

TEST(ShapeLists, StylesAndRelease) {
    ShapeFixture f;
    // Line and fill indexes are 1-based and counted separately, so the first of each returns 1 and
    // later fills return 2 and 3.
    EXPECT_EQ(f.lists.AddShapesLineStyle(&f.shape, 20, 1, 2, 3, 4), 1);
    EXPECT_EQ(f.lists.AddShapesSolidFillStyle(&f.shape, 1, 2, 3, 4), 1);
    EXPECT_EQ(f.lists.AddShapesBitmapFillStyle(&f.shape, 7, 0x42, 20.0f), 2);
    EXPECT_EQ(f.lists.AddShapesBitmapFillStyle(&f.shape, 7, 0x41, 20.0f), 3);
    // Bitmap type 0x42 is stored as a repeating bitmap and 0x41 as a clipped one; the last
    // argument sets the matrix scale.
    EXPECT_EQ(f.shape.fillStyles->at(1)->type, kFillRepeatingBitmap);
    EXPECT_EQ(f.shape.fillStyles->at(2)->type, kFillClippedBitmap);
    EXPECT_FLOAT_EQ(f.shape.fillStyles->at(2)->matrix.scaleY, 20.0f);
    auto* gradientFill = f.shape.fillStyles->at(0);
    gradientFill->type = kFillLinearGradient;
    // The first fill becomes a gradient with its own heap block, so the release below also has to
    // free a gradient.
    gradientFill->gradient = static_cast<SWFGradient_s*>(std::calloc(1, sizeof(SWFGradient_s)));
    f.straight(1, 1);
    // With false the lists stay allocated but are emptied and the fill count is reset to zero.
    f.lists.FreeShapesMemberVars(&f.shape, false);
    ASSERT_NE(f.shape.records, nullptr);
    EXPECT_TRUE(f.shape.records->empty());
    EXPECT_TRUE(f.shape.fillStyles->empty());
    EXPECT_TRUE(f.shape.lineStyles->empty());
    EXPECT_EQ(f.shape.fillStyleCount, 0);
}

TEST(ShapeHeader, DefineShape4StyleHeader) {
    ShapeFixture f;
    f.shape.code = 83;
    f.shape.id = 5;
    f.shape.shapeFlags = 1;
    f.lists.AddShapesSolidFillStyle(&f.shape, 9, 8, 7, 6);
    f.lists.AddShapesLineStyle(&f.shape, 20, 1, 2, 3, 4);
    CSWFOutput out;
    out.AddShapeStyleHeader(&f.shape);
    // Each empty RECT takes two bytes; the solid fill is its type 0x00 then RGBA, and LINESTYLE2
    // is width, two zero flag bytes, then RGBA.
    const Bytes expected = {5, 0,    0x08, 0x00, 0x08, 0x00, 1,        // id, two RECTs, flags
                            1, 0x00, 9,    8,    7,    6,              // one solid fill
                            1, 20,   0,    0x00, 0x00, 1,    2, 3, 4}; // one LINESTYLE2
    EXPECT_EQ(written(out), expected);
}

} // namespace
