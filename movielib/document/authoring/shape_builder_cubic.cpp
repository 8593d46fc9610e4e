// Shape builder: cubic curves, split at their inflections and approximated by quadratic
// curves, and poly-lines of lines, cubic curves and moves.

#include "CHalvane.h"

#include "document/authoring/shape_builder_internal.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace shape_builder;

namespace {

// How far the cubic at one half may lie from its quadratic, in twips (Manhattan distance): a
// quadratic that passes this stays within a twip or two of its piece of the cubic once its
// points are rounded to whole twips.
constexpr double kApproximationError = 2.0;
// Every level halves the curve; a piece this deep is drawn as a straight edge.
constexpr int kMostSubdivisionDepth = 16;

struct CubicPoint {
    float x;
    float y;
};

CubicPoint blend(float t, CubicPoint earlier, CubicPoint later) {
    return {(1.0f - t) * earlier.x + t * later.x, (1.0f - t) * earlier.y + t * later.y};
}

// Three levels of de Casteljau at parameter t, every new point the point at t of the segment
// between an earlier and a later point; points[0..3] end as the span from 0 to t,
// points[3..6] as the span from t to 1.
void deCasteljau(const cubic& curve, float t, CubicPoint points[7]) {
    const CubicPoint p0{curve.x0, curve.y0};
    const CubicPoint p1{curve.x1, curve.y1};
    const CubicPoint p2{curve.x2, curve.y2};
    const CubicPoint p3{curve.x3, curve.y3};
    const CubicPoint p01 = blend(t, p0, p1);
    const CubicPoint p12 = blend(t, p1, p2);
    const CubicPoint p23 = blend(t, p2, p3);
    const CubicPoint p012 = blend(t, p01, p12);
    const CubicPoint p123 = blend(t, p12, p23);
    const CubicPoint p0123 = blend(t, p012, p123);
    const CubicPoint ordered[7] = {p0, p01, p012, p0123, p123, p23, p3};
    std::copy(ordered, ordered + 7, points);
}

cubic fromPoints(const CubicPoint* points) {
    return {points[0].x, points[0].y, points[1].x, points[1].y,
            points[2].x, points[2].y, points[3].x, points[3].y};
}

bool insideUnit(float t) {
    return t > 0.0f && t < 1.0f;
}

// The parameters where the cross product of the curve's first and second derivatives
// vanishes: with a = -P0 + 3 P1 - 3 P2 + P3, b = P0 - 2 P1 + P2 and c = P1 - P0 it is
// (b x a) t^2 + (c x a) t + (c x b), up to a common factor. Worked in double precision on the
// twips, so that no product wraps. False when there are none; a parameter that does not exist
// is left outside (0, 1).
bool inflectionParameters(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                          int32_t x3, int32_t y3, float* t1, float* t2) {
    const double ax = 3.0 * (static_cast<double>(x1) - x2) - x0 + x3;
    const double ay = 3.0 * (static_cast<double>(y1) - y2) - y0 + y3;
    const double bx = static_cast<double>(x0) - 2.0 * x1 + x2;
    const double by = static_cast<double>(y0) - 2.0 * y1 + y2;
    const double cx = static_cast<double>(x1) - x0;
    const double cy = static_cast<double>(y1) - y0;
    const double a = bx * ay - by * ax;
    const double b = cx * ay - cy * ax;
    const double c = cx * by - cy * bx;
    const float outside = 2.0f;
    *t1 = outside;
    *t2 = outside;
    if (a == 0.0) {
        // One inflection at most, where the linear term crosses zero.
        if (b == 0.0)
            return false;
        *t1 = static_cast<float>(-c / b);
        return true;
    }
    const double discriminant = b * b - 4.0 * a * c;
    if (!(discriminant >= 0.0))
        return false;
    const double root = std::sqrt(discriminant);
    *t1 = static_cast<float>((-b - root) / (2.0 * a));
    *t2 = static_cast<float>((root - b) / (2.0 * a));
    if (*t2 < *t1)
        std::swap(*t1, *t2);
    return true;
}

enum class QuadraticControl { Found, Straight, None };

struct ExactPoint {
    double x;
    double y;
};

// The cubic's points relative to its start, in double precision: far from the origin, float
// products of coordinates lose whole twips and more.
struct RelativeCubic {
    ExactPoint origin;
    ExactPoint p[4];
};

RelativeCubic relativeCubic(const cubic& c) {
    const ExactPoint origin{c.x0, c.y0};
    auto relative = [&](float x, float y) { return ExactPoint{x - origin.x, y - origin.y}; };
    return {
        origin,
        {relative(c.x0, c.y0), relative(c.x1, c.y1), relative(c.x2, c.y2), relative(c.x3, c.y3)}};
}

// The control point of the quadratic that stands for the cubic, relative to its start: a
// control point that coincides with its end leaves the other one; otherwise the crossing of the
// end tangents when both turn towards each other. Straight when they are parallel, None when
// they do not meet.
QuadraticControl quadraticControl(const RelativeCubic& c, ExactPoint* control) {
    const ExactPoint p0 = c.p[0], p1 = c.p[1], p2 = c.p[2], p3 = c.p[3];
    if (p0.x == p1.x && p0.y == p1.y) {
        *control = p2;
        return QuadraticControl::Found;
    }
    if (p2.x == p3.x && p2.y == p3.y) {
        *control = p1;
        return QuadraticControl::Found;
    }
    const double d1 = (p2.x - p1.x) * (p0.x - p1.x) + (p2.y - p1.y) * (p0.y - p1.y);
    const double d2 = (p3.x - p2.x) * (p1.x - p2.x) + (p3.y - p2.y) * (p1.y - p2.y);
    if (!(d1 < 0.0 && d2 < 0.0))
        return QuadraticControl::None;
    const double den = (p3.x - p2.x) * (p0.y - p1.y) - (p3.y - p2.y) * (p0.x - p1.x);
    if (den == 0.0)
        return QuadraticControl::Straight;
    const double k1 = p1.x * p0.y - p0.x * p1.y;
    const double k2 = p2.x * p3.y - p2.y * p3.x;
    control->x = ((p3.x - p2.x) * k1 + (p1.x - p0.x) * k2) / den;
    control->y = ((p3.y - p2.y) * k1 + (p1.y - p0.y) * k2) / den;
    return QuadraticControl::Found;
}

// |M - N| in x plus in y, M the cubic at one half, N the quadratic at one half.
double halfPointError(const RelativeCubic& c, ExactPoint control) {
    const ExactPoint* p = c.p;
    const double cubicX = (p[0].x + 3.0 * p[1].x + 3.0 * p[2].x + p[3].x) / 8.0;
    const double cubicY = (p[0].y + 3.0 * p[1].y + 3.0 * p[2].y + p[3].y) / 8.0;
    const double quadraticX = (p[0].x + 2.0 * control.x + p[3].x) / 4.0;
    const double quadraticY = (p[0].y + 2.0 * control.y + p[3].y) / 4.0;
    return std::fabs(cubicX - quadraticX) + std::fabs(cubicY - quadraticY);
}

} // namespace

int CHalvane::DrawCubicToX(SWFShape_s* shape, int x1, int y1, int x2, int y2, int x3, int y3) {
    if (!isDrawable(shape))
        return 0;
    const int32_t x0 = shape->penX;
    const int32_t y0 = shape->penY;
    cubic curve{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2),
                static_cast<float>(x3), static_cast<float>(y3)};
    float t1 = 0.0f;
    float t2 = 0.0f;
    if (!inflectionParameters(x0, y0, x1, y1, x2, y2, x3, y3, &t1, &t2))
        return approxCubic(shape, &curve);
    int count = 0;
    cubic piece{};
    if (insideUnit(t1)) {
        subdivideCubicLeft(&piece, &curve, t1);
        count += approxCubic(shape, &piece);
        subdivideCubicRight(&curve, &curve, t1);
        t2 = (t2 - t1) / (1.0f - t1);
    }
    if (insideUnit(t2)) {
        subdivideCubicLeft(&piece, &curve, t2);
        count += approxCubic(shape, &piece);
        subdivideCubicRight(&curve, &curve, t2);
    }
    return count + approxCubic(shape, &curve);
}

int CHalvane::DrawCubicX(SWFShape_s* shape, int dx1, int dy1, int dx2, int dy2, int dx3, int dy3) {
    if (!isDrawable(shape))
        return 0;
    const int32_t x1 = wrapAdd(shape->penX, dx1);
    const int32_t y1 = wrapAdd(shape->penY, dy1);
    const int32_t x2 = wrapAdd(x1, dx2);
    const int32_t y2 = wrapAdd(y1, dy2);
    return DrawCubicToX(shape, x1, y1, x2, y2, wrapAdd(x2, dx3), wrapAdd(y2, dy3));
}

int CHalvane::DrawCubicTo(SWFShape_s* shape, float x1, float y1, float x2, float y2, float x3,
                          float y3) {
    return DrawCubicToX(shape, truncated(x1 * twipsFactor), truncated(y1 * twipsFactor),
                        truncated(x2 * twipsFactor), truncated(y2 * twipsFactor),
                        truncated(x3 * twipsFactor), truncated(y3 * twipsFactor));
}

int CHalvane::DrawCubic(SWFShape_s* shape, float dx1, float dy1, float dx2, float dy2, float dx3,
                        float dy3) {
    if (!isDrawable(shape))
        return 0;
    const int32_t x1 = wrapAdd(shape->penX, rounded(dx1 * twipsFactor));
    const int32_t y1 = wrapAdd(shape->penY, rounded(dy1 * twipsFactor));
    const int32_t x2 = wrapAdd(x1, rounded(dx2 * twipsFactor));
    const int32_t y2 = wrapAdd(y1, rounded(dy2 * twipsFactor));
    return DrawCubicToX(shape, x1, y1, x2, y2, wrapAdd(x2, rounded(dx3 * twipsFactor)),
                        wrapAdd(y2, rounded(dy3 * twipsFactor)));
}

int CHalvane::approxCubic(SWFShape_s* shape, cubic* curve) {
    return approxCubicAtDepth(shape, curve, 0);
}

int CHalvane::subdivideCubic(SWFShape_s* shape, cubic* curve) {
    cubic left{};
    cubic right{};
    subdivideCubicLeft(&left, curve, 0.5f);
    subdivideCubicRight(&right, curve, 0.5f);
    return approxCubicAtDepth(shape, &left, 1) + approxCubicAtDepth(shape, &right, 1);
}

// One quadratic with the cubic's ends, its control point where the end tangents cross; a cubic
// that one quadratic cannot follow is halved, down to a bounded depth where a piece is drawn as
// a straight edge.
int CHalvane::approxCubicAtDepth(SWFShape_s* shape, cubic* curve, int depth) {
    const int32_t endX = rounded(curve->x3);
    const int32_t endY = rounded(curve->y3);
    const RelativeCubic relative = relativeCubic(*curve);
    ExactPoint control{};
    const QuadraticControl found = quadraticControl(relative, &control);
    if (found == QuadraticControl::Straight) {
        AddLineToX(shape, endX, endY);
        return 1;
    }
    if (found == QuadraticControl::Found &&
        halfPointError(relative, control) <= kApproximationError) {
        const int32_t x = rounded(relative.origin.x + control.x);
        const int32_t y = rounded(relative.origin.y + control.y);
        drawCurveX(shape, wrapSub(x, shape->penX), wrapSub(y, shape->penY), wrapSub(endX, x),
                   wrapSub(endY, y));
        return 1;
    }
    if (depth >= kMostSubdivisionDepth) {
        AddLineToX(shape, endX, endY);
        return 1;
    }
    cubic left{};
    cubic right{};
    subdivideCubicLeft(&left, curve, 0.5f);
    subdivideCubicRight(&right, curve, 0.5f);
    return approxCubicAtDepth(shape, &left, depth + 1) +
           approxCubicAtDepth(shape, &right, depth + 1);
}

void CHalvane::subdivideCubicLeft(cubic* dst, cubic* src, float t) {
    CubicPoint points[7];
    deCasteljau(*src, t, points);
    *dst = fromPoints(points);
}

void CHalvane::subdivideCubicRight(cubic* dst, cubic* src, float t) {
    CubicPoint points[7];
    deCasteljau(*src, t, points);
    *dst = fromPoints(points + 3);
}

void CHalvane::GetHalfPointOfCubic(cubic* curve, float* x, float* y) {
    *x = (curve->x0 + 3.0f * curve->x1 + 3.0f * curve->x2 + curve->x3) / 8.0f;
    *y = (curve->y0 + 3.0f * curve->y1 + 3.0f * curve->y2 + curve->y3) / 8.0f;
}

void CHalvane::GetHalfPointOfQuadratic(quadratic* curve, float* x, float* y) {
    *x = (curve->x0 + 2.0f * curve->x1 + curve->x2) / 4.0f;
    *y = (curve->y0 + 2.0f * curve->y1 + curve->y2) / 4.0f;
}

float CHalvane::errorPoints(float x1, float y1, float x2, float y2) {
    return std::fabs(x1 - x2) + std::fabs(y1 - y2);
}
