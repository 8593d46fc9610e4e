// Drawings authored through the shape builder as a caller draws them (a large circle, an arch,
// a quarter circle and a poly-line drawn as cubic curves, a curve wider than a record), a
// rotated placement and a mask placed deep in the display list, written as SWF and as QXF and
// read back with the tests' own walker: the written edges are held against points of the
// curves that were asked for.

#include "CHalvane.h"
#include "authoring_shape_records.h"
#include "authoring_written_tags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

namespace {

using authoring_shape_test::decodeDefineShape3;
using authoring_shape_test::DecodedShape;
using authoring_shape_test::decodePlaceObject2;
using authoring_shape_test::RecordKind;
using authoring_written::bodiesWithCode;
using authoring_written::kWrittenForms;
using authoring_written::writtenTags;
using tarvo::test::Bytes;

constexpr uint16_t kPlaceObject2 = 26;
constexpr uint16_t kDefineShape3 = 32;
constexpr int kNoLine = 5;
constexpr int32_t kMostRecordDelta = 65535;
// How far a written piece may stand from the curve that was asked for, in twips.
constexpr double kTolerance = 2.0;
constexpr double kPi = 3.14159265358979323846;

struct Point {
    double x;
    double y;
};

Point lerp(Point a, Point b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// One written edge in absolute twips; a straight edge has its control point at its start.
struct Piece {
    Point start;
    Point control;
    Point end;
    Point at(double t) const { return lerp(lerp(start, control, t), lerp(control, end, t), t); }
};

// The edges of a written DefineShape3 body, walked from its moves; false when an edge value is
// one a record cannot hold.
std::vector<Piece> writtenPieces(const DecodedShape& shape) {
    std::vector<Piece> pieces;
    Point pen{0, 0};
    for (const auto& record : shape.records) {
        const int32_t* v = record.values;
        if (record.kind == RecordKind::StyleChange) {
            if (record.flags & 0x01)
                pen = {static_cast<double>(v[0]), static_cast<double>(v[1])};
            continue;
        }
        if (record.kind == RecordKind::Straight) {
            const Point end{pen.x + v[0], pen.y + v[1]};
            pieces.push_back({pen, pen, end});
            pen = end;
            continue;
        }
        const Point control{pen.x + v[0], pen.y + v[1]};
        const Point end{control.x + v[2], control.y + v[3]};
        pieces.push_back({pen, control, end});
        pen = end;
    }
    return pieces;
}

bool curvesFitTheirRecords(const DecodedShape& shape) {
    for (const auto& record : shape.records)
        if (record.kind == RecordKind::Curved)
            for (int32_t value : record.values)
                if (std::llabs(int64_t{value}) > kMostRecordDelta)
                    return false;
    return true;
}

struct Cubic {
    Point p[4];
    Point at(double t) const {
        const Point a = lerp(p[0], p[1], t), b = lerp(p[1], p[2], t), c = lerp(p[2], p[3], t);
        return lerp(lerp(a, b, t), lerp(b, c, t), t);
    }
};

// The cubic as a dense chain of chords, far finer than the tolerance.
std::vector<Point> chain(const std::function<Point(double)>& curve, int steps) {
    std::vector<Point> points;
    for (int i = 0; i <= steps; ++i)
        points.push_back(curve(static_cast<double>(i) / steps));
    return points;
}

double distanceToChain(Point point, const std::vector<Point>& points) {
    double nearest = std::numeric_limits<double>::max();
    for (size_t i = 1; i < points.size(); ++i) {
        const Point a = points[i - 1], b = points[i];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double length = dx * dx + dy * dy;
        double t = length > 0 ? ((point.x - a.x) * dx + (point.y - a.y) * dy) / length : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        nearest = std::min(nearest, distance(point, {a.x + dx * t, a.y + dy * t}));
    }
    return nearest;
}

struct Box {
    double xmin = std::numeric_limits<double>::max(), ymin = xmin;
    double xmax = std::numeric_limits<double>::lowest(), ymax = xmax;
    void grow(Point p) {
        xmin = std::min(xmin, p.x);
        ymin = std::min(ymin, p.y);
        xmax = std::max(xmax, p.x);
        ymax = std::max(ymax, p.y);
    }
};

constexpr int kSamplesPerPiece = 16;

// What the written pieces show against the curve asked for: the farthest any point of them
// stands from it, and the extremes of both.
struct Comparison {
    double farthest = 0;
    Box drawn;
    Box asked;
};

Comparison compare(const std::vector<Piece>& pieces, const std::vector<Point>& asked) {
    Comparison result;
    for (Point p : asked)
        result.asked.grow(p);
    for (const Piece& piece : pieces)
        for (int i = 0; i <= kSamplesPerPiece; ++i) {
            const Point p = piece.at(static_cast<double>(i) / kSamplesPerPiece);
            result.drawn.grow(p);
            result.farthest = std::max(result.farthest, distanceToChain(p, asked));
        }
    return result;
}

void expectSameExtremes(const Box& drawn, const Box& asked) {
    EXPECT_NEAR(drawn.xmin, asked.xmin, kTolerance);
    EXPECT_NEAR(drawn.ymin, asked.ymin, kTolerance);
    EXPECT_NEAR(drawn.xmax, asked.xmax, kTolerance);
    EXPECT_NEAR(drawn.ymax, asked.ymax, kTolerance);
}

// The one DefineShape3 of the document's SWF or QXF write, decoded.
DecodedShape writtenShape(CHalvane& document, signed char toQXF) {
    const std::vector<Bytes> bodies = bodiesWithCode(writtenTags(document, toQXF), kDefineShape3);
    EXPECT_EQ(bodies.size(), 1u);
    return bodies.empty() ? DecodedShape{} : decodeDefineShape3(bodies[0]);
}

double truncatedTwips(float pixels) {
    return std::trunc(static_cast<double>(pixels) * 20.0);
}

// A quarter circle of radius 120 pixels around (200, 200) as the one cubic that draws it.
constexpr float kQuarterRadius = 120.0f;
constexpr float kCircleHandle = 0.5522847f * kQuarterRadius;

struct CubicCase {
    const char* name;
    std::function<void(CHalvane&, SWFShape_s*)> draw;
    Cubic asked;       // twips, as the library takes the caller's values
    size_t mostPieces; // a few times what the curve needs: not a chain of tiny edges
};

const CubicCase kCubicCases[] = {
    {"arch",
     [](CHalvane& d, SWFShape_s* s) {
         d.MovePenToX(s, 200, 2800);
         d.DrawCubicToX(s, 200, 800, 3800, 800, 3800, 2800);
     },
     {{{200, 2800}, {200, 800}, {3800, 800}, {3800, 2800}}},
     48},
    {"quarter circle",
     [](CHalvane& d, SWFShape_s* s) {
         d.MovePenTo(s, 200.0f, 80.0f);
         d.DrawCubicTo(s, 200.0f + kCircleHandle, 80.0f, 320.0f, 200.0f - kCircleHandle, 320.0f,
                       200.0f);
     },
     {{{4000, 1600},
       {truncatedTwips(200.0f + kCircleHandle), 1600},
       {6400, truncatedTwips(200.0f - kCircleHandle)},
       {6400, 4000}}},
     24},
    {"S-curve",
     [](CHalvane& d, SWFShape_s* s) {
         d.MovePenToX(s, 1000, 3000);
         d.DrawCubicToX(s, 2000, 1000, 3000, 5000, 4000, 3000);
     },
     {{{1000, 3000}, {2000, 1000}, {3000, 5000}, {4000, 3000}}},
     96},
    {"poly-line cubic",
     [](CHalvane& d, SWFShape_s* s) {
         tagRPoint2 points[] = {{10, 10}, {10, 110}, {110, 110}, {110, 10}};
         char commands[] = {6, 4, 0, 0};
         d.AddPolyLine(s, points, commands, 4, 0, 0);
     },
     {{{200, 200}, {200, 2200}, {2200, 2200}, {2200, 200}}},
     32},
    {"wider than a record",
     [](CHalvane& d, SWFShape_s* s) { d.DrawCubicToX(s, 0, 150000, 200000, 150000, 200000, 0); },
     {{{0, 0}, {0, 150000}, {200000, 150000}, {200000, 0}}},
     400},
};

// Filled cubic drawings: the written quadratic pieces fit their records, stay within two twips
// of the cubic that was asked for, reach its extremes and end at its end.
TEST(DrawnMovie, CubicCurvesAreWrittenWithinTwoTwipsOfTheCubic) {
    for (const CubicCase& c : kCubicCases) {
        SCOPED_TRACE(c.name);
        CHalvane document;
        SWFShape_s* shape = document.StartShapeX(0, 20, 0, 0, 0, 255, 0, 0, 0);
        document.SetFillStyleLeft(shape, 250, 200, 0, 255);
        c.draw(document, shape);
        ASSERT_NE(document.WriteShape(shape, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1), 0);
        const std::vector<Point> asked = chain([&](double t) { return c.asked.at(t); }, 4000);
        for (const auto& form : kWrittenForms) {
            SCOPED_TRACE(form.name);
            const DecodedShape written = writtenShape(document, form.toQXF);
            EXPECT_TRUE(written.ended);
            EXPECT_TRUE(curvesFitTheirRecords(written));
            const std::vector<Piece> pieces = writtenPieces(written);
            ASSERT_FALSE(pieces.empty());
            EXPECT_LE(pieces.size(), c.mostPieces);
            EXPECT_NEAR(distance(pieces.back().end, c.asked.p[3]), 0.0, 1.0);
            const Comparison seen = compare(pieces, asked);
            EXPECT_LE(seen.farthest, kTolerance);
            expectSameExtremes(seen.drawn, seen.asked);
        }
    }
}

// A circle of radius 8000 pixels: its eight arcs are wider than a curve record holds and are
// written as pieces that fit, on the circle, all the way round.
TEST(DrawnMovie, LargeCircleIsWrittenAllTheWayRound) {
    CHalvane document;
    SWFShape_s* shape = document.StartShapeX(0, 20, 0, 0, 0, 255, 0, 0, 0);
    document.SetFillStyleLeft(shape, 0, 120, 250, 255);
    const double radius = 8000.0 * 20.0;
    EXPECT_EQ(document.DrawCircle(shape, 9000.0f, 9000.0f, 8000.0f), 1);
    ASSERT_NE(document.WriteShape(shape, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1), 0);
    const Point center{180000, 180000};
    const std::vector<Point> circle = chain(
        [&](double t) {
            const double angle = 2.0 * kPi * t;
            return Point{center.x + radius * std::sin(angle), center.y - radius * std::cos(angle)};
        },
        20000);
    for (const auto& form : kWrittenForms) {
        SCOPED_TRACE(form.name);
        const DecodedShape written = writtenShape(document, form.toQXF);
        EXPECT_TRUE(written.ended);
        EXPECT_TRUE(curvesFitTheirRecords(written));
        const std::vector<Piece> pieces = writtenPieces(written);
        ASSERT_GE(pieces.size(), 16u);
        EXPECT_NEAR(distance(pieces.front().start, pieces.back().end), 0.0, 2.0);
        const Comparison seen = compare(pieces, circle);
        // A quadratic arc of 45 degrees stands off its circle by at most 0.32 percent of it.
        EXPECT_LE(seen.farthest, radius * 0.0035);
        EXPECT_NEAR(seen.drawn.xmin, center.x - radius, 2.0);
        EXPECT_NEAR(seen.drawn.ymin, center.y - radius, 2.0);
        EXPECT_NEAR(seen.drawn.xmax, center.x + radius, 2.0);
        EXPECT_NEAR(seen.drawn.ymax, center.y + radius, 2.0);
        EXPECT_NEAR(written.xmax, center.x + radius, 2.0);
        EXPECT_NEAR(written.ymax, center.y + radius, 2.0);
    }
}

// A shape placed turned by a right angle: the placement's MATRIX keeps the scale pair (0, 0)
// beside its rotate terms instead of the identity scale that would shear it.
TEST(DrawnMovie, RotatedPlacementKeepsItsZeroScale) {
    CHalvane document;
    SWFShape_s* shape = document.StartShapeX(0, 20, 0, 0, 0, 255, 0, 0, 0);
    document.SetFillStyleLeft(shape, 10, 20, 30, 255);
    document.AddRectX(shape, 0, 0, 2000, 1000);
    _VyMatrix turned{0.0f, 1.5f, -2.0f, 0.0f, 4000, 3000};
    ASSERT_NE(document.WriteShape(shape, 1, &turned, nullptr, nullptr, nullptr, 0, -1, -1), 0);
    for (const auto& form : kWrittenForms) {
        SCOPED_TRACE(form.name);
        const std::vector<Bytes> placements =
            bodiesWithCode(writtenTags(document, form.toQXF), kPlaceObject2);
        ASSERT_EQ(placements.size(), 1u);
        const auto placement = decodePlaceObject2(placements[0]);
        ASSERT_EQ(placement.flags & 0x04, 0x04);
        EXPECT_EQ(placement.matrix.scaleX, 0);
        EXPECT_EQ(placement.matrix.scaleY, 0);
        EXPECT_EQ(placement.matrix.rotateSkew0, 0x18000);
        EXPECT_EQ(placement.matrix.rotateSkew1, -0x20000);
        EXPECT_EQ(placement.matrix.translateX, 4000);
        EXPECT_EQ(placement.matrix.translateY, 3000);
    }
}

// A mask placed at depth 20, above nineteen shapes: its clip depth lies above it and reaches the
// eleven depths over it.
TEST(DrawnMovie, MaskAtDepthTwentyClipsTheDepthsAboveIt) {
    CHalvane document;
    for (int i = 0; i < 19; ++i) {
        SWFShape_s* shape = document.StartShapeX(kNoLine, 0, 0, 0, 0, 0, 0, 0, 0);
        document.SetFillStyleLeft(shape, 0, 0, static_cast<uint8_t>(10 * i), 255);
        document.AddRectX(shape, 0, 0, 200 * (i + 1), 200);
        ASSERT_EQ(document.WriteShape(shape, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1),
                  i + 1);
    }
    unsigned short depth = 0;
    ASSERT_NE(document.AddMaskShape(nullptr, nullptr, &depth, 100, 50, nullptr, 0, 0, 0, 255),
              nullptr);
    EXPECT_EQ(depth, 20);
    for (const auto& form : kWrittenForms) {
        SCOPED_TRACE(form.name);
        const std::vector<Bytes> placements =
            bodiesWithCode(writtenTags(document, form.toQXF), kPlaceObject2);
        ASSERT_EQ(placements.size(), 20u);
        for (size_t i = 0; i + 1 < placements.size(); ++i)
            EXPECT_EQ(decodePlaceObject2(placements[i]).clipDepth, -1);
        const auto mask = decodePlaceObject2(placements.back());
        EXPECT_EQ(mask.depth, 20);
        EXPECT_EQ(mask.clipDepth, 31);
        EXPECT_GT(mask.clipDepth, mask.depth);
    }
}

} // namespace
