#pragma once

// Font names of DefineFont2 and DefineFont3 bodies: FontNameLen bytes after the id, flags and
// language bytes, with or without a NUL among them (Flash MX leaves it out, later versions count
// it in). A name without its NUL is no C string in place; the document keeps a copy of each such
// name for as long as it lives.

#include "document/reserved_slots.h"

#include <cstddef>
#include <cstdint>

namespace font_names {

using reserved_slots::ReservedSlots;

// The name of the body as a C string: in place when its bytes hold the NUL, else the document's
// copy; null when the body has no name bytes or its name runs past the body.
const char* NameOf(ReservedSlots* slots, const uint8_t* body, size_t length);

// Drops the copies; the names handed out before are no longer valid.
void Forget(ReservedSlots* slots);

} // namespace font_names
