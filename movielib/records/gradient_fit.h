#pragma once

// What the gradient of a fill style can be in the body of a DefineShape tag.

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

} // namespace gradient_fit
