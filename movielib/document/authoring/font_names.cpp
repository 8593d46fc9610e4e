// Font names of DefineFont2/3 bodies read with or without their NUL, and the document's copies
// of the names that hold none.

#include "document/authoring/font_names.h"

#include "records/font_name_bytes.h"

namespace font_names {

namespace {

// Id, flags byte and language code come before the length byte.
constexpr size_t kLengthByteOffset = 4;

constexpr reserved_slots::Slot<font_name_bytes::NameCopies> kCopiesSlot{
    reserved_slots::kFontNameCopies};

} // namespace

const char* NameOf(ReservedSlots* slots, const uint8_t* body, size_t length) {
    if (!body || length <= kLengthByteOffset)
        return nullptr;
    const std::string_view counted =
        font_name_bytes::CountedName(body + kLengthByteOffset, length - kLengthByteOffset);
    return font_name_bytes::AsCString(counted, slots ? &reserved_slots::Ensure(slots, kCopiesSlot)
                                                     : nullptr);
}

void Forget(ReservedSlots* slots) {
    reserved_slots::Drop(slots, kCopiesSlot);
}

} // namespace font_names
