#pragma once

// The body of an ExportAssets or SymbolClass record: a u16 count, then each entry's u16
// character id and its name with the NUL.

#include "records/byte_order.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace export_entries {

inline std::string_view NameOf(const char* name) {
    return name;
}
inline std::string_view NameOf(std::string_view name) {
    return name;
}

// A heap body for the (id, name) pairs, with one zero byte past its length as loaded bodies
// have; null when it cannot be allocated or its length passes 32 bits.
template <typename Entries> uint8_t* NewBody(const Entries& entries, uint32_t* length) {
    uint64_t size = 2;
    for (const auto& entry : entries)
        size += 2 + NameOf(entry.second).size() + 1;
    if (size > UINT32_MAX)
        return nullptr;
    auto* body = static_cast<uint8_t*>(std::calloc(size + 1, 1));
    if (!body)
        return nullptr;
    uint8_t* at = byte_order::storeLittleEndian(body, static_cast<uint16_t>(entries.size()), 2);
    for (const auto& [id, name] : entries) {
        at = byte_order::storeLittleEndian(at, id, 2);
        const std::string_view text = NameOf(name);
        std::memcpy(at, text.data(), text.size());
        at += text.size() + 1;
    }
    *length = static_cast<uint32_t>(size);
    return body;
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

    // The name at the cursor, in place; a name cut by the body's end ends there.
    std::string_view ReadName() {
        const size_t available = static_cast<size_t>(end_ - cursor_);
        const void* nul = std::memchr(cursor_, 0, available);
        const size_t length = nul ? static_cast<const uint8_t*>(nul) - cursor_ : available;
        const std::string_view name(reinterpret_cast<const char*>(cursor_), length);
        cursor_ += nul ? length + 1 : length;
        return name;
    }

private:
    const uint8_t* cursor_;
    const uint8_t* end_;
};

using EntryView = std::pair<uint16_t, std::string_view>;

// The entries of a body as its count announces them, up to where the body ends; each name
// points into the body.
inline std::vector<EntryView> ReadEntries(const uint8_t* body, uint32_t length) {
    std::vector<EntryView> entries;
    EntryReader reader(body, length);
    uint16_t count = 0;
    if (!reader.ReadU16(&count))
        return entries;
    for (uint16_t entry = 0; entry < count; ++entry) {
        uint16_t id = 0;
        if (!reader.ReadU16(&id) || reader.AtEnd())
            break;
        entries.emplace_back(id, reader.ReadName());
    }
    return entries;
}

} // namespace export_entries
