// Loaded ExportAssets and SymbolClass records kept in the tag list, brought in line with the
// document's name maps when an entry of theirs is renamed, removed or freed.

#include "export_records.h"

#include "character_definitions.h"
#include "records/tag_codes.h"
#include "tag_writer_constants.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <strings.h>

namespace export_records {

namespace {

using export_entries::EntryView;
using reserved_slots::ReservedSlots;

std::string foldedCase(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

// Whether the map gives the entry's character the entry's name, ignoring case as the map
// compares names.
bool mapGives(const CHalvane::SymbolNameMap& names, const EntryView& entry) {
    const auto found = names.find(entry.first);
    return found != names.end() && found->second &&
           std::strlen(found->second) == entry.second.size() &&
           strncasecmp(found->second, entry.second.data(), entry.second.size()) == 0;
}

// The changes of one map: the latest name of each changed id (none once removed), and every
// name that a changed id held before, case-folded.
struct MapChanges {
    std::map<unsigned short, std::optional<std::string>> nameById;
    std::set<std::string> foldedFormerNames;

    void Add(unsigned short id, const char* before, const char* after) {
        nameById[id] = after ? std::optional<std::string>(after) : std::nullopt;
        if (before)
            foldedFormerNames.insert(foldedCase(before));
    }

    // An entry that gave a changed character a name, or gave a former name to another that the
    // map does not give it: a loaded duplicate of the former name. A character that the map
    // gives the name as well keeps its entry, as a name given without the uniqueness test is
    // held by two characters until one of them gives it up. The main timeline's entries stay.
    bool Takes(const EntryView& entry, const CHalvane::SymbolNameMap& names) const {
        if (entry.first == 0)
            return false;
        if (nameById.count(entry.first))
            return true;
        return foldedFormerNames.count(foldedCase(entry.second)) && !mapGives(names, entry);
    }
};

// Changes gathered while a scope lives, by the code of the records they reach.
using PendingChanges = std::map<uint16_t, MapChanges>;

constexpr reserved_slots::Slot<PendingChanges> kPendingChanges{reserved_slots::kLoadedNameRecords};

bool isWrittenLoadedRecord(const tag_data_s* tag, uint16_t code) {
    return tag && tag->code == code && !(tag->writeState & tag_writer::kWriteSkip);
}

// An ExportAssets record's name may point into its body: a body about to be freed takes the
// name with it.
void forgetNameInBody(tag_data_s* tag) {
    if (!tag->name || !tag->body || !TagOwns(tag, kTagOwnsBody) || TagOwns(tag, kTagOwnsName))
        return;
    const auto name = reinterpret_cast<uintptr_t>(tag->name);
    const auto body = reinterpret_cast<uintptr_t>(tag->body);
    if (name >= body && name <= body + tag->length) {
        tag->name = nullptr;
        tag->nameLength = 0;
    }
}

void setHeaderFor(tag_data_s* tag, uint32_t length) {
    tag->headerSize = tag_header::SizeFor(tag->code, length);
    tag->longHeader = tag->headerSize == tag_header::kLongSize ? 1 : 0;
}

// The new name of a renamed character that is written among the records, not after its
// definition; none for a removed one.
std::optional<std::string> nameInRecords(CHalvane& document, unsigned short id,
                                         const std::optional<std::string>& name) {
    if (!name || WrittenAfterDefinition(document.FindTag(id), id))
        return std::nullopt;
    return name;
}

// A one-entry record right after the definition, where the writer puts the names of the
// characters whose definitions it follows with them.
void insertAfterDefinition(CHalvane& document, uint16_t code, unsigned short id,
                           const std::string& name) {
    CHalvane::TagVector* tags = document.GetTagsPtr();
    const tag_data_s* defining = document.FindTag(id);
    if (!tags || !defining)
        return;
    const auto at = std::find(tags->begin(), tags->end(), defining);
    if (at == tags->end())
        return;
    const std::vector<EntryView> entry = {{id, name}};
    uint32_t length = 0;
    uint8_t* body = export_entries::NewBody(entry, &length);
    tag_data_s* record = body ? CHalvane::AllocTag(code, 0, 0, nullptr, 0, 0, nullptr, 0) : nullptr;
    if (!record) {
        std::free(body);
        return;
    }
    TagTakeBody(record, body, length);
    setHeaderFor(record, length);
    record->apiFlags |= tag_writer::kApiMade | tag_writer::kApiNamesCharacter;
    tags->insert(at + 1, record);
}

// The record without the entries that the changes take; the first entry of a character in
// unplaced stays in its place under the name unplaced gives it, which it then no longer holds.
void rewriteRecord(tag_data_s* tag, const MapChanges& changes, const CHalvane::SymbolNameMap& names,
                   std::map<unsigned short, std::string>& unplaced) {
    const std::vector<EntryView> entries = export_entries::ReadEntries(tag->body, tag->length);
    std::vector<EntryView> kept;
    std::vector<std::string> placedNames; // owns the names kept points at
    placedNames.reserve(entries.size());
    bool taken = false;
    for (const EntryView& entry : entries) {
        if (!changes.Takes(entry, names)) {
            kept.push_back(entry);
            continue;
        }
        taken = true;
        auto renamed = unplaced.find(entry.first);
        if (renamed == unplaced.end())
            continue;
        placedNames.push_back(std::move(renamed->second));
        kept.emplace_back(entry.first, placedNames.back());
        unplaced.erase(renamed);
    }
    if (taken)
        Rewrite(tag, kept);
}

// One walk of the written loaded records of code, then a record after the definition of each
// renamed character written among the records that had no entry to take the new name.
void apply(CHalvane& document, uint16_t code, const MapChanges& changes) {
    const CHalvane::SymbolNameMap& names = code == tag_code::ExportAssets
                                               ? *document.GetExportAssetsTagPtr()
                                               : *document.GetSymbolClassTagPtr();
    std::map<unsigned short, std::string> unplaced;
    for (const auto& [id, name] : changes.nameById)
        if (auto inRecords = nameInRecords(document, id, name))
            unplaced.emplace(id, std::move(*inRecords));
    if (CHalvane::TagVector* tags = document.GetTagsPtr())
        for (tag_data_s* tag : *tags)
            if (isWrittenLoadedRecord(tag, code))
                rewriteRecord(tag, changes, names, unplaced);
    for (const auto& [id, name] : unplaced)
        insertAfterDefinition(document, code, id, name);
}

void follow(CHalvane& document, ReservedSlots* slots, uint16_t code, const MapChanges& changes) {
    if (PendingChanges* pending = reserved_slots::Find(slots, kPendingChanges)) {
        MapChanges& gathered = (*pending)[code];
        for (const auto& [id, name] : changes.nameById)
            gathered.nameById[id] = name;
        gathered.foldedFormerNames.insert(changes.foldedFormerNames.begin(),
                                          changes.foldedFormerNames.end());
        return;
    }
    apply(document, code, changes);
}

} // namespace

bool WrittenAfterDefinition(const tag_data_s* defining, unsigned short id) {
    return defining && defining->characterId == id && character_definition::IsNamedAfter(defining);
}

void FollowChange(CHalvane& document, ReservedSlots* slots, uint16_t code, unsigned short id,
                  const char* before, const char* after) {
    if (before && after && std::strcmp(before, after) == 0)
        return;
    MapChanges changes;
    changes.Add(id, before, after);
    follow(document, slots, code, changes);
}

void FollowFreeAll(CHalvane& document, ReservedSlots* slots, uint16_t code,
                   const CHalvane::SymbolNameMap& names) {
    if (names.empty())
        return;
    MapChanges changes;
    for (const auto& [id, name] : names)
        changes.Add(id, name, nullptr);
    follow(document, slots, code, changes);
}

void ForgetCharacter(CHalvane& document, ReservedSlots* slots, unsigned short id) {
    MapChanges changes;
    changes.Add(id, nullptr, nullptr);
    follow(document, slots, tag_code::ExportAssets, changes);
    follow(document, slots, tag_code::SymbolClass, changes);
}

ChangeScope::ChangeScope(CHalvane& document, ReservedSlots* slots)
    : document_(document), slots_(slots),
      owner_(slots && !reserved_slots::Find(slots, kPendingChanges)) {
    if (owner_)
        reserved_slots::Ensure(slots, kPendingChanges);
}

ChangeScope::~ChangeScope() {
    if (owner_)
        reserved_slots::Drop(slots_, kPendingChanges);
}

void ChangeScope::Apply() {
    if (!owner_)
        return;
    PendingChanges pending = std::move(*reserved_slots::Find(slots_, kPendingChanges));
    reserved_slots::Drop(slots_, kPendingChanges);
    owner_ = false;
    for (const auto& [code, changes] : pending)
        apply(document_, code, changes);
}

bool Rewrite(tag_data_s* tag, const std::vector<EntryView>& entries) {
    if (entries.empty()) {
        tag->writeState |= tag_writer::kWriteSkip;
        return true;
    }
    uint32_t length = 0;
    uint8_t* body = export_entries::NewBody(entries, &length);
    if (!body)
        return false;
    forgetNameInBody(tag);
    TagTakeBody(tag, body, length);
    setHeaderFor(tag, length);
    return true;
}

} // namespace export_records
