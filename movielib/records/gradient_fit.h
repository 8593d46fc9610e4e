#pragma once

// What a fill style, and the gradient of one, can be in the body of a DefineShape tag.

#include "SWFShapeRecords.h"
#include "records/tag_codes.h"

#include <cstdint>

namespace gradient_fit {

// NumGradients is 4 bits in DefineShape4; the older shape tags hold at most 8 entries.
inline int MostEntries(uint32_t code) {
    return code == tag_code::DefineShape4 ? 15 : 8;
}

// A linear, radial or focal gradient of `count` entries that a shape tag of the code holds
// whole. A focal gradient (with its focal point) exists in DefineShape4 only: in another body
// its readers would take two bytes of what follows as the focal point.
inline bool ShapeHoldsGradient(uint8_t type, int count, uint32_t code) {
    if (type != kFillLinearGradient && type != kFillRadialGradient && type != kFillFocalGradient)
        return false;
    if (type == kFillFocalGradient && code != tag_code::DefineShape4)
        return false;
    return count >= 0 && count <= MostEntries(code);
}

// A fill that the shape tag of the code holds as the style writer writes it: a solid fill; a
// gradient of a type, and with as many entries, as the tag has room for; a bitmap fill of one of
// the four bitmap types. The readers of any other would take its fields for those of something
// else.
inline bool ShapeHoldsFill(const SWFFillStyle_s* style, uint32_t code) {
    if (style->type == kFillSolid)
        return true;
    if (style->type & kFillLinearGradient)
        return ShapeHoldsGradient(style->type, style->gradient ? style->gradient->count : 0, code);
    return style->type >= kFillRepeatingBitmap && style->type <= kFillClippedBitmapHard;
}

} // namespace gradient_fit
