// CSWFTextField: writes the DefineEditText tag.

#include "swf_text_field.h"

#include <algorithm>

// The DefineEditText body, in the published order of its fields.
int CSWFTextField::WriteTag(uint32_t) {
    const SWFEditTextRecord_s& field = *record_;
    const bool hasText = textLength_ > 0;
    // In the holder UseOutlines marks a field whose codes its font collects; the body never
    // asks the player for outlines.
    uint16_t flags = static_cast<uint16_t>(field.flags & ~kTextFieldUseOutlines);
    if (hasText)
        flags |= kTextFieldHasText;

    ResetBuffer();
    WriteUInt16(field.characterId);
    _VyRect bounds = field.bounds;
    WriteRect(&bounds);
    WriteUInt16(flags);
    if (flags & kTextFieldHasFont) {
        WriteUInt16(field.fontId);
        WriteUInt16(field.fontHeight);
    }
    if (flags & kTextFieldHasTextColor)
        writeColor(field.textColor.r, field.textColor.g, field.textColor.b, field.textColor.a);
    if (flags & kTextFieldHasMaxLength)
        WriteUInt16(static_cast<uint16_t>(std::min<uint32_t>(field.maxLength, UINT16_MAX)));
    if (flags & kTextFieldHasLayout) {
        WriteUInt8(field.align);
        WriteUInt16(field.leftMargin);
        WriteUInt16(field.rightMargin);
        WriteUInt16(field.indent);
        WriteUInt16(field.leading);
    }
    WriteString(field.variableName);
    if (hasText)
        WriteString(field.initialText);
    return 1;
}
