#pragma once

// The body of an ExportAssets or SymbolClass record: a u16 count, then each entry's u16
// character id and its name with the NUL.

#include "records/byte_order.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace export_entries {

// A heap body for the (id, name) pairs, with one zero byte past its length as loaded bodies
// have; null when it cannot be allocated or its length passes 32 bits.
template <typename Entries> uint8_t* NewBody(const Entries& entries, uint32_t* length) {
    uint64_t size = 2;
    for (const auto& entry : entries)
        size += 2 + std::strlen(entry.second) + 1;
    if (size > UINT32_MAX)
        return nullptr;
    auto* body = static_cast<uint8_t*>(std::calloc(size + 1, 1));
    if (!body)
        return nullptr;
    uint8_t* at = byte_order::storeLittleEndian(body, static_cast<uint16_t>(entries.size()), 2);
    for (const auto& [id, name] : entries) {
        at = byte_order::storeLittleEndian(at, id, 2);
        const size_t nameLength = std::strlen(name) + 1;
        std::memcpy(at, name, nameLength);
        at += nameLength;
    }
    *length = static_cast<uint32_t>(size);
    return body;
}

} // namespace export_entries
