// Shape builder: the pen, straight and curved edges, rectangles, arcs and circles.

#include "CHalvane.h"

#include "document/authoring/shape_builder_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace shape_builder;

namespace {

// An edge record holds deltas of at most 17 signed bits (NumBits is 4 bits of a width minus 2).
constexpr int32_t kEdgeDeltaLimit = (1 << 16) - 1;
// Each halving of a curve halves its deltas, so 32-bit deltas fit after about 17; the bound
// only keeps a fault from recursing without end.
constexpr int kMostCurveHalvings = 40;

constexpr float kPi = 3.1415927410125732f;
// A sweep of many turns is drawn as at most this many segments.
constexpr float kMostArcSegments = 65536.0f;

// Allocates a straight edge record and appends it to the shape. False when either step fails. The
// pen and bounds are left alone; AddLineX moves them afterwards.
bool appendStraightEdge(SWFShape_s* shape, int32_t dx, int32_t dy) {
    auto* edge = newRecordData<SWFStraightEdgeRecord_s>();
    if (!edge)
        return false;
    edge->dx = dx;
    edge->dy = dy;
    return appendRecord(shape, kShapeStraightEdge, edge);
}

// Advances the pen by a wrapping add, then widens the shape bounds by the given margin around the
// new pen and the edge bounds with no margin. Each point of an edge passes through here, so both
// bounds cover every point.
void penMoves(CSWFInput& input, SWFShape_s* shape, int32_t dx, int32_t dy, int margin) {
    shape->penX = wrapAdd(shape->penX, dx);
    shape->penY = wrapAdd(shape->penY, dy);
    input.UpdateBounds(&shape->bounds, shape->penX, shape->penY, margin);
    input.UpdateBounds(&shape->edgeBounds, shape->penX, shape->penY, 0);
}

// A point of a curve in twips relative to where the curve starts, wide enough for the sum of
// two 32-bit deltas.
struct CurvePoint {
    int64_t x;
    int64_t y;
};

// Integer division truncates toward zero, so a negative quotient is stepped down by one to round
// toward minus infinity. For a positive divisor, -3 / 2 gives -1, and -1 * 2 = -2 is above -3, so
// the result is -2.
int64_t floorDivide(int64_t value, int64_t divisor) {
    const int64_t quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}

// Rounds the exact midpoint half up, so every point stays on whole twips. Two x values 0 and 3
// give floor(4 / 2) = 2, and 0 and -3 give floor(-2 / 2) = -1.
CurvePoint halfway(CurvePoint a, CurvePoint b) {
    return {floorDivide(a.x + b.x + 1, 2), floorDivide(a.y + b.y + 1, 2)};
}

// The accepted range is symmetric, so -65535 and 65535 both fit.
bool fitsEdgeRecord(int64_t value) {
    return value >= -kEdgeDeltaLimit && value <= kEdgeDeltaLimit;
}

bool appendCurvedEdge(CSWFInput& input, SWFShape_s* shape, CurvePoint start, CurvePoint control,
                      CurvePoint end) {
    // appendCurve calls this only after all four differences passed fitsEdgeRecord, so the
    // narrowing casts keep their values.
    const auto controlDx = static_cast<int32_t>(control.x - start.x);
    const auto controlDy = static_cast<int32_t>(control.y - start.y);
    const auto anchorDx = static_cast<int32_t>(end.x - control.x);
    const auto anchorDy = static_cast<int32_t>(end.y - control.y);
    // A curve with all four deltas zero counts as success without appending a record, and the pen
    // stays where it is.
    if (controlDx == 0 && controlDy == 0 && anchorDx == 0 && anchorDy == 0)
        return true;
    auto* curve = newRecordData<SWFCurvedEdgeRecord_s>();
    if (!curve)
        return false;
    *curve = {controlDx, controlDy, anchorDx, anchorDy};
    if (!appendRecord(shape, kShapeCurvedEdge, curve))
        return false;
    // The bounds keep room around every curve point for the shape's bounds margin.
    const int margin = static_cast<int16_t>(shape->lineWidth);
    // The pen steps to the control point first and then to the end, so the bounds take in the
    // control point as well as the end.
    penMoves(input, shape, controlDx, controlDy, margin);
    penMoves(input, shape, anchorDx, anchorDy, margin);
    return true;
}

// A quadratic curve whose deltas a record cannot hold is halved (de Casteljau at one half, on
// whole twips) until every piece fits; the pieces meet end to end and the last ends exactly
// where the curve ends.
bool appendCurve(CSWFInput& input, SWFShape_s* shape, CurvePoint start, CurvePoint control,
                 CurvePoint end, int halvings) {
    if (fitsEdgeRecord(control.x - start.x) && fitsEdgeRecord(control.y - start.y) &&
        fitsEdgeRecord(end.x - control.x) && fitsEdgeRecord(end.y - control.y))
        return appendCurvedEdge(input, shape, start, control, end);
    // Past the halving bound the curve fails, which makes the whole chain of && calls above it
    // fail too.
    if (halvings >= kMostCurveHalvings)
        return false;
    // If start, control and end x are 0, 200000 and 0, then startSide, endSide and middle are all
    // 100000. A delta of 100000 is still above 65535, so each half is halved again.
    const CurvePoint startSide = halfway(start, control);
    const CurvePoint endSide = halfway(control, end);
    const CurvePoint middle = halfway(startSide, endSide);
    return appendCurve(input, shape, start, startSide, middle, halvings + 1) &&
           appendCurve(input, shape, middle, endSide, end, halvings + 1);
}

} // namespace

// Records an absolute move on the style change record that styleRecordToChange supplies, and sets
// the pen to the same point. The bounds are not widened here; only the edges drawn afterwards do
// that.
int CHalvane::MovePenToX(SWFShape_s* shape, int x, int y) {
    if (!isDrawable(shape))
        return 0;
    SWFStyleChangeRecord_s* change = styleRecordToChange(shape);
    if (!change)
        return 0;
    change->flags |= kStyleChangeMoveTo;
    change->moveX = x;
    change->moveY = y;
    shape->penX = x;
    shape->penY = y;
    return 1;
}

// Both coordinates are found with wrapping adds, so a move past the 32-bit range wraps instead of
// overflowing.
int CHalvane::MovePenX(SWFShape_s* shape, int dx, int dy) {
    if (!isDrawable(shape))
        return 0;
    return MovePenToX(shape, wrapAdd(shape->penX, dx), wrapAdd(shape->penY, dy));
}

int CHalvane::MovePenTo(SWFShape_s* shape, float x, float y) {
    return MovePenToX(shape, truncated(x * twipsFactor), truncated(y * twipsFactor));
}

// The scaled offset is added to the pen in floating point, and only the sum is truncated.
int CHalvane::MovePen(SWFShape_s* shape, float dx, float dy) {
    if (!isDrawable(shape))
        return 0;
    return MovePenToX(shape, truncated(dx * twipsFactor + shape->penX),
                      truncated(dy * twipsFactor + shape->penY));
}

// An edge longer than a record holds becomes equal pieces that end exactly where the edge ends,
// so the records, the bounds and the written body all describe the same outline.
int CHalvane::AddLineX(SWFShape_s* shape, int dx, int dy) {
    if (!isDrawable(shape))
        return 0;
    // 64-bit absolute values keep the lowest int from overflowing.
    const int64_t longest = std::max(std::llabs(int64_t{dx}), std::llabs(int64_t{dy}));
    // Counts the pieces as the ceiling of the longest delta over the record limit, with at least
    // one. For dx 150000 and dy 10 that is 3 pieces: x goes to 50000, 100000 and 150000, and y to
    // 3, 6 and 10. The y steps are therefore 3, 3 and 4, and they sum exactly to dy.
    const int64_t pieces = std::max<int64_t>(1, (longest + kEdgeDeltaLimit - 1) / kEdgeDeltaLimit);
    int64_t doneX = 0;
    int64_t doneY = 0;
    for (int64_t piece = 1; piece <= pieces; ++piece) {
        const int64_t x = int64_t{dx} * piece / pieces;
        const int64_t y = int64_t{dy} * piece / pieces;
        const auto pieceX = static_cast<int32_t>(x - doneX);
        const auto pieceY = static_cast<int32_t>(y - doneY);
        if (!appendStraightEdge(shape, pieceX, pieceY))
            return 0;
        penMoves(*this, shape, pieceX, pieceY, 0);
        doneX = x;
        doneY = y;
    }
    return 1;
}

int CHalvane::AddLineToX(SWFShape_s* shape, int x, int y) {
    if (!isDrawable(shape))
        return 0;
    return AddLineX(shape, wrapSub(x, shape->penX), wrapSub(y, shape->penY));
}

int CHalvane::AddLine(SWFShape_s* shape, float dx, float dy) {
    return AddLineX(shape, truncated(dx * twipsFactor), truncated(dy * twipsFactor));
}

int CHalvane::AddLineTo(SWFShape_s* shape, float x, float y) {
    if (!isDrawable(shape))
        return 0;
    return AddLineX(shape, truncated(x * twipsFactor - shape->penX),
                    truncated(y * twipsFactor - shape->penY));
}

// Refuses closed shapes, and returns 0 for a curve whose four deltas are all zero. The pen is
// taken as the origin. The end is summed in 64 bits, so two 32-bit deltas cannot overflow.
int CHalvane::drawCurveX(SWFShape_s* shape, int controlDx, int controlDy, int anchorDx,
                         int anchorDy) {
    if (!isDrawable(shape) || shape->closed)
        return 0;
    if (controlDx == 0 && controlDy == 0 && anchorDx == 0 && anchorDy == 0)
        return 0;
    const CurvePoint control{controlDx, controlDy};
    const CurvePoint end{control.x + anchorDx, control.y + anchorDy};
    return appendCurve(*this, shape, {0, 0}, control, end, 0) ? 1 : 0;
}

// Converts the absolute points into a control delta from the pen and an anchor delta from the
// control point.
int CHalvane::DrawCurveToX(SWFShape_s* shape, int controlX, int controlY, int anchorX,
                           int anchorY) {
    if (!isDrawable(shape))
        return 0;
    return drawCurveX(shape, wrapSub(controlX, shape->penX), wrapSub(controlY, shape->penY),
                      wrapSub(anchorX, controlX), wrapSub(anchorY, controlY));
}

int CHalvane::drawCurve(SWFShape_s* shape, float controlDx, float controlDy, float anchorDx,
                        float anchorDy) {
    return drawCurveX(shape, truncated(controlDx * twipsFactor), truncated(controlDy * twipsFactor),
                      truncated(anchorDx * twipsFactor), truncated(anchorDy * twipsFactor));
}

int CHalvane::DrawCurveTo(SWFShape_s* shape, float controlX, float controlY, float anchorX,
                          float anchorY) {
    if (!isDrawable(shape))
        return 0;
    // The control point is scaled but not yet truncated, so the anchor delta is measured from the
    // exact control point and not from the truncated one.
    const double cx = controlX * twipsFactor;
    const double cy = controlY * twipsFactor;
    return drawCurveX(shape, truncated(cx - shape->penX), truncated(cy - shape->penY),
                      truncated(anchorX * twipsFactor - cx), truncated(anchorY * twipsFactor - cy));
}

// Moves to the first corner and traces four edges: along y by the height, along x by the width,
// then both back. The outline closes exactly on its start.
int CHalvane::AddRectX(SWFShape_s* shape, int x1, int y1, int x2, int y2) {
    if (!MovePenToX(shape, x1, y1))
        return 0;
    const int32_t width = wrapSub(x2, x1);
    const int32_t height = wrapSub(y2, y1);
    AddLineX(shape, 0, height);
    AddLineX(shape, width, 0);
    AddLineX(shape, 0, wrapSub(y1, y2));
    AddLineX(shape, wrapSub(x1, x2), 0);
    return 1;
}

int CHalvane::AddRect(SWFShape_s* shape, float x1, float y1, float x2, float y2) {
    return AddRectX(shape, truncated(x1 * twipsFactor), truncated(y1 * twipsFactor),
                    truncated(x2 * twipsFactor), truncated(y2 * twipsFactor));
}

// Angles in degrees, 0 pointing up (negative y) and growing clockwise on screen, around the pen;
// each segment of at most 45 degrees is one quadratic curve through the circle's tangents.
int CHalvane::DrawArcX(SWFShape_s* shape, float radius, float startDegrees, float endDegrees) {
    if (!isDrawable(shape))
        return 0;
    const float sweep = endDegrees - startDegrees;
    // The segment count is one more than floor(7 * sweep / 360). A full turn gives 8 segments of
    // 45 degrees, and 90 degrees gives 2. A negative sweep of -90 gives -1, so only the move to
    // the start point is made.
    const float wholeSegments = 1.0f + std::floor(7.0f * sweep / 360.0f);
    // A NaN sweep gives no segments, and huge sweeps are capped at kMostArcSegments.
    const int segments =
        std::isnan(wholeSegments) ? 0 : truncated(std::min(wholeSegments, kMostArcSegments));
    const int32_t centerX = shape->penX;
    const int32_t centerY = shape->penY;
    // This is half of one segment's angle, in radians. For a full turn with 8 segments it is pi /
    // 8, which is 22.5 degrees.
    const float half = segments >= 1 ? sweep * kPi / static_cast<float>(segments) / 360.0f : 0.0f;
    float angle = kPi * startDegrees / 180.0f;
    // The start point relative to the centre is rounded to whole twips. The y value is negated so
    // that 0 degrees points to negative y.
    const float startX = std::floor(std::sin(angle) * radius + 0.5f);
    const float startY = -std::floor(std::cos(angle) * radius + 0.5f);
    // The pen moves from the centre onto the circle. The centre is kept in centerX and centerY,
    // but the loop only needs relative deltas.
    MovePenToX(shape, wrapAdd(centerX, truncated(startX)), wrapAdd(centerY, truncated(startY)));
    if (segments < 1)
        return 1;
    // The control point lies on the bisecting angle at radius / cos(half), where the tangents at
    // both segment ends cross. With half at 22.5 degrees and radius 1000, k is about 0.924 and the
    // control point lies about 1082 from the centre.
    const float k = std::cos(half);
    float previousX = startX;
    float previousY = startY;
    for (int i = 0; i < segments; ++i) {
        angle += half;
        const float controlX = std::sin(angle) * radius / k;
        const float controlY = -std::cos(angle) * radius / k;
        angle += half;
        const float endX = std::sin(angle) * radius;
        const float endY = -std::cos(angle) * radius;
        // The control delta is the rounded control position minus the previous end. The anchor
        // delta is the rounded distance from the exact control point to the exact end.
        drawCurveX(shape, truncated(std::floor(controlX + 0.5f) - previousX),
                   truncated(std::floor(controlY + 0.5f) - previousY),
                   truncated(std::floor(endX - controlX + 0.5f)),
                   truncated(std::floor(endY - controlY + 0.5f)));
        // The unrounded end is kept, so the next control delta is measured from the exact point on
        // the circle.
        previousX = endX;
        previousY = endY;
    }
    return 1;
}

// The centre is already in twips and only truncated; the pen moves there and the arc is drawn
// around it.
int CHalvane::DrawArcX(SWFShape_s* shape, float centerX, float centerY, float radius,
                       float startDegrees, float endDegrees) {
    if (!MovePenToX(shape, truncated(centerX), truncated(centerY)))
        return 0;
    return DrawArcX(shape, radius, startDegrees, endDegrees);
}

// Only the radius is scaled to twips; the angles pass through unchanged.
int CHalvane::DrawArc(SWFShape_s* shape, float radius, float startDegrees, float endDegrees) {
    return DrawArcX(shape, static_cast<float>(radius * twipsFactor), startDegrees, endDegrees);
}

int CHalvane::DrawArc(SWFShape_s* shape, float centerX, float centerY, float radius,
                      float startDegrees, float endDegrees) {
    if (!MovePenToX(shape, truncated(centerX * twipsFactor), truncated(centerY * twipsFactor)))
        return 0;
    return DrawArc(shape, radius, startDegrees, endDegrees);
}

// A full turn from 0 to 360 degrees, drawn as 8 curves around the pen.
int CHalvane::DrawCircleX(SWFShape_s* shape, float radius) {
    return DrawArcX(shape, radius, 0.0f, 360.0f);
}

int CHalvane::DrawCircleX(SWFShape_s* shape, int centerX, int centerY, float radius) {
    if (!MovePenToX(shape, centerX, centerY))
        return 0;
    return DrawCircleX(shape, radius);
}

int CHalvane::DrawCircle(SWFShape_s* shape, float radius) {
    return DrawArc(shape, radius, 0.0f, 360.0f);
}

int CHalvane::DrawCircle(SWFShape_s* shape, float centerX, float centerY, float radius) {
    return DrawArc(shape, centerX, centerY, radius, 0.0f, 360.0f);
}
