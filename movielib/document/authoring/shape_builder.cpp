// Shape builder: starting a shape, its line, solid, gradient and bitmap fill styles, and the
// style-change records that select them.

#include "CHalvane.h"

#include "document/authoring/shape_builder_internal.h"
#include "records/tag_codes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace shape_builder;

namespace {

// A line type equal to this starts the shape without a line style; any other value adds one.
constexpr int kNoLineType = 5;
// The only flag bits SetShapeStyle accepts; any other bit makes it refuse.
constexpr int kStyleChangeFlags =
    kStyleChangeMoveTo | kStyleChangeFillStyle0 | kStyleChangeFillStyle1 | kStyleChangeLineStyle;
// A gradient holds at most this many entries; AddGradientEntry refuses once count reaches it.
constexpr int kGradientEntryLimit = 15;
// The highest character id: once maxId has reached it, ++maxId would wrap to 0, so no shape is
// started.
constexpr uint16_t kLastCharacterId = 0xFFFF;

// Which fill style a new fill is selected as.
enum class FillSide { Left, Right };

uint8_t sideFlag(FillSide side) {
    return side == FillSide::Left ? kStyleChangeFillStyle0 : kStyleChangeFillStyle1;
}

// The builder's bounds only grow: every position the pen takes after a style change or an edge
// is inside both rectangles, whatever was drawn before it.
void growBounds(CSWFInput& input, SWFShape_s* shape) {
    input.CalcBounds(&shape->bounds, shape->penX, shape->penY, false);
    input.CalcBounds(&shape->edgeBounds, shape->penX, shape->penY, false);
}

// One style index argument: 1 or more selects it, a negative value clears the selection, 0
// leaves the record as it is.
void applyStyleIndex(SWFStyleChangeRecord_s* change, int index, uint8_t flag, uint32_t* field) {
    if (index > 0) {
        // Example: index 3 sets the flag and stores 3, index -1 clears the flag and stores 0,
        // index 0 leaves both as they are.
        change->flags |= flag;
        *field = static_cast<uint32_t>(index);
    } else if (index < 0) {
        change->flags &= static_cast<uint8_t>(~flag);
        *field = 0;
    }
}

// Selects fill style index (already appended) on one side: on the last style record when
// there is one, keeping its move point, else on a new record without a move.
int selectNewFill(CSWFInput& input, SWFShape_s* shape, int index, FillSide side) {
    // An index of 0 is a failed add of the style, passed on as 0.
    if (index <= 0)
        return 0;
    SWFStyleChangeRecord_s* change = styleRecordToChange(shape);
    // Without a record to change, the style stays appended but is selected on neither side.
    if (!change)
        return 0;
    change->flags |= sideFlag(side);
    if (side == FillSide::Left)
        change->fillStyle0 = static_cast<uint32_t>(index);
    else
        change->fillStyle1 = static_cast<uint32_t>(index);
    // The pen has not moved, but the bounds are grown to take in its current position.
    growBounds(input, shape);
    return index;
}

uint8_t gradientRatio(float ratio) {
    // NaN maps to 0 and other values are clamped to 0..1 before scaling to a byte: 0.5 gives
    // floor(127.5) = 127, 1.0 gives 255, and 2.0 also gives 255.
    const float clamped = std::isnan(ratio) ? 0.0f : std::clamp(ratio, 0.0f, 1.0f);
    return static_cast<uint8_t>(std::floor(clamped * 255.0));
}

bool isSolidType(uint8_t type) {
    return type == kFillSolid;
}
bool isGradientType(uint8_t type) {
    return type == kFillLinearGradient || type == kFillRadialGradient || type == kFillFocalGradient;
}
bool isBitmapType(uint8_t type) {
    // Every type from the repeating to the clipped hard bitmap fill, both ends included.
    return type >= kFillRepeatingBitmap && type <= kFillClippedBitmapHard;
}

} // namespace

SWFShape_s* CHalvane::StartShapeX(int lineType, unsigned short lineWidth, unsigned char r,
                                  unsigned char g, unsigned char b, unsigned char a, int, int,
                                  int) {
    if (maxId == kLastCharacterId)
        return nullptr;
    // calloc zeroes the record, so any field InitShapesMemberVars does not set starts at 0.
    auto* shape = static_cast<SWFShape_s*>(std::calloc(1, sizeof(SWFShape_s)));
    if (!shape)
        return nullptr;
    InitShapesMemberVars(shape);
    shape->code = tag_code::DefineShape3;
    // The id is taken from the document's counter before any style is added.
    shape->id = ++maxId;
    int line = 0;
    if (lineType != kNoLineType)
        line = AddShapesLineStyle(shape, lineWidth, r, g, b, a);
    // Fails when a line was asked for but not added, or when the opening style record cannot be
    // made; that record moves to 0,0 and selects the line, if there is one. The half-built shape
    // is then freed together with its members.
    if ((lineType != kNoLineType && line == 0) ||
        !SetShapeStyle(shape, line, 0, 0, 0, 0, kStyleChangeMoveTo)) {
        FreeShapesMemberVars(shape, true);
        std::free(shape);
        return nullptr;
    }
    return shape;
}

SWFShape_s* CHalvane::StartShape(int lineType, unsigned short lineWidth, unsigned char r,
                                 unsigned char g, unsigned char b, unsigned char a, float x,
                                 float y, int last) {
    // The width is scaled to twips and clamped to 0..65535 before narrowing, so a large width
    // saturates instead of wrapping: with a factor of 20, a width of 4000 gives 80000, which ends
    // as 65535.
    const double width = std::clamp<double>(truncated(lineWidth * twipsFactor), 0, 0xFFFF);
    return StartShapeX(lineType, static_cast<unsigned short>(width), r, g, b, a,
                       truncated(x * twipsFactor), truncated(y * twipsFactor), last);
}

int CHalvane::SetLineStyle(SWFShape_s* shape, unsigned short width, unsigned char r,
                           unsigned char g, unsigned char b, unsigned char a) {
    if (!isDrawable(shape))
        return 0;
    // The line style is only appended, not selected; SetShapeStyle selects it by its index.
    return AddShapesLineStyle(shape, width, r, g, b, a);
}

int CHalvane::SetFillStyleLeft(SWFShape_s* shape, unsigned char r, unsigned char g, unsigned char b,
                               unsigned char a) {
    if (!isDrawable(shape))
        return 0;
    // The solid fill is appended, then selected as fill style 0; a failed add or a failed
    // selection returns 0.
    if (!selectNewFill(*this, shape, AddShapesSolidFillStyle(shape, r, g, b, a), FillSide::Left))
        return 0;
    // The count after the add, which equals the new style's 1-based index when the add appends it
    // last.
    return shape->fillStyleCount;
}

int CHalvane::SetFillStyleRight(SWFShape_s* shape, unsigned char r, unsigned char g,
                                unsigned char b, unsigned char a) {
    if (!isDrawable(shape))
        return 0;
    // As on the left side, but selected as fill style 1.
    if (!selectNewFill(*this, shape, AddShapesSolidFillStyle(shape, r, g, b, a), FillSide::Right))
        return 0;
    return shape->fillStyleCount;
}

SWFGradient_s* CHalvane::AllocGradientFill() {
    // Zeroed, so the entry count starts at 0.
    return static_cast<SWFGradient_s*>(std::calloc(1, sizeof(SWFGradient_s)));
}

int CHalvane::AddGradientEntry(SWFGradient_s* gradient, float ratio, unsigned char r,
                               unsigned char g, unsigned char b, unsigned char a) {
    // Accepts a count of 0 to 14, so the 15th entry is the last one stored.
    if (!gradient || gradient->count < 0 || gradient->count >= kGradientEntryLimit)
        return 0;
    gradient->records[gradient->count++] = {gradientRatio(ratio), r, g, b, a};
    return 1;
}

int CHalvane::AddGradientFillStyle(SWFShape_s* shape, unsigned char type, SWFGradient_s* gradient,
                                   _VyMatrix* matrix) {
    if (!isDrawable(shape))
        return 0;
    // The shape takes the gradient over even when it refuses it.
    auto* style = gradientFitsShape(type, gradient, shape->code)
                      ? static_cast<SWFFillStyle_s*>(std::calloc(1, sizeof(SWFFillStyle_s)))
                      : nullptr;
    // Reached when the gradient does not fit the shape or calloc fails; the gradient is freed in
    // both cases.
    if (!style) {
        std::free(gradient);
        return 0;
    }
    style->type = type;
    style->gradient = gradient;
    // The matrix is copied into the style, so the caller's matrix need not outlive the call;
    // without one, the identity with no translation is used.
    style->matrix = matrix ? *matrix : _VyMatrix{1.0f, 0.0f, 0.0f, 1.0f, 0, 0};
    shape->fillStyles->push_back(style);
    // fillStyleCount is kept equal to the vector size, and the returned value is the new style's
    // 1-based index.
    shape->fillStyleCount = static_cast<uint16_t>(shape->fillStyles->size());
    return shape->fillStyleCount;
}

namespace {

// A two-entry gradient fill of the given type, selected on one side when asked.
int addTwoColorGradient(CHalvane& document, SWFShape_s* shape, uint8_t type, float ratio1,
                        tagRGBA color1, float ratio2, tagRGBA color2, _VyMatrix* matrix,
                        unsigned char select, unsigned char right) {
    if (!isDrawable(shape))
        return 0;
    SWFGradient_s* gradient = document.AllocGradientFill();
    if (!gradient)
        return 0;
    // A fresh gradient has a count of 0, so both entries fit under the limit.
    document.AddGradientEntry(gradient, ratio1, color1.r, color1.g, color1.b, color1.a);
    document.AddGradientEntry(gradient, ratio2, color2.r, color2.g, color2.b, color2.a);
    // From here on the gradient belongs to the shape, or it has already been freed if the shape
    // refused it.
    const int index = document.AddGradientFillStyle(shape, type, gradient, matrix);
    // The index is returned whether or not the selection succeeds.
    if (index && select)
        selectNewFill(document, shape, index, right ? FillSide::Right : FillSide::Left);
    return index;
}

// A gradient's scale, and its translation given in user units.
_VyMatrix gradientMatrix(float scaleX, float scaleY, float x, float y, double factor) {
    // Only the translation is scaled by the factor and truncated; the scale values pass unchanged.
    // For example, x = 1.5 with a factor of 20 gives 30.
    return {scaleX, 0.0f, 0.0f, scaleY, truncated(x * factor), truncated(y * factor)};
}

} // namespace

int CHalvane::AddLinearGradientFill(SWFShape_s* shape, float ratio1, tagRGBA color1, float ratio2,
                                    tagRGBA color2, _VyMatrix* matrix, unsigned char select,
                                    unsigned char right) {
    return addTwoColorGradient(*this, shape, kFillLinearGradient, ratio1, color1, ratio2, color2,
                               matrix, select, right);
}

int CHalvane::AddRadialGradientFill(SWFShape_s* shape, float ratio1, tagRGBA color1, float ratio2,
                                    tagRGBA color2, _VyMatrix* matrix, unsigned char select,
                                    unsigned char right) {
    return addTwoColorGradient(*this, shape, kFillRadialGradient, ratio1, color1, ratio2, color2,
                               matrix, select, right);
}

int CHalvane::AddLinearGradientFill(SWFShape_s* shape, float ratio1, tagRGBA color1, float ratio2,
                                    tagRGBA color2, float scaleX, float scaleY, float x, float y,
                                    unsigned char select, unsigned char right) {
    // A local matrix is enough because AddGradientFillStyle copies it into the style.
    _VyMatrix matrix = gradientMatrix(scaleX, scaleY, x, y, twipsFactor);
    return AddLinearGradientFill(shape, ratio1, color1, ratio2, color2, &matrix, select, right);
}

int CHalvane::AddRadialGradientFill(SWFShape_s* shape, float ratio1, tagRGBA color1, float ratio2,
                                    tagRGBA color2, float scaleX, float scaleY, float x, float y,
                                    unsigned char select, unsigned char right) {
    _VyMatrix matrix = gradientMatrix(scaleX, scaleY, x, y, twipsFactor);
    return AddRadialGradientFill(shape, ratio1, color1, ratio2, color2, &matrix, select, right);
}

int CHalvane::SetShapeFillWithLinearGradient(SWFShape_s* shape, float ratio1, tagRGBA color1,
                                             float ratio2, tagRGBA color2, float scaleX,
                                             float scaleY, float x, float y, unsigned char right) {
    // Selection is always asked for here; right picks fill style 1 over fill style 0.
    return AddLinearGradientFill(shape, ratio1, color1, ratio2, color2, scaleX, scaleY, x, y, 1,
                                 right);
}

int CHalvane::SetShapeFillWithRadialGradient(SWFShape_s* shape, float ratio1, tagRGBA color1,
                                             float ratio2, tagRGBA color2, float scaleX,
                                             float scaleY, float x, float y, unsigned char right) {
    return AddRadialGradientFill(shape, ratio1, color1, ratio2, color2, scaleX, scaleY, x, y, 1,
                                 right);
}

ShapeRecord_s* CHalvane::SetShapeStyle(SWFShape_s* shape, int line, int fill0, int fill1, int x,
                                       int y, int flags) {
    // Refuses any flag bit outside the four style-change flags.
    if (!isDrawable(shape) || (flags & ~kStyleChangeFlags) != 0)
        return nullptr;
    // An index above the current count names no style; negative values pass and clear that
    // selection.
    if (line > shape->lineStyleCount || fill0 > shape->fillStyleCount ||
        fill1 > shape->fillStyleCount)
        return nullptr;
    SWFStyleChangeRecord_s* change = styleRecordToChange(shape);
    if (!change)
        return nullptr;
    // Flags are only added here; a flag is cleared only by a negative index in applyStyleIndex.
    change->flags |= static_cast<uint8_t>(flags);
    applyStyleIndex(change, line, kStyleChangeLineStyle, &change->lineStyle);
    applyStyleIndex(change, fill0, kStyleChangeFillStyle0, &change->fillStyle0);
    applyStyleIndex(change, fill1, kStyleChangeFillStyle1, &change->fillStyle1);
    // Only a move asked for here moves: a record that already moves keeps its point.
    if (flags & kStyleChangeMoveTo) {
        change->moveX = x;
        change->moveY = y;
        shape->penX = x;
        shape->penY = y;
    }
    growBounds(*this, shape);
    // Returns the last record of the shape's record list.
    return shape->records->back();
}

int CHalvane::GetFillIndex(SWFShape_s* shape, SWFFillStyle_s* fill) {
    if (!shape || !shape->fillStyles)
        return 0;
    const auto& styles = *shape->fillStyles;
    // The first equal style wins and its 1-based index is returned, so a match at vector position
    // 2 gives 3; 0 means none matched.
    for (size_t i = 0; i < styles.size(); ++i)
        if (IsEqualFillStyle(styles[i], fill))
            return static_cast<int>(i + 1);
    return 0;
}

int CHalvane::IsEqualFillStyle(SWFFillStyle_s* a, SWFFillStyle_s* b) {
    if (!a || !b || a->type != b->type)
        return 0;
    if (isSolidType(a->type))
        return a->r == b->r && a->g == b->g && a->b == b->b && a->a == b->a;
    if (isGradientType(a->type))
        return a->gradient == b->gradient;
    // Bitmap fills compare by bitmap id alone; the matrix is compared for no type.
    if (isBitmapType(a->type))
        return a->bitmapId == b->bitmapId;
    // A style of any other type is never equal, not even to itself.
    return 0;
}
