// The output settings that a loaded movie carries: its high-quality action and its required
// library version (QXF tag 800).

#include "CHalvane.h"

void CHalvane::SetHighQualityTag(tag_data_s* tag) {
    if (!highQualityTag)
        highQualityTag = tag;
}

// Tag 800: u8 major, u8 minor, u16 build; a field beyond the body reads as 0. The loaded tag is
// never written again: a QXF write makes its own from the required version.
void CHalvane::SetRequiredLibVersion(tag_data_s* tag, unsigned char write) {
    tag->writeState = 1;
    requiredVersionWrite = write;
    auto byteAt = [tag](uint32_t offset) -> uint8_t {
        return (tag->body && offset < tag->length) ? tag->body[offset] : 0;
    };
    requiredLibVersion.major = byteAt(0);
    requiredLibVersion.minor = byteAt(1);
    requiredLibVersion.build = static_cast<uint16_t>(byteAt(2) | (byteAt(3) << 8));
}
