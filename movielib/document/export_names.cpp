// Export names (ExportAssets, 56) and symbol classes (SymbolClass, 76): two maps from character
// id to a name owned by the map. A defining record that carries one of these names holds its
// own copy, so that renaming or removing an entry never leaves it pointing at freed text.

#include "CHalvane.h"

#include "CFlashParser.h"
#include "character_definitions.h"
#include "export_entries.h"
#include "export_name_index.h"
#include "records/byte_order.h"
#include "records/tag_categories.h"
#include "records/tag_codes.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <strings.h>
#include <utility>
#include <vector>

namespace {

constexpr unsigned int kRecordOverhead = 5; // count, id and the name's NUL

unsigned int recordBodyLength(const char* name) {
    return static_cast<unsigned int>(std::strlen(name)) + kRecordOverhead;
}

unsigned int recordTagLength(const char* name) {
    unsigned int body = recordBodyLength(name);
    return body + tag_header::SizeForLength(body);
}

void giveRecordName(tag_data_s* tag, const char* name) {
    CHalvane::UpdateTagName(tag, const_cast<char*>(name),
                            static_cast<unsigned int>(std::strlen(name)));
}

// A reader over a loaded entry list that never looks past the body.
class EntryReader {
public:
    EntryReader(const uint8_t* body, uint32_t length)
        : cursor_(body), end_(body ? body + length : body) {}

    bool ReadU16(uint16_t* value) {
        if (end_ - cursor_ < 2)
            return false;
        *value = static_cast<uint16_t>(cursor_[0] | (cursor_[1] << 8));
        cursor_ += 2;
        return true;
    }

    bool AtEnd() const { return cursor_ >= end_; }

    // A heap copy of the name at the cursor; a name cut by the body's end ends there.
    char* TakeName() {
        size_t available = static_cast<size_t>(end_ - cursor_);
        const void* nul = std::memchr(cursor_, 0, available);
        size_t length = nul ? static_cast<const uint8_t*>(nul) - cursor_ : available;
        char* name = strndup(reinterpret_cast<const char*>(cursor_), length);
        cursor_ += nul ? length + 1 : length;
        return name;
    }

private:
    const uint8_t* cursor_;
    const uint8_t* end_;
};

// The entries of a loaded ExportAssets or SymbolClass body that its maps do not file, in
// their loaded order.
class KeptEntries {
public:
    KeptEntries() = default;
    KeptEntries(const KeptEntries&) = delete;
    KeptEntries& operator=(const KeptEntries&) = delete;
    ~KeptEntries() {
        for (auto& entry : entries_)
            std::free(entry.second);
    }

    // False when there is no name to add, as when its copy could not be allocated.
    bool Add(uint16_t id, char* name) {
        if (name)
            entries_.emplace_back(id, name);
        return name != nullptr;
    }
    bool Empty() const { return entries_.empty(); }

    // The record's body becomes these entries alone; false when it could not be allocated.
    bool Become(tag_data_s* tag) const {
        uint32_t length = 0;
        uint8_t* body = export_entries::NewBody(entries_, &length);
        if (!body)
            return false;
        TagTakeBody(tag, body, length);
        tag->headerSize = tag_header::SizeFor(tag->code, length);
        tag->longHeader = tag->headerSize == tag_header::kLongSize ? 1 : 0;
        return true;
    }

private:
    std::vector<std::pair<uint16_t, char*>> entries_;
};

// Whether the tag writer writes the names of id after this record: it follows each written
// defining tag that has a character id with them.
bool isWrittenAfter(const tag_data_s* defining, unsigned short id) {
    return defining && defining->characterId == id && character_definition::IsNamedAfter(defining);
}

// Gives id the name; a record that carried the old name, or none, carries the new one.
void storeSymbolName(export_name_index::ReservedSlots* slots, CHalvane::SymbolNameMap* names,
                     unsigned short id, const char* name, tag_data_s* tag) {
    auto found = names->find(id);
    if (found == names->end()) {
        found = names->emplace(id, CSWFInput::StrDup(name)).first;
        export_name_index::NoteFiled(slots, names, id, found->second);
    } else {
        export_name_index::NoteChanged(slots, names);
        if (tag && tag->name && std::strcmp(tag->name, found->second) == 0)
            TagReleaseName(tag);
        if (std::strlen(found->second) == std::strlen(name)) {
            std::memcpy(found->second, name, std::strlen(name));
        } else {
            std::free(found->second);
            found->second = CSWFInput::StrDup(name);
        }
    }
    if (tag && !tag->name)
        giveRecordName(tag, found->second);
}

} // namespace

unsigned short CHalvane::AddExportSymbols(SymbolNameMap* names, tag_data_s* tag) {
    if (!names || !tag)
        return 0;
    EntryReader reader(tag->body, tag->length);
    uint16_t count = 0;
    if (!reader.ReadU16(&count))
        return 0;
    unsigned short added = 0;
    KeptEntries kept;
    for (uint16_t entry = 0; entry < count; ++entry) {
        uint16_t id = 0;
        if (!reader.ReadU16(&id) || reader.AtEnd())
            break;
        char* name = reader.TakeName();
        if (!name) {
            memoryRefused = 1;
            continue;
        }
        // The main timeline has no defining record to follow, and a name that another
        // character holds stays with it: both stay in the loaded record.
        if (id == 0) {
            kept.Add(id, name);
            continue;
        }
        if (IsExistExportSymbolName(names, name, id)) {
            lastErrorCode = 1;
            kept.Add(id, name);
            continue;
        }
        tag_data_s* defining = FindTag(id);
        auto inserted = names->emplace(id, name);
        if (inserted.second) {
            export_name_index::NoteFiled(reservedMap, names, id, name);
            ++added;
            // A character defined by a tag the writer does not follow with its names (or not
            // defined in this movie) keeps its name in the loaded record as well.
            if (!isWrittenAfter(defining, id) && !kept.Add(id, CSWFInput::StrDup(name)))
                memoryRefused = 1;
        } else if (std::strcmp(inserted.first->second, name) != 0) {
            kept.Add(id, name);
        } else {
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
    if (kept.Empty()) {
        tag->writeState = 1;
    } else if (!kept.Become(tag)) {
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

unsigned short CHalvane::AddExportSymbols(SymbolNameMap* names, unsigned short id, char* name,
                                          tag_data_s* tag) {
    if (!names || !name)
        return 0;
    if (unsigned short holder = IsExistExportSymbolName(names, name, id))
        return holder;
    storeSymbolName(reservedMap, names, id, name, tag);
    return id;
}

unsigned short CHalvane::AddExportAsset(unsigned short id, char* name, tag_data_s* tag) {
    return AddExportSymbols(exportAssets, id, name, tag);
}

unsigned short CHalvane::IsExistExportSymbolName(SymbolNameMap* names, char* name,
                                                 unsigned short id) {
    if (!names || !name)
        return 0;
    if (auto holder = export_name_index::FindHolder(reservedMap, names, name, id))
        return *holder;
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

unsigned short CHalvane::IsExistExportNames(unsigned int kind, char* name, unsigned short id) {
    return IsExistExportSymbolName(
        kind == tag_category::kSymbolClass ? symbolClasses : exportAssets, name, id);
}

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

char* CHalvane::IsExistExportSymbolName(TagVector* list, unsigned short id) {
    tag_data_s* tag = GetTag(list, id, 0);
    return tag ? tag->name : nullptr;
}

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

const char* CHalvane::GetErrorText(unsigned int code) {
    static const char* const kTexts[] = {nullptr, "Export name is redundant",
                                         "Movie ends before its declared length",
                                         "Movie has more frames than a sprite can hold"};
    return code < std::size(kTexts) ? kTexts[code] : nullptr;
}

const char* CHalvane::GetLastErrorText() {
    return GetErrorText(lastErrorCode);
}

unsigned char CHalvane::ReplaceExportSymbolName(SymbolNameMap* names, tag_data_s* tag, char* name) {
    if (!names || !tag || !name)
        return 0;
    storeSymbolName(reservedMap, names, tag->characterId, name, tag);
    return 1;
}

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

unsigned char CHalvane::RemoveSymbol(SymbolNameMap* names, unsigned short id) {
    if (!names)
        return 0;
    auto found = names->find(id);
    if (found == names->end())
        return 0;
    export_name_index::NoteChanged(reservedMap, names);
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

void CHalvane::FreeAllSymbols(SymbolNameMap* names) {
    if (!names)
        return;
    export_name_index::NoteChanged(reservedMap, names);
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

unsigned char* CHalvane::WriteExportSymbol(unsigned char* out, unsigned short code,
                                           unsigned short id, char* name, unsigned char* written) {
    if (id == 0 || !name) {
        if (written)
            *written = 0;
        return out;
    }
    unsigned int body = recordBodyLength(name);
    if (tag_header::LengthNeedsLongForm(body)) {
        out = WriteUInt16(out, static_cast<uint16_t>((code << 6) | tag_header::kLongLengthMark));
        out = WriteUInt32(out, body);
    } else {
        out = WriteUInt16(out, static_cast<uint16_t>((code << 6) | body));
    }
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

unsigned int CHalvane::GetExportSymbolTagsLength(unsigned short, SymbolNameMap* names) {
    unsigned int total = 0;
    if (names)
        for (const auto& entry : *names)
            total += recordTagLength(entry.second);
    return total;
}

unsigned int CHalvane::GetExportSymbolTagsLength() {
    return GetExportSymbolTagsLength(tag_code::ExportAssets, exportAssets) +
           GetExportSymbolTagsLength(tag_code::SymbolClass, symbolClasses);
}
