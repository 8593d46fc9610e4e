#pragma once

// The lookup indexes of the frame control and display-item records live in the document's
// reserved slot map and hold record pointers. Whoever frees records, or moves them between
// timelines or frames, drops the indexes; each timeline is indexed again at its next lookup.

#include "reserved_slots.h"

namespace frame_control_index {

using reserved_slots::ReservedSlots;

void DropIndexes(ReservedSlots* slots);

} // namespace frame_control_index
