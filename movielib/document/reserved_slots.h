#pragma once

// The document's reserved slot map holds the lookup indexes that CHalvane cannot hold as data
// members, its layout being binary interface. Each slot holds one heap object of one type, owned
// by the map from the moment it is made until it is dropped; this header is the one place that
// says which slot holds what.

#include <map>
#include <utility>

namespace reserved_slots {

using ReservedSlots = std::map<unsigned short, void*>;

enum SlotNumber : unsigned short {
    kTimelineIndexes = 0,    // frame controls and display items, by timeline
    kConstantTableIndex = 1, // the movie-wide constant table, until the document goes
    kExportNameIndex = 2,    // export names and symbol classes, while a load runs
    kFontNameCopies = 3,     // font names that hold no NUL, until the document goes
    kRemovedEarlyShapes = 4, // shapes being drawn whose early definition a removal took
    kLoadedNameRecords = 5,  // the loaded export and class records, while many names change
    kResourceIndex = 18,     // images and fonts, while a merge runs
};

// A slot together with the type of what it holds.
template <typename T> struct Slot { SlotNumber number; };

template <typename T> T* Find(const ReservedSlots* slots, Slot<T> slot) {
    if (!slots)
        return nullptr;
    auto found = slots->find(slot.number);
    return found == slots->end() ? nullptr : static_cast<T*>(found->second);
}

// What the slot holds, made from `args` when it holds nothing yet.
template <typename T, typename... Args>
T& Ensure(ReservedSlots* slots, Slot<T> slot, Args&&... args) {
    if (T* held = Find(slots, slot))
        return *held;
    T* made = new T(std::forward<Args>(args)...);
    (*slots)[slot.number] = made;
    return *made;
}

template <typename T> void Drop(ReservedSlots* slots, Slot<T> slot) {
    if (!slots)
        return;
    delete Find(slots, slot);
    slots->erase(slot.number);
}

} // namespace reserved_slots
