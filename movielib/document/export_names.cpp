// Export names (ExportAssets, 56) and symbol classes (SymbolClass, 76): two maps from character
// id to a name owned by the map. A defining record that carries one of these names holds its
// own copy, so that renaming or removing an entry never leaves it pointing at freed text.

#include "CHalvane.h"

#include "CFlashParser.h"
#include "export_entries.h"
#include "export_name_index.h"
#include "export_records.h"
#include "records/byte_order.h"
#include "records/tag_categories.h"
#include "records/tag_codes.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

namespace {

// Five bytes besides the name: a 16-bit entry count, a 16-bit character id and the name's
// terminating NUL.
constexpr unsigned int kRecordOverhead = 5; // count, id and the name's NUL

// The body of a record that names one character. For "Hero" this is 4 + 5 = 9 bytes.
unsigned int recordBodyLength(const char* name) {
    return static_cast<unsigned int>(std::strlen(name)) + kRecordOverhead;
}

// The whole one-entry record: its body plus the header that a body of that length needs, short or
// long form.
unsigned int recordTagLength(const char* name) {
    unsigned int body = recordBodyLength(name);
    return body + tag_header::SizeForLength(body);
}

// Hands the tag the name's pointer and its length without the NUL.
void giveRecordName(tag_data_s* tag, const char* name) {
    CHalvane::UpdateTagName(tag, const_cast<char*>(name),
                            static_cast<unsigned int>(std::strlen(name)));
}

// The code of the records that write one of the document's maps; 0 for a map of the caller's.
uint16_t recordCodeOf(CHalvane& document, const CHalvane::SymbolNameMap* names) {
    // Matches by pointer identity with the document's own maps. The null test comes first, so a
    // null map never matches a getter that also returns null.
    if (names && names == document.GetExportAssetsTagPtr())
        return tag_code::ExportAssets;
    if (names && names == document.GetSymbolClassTagPtr())
        return tag_code::SymbolClass;
    return 0;
}

// Gives id the name; a record that carried the old name, or none, carries the new one. The
// loaded name records of the map's code follow the change.
void storeSymbolName(CHalvane& document, export_name_index::ReservedSlots* slots,
                     CHalvane::SymbolNameMap* names, unsigned short id, const char* name,
                     tag_data_s* tag) {
    // Handles two cases: an id that is new to the map, or an id being renamed. In both, the map
    // ends up owning the text that found->second points at.
    auto found = names->find(id);
    std::string before;
    const bool renamed = found != names->end();
    // A new id gets its own duplicate of the name, which is filed in the load index if one is
    // running.
    if (!renamed) {
        found = names->emplace(id, CSWFInput::StrDup(name)).first;
        export_name_index::NoteFiled(slots, names, id, found->second);
    } else {
        // The former name is copied out here because the buffer may be freed a few lines below,
        // while FollowChange still needs the old text.
        before = found->second;
        // The index is told before the text changes. It rebuilds the map's index at the next
        // lookup.
        export_name_index::NoteChanged(slots, names);
        // Only a tag whose name equals the old name, compared case-sensitively, drops it so that
        // it can take the new one below. A tag carrying some other name keeps that name.
        if (tag && tag->name && std::strcmp(tag->name, found->second) == 0)
            TagReleaseName(tag);
        // A name of the same length is overwritten in place, so the pointer stays the same and its
        // NUL is already there. For example, "Hero" to "Hera" reuses the buffer, while "Hero" to
        // "Villain" frees it and duplicates the new name.
        if (std::strlen(found->second) == std::strlen(name)) {
            std::memcpy(found->second, name, std::strlen(name));
        } else {
            std::free(found->second);
            found->second = CSWFInput::StrDup(name);
        }
    }
    if (tag && !tag->name)
        giveRecordName(tag, found->second);
    // Only the document's two maps have loaded records to follow. A new entry passes a null former
    // name.
    if (const uint16_t code = recordCodeOf(document, names))
        export_records::FollowChange(document, slots, code, id, renamed ? before.c_str() : nullptr,
                                     found->second);
}

} // namespace

// The load path returns how many of the record's entries the map filed. The record itself is
// reduced to the entries the map could not take.
unsigned short CHalvane::AddExportSymbols(SymbolNameMap* names, tag_data_s* tag) {
    if (!names || !tag)
        return 0;
    unsigned short added = 0;
    std::vector<export_entries::EntryView> kept;
    for (const auto& entry : export_entries::ReadEntries(tag->body, tag->length)) {
        const uint16_t id = entry.first;
        // The main timeline has no defining record to follow, and a name that another
        // character holds stays with it: both stay in the loaded record.
        if (id == 0) {
            kept.push_back(entry);
            continue;
        }
        // Entry views are not NUL-terminated, so each name is duplicated with its exact size.
        char* name = strndup(entry.second.data(), entry.second.size());
        if (!name) {
            memoryRefused = 1;
            continue;
        }
        // A name that another id already holds, ignoring case, sets error code 1 ("Export name is
        // redundant"). Its entry stays in the record.
        if (IsExistExportSymbolName(names, name, id)) {
            lastErrorCode = 1;
            kept.push_back(entry);
            std::free(name);
            continue;
        }
        // emplace never overwrites an id that is already filed. In that case the duplicated name
        // is freed below, because the map keeps its own.
        tag_data_s* defining = FindTag(id);
        auto inserted = names->emplace(id, name);
        if (inserted.second) {
            export_name_index::NoteFiled(reservedMap, names, id, name);
            ++added;
            // A character defined by a tag the writer does not follow with its names (or not
            // defined in this movie) keeps its name in the loaded record as well.
            if (!export_records::WrittenAfterDefinition(defining, id))
                kept.push_back(entry);
        } else {
            // An id already filed under the same name (case-sensitive) loses this entry as a
            // duplicate. An entry giving the id a different name stays in the record.
            if (std::strcmp(inserted.first->second, name) != 0)
                kept.push_back(entry);
            std::free(name);
        }
        if (defining && !defining->name)
            giveRecordName(defining, inserted.first->second);
    }
    // A record that filed nothing is written as it was loaded. Otherwise the map's names are
    // written after their defining tags, and the record keeps what the map could not take, so
    // that it is written where the movie had it: the main timeline's class after the scripts of
    // its frame.
    if (added == 0)
        return 0;
    // Example: a record with entries (0, "Main") and (5, "Hero"), where 5's definition is followed
    // by its names, keeps only (0, "Main") and returns 1. If the new body cannot be allocated, the
    // tag's writeState is set to 1.
    if (!export_records::Rewrite(tag, kept)) {
        tag->writeState = 1;
        memoryRefused = 1;
    }
    return added;
}

unsigned short CHalvane::AddExportAsset(tag_data_s* tag) {
    return AddExportSymbols(exportAssets, tag);
}
unsigned short CHalvane::AddSymbolClass(tag_data_s* tag) {
    return AddExportSymbols(symbolClasses, tag);
}

// Returns id itself once the name is stored. If another id holds the name, ignoring case, nothing
// is stored and that holder's id is returned.
unsigned short CHalvane::AddExportSymbols(SymbolNameMap* names, unsigned short id, char* name,
                                          tag_data_s* tag) {
    if (!names || !name)
        return 0;
    if (unsigned short holder = IsExistExportSymbolName(names, name, id))
        return holder;
    storeSymbolName(*this, reservedMap, names, id, name, tag);
    return id;
}

unsigned short CHalvane::AddExportAsset(unsigned short id, char* name, tag_data_s* tag) {
    return AddExportSymbols(exportAssets, id, name, tag);
}

// Returns the id of another character holding name, ignoring case, or 0 if none.
unsigned short CHalvane::IsExistExportSymbolName(SymbolNameMap* names, char* name,
                                                 unsigned short id) {
    if (!names || !name)
        return 0;
    // The optional is tested for presence rather than value. An indexed answer of 0 therefore
    // returns without falling back to the scan.
    if (auto holder = export_name_index::FindHolder(reservedMap, names, name, id))
        return *holder;
    // std::map iterates ids in ascending order, so the scan also finds the smallest holder, which
    // is the same answer the index gives.
    for (const auto& entry : *names)
        if (entry.first != id && strcasecmp(entry.second, name) == 0)
            return entry.first;
    return 0;
}

unsigned short CHalvane::IsExistExportAssetsName(char* name, unsigned short id) {
    return IsExistExportSymbolName(exportAssets, name, id);
}

unsigned short CHalvane::IsExistSymbolClass(char* name, unsigned short id) {
    return IsExistExportSymbolName(symbolClasses, name, id);
}

// Any kind other than kSymbolClass selects the export names.
unsigned short CHalvane::IsExistExportNames(unsigned int kind, char* name, unsigned short id) {
    return IsExistExportSymbolName(
        kind == tag_category::kSymbolClass ? symbolClasses : exportAssets, name, id);
}

// Returns the map's own storage, not a copy. It stays valid until the entry is renamed to a name
// of another length, removed or freed.
char* CHalvane::IsExistExportSymbolName(SymbolNameMap* names, unsigned short id) {
    if (!names)
        return nullptr;
    auto found = names->find(id);
    return found == names->end() ? nullptr : found->second;
}

char* CHalvane::IsExistExportAsset(unsigned short id) {
    return IsExistExportSymbolName(exportAssets, id);
}

char* CHalvane::IsExistSymbolClass(unsigned short id) {
    return IsExistExportSymbolName(symbolClasses, id);
}

// For "Hero", recordLength receives 9.
char* CHalvane::IsExistExportAsset(unsigned short id, unsigned int* recordLength) {
    char* name = IsExistExportAsset(id);
    if (name && recordLength)
        *recordLength = recordBodyLength(name);
    return name;
}

char* CHalvane::IsExistSymbolClass(unsigned short id, unsigned int* recordLength) {
    char* name = IsExistSymbolClass(id);
    if (name && recordLength)
        *recordLength = recordBodyLength(name);
    return name;
}

// The name of the tag that GetTag finds in the list for id, or null if there is none.
char* CHalvane::IsExistExportSymbolName(TagVector* list, unsigned short id) {
    tag_data_s* tag = GetTag(list, id, 0);
    return tag ? tag->name : nullptr;
}

// A defining tag is returned only for an id that has an export name.
tag_data_s* CHalvane::GetExportAssetTag(unsigned short id) {
    return IsExistExportAsset(id) ? FindTag(id) : nullptr;
}

tag_data_s* CHalvane::GetExportAssetRefTag(unsigned short id) {
    return GetExportAssetTag(id);
}

tag_data_s* CHalvane::GetSymbolClassTag(unsigned short id) {
    return IsExistSymbolClass(id) ? FindTag(id) : nullptr;
}

tag_data_s* CHalvane::GetSymbolClassRefTag(unsigned short id) {
    return GetSymbolClassTag(id);
}

// Code 0 means no error, so its text is null, as is the text of any code past the table.
const char* CHalvane::GetErrorText(unsigned int code) {
    static const char* const kTexts[] = {nullptr, "Export name is redundant",
                                         "Movie ends before its declared length",
                                         "Movie has more frames than a sprite can hold"};
    return code < std::size(kTexts) ? kTexts[code] : nullptr;
}

const char* CHalvane::GetLastErrorText() {
    return GetErrorText(lastErrorCode);
}

// No uniqueness test is made here, so two characters can end up holding the same name. The only
// refusal is for a null argument.
unsigned char CHalvane::ReplaceExportSymbolName(SymbolNameMap* names, tag_data_s* tag, char* name) {
    if (!names || !tag || !name)
        return 0;
    storeSymbolName(*this, reservedMap, names, tag->characterId, name, tag);
    return 1;
}

// Refuses a null tag or a name held by another character. A null map passes the test, but the
// replace then refuses it.
unsigned char CHalvane::UpdateExportSymbolName(SymbolNameMap* names, tag_data_s* tag, char* name) {
    if (!tag || IsExistExportSymbolName(names, name, tag->characterId))
        return 0;
    return ReplaceExportSymbolName(names, tag, name);
}

unsigned char CHalvane::UpdateExportAssetsName(tag_data_s* tag, char* name) {
    return UpdateExportSymbolName(exportAssets, tag, name);
}

unsigned char CHalvane::UpdateSymbolClassName(tag_data_s* tag, char* name) {
    return UpdateExportSymbolName(symbolClasses, tag, name);
}

unsigned char CHalvane::UpdateExportAssetsName(unsigned short id, char* name) {
    tag_data_s* tag = FindTag(id);
    return tag ? UpdateExportAssetsName(tag, name) : 0;
}

// The order matters: FollowChange must still read the old name before it is freed, and the entry
// leaves exportTagIds as well as the map.
unsigned char CHalvane::RemoveSymbol(SymbolNameMap* names, unsigned short id) {
    if (!names)
        return 0;
    auto found = names->find(id);
    if (found == names->end())
        return 0;
    export_name_index::NoteChanged(reservedMap, names);
    if (const uint16_t code = recordCodeOf(*this, names))
        export_records::FollowChange(*this, reservedMap, code, id, found->second, nullptr);
    std::free(found->second);
    names->erase(found);
    exportTagIds->erase(id);
    return 1;
}

unsigned char CHalvane::RemoveExportAsset(unsigned short id) {
    return RemoveSymbol(exportAssets, id);
}
unsigned char CHalvane::RemoveSymbolClass(unsigned short id) {
    return RemoveSymbol(symbolClasses, id);
}

// Delegates to a CFlashParser bound to this document.
unsigned char CHalvane::ReplaceExportAssetName(tag_data_s* tag, unsigned short id, char* name) {
    if (!tag)
        return 0;
    CFlashParser editor(this);
    return editor.ReplaceExportAssetName(tag, id, name);
}

tag_data_s* CHalvane::ReplaceExportAssetName(unsigned short tagId, unsigned short id, char* name) {
    tag_data_s* tag = FindTag(tagId);
    return ReplaceExportAssetName(tag, id, name) ? tag : nullptr;
}

// FollowFreeAll reads every name in the map, so it has to run before any name is freed.
void CHalvane::FreeAllSymbols(SymbolNameMap* names) {
    if (!names)
        return;
    export_name_index::NoteChanged(reservedMap, names);
    if (const uint16_t code = recordCodeOf(*this, names))
        export_records::FollowFreeAll(*this, reservedMap, code, *names);
    for (auto& entry : *names)
        std::free(entry.second);
    names->clear();
}

void CHalvane::FreeAllExportAssets() {
    FreeAllSymbols(exportAssets);
}
void CHalvane::FreeAllSymbolClasses() {
    FreeAllSymbols(symbolClasses);
}
void CHalvane::FreeExportSymbolTags() {}

// Writes one single-entry record. An id of 0 or a null name writes nothing and returns out
// unchanged.
unsigned char* CHalvane::WriteExportSymbol(unsigned char* out, unsigned short code,
                                           unsigned short id, char* name, unsigned char* written) {
    if (id == 0 || !name) {
        if (written)
            *written = 0;
        return out;
    }
    unsigned int body = recordBodyLength(name);
    // A long-form header is a marker word followed by a 32-bit length. Otherwise the code and
    // length share one 16-bit word.
    if (tag_header::LengthNeedsLongForm(body)) {
        out = WriteUInt16(out, static_cast<uint16_t>((code << 6) | tag_header::kLongLengthMark));
        out = WriteUInt32(out, body);
    } else {
        out = WriteUInt16(out, static_cast<uint16_t>((code << 6) | body));
    }
    // The entry count is always 1, then the id, then the name with its NUL. The return value
    // points just past that NUL.
    out = WriteUInt16(out, 1);
    out = WriteUInt16(out, id);
    size_t nameLength = std::strlen(name);
    std::memcpy(out, name, nameLength + 1);
    if (written)
        *written = 1;
    return out + nameLength + 1;
}

unsigned char* CHalvane::WriteExportAsset(unsigned char* out, unsigned short id, char* name,
                                          unsigned char* written) {
    return WriteExportSymbol(out, tag_code::ExportAssets, id, name, written);
}

unsigned char* CHalvane::WriteSymbolClass(unsigned char* out, unsigned short id, char* name,
                                          unsigned char* written) {
    return WriteExportSymbol(out, tag_code::SymbolClass, id, name, written);
}

unsigned char* CHalvane::WriteExportSymbol(unsigned char* out, unsigned short code,
                                           unsigned short id, SymbolNameMap* names,
                                           unsigned char* written) {
    // An id missing from the map yields a null name, so nothing is written.
    return WriteExportSymbol(out, code, id, IsExistExportSymbolName(names, id), written);
}

unsigned char* CHalvane::WriteExportAsset(unsigned char* out, unsigned short id,
                                          unsigned char* written) {
    return WriteExportSymbol(out, tag_code::ExportAssets, id, exportAssets, written);
}

unsigned char* CHalvane::WriteSymbolClass(unsigned char* out, unsigned short id,
                                          unsigned char* written) {
    return WriteExportSymbol(out, tag_code::SymbolClass, id, symbolClasses, written);
}

// The code argument is unused. The total is one single-entry record per map entry, each sized by
// recordTagLength.
unsigned int CHalvane::GetExportSymbolTagsLength(unsigned short, SymbolNameMap* names) {
    unsigned int total = 0;
    if (names)
        for (const auto& entry : *names)
            total += recordTagLength(entry.second);
    return total;
}

// The sum over both maps, export names first and then symbol classes.
unsigned int CHalvane::GetExportSymbolTagsLength() {
    return GetExportSymbolTagsLength(tag_code::ExportAssets, exportAssets) +
           GetExportSymbolTagsLength(tag_code::SymbolClass, symbolClasses);
}
