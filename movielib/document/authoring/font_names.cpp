// Font names of DefineFont2/3 bodies read with or without their NUL, and the document's copies
// of the names that hold none.

#include "document/authoring/font_names.h"

#include <cstring>
#include <set>
#include <string>
#include <string_view>

namespace font_names {

namespace {

// Id, flags byte and language code come before the length byte.
constexpr size_t kLengthByteOffset = 4;
constexpr size_t kNameOffset = kLengthByteOffset + 1;

// Each distinct name once: a copy stays where it is while the set lives.
using NameCopies = std::set<std::string, std::less<>>;

constexpr reserved_slots::Slot<NameCopies> kCopiesSlot{reserved_slots::kFontNameCopies};

} // namespace

const char* NameOf(ReservedSlots* slots, const uint8_t* body, size_t length) {
    if (!body || length < kNameOffset)
        return nullptr;
    const size_t counted = body[kLengthByteOffset];
    if (counted == 0 || counted > length - kNameOffset)
        return nullptr;
    const char* name = reinterpret_cast<const char*>(body + kNameOffset);
    if (std::memchr(name, 0, counted))
        return name;
    if (!slots)
        return nullptr;
    NameCopies& copies = reserved_slots::Ensure(slots, kCopiesSlot);
    const std::string_view unterminated(name, counted);
    auto held = copies.find(unterminated);
    if (held == copies.end())
        held = copies.emplace(unterminated).first;
    return held->c_str();
}

void Forget(ReservedSlots* slots) {
    reserved_slots::Drop(slots, kCopiesSlot);
}

} // namespace font_names
