#pragma once

// The style indexes of a shape's style-change records: 1-based into the shape's fill and line
// styles, 0 for none.

#include "SWFShapeRecords.h"

namespace style_indexes {

// Whether every index the record sets names a style the shape has. An index past the styles
// would be written cut to the bit width of the style count: another style, silently.
inline bool ShapeHoldsStyles(const SWFShape_s* shape, const SWFStyleChangeRecord_s* change) {
    const uint32_t fills = shape->fillStyleCount;
    const uint32_t lines = shape->lineStyleCount;
    if ((change->flags & kStyleChangeFillStyle0) && change->fillStyle0 > fills)
        return false;
    if ((change->flags & kStyleChangeFillStyle1) && change->fillStyle1 > fills)
        return false;
    return !(change->flags & kStyleChangeLineStyle) || change->lineStyle <= lines;
}

} // namespace style_indexes
