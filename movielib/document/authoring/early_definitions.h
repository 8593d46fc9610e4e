#pragma once

// Shapes still being drawn whose definition a button filed early, and a removal then took. A
// button already shows the removed character; the shape's write, or another button of it, would
// define it again after that button, so both are refused. The ids are noted in the document's
// reserved slot map until the shape is written or the document is emptied.

#include "SWFTagData.h"
#include "document/reserved_slots.h"
#include "document/tag_writer_constants.h"

#include <cstdint>
#include <unordered_set>

namespace early_definitions {

using RemovedIds = std::unordered_set<uint16_t>;
constexpr reserved_slots::Slot<RemovedIds> kSlot{reserved_slots::kRemovedEarlyShapes};

template <typename Records>
void NoteRemoved(reserved_slots::ReservedSlots* slots, const Records& records) {
    for (const tag_data_s* tag : records)
        if (tag && (tag->apiFlags & tag_writer::kApiDefinedAhead))
            reserved_slots::Ensure(slots, kSlot).insert(tag->characterId);
}

inline bool WasRemoved(const reserved_slots::ReservedSlots* slots, uint16_t id) {
    const RemovedIds* removed = reserved_slots::Find(slots, kSlot);
    return removed && removed->count(id);
}

// Whether the id was noted; the note goes with the shape's write, which is refused.
inline bool TakeRemoved(reserved_slots::ReservedSlots* slots, uint16_t id) {
    RemovedIds* removed = reserved_slots::Find(slots, kSlot);
    return removed && removed->erase(id);
}

inline void Forget(reserved_slots::ReservedSlots* slots) {
    reserved_slots::Drop(slots, kSlot);
}

} // namespace early_definitions
