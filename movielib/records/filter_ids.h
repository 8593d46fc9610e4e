#pragma once

// The filter ids of SWF's FILTER records.

#include "SWFPlacementRecords.h"

namespace filter_ids {

// A filter whose id SWF defines (DropShadow 0 to GradientBevel 7): any other has no body that a
// reader could step over, so nothing after it in the record would read.
inline bool IsKnown(const SWFFilter_s* filter) {
    return filter && filter->filterId <= kFilterGradientBevel;
}

} // namespace filter_ids
