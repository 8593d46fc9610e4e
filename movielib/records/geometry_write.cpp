// CBitStreamBase: the bit-packed RECT, MATRIX and CXFORM writers.
#include "CBitStreamBase.h"
#include "records/tag_codes.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// NBits of a MATRIX is 5 bits wide, so a field holds at most 31 signed bits; values are clamped
// to what such a field can hold (GetSBitsSize counts one more bit than the magnitude needs).
constexpr int32_t kMatrixFieldLimit = (1 << 30) - 1;
// NBits of a CXFORM is 4 bits wide: at most 15 signed bits per term.
constexpr int kCxformTermLimit = (1 << 14) - 1;

int32_t clampMatrixInt(int32_t value) {
    return std::clamp(value, -kMatrixFieldLimit, kMatrixFieldLimit);
}

// floor(value * 65536) with the product rounded to a float first, clamped to a MATRIX field.
int32_t toMatrixFixed(float value) {
    const float product = value * 65536.0f;
    if (std::isnan(product))
        return 0;
    const double floored = std::floor(static_cast<double>(product));
    return static_cast<int32_t>(
        std::clamp(floored, double{-kMatrixFieldLimit}, double{kMatrixFieldLimit}));
}

int largestSBitsSize(std::initializer_list<int> values) {
    int bits = 0;
    for (int value : values)
        bits = std::max(bits, CBitStreamBase::GetSBitsSize(value));
    return bits;
}

int rectBits(int xmin, int ymin, int xmax, int ymax) {
    return largestSBitsSize({xmin, ymin, xmax, ymax});
}

int truncateScaled(int value, float factor) {
    const double scaled = static_cast<double>(value) * static_cast<double>(factor);
    if (std::isnan(scaled))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(scaled), -2147483648.0, 2147483647.0));
}

// The colour transforms with alpha terms: those of placements and of DefineButton2's button
// records. DefineButtonCxform (23) holds a CXFORM.
bool cxformCarriesAlpha(uint16_t tagCode) {
    return tagCode == tag_code::PlaceObject2 || tagCode == tag_code::DefineButton2 ||
           tagCode == tag_code::PlaceObject3;
}

} // namespace

int CBitStreamBase::WriteRect(int xmin, int ymin, int xmax, int ymax) {
    const int bits = rectBits(xmin, ymin, xmax, ymax);
    if (bits >= 32)
        return 0;
    WriteBits(bits, 5);
    WriteSBits(xmin, bits);
    WriteSBits(xmax, bits);
    WriteSBits(ymin, bits);
    WriteSBits(ymax, bits);
    FlushBits();
    return 1;
}

int CBitStreamBase::WriteRect(_VyRect* rect) {
    return WriteRect(rect->xmin, rect->ymin, rect->xmax, rect->ymax);
}

int CBitStreamBase::WriteRect(_VyRect* rect, float factor) {
    return WriteRect(truncateScaled(rect->xmin, factor), truncateScaled(rect->ymin, factor),
                     truncateScaled(rect->xmax, factor), truncateScaled(rect->ymax, factor));
}

int CBitStreamBase::GetRectSize(int xmin, int ymin, int xmax, int ymax) {
    const int bits = rectBits(xmin, ymin, xmax, ymax);
    return (5 + 4 * bits + 7) / 8;
}

int CBitStreamBase::GetRectSize(_VyRect* rect) {
    return GetRectSize(rect->xmin, rect->ymin, rect->xmax, rect->ymax);
}

// A scale pair of (0, 0) reads as "no scale" (a zeroed matrix is the identity) only while the
// rotate terms are 0 too; beside rotate terms it is the scale of a rotation by a right angle and
// is written as it is.
void CBitStreamBase::WriteMatrix(_VyMatrix* m) {
    const bool noRotate = m->rotateSkew0 == 0.0f && m->rotateSkew1 == 0.0f;
    const bool zeroScale = m->scaleX == 0.0f && m->scaleY == 0.0f;
    const bool noScale = (zeroScale && noRotate) || (m->scaleX == 1.0f && m->scaleY == 1.0f);
    WriteBits(noScale ? 0 : 1, 1);
    if (!noScale) {
        const int32_t sx = toMatrixFixed(m->scaleX);
        const int32_t sy = toMatrixFixed(m->scaleY);
        const int bits = largestSBitsSize({sx, sy});
        WriteBits(bits, 5);
        WriteSBits(sx, bits);
        WriteSBits(sy, bits);
    }
    WriteBits(noRotate ? 0 : 1, 1);
    if (!noRotate) {
        const int32_t r0 = toMatrixFixed(m->rotateSkew0);
        const int32_t r1 = toMatrixFixed(m->rotateSkew1);
        const int bits = largestSBitsSize({r0, r1});
        WriteBits(bits, 5);
        WriteSBits(r0, bits);
        WriteSBits(r1, bits);
    }
    if (m->translateX == 0 && m->translateY == 0) {
        WriteBits(0, 5);
    } else {
        const int32_t tx = clampMatrixInt(m->translateX);
        const int32_t ty = clampMatrixInt(m->translateY);
        const int bits = largestSBitsSize({tx, ty});
        WriteBits(bits, 5);
        WriteSBits(tx, bits);
        WriteSBits(ty, bits);
    }
    FlushBits();
}

// Both presence flags look at all four terms of a group, whether or not the alpha terms belong
// to the record.
int CBitStreamBase::WriteCXform(_VyCxform* c, uint16_t tagCode) {
    const bool withAlpha = cxformCarriesAlpha(tagCode);
    const bool hasAdd = c->addR || c->addG || c->addB || c->addA;
    const bool hasMult = c->multR != 256 || c->multG != 256 || c->multB != 256 || c->multA != 256;
    const int count = withAlpha ? 4 : 3;
    int mult[4] = {c->multR, c->multG, c->multB, c->multA};
    int add[4] = {c->addR, c->addG, c->addB, c->addA};
    int bits = 0;
    for (int i = 0; i < count; ++i) {
        mult[i] = std::clamp(mult[i], -kCxformTermLimit, kCxformTermLimit);
        add[i] = std::clamp(add[i], -kCxformTermLimit, kCxformTermLimit);
        if (hasMult)
            bits = std::max(bits, GetSBitsSize(mult[i]));
        if (hasAdd)
            bits = std::max(bits, GetSBitsSize(add[i]));
    }
    WriteBits(hasAdd ? 1 : 0, 1);
    WriteBits(hasMult ? 1 : 0, 1);
    WriteBits(bits, 4);
    for (int i = 0; hasMult && i < count; ++i)
        WriteSBits(mult[i], bits);
    for (int i = 0; hasAdd && i < count; ++i)
        WriteSBits(add[i], bits);
    FlushBits();
    return 1;
}
