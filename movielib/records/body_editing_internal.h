#pragma once

// Helpers shared by the files that rewrite tag bodies in place.

#include "SWFTagData.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace body_editing {

// Drops an earlier edit of the record: its converted body and the marks that go with it.
inline void ReleaseEarlierEdit(tag_data_s* tag) {
    TagReleaseConvertedBody(tag);
    tag->flags &= static_cast<uint8_t>(~kTagWriteConverted);
    tag->convertedCode = 0;
    tag->convertedQuality = 255;
}

// Whether the record's name is borrowed from its body, so that it must follow a new body.
inline bool NameBorrowedFromBody(const tag_data_s* tag) {
    if (!tag->name || TagOwns(tag, kTagOwnsName) || !tag->body)
        return false;
    const auto* name = reinterpret_cast<const uint8_t*>(tag->name);
    return name >= tag->body && name < tag->body + tag->length;
}

// Length of a string that may run to end without its NUL.
inline size_t BoundedLength(const char* text, const uint8_t* end) {
    if (!text)
        return 0;
    const auto* start = reinterpret_cast<const uint8_t*>(text);
    if (!end || end <= start)
        return 0;
    const void* nul = std::memchr(start, 0, static_cast<size_t>(end - start));
    return nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - start)
               : static_cast<size_t>(end - start);
}

// A heap copy of the writer's bytes, null for none. Like every body the library lends, it is
// followed by one zero byte, so that strings read from it in place are terminated.
inline uint8_t* CopyBytes(const uint8_t* bytes, size_t size) {
    if (!bytes || size == 0)
        return nullptr;
    auto* copy = static_cast<uint8_t*>(std::malloc(size + 1));
    if (!copy)
        return nullptr;
    std::memcpy(copy, bytes, size);
    copy[size] = 0;
    return copy;
}

} // namespace body_editing
