// The shape builder: styles and their selection, the pen, edges, curves, arcs, cubic curves and
// poly-lines, held against the records and bounds they leave and the body they write.

#include "CHalvane.h"
#include "authoring_shape_records.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using authoring_shape_test::Bytes;
using authoring_shape_test::decodeDefineShape3;
using authoring_shape_test::DecodedRecord;
using authoring_shape_test::RecordKind;

// Line type that leaves a shape without a line style: the first test shows a shape started with it
// has lineStyleCount 0 and a MoveTo-only first record, while line type 0 gives one line style that
// the first record selects.
constexpr int kNoLine = 5;

// One shape record in a form that can be compared: its kind and up to four signed values. Style
// changes and straight edges use only a and b and leave c and d at zero, so records read from the
// live shape and from a decoded body can be compared field by field.
struct Record {
    uint32_t kind;
    int32_t a, b, c, d;
    bool operator==(const Record& other) const {
        return kind == other.kind && a == other.a && b == other.b && c == other.c && d == other.d;
    }
};

// Lets gtest print each record when a vector comparison fails, instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Record& r) {
    return out << "{" << r.kind << ": " << r.a << ", " << r.b << ", " << r.c << ", " << r.d << "}";
}

// The shape's records: style changes as their move point, edges as their deltas.
std::vector<Record> recordsOf(const SWFShape_s* shape) {
    std::vector<Record> out;
    // Walks the record list in order; in a shape from start() the first entry is the style change
    // that the start wrote.
    for (const ShapeRecord_s* record : *shape->records) {
        switch (record->kind) {
        case kShapeStyleChange: {
            const auto* s = static_cast<const SWFStyleChangeRecord_s*>(record->data);
            out.push_back({kShapeStyleChange, s->moveX, s->moveY, 0, 0});
            break;
        }
        case kShapeStraightEdge: {
            const auto* e = static_cast<const SWFStraightEdgeRecord_s*>(record->data);
            out.push_back({kShapeStraightEdge, e->dx, e->dy, 0, 0});
            break;
        }
        // Any kind other than a style change or a straight edge is read as a curved edge, and its
        // kind is written as kShapeCurvedEdge.
        default: {
            const auto* c = static_cast<const SWFCurvedEdgeRecord_s*>(record->data);
            out.push_back({kShapeCurvedEdge, c->controlDx, c->controlDy, c->anchorDx, c->anchorDy});
        }
        }
    }
    return out;
}

// All four decoded values are copied as they are, so a match with the shape-side records, which
// hold zeros in c and d, needs the decoder's unused slots to be zero as well.
std::vector<Record> recordsOf(const std::vector<DecodedRecord>& decoded) {
    std::vector<Record> out;
    for (const DecodedRecord& r : decoded) {
        const uint32_t kind = r.kind == RecordKind::StyleChange ? kShapeStyleChange
                              : r.kind == RecordKind::Straight  ? kShapeStraightEdge
                                                                : kShapeCurvedEdge;
        out.push_back({kind, r.values[0], r.values[1], r.values[2], r.values[3]});
    }
    return out;
}

const SWFStyleChangeRecord_s* styleAt(const SWFShape_s* shape, size_t index) {
    // at() throws std::out_of_range for an index past the list, so a too-short list stops the test
    // instead of reading past the end.
    const ShapeRecord_s* record = shape->records->at(index);
    EXPECT_EQ(record->kind, kShapeStyleChange);
    return static_cast<const SWFStyleChangeRecord_s*>(record->data);
}

// Checks each side of the rectangle on its own, so a failure names the side that is off.
void expectBounds(const _VyRect& rect, int xmin, int ymin, int xmax, int ymax) {
    EXPECT_EQ(rect.xmin, xmin);
    EXPECT_EQ(rect.ymin, ymin);
    EXPECT_EQ(rect.xmax, xmax);
    EXPECT_EQ(rect.ymax, ymax);
}

// Each test gets a fresh document, so shape ids start again from 1. Every shape from start() is
// freed when the fixture is destroyed.
class ShapeBuilder : public testing::Test {
protected:
    // Only shapes made through start() are listed here. A test that calls StartShapeX itself must
    // release that shape on its own.
    ~ShapeBuilder() override {
        for (SWFShape_s* shape : started_)
            release(shape);
    }

    SWFShape_s* start(int lineType = kNoLine) {
        // Every started shape gets width 20 and the same fixed colour arguments. It is recorded at
        // once, so it is freed even when an ASSERT later ends the test early.
        SWFShape_s* shape = doc.StartShapeX(lineType, 20, 0, 0, 0, 255, 0, 0, 0);
        started_.push_back(shape);
        return shape;
    }

    void release(SWFShape_s* shape) {
        // A refused start returns null, and releasing null does nothing.
        if (!shape)
            return;
        // The document frees the shape's member data first; the struct itself is then released
        // with free.
        doc.FreeShapesMemberVars(shape, true);
        std::free(shape);
    }

    // The DefineShape3 body the shape encodes to.
    Bytes bodyOf(SWFShape_s* shape) {
        // Tag code 32 is the code the first test expects StartShapeX to give a shape.
        // UpdateShapeTagData writes the encoded body into the tag and returns its length in bytes.
        tag_data_s* tag = CHalvane::AllocTag(32, shape->id, 0, nullptr, 0, 0, nullptr, 0);
        const unsigned size = doc.UpdateShapeTagData(tag, shape);
        // The bytes are copied out before FreeTag releases the tag's buffer.
        Bytes body(tag->body, tag->body + size);
        CSWFInput::FreeTag(tag);
        return body;
    }

    CHalvane doc;

private:
    std::vector<SWFShape_s*> started_;
};

TEST_F(ShapeBuilder, StartTakesTheNextIdAndSelectsItsLineStyle) {
    // Ids are handed out in start order, beginning at 1 in each new document.
    SWFShape_s* lined = start(0);
    SWFShape_s* unlined = start(kNoLine);
    EXPECT_EQ(lined->code, 32u);
    EXPECT_EQ(lined->id, 1);
    EXPECT_EQ(unlined->id, 2);
    EXPECT_EQ(lined->lineStyleCount, 1);
    EXPECT_EQ(unlined->lineStyleCount, 0);
    ASSERT_EQ(unlined->records->size(), 1u);
    EXPECT_EQ(styleAt(lined, 0)->flags, kStyleChangeMoveTo | kStyleChangeLineStyle);
    EXPECT_EQ(styleAt(lined, 0)->lineStyle, 1u);
    EXPECT_EQ(styleAt(unlined, 0)->flags, kStyleChangeMoveTo);
    EXPECT_EQ(styleAt(unlined, 0)->lineStyle, 0u);
}

TEST_F(ShapeBuilder, StartRefusesWhenTheIdsAreUsedUp) {
    // Once the largest id is 65535, no id is left: the start returns null and the largest id stays
    // the same.
    doc.SetMaxId(65535);
    EXPECT_EQ(doc.StartShapeX(0, 20, 0, 0, 0, 255, 0, 0, 0), nullptr);
    EXPECT_EQ(doc.GetMaxTagId(), 65535);
}

TEST_F(ShapeBuilder, RectangleWritesAsDefineShape3) {
    // Started directly instead of through start(), so the test releases it itself at the end.
    SWFShape_s* shape = doc.StartShapeX(0, 20, 0, 0, 0, 255, 0, 0, 0);
    ASSERT_NE(shape, nullptr);
    doc.SetFillStyleLeft(shape, 255, 0, 0, 255);
    doc.AddRectX(shape, 0, 0, 100, 50);
    // id 1; RECT (0, 100, 0, 50) in 8 bits; one solid red fill, one 20-twip black line;
    // one-bit indexes; MoveTo (0, 0) with fill 0 and line 1; four edges; the end record.
    const Bytes expected = {0x01, 0x00, 0x40, 0x03, 0x20, 0x01, 0x90, 0x01, 0x00, 0xFF, 0x00,
                            0x00, 0xFF, 0x01, 0x14, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x11, 0x2C,
                            0x27, 0xAA, 0xCB, 0x61, 0x93, 0x56, 0x76, 0xC4, 0xE0, 0x00};
    // Comparing the whole body fixes the exact bit packing of every field, not just values that
    // survive a decode.
    EXPECT_EQ(bodyOf(shape), expected);
    release(shape);
}

TEST_F(ShapeBuilder, FullCircleIsOneMoveAndEightCurves) {
    SWFShape_s* shape = start();
    // Centre (3000, 2000) with radius 1000: the move goes to the top point, (3000, 1000). Each
    // 45-degree curve adds control plus anchor, for example 414 + 293 = 707 across and 0 + 293 =
    // 293 down.
    doc.DrawCircleX(shape, 3000, 2000, 1000.0f);
    const std::vector<Record> expected = {
        {kShapeStyleChange, 3000, 1000, 0, 0},   {kShapeCurvedEdge, 414, 0, 293, 293},
        {kShapeCurvedEdge, 292, 293, 0, 414},    {kShapeCurvedEdge, 0, 413, -293, 293},
        {kShapeCurvedEdge, -293, 292, -414, 0},  {kShapeCurvedEdge, -414, 0, -293, -293},
        {kShapeCurvedEdge, -292, -293, 0, -414}, {kShapeCurvedEdge, 0, -414, 293, -293},
        {kShapeCurvedEdge, 293, -292, 414, 0},
    };
    EXPECT_EQ(recordsOf(shape), expected);
    // The pen ends within a twip of the start: the curves round their points one by one.
    EXPECT_EQ(shape->penX, 3000);
    // The y deltas add up to -1 because a few points round to 413 and 292, so the pen stops at
    // 1000 - 1 = 999. The x deltas cancel exactly.
    EXPECT_EQ(shape->penY, 999);
    // The decoded body gives back the same records, so encoding loses no delta.
    EXPECT_EQ(recordsOf(decodeDefineShape3(bodyOf(shape)).records), expected);
}

TEST_F(ShapeBuilder, ArcWithNegativeSweepOnlyMoves) {
    SWFShape_s* shape = start();
    doc.MovePenToX(shape, 500, 500);
    // With a negative sweep no curve is drawn. The pen only moves 100 to the right of (500, 500),
    // and the call still returns 1.
    EXPECT_EQ(doc.DrawArcX(shape, 100.0f, 90.0f, 0.0f), 1);
    EXPECT_EQ(recordsOf(shape), (std::vector<Record>{{kShapeStyleChange, 600, 500, 0, 0}}));
}

// A curve record holds 17 signed bits a value: a curve past them is halved into pieces that
// fit, meet end to end and end where the curve ends; only the all-zero curve is refused.
TEST_F(ShapeBuilder, CurvesPastSeventeenSignedBitsAreSplitIntoPiecesThatFit) {
    // The four curve values (control dx, dy, then anchor dx, dy), the return value expected, and
    // the number of pieces expected; a count of 0 means the count is not checked.
    struct Case {
        const char* name;
        int values[4];
        int accepted;
        size_t pieces;
    } const cases[] = {
        {"largest positive", {65535, 0, 0, 0}, 1, 1},
        {"largest negative", {0, 0, 0, -65535}, 1, 1},
        {"one past positive", {65536, 0, 0, 0}, 1, 2},
        {"one past negative", {0, -65536, 0, 0}, 1, 2},
        {"anchor past", {1, 1, 0, 65536}, 1, 2},
        {"a million twips", {1000000, -1000000, 1000000, 1000000}, 1, 0},
        {"all zero", {0, 0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh shape for each case, so record 0 is always the start's style change.
        SWFShape_s* shape = start();
        const int* v = c.values;
        EXPECT_EQ(doc.drawCurveX(shape, v[0], v[1], v[2], v[3]), c.accepted);
        const std::vector<Record> records = recordsOf(shape);
        // The million-twip case leaves its piece count unchecked, and the all-zero case adds no
        // curve.
        if (c.pieces) {
            EXPECT_EQ(records.size(), 1u + c.pieces);
        }
        int64_t endX = 0;
        int64_t endY = 0;
        // Every record after the start must be a curve within 17 signed bits, and the pieces'
        // deltas, added up in 64 bits, must reach control plus anchor. For example, (65536, 0, 0,
        // 0) splits into two pieces whose a + c add up to 65536.
        for (size_t i = 1; i < records.size(); ++i) {
            const Record& piece = records[i];
            EXPECT_EQ(piece.kind, kShapeCurvedEdge);
            for (int32_t value : {piece.a, piece.b, piece.c, piece.d})
                EXPECT_LE(std::llabs(int64_t{value}), 65535);
            endX += int64_t{piece.a} + piece.c;
            endY += int64_t{piece.b} + piece.d;
        }
        EXPECT_EQ(endX, int64_t{v[0]} + v[2]);
        EXPECT_EQ(endY, int64_t{v[1]} + v[3]);
        // A refused curve adds nothing, so its sums stay at 0, which already matches the all-zero
        // input.
        if (c.accepted) {
            EXPECT_EQ(recordsOf(decodeDefineShape3(bodyOf(shape)).records), records);
        }
    }
}

TEST_F(ShapeBuilder, ClosedShapeRefusesCurves) {
    SWFShape_s* shape = start();
    // The closed flag is set by hand; a curve on a closed shape returns 0 and leaves only the
    // start record.
    shape->closed = 1;
    EXPECT_EQ(doc.drawCurveX(shape, 10, 10, 10, 10), 0);
    EXPECT_EQ(shape->records->size(), 1u);
}

TEST_F(ShapeBuilder, CollinearCubicIsOneStraightEdge) {
    SWFShape_s* shape = start();
    doc.MovePenToX(shape, 100, 100);
    // Both controls lie on the line from (100, 100) to (400, 400), so one straight edge of (300,
    // 300) is written after the move.
    EXPECT_EQ(doc.DrawCubicToX(shape, 200, 200, 300, 300, 400, 400), 1);
    const std::vector<Record> expected = {{kShapeStyleChange, 100, 100, 0, 0},
                                          {kShapeStraightEdge, 300, 300, 0, 0}};
    EXPECT_EQ(recordsOf(shape), expected);
    EXPECT_EQ(recordsOf(decodeDefineShape3(bodyOf(shape)).records), expected);
}

// The cubic leaves its start towards its second control: the first quadratic's control lies
// on that tangent, and the last one's meets the end from the second control's side.
TEST_F(ShapeBuilder, CubicStartingAtItsFirstControlFollowsTheSecond) {
    SWFShape_s* shape = start();
    // Here the first control equals the start point (0, 0), so the start direction has to come
    // from the second control, (1000, 0).
    EXPECT_GE(doc.DrawCubicToX(shape, 0, 0, 1000, 0, 1000, 1000), 2);
    const std::vector<Record> records = recordsOf(shape);
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records[1].kind, kShapeCurvedEdge);
    EXPECT_GT(records[1].a, 0);
    EXPECT_EQ(records[1].b, 0);
    EXPECT_EQ(records.back().kind, kShapeCurvedEdge);
    // A zero c with a positive d means the last piece reaches (1000, 1000) moving straight along
    // +y, coming from the (1000, 0) side.
    EXPECT_EQ(records.back().c, 0);
    EXPECT_GT(records.back().d, 0);
    EXPECT_EQ(shape->penX, 1000);
    EXPECT_EQ(shape->penY, 1000);
}

TEST_F(ShapeBuilder, CubicSplitsIntoCurvesThatEndAtItsEnd) {
    SWFShape_s* shape = start();
    // An S-curve with an inflection, and an arch whose end tangents do not meet.
    const int produced = doc.DrawCubicToX(shape, 4000, 0, -1000, 3000, 3000, 3000);
    EXPECT_GE(produced, 2);
    // The return value is the number of records added, one for each piece, on top of the start
    // record.
    EXPECT_EQ(shape->records->size(), 1u + produced);
    EXPECT_EQ(shape->penX, 3000);
    EXPECT_EQ(shape->penY, 3000);
    const int arch = doc.DrawCubicToX(shape, 3000, 6000, 9000, 6000, 9000, 3000);
    EXPECT_GE(arch, 2);
    EXPECT_EQ(shape->penX, 9000);
    EXPECT_EQ(shape->penY, 3000);
}

TEST_F(ShapeBuilder, CubicArithmeticWrapsAndItsSplittingIsBounded) {
    // Coordinates at the ends of the 32-bit range overflow every product; the curve still ends
    // where it was asked to, after a bounded number of pieces.
    SWFShape_s* shape = start();
    doc.MovePenToX(shape, INT_MIN, INT_MAX);
    const int produced =
        doc.DrawCubicToX(shape, INT_MAX, INT_MIN, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_GE(produced, 1);
    // The limit is 2 * 3 * 65536 = 393216 pieces.
    EXPECT_LE(produced, 2 * 3 * (1 << 16));
    SWFShape_s* relative = start();
    doc.MovePenToX(relative, INT_MAX, INT_MAX);
    // DrawCubicX takes offsets from the pen. Starting at INT_MAX, these offsets also wrap instead
    // of failing.
    EXPECT_GE(doc.DrawCubicX(relative, INT_MAX, 1, INT_MAX, -1, INT_MIN, 5), 1);
    doc.MovePenToX(relative, INT_MAX, INT_MIN);
    // Relative moves wrap: INT_MAX + 2 becomes INT_MIN + 1, and INT_MIN - 1 becomes INT_MAX.
    doc.MovePenX(relative, 2, -1);
    EXPECT_EQ(relative->penX, INT_MIN + 1);
    EXPECT_EQ(relative->penY, INT_MAX);
}

TEST_F(ShapeBuilder, LongEdgesSplitIntoPiecesThatFitTheirRecords) {
    SWFShape_s* shape = start();
    // AddLineX takes offsets from the pen, so the line runs from (0, 0) to (200000, -70000). Each
    // of its four pieces is (50000, -17500), which fits.
    doc.AddLineX(shape, 200000, -70000);
    doc.AddRectX(shape, -100000, 0, 100000, 10);
    std::vector<Record> edges;
    for (const Record& r : recordsOf(shape)) {
        if (r.kind != kShapeStraightEdge)
            continue;
        EXPECT_LE(std::abs(r.a), 65535);
        EXPECT_LE(std::abs(r.b), 65535);
        edges.push_back(r);
    }
    // 200000 in four pieces of 50000; the rectangle's two long sides in four pieces each.
    ASSERT_EQ(edges.size(), 4u + 1 + 4 + 1 + 4);
    int64_t x = 0, y = 0;
    // Only the first four edges belong to the line; the rest come from the rectangle.
    for (size_t i = 0; i < 4; ++i) {
        x += edges[i].a;
        y += edges[i].b;
    }
    EXPECT_EQ(x, 200000);
    EXPECT_EQ(y, -70000);
    expectBounds(shape->bounds, -100000, -70000, 200000, 10);
    const auto decoded = decodeDefineShape3(bodyOf(shape));
    EXPECT_EQ(recordsOf(decoded.records), recordsOf(shape));
    // The decoded bounds match the shape's own, so the bounds rectangle holds values larger than
    // 16 bits.
    EXPECT_EQ(decoded.xmin, -100000);
    EXPECT_EQ(decoded.xmax, 200000);
    EXPECT_EQ(decoded.ymin, -70000);
    EXPECT_EQ(decoded.ymax, 10);
}

TEST_F(ShapeBuilder, BoundsKeepGrowingAcrossStyleChanges) {
    SWFShape_s* shape = start();
    doc.AddLineX(shape, 3000, 400);
    // The arguments are line, fill0, fill1, then the move point (-500, 200). The move alone pulls
    // xmin to -500 in both the bounds and the edge bounds.
    ASSERT_NE(doc.SetShapeStyle(shape, 0, 0, 0, -500, 200, kStyleChangeMoveTo), nullptr);
    expectBounds(shape->bounds, -500, 0, 3000, 400);
    expectBounds(shape->edgeBounds, -500, 0, 3000, 400);
    doc.SetFillStyleRight(shape, 1, 2, 3, 4);
    doc.AddLineX(shape, -100, -100);
    // Selecting a fill does not reset the bounds. The line's offset (-100, -100) from (-500, 200)
    // ends at (-600, 100), so only xmin changes.
    expectBounds(shape->bounds, -600, 0, 3000, 400);
}

TEST_F(ShapeBuilder, SelectingAFillKeepsTheMovePoint) {
    SWFShape_s* shape = start();
    doc.MovePenToX(shape, 700, 300);
    // While the first record is still only a move, selecting fills merges into it instead of
    // adding a new style-change record.
    EXPECT_EQ(doc.SetFillStyleLeft(shape, 255, 0, 0, 255), 1);
    tagRGBA red{255, 0, 0, 255};
    tagRGBA blue{0, 0, 255, 255};
    // The return value is the new fill's index: 2, after the solid fill at 1.
    EXPECT_EQ(doc.AddLinearGradientFill(shape, 0.0f, red, 1.0f, blue, nullptr, 1, 1), 2);
    ASSERT_EQ(shape->records->size(), 1u);
    const SWFStyleChangeRecord_s* change = styleAt(shape, 0);
    EXPECT_EQ(change->flags, kStyleChangeMoveTo | kStyleChangeFillStyle0 | kStyleChangeFillStyle1);
    EXPECT_EQ(change->moveX, 700);
    EXPECT_EQ(change->moveY, 300);
    EXPECT_EQ(change->fillStyle0, 1u);
    EXPECT_EQ(change->fillStyle1, 2u);
    EXPECT_EQ(shape->penX, 700);
    EXPECT_EQ(shape->penY, 300);
    // A selection that asks for no move leaves the record's move where it was.
    ASSERT_NE(doc.SetShapeStyle(shape, 0, -1, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(styleAt(shape, 0)->moveX, 700);
    EXPECT_EQ(styleAt(shape, 0)->moveY, 300);
    EXPECT_EQ(shape->penX, 700);
}

TEST_F(ShapeBuilder, StyleSelectionTakesOnlyStyleFlagsAndKnownIndexes) {
    SWFShape_s* shape = start(0);
    doc.SetFillStyleLeft(shape, 1, 1, 1, 255);
    const SWFStyleChangeRecord_s before = *styleAt(shape, 0);
    struct Case {
        const char* name;
        int line, fill0, fill1, flags;
    } const refused[] = {
        {"NewStyles", 0, 0, 0, 0x10},          {"edge type flag", 0, 0, 0, 0x20},
        {"beyond the flags", 0, 0, 0, 0x40},   {"line above its count", 2, 0, 0, 0},
        {"fill0 above its count", 0, 2, 0, 0}, {"fill1 above its count", 0, 0, 2, 0},
    };
    // Each refused selection returns null and leaves the record exactly as it was. The indexes
    // refused are 2, one above the single line style and the single fill.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(doc.SetShapeStyle(shape, c.line, c.fill0, c.fill1, 0, 0, c.flags), nullptr);
        const SWFStyleChangeRecord_s* after = styleAt(shape, 0);
        EXPECT_EQ(after->flags, before.flags);
        EXPECT_EQ(after->lineStyle, before.lineStyle);
        EXPECT_EQ(after->fillStyle0, before.fillStyle0);
    }
    // A negative index clears its selection.
    ASSERT_NE(doc.SetShapeStyle(shape, 0, -1, 0, 0, 0, 0), nullptr);
    // Both the flag and the stored index are cleared.
    EXPECT_EQ(styleAt(shape, 0)->flags & kStyleChangeFillStyle0, 0);
    EXPECT_EQ(styleAt(shape, 0)->fillStyle0, 0u);
}

TEST_F(ShapeBuilder, OutOfRangeFloatsAreClamped) {
    SWFShape_s* wide = doc.StartShape(0, 5000, 0, 0, 0, 255, 0.0f, 0.0f, 0);
    ASSERT_NE(wide, nullptr);
    // The requested width comes out as 65535, the 16-bit maximum.
    EXPECT_EQ(wide->lineStyles->at(0)->width, 65535);
    release(wide);
    SWFGradient_s* gradient = doc.AllocGradientFill();
    const float ratios[] = {1.0f, 1.5f, -0.5f, NAN, 0.5f};
    // Ratios are kept between 0 and 255 and NaN gives 0; 0.5 gives 127, the fraction being dropped
    // from 127.5.
    const uint8_t stored[] = {255, 255, 0, 0, 127};
    for (float ratio : ratios) {
        SCOPED_TRACE(testing::Message() << "ratio " << +ratio);
        EXPECT_EQ(doc.AddGradientEntry(gradient, ratio, 1, 2, 3, 4), 1);
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(gradient->records[i].ratio, stored[i]) << "entry " << i;
    // A gradient holds at most 15 entries; the sixteenth is refused with 0.
    while (gradient->count < 15)
        EXPECT_EQ(doc.AddGradientEntry(gradient, 0.0f, 0, 0, 0, 0), 1);
    EXPECT_EQ(doc.AddGradientEntry(gradient, 0.0f, 0, 0, 0, 0), 0);
    std::free(gradient);
    SWFShape_s* shape = start();
    // A float line far outside the int range clamps the pen to INT_MAX and INT_MIN.
    EXPECT_EQ(doc.AddLine(shape, 1e30f, -1e30f), 1);
    EXPECT_EQ(shape->penX, INT_MAX);
    EXPECT_EQ(shape->penY, INT_MIN);
}

TEST_F(ShapeBuilder, FillStylesCompareByTheirKind) {
    SWFShape_s* shape = start();
    doc.SetFillStyleLeft(shape, 9, 8, 7, 6);
    doc.AddShapesBitmapFillStyle(shape, 42, kFillClippedBitmap, 20.0f);
    SWFFillStyle_s solid{};
    solid.type = kFillSolid;
    solid.r = 9, solid.g = 8, solid.b = 7, solid.a = 6;
    SWFFillStyle_s bitmap{};
    bitmap.type = kFillClippedBitmap;
    bitmap.bitmapId = 42;
    SWFFillStyle_s unknown{};
    unknown.type = 0x50;
    // The index returned is counted from 1. A solid fill matches on its colour, and a bitmap fill
    // on its type and bitmap id.
    EXPECT_EQ(doc.GetFillIndex(shape, &solid), 1);
    EXPECT_EQ(doc.GetFillIndex(shape, &bitmap), 2);
    bitmap.type = kFillRepeatingBitmap;
    // The same bitmap id with a different fill type finds nothing, so 0 is returned.
    EXPECT_EQ(doc.GetFillIndex(shape, &bitmap), 0);
    // An unknown fill type never compares equal, not even to itself.
    EXPECT_EQ(doc.IsEqualFillStyle(&unknown, &unknown), 0);
}

TEST_F(ShapeBuilder, PolyLineMeasuresEveryStepInUserUnits) {
    SWFShape_s* shape = start();
    std::vector<tagRPoint2> points = {{10, 10}, {20, 10}, {20, 20}, {0, 0}, {30, 10}};
    std::vector<char> commands = {6, 2, 2, 3, 2};
    // Each user unit becomes 20 twips, so (10, 10) starts the path at (200, 200).
    EXPECT_EQ(doc.AddPolyLine(shape, points.data(), commands.data(), 5, 0, 1), 1);
    // After the close the next line starts from the first point, (10, 10): 20 units right.
    const std::vector<Record> expected = {
        {kShapeStyleChange, 200, 200, 0, 0}, {kShapeStraightEdge, 200, 0, 0, 0},
        {kShapeStraightEdge, 0, 200, 0, 0},  {kShapeStraightEdge, -200, -200, 0, 0},
        {kShapeStraightEdge, 400, 0, 0, 0},  {kShapeStraightEdge, -400, 0, 0, 0},
    };
    EXPECT_EQ(recordsOf(shape), expected);
}

TEST_F(ShapeBuilder, PolyLineCubicReturningToTheFirstPoint) {
    SWFShape_s* shape = start();
    std::vector<tagRPoint2> points = {{0, 0}, {0, 50}, {50, 50}};
    std::vector<char> commands = {6, 4, 0};
    // Afterwards the pen is back at the first point, (0, 0), and the cubic has added records after
    // the style change.
    EXPECT_EQ(doc.AddPolyLineX(shape, points.data(), commands.data(), 3, 0, 0, 1), 1);
    EXPECT_EQ(shape->penX, 0);
    EXPECT_EQ(shape->penY, 0);
    EXPECT_GT(shape->records->size(), 1u);
}

} // namespace
