#pragma once

// Export names and symbol classes are unique per map ignoring case. A load files thousands of
// names, each checked against all the names filed before it, so while a load runs the two maps
// are looked up through an index of their names by case-folded key instead of being scanned
// for each name. The index lives in the document's reserved slot map for the length of one
// load only: outside a load, the maps can be changed by anyone holding them, and the single
// lookups made there scan the map.

#include "reserved_slots.h"

#include <map>
#include <optional>

namespace export_name_index {

using reserved_slots::ReservedSlots;
using NameMap = std::map<unsigned short, char*>;

// Indexes the two maps of a document while it lives. A scope opened while another one runs
// leaves the index to the outer scope.
class LoadScope {
public:
    LoadScope(ReservedSlots* slots, const NameMap* exportNames, const NameMap* symbolClasses);
    ~LoadScope();
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;

private:
    ReservedSlots* slots_;
    bool owner_;
};

// With names indexed: the smallest id other than id whose name strcasecmp finds equal to name,
// 0 if none. Without an index for names: nothing, and the caller scans the map.
std::optional<unsigned short> FindHolder(ReservedSlots* slots, const NameMap* names,
                                         const char* name, unsigned short id);

// The document's own changes to a map: an entry once it is filed, and any name changed or
// freed, before or after the change (the map is indexed again at its next lookup).
void NoteFiled(ReservedSlots* slots, const NameMap* names, unsigned short id, const char* name);
void NoteChanged(ReservedSlots* slots, const NameMap* names);

} // namespace export_name_index
