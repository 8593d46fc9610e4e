// Device tag 600: the movie-wide constant table that the loader gathers from ConstantPools.

#include "CHalvane.h"

#include <cstdlib>
#include <cstring>

unsigned char CHalvane::AddConstantPoolTag() {
    uint64_t length = 2;
    for (const char* text : constantTable)
        length += std::strlen(text) + 1;
    auto* body = static_cast<uint8_t*>(std::calloc(length + 1, 1));
    uint8_t* out = WriteUInt16(body, static_cast<uint16_t>(constantTable.size()));
    for (const char* text : constantTable)
        out = WriteString(out, text);
    if (!constantPoolTag) {
        constantPoolTag = AllocTag(600, 0, 0, nullptr, 0, 0, nullptr, 0);
        constantPoolTag->flags |= kTagHeldOutsideList;
    }
    TagTakeBody(constantPoolTag, body, static_cast<uint32_t>(length));
    constantPoolTag->longHeader = IsLongTag(600, constantPoolTag->length);
    constantPoolTag->headerSize = constantPoolTag->longHeader ? 6 : 2;
    return 1;
}

void CHalvane::FreeConstantPoolTag() {
    if (constantPoolTag && (constantPoolTag->flags & kTagHeldOutsideList))
        FreeTag(constantPoolTag);
    constantPoolTag = nullptr;
}
