#pragma once

// Loaded ExportAssets and SymbolClass records that the writer still writes: a load leaves in
// them the entries that the writer does not write from the name maps (the main timeline's
// class, a name that another character holds, the names of characters whose definitions the
// writer does not follow with names). A change of a map reaches them here, so that a written
// movie says what the maps say.

#include "CHalvane.h"
#include "export_entries.h"
#include "reserved_slots.h"

#include <cstdint>
#include <vector>

namespace export_records {

// Whether the tag writer writes the names of id after this defining record.
bool WrittenAfterDefinition(const tag_data_s* defining, unsigned short id);

// One entry of a map changed: id's name `before` (null when it had none) became `after` (null
// when the entry was removed). Every entry of the written loaded records of `code` that gave
// id a name, or gave `before` to another character that the map does not give it, goes: a
// character that holds the name beside id keeps its entry. A renamed character whose names the
// writer does not write after its definition keeps the place of its first such entry under the
// new name, or has its entry written right after its definition when it had none. The main
// timeline's entries (id 0) stay.
void FollowChange(CHalvane& document, reserved_slots::ReservedSlots* slots, uint16_t code,
                  unsigned short id, const char* before, const char* after);

// Every entry of `names` is about to be freed: what FollowChange does for each removal.
void FollowFreeAll(CHalvane& document, reserved_slots::ReservedSlots* slots, uint16_t code,
                   const CHalvane::SymbolNameMap& names);

// The character of id is gone from the movie: the entries that give it a name leave the written
// loaded records of both codes, so that none names a character the movie no longer defines, nor
// gives its names to a later character of the same id.
void ForgetCharacter(CHalvane& document, reserved_slots::ReservedSlots* slots, unsigned short id);

// While a scope lives, the changes are gathered, and Apply brings them all to the records in
// one walk of the tag list instead of one walk each: for a caller that changes many names in a
// row. A scope opened while another one lives leaves the changes to the outer one. A scope that
// ends without Apply drops what it gathered.
class ChangeScope {
public:
    ChangeScope(CHalvane& document, reserved_slots::ReservedSlots* slots);
    ~ChangeScope();
    void Apply();
    ChangeScope(const ChangeScope&) = delete;
    ChangeScope& operator=(const ChangeScope&) = delete;

private:
    CHalvane& document_;
    reserved_slots::ReservedSlots* slots_;
    bool owner_;
};

// Makes the entries the record's body, or has the writer skip the record when none is left;
// false when the body could not be allocated.
bool Rewrite(tag_data_s* tag, const std::vector<export_entries::EntryView>& entries);

} // namespace export_records
