// CFlashParser: DefineEditText bodies read and their text replaced.

#include "records/body_editing_internal.h"
#include "records/parser_internal.h"

#include "CSWFOutput.h"

using namespace parser;
using namespace body_editing;

namespace {

// Writes exactly length bytes and then a terminating zero, so the copy always ends with a NUL,
// whatever byte followed those length bytes in the source.
void writeBoundedString(CSWFOutput& out, const char* text, size_t length) {
    out.WriteBuffer(reinterpret_cast<const uint8_t*>(text), static_cast<int>(length));
    out.WriteUInt8(0);
}

} // namespace

// The fields of a DefineEditText up to its initial text. HasFontClass names a font class
// between the font id and the font height.
void CFlashParser::ReadTextFieldHeader(tag_data_s* tag, SWFTextField_s* field, uint8_t remap) {
    *field = SWFTextField_s{};
    // The id's address and the two-byte check are taken before GetWord moves the cursor, so
    // ChangeTagId gets the place of the id bytes, and a remap is only attempted when both bytes
    // were there.
    uint8_t* idAt = GetInputBufferCurPtr();
    const bool hasId = GetRemainBytes() >= 2;
    field->id = GetWord();
    if (tag && remap && hasId)
        field->id = ChangeTagId(idAt, field->id, tag);
    else if (tag)
        tag->characterId = field->id;
    GetRect(&field->bounds);
    field->flags = GetWord();
    const uint16_t flags = field->flags;
    if (flags & kTextFieldHasFont)
        field->fontId = RemapIdAtCursor(remap);
    if (flags & kTextFieldHasFontClass)
        field->fontClass = GetString(nullptr);
    // The font height follows when either a font id or a font class was read, the same rule
    // ReplaceTextField uses when it writes the height back.
    if (flags & (kTextFieldHasFont | kTextFieldHasFontClass))
        field->fontHeight = GetWord();
    if (flags & kTextFieldHasTextColor)
        GetRGBA(&field->r, &field->g, &field->b, &field->a);
    if (flags & kTextFieldHasMaxLength)
        field->maxLength = GetWord();
    if (flags & kTextFieldHasLayout) {
        field->align = GetByte();
        field->leftMargin = GetWord();
        field->rightMargin = GetWord();
        field->indent = GetWord();
        field->leading = GetWord();
    }
    // The variable name is read whatever the flags say; the cursor then rests at the initial text,
    // if there is one.
    field->variableName = GetString(nullptr);
}

void CFlashParser::ParseDefineTextField(tag_data_s* tag, SWFTextField_s* field, uint8_t remap) {
    if (!field)
        return;
    ReadTextFieldHeader(tag, field, remap);
    // Without HasText, initialText and its length keep the values from the reset at the start of
    // ReadTextFieldHeader.
    if (field->flags & kTextFieldHasText) {
        unsigned length = 0;
        field->initialText = GetString(&length);
        field->initialTextLength = length;
    }
}

void CFlashParser::ParseDefineTextField(tag_data_s* tag, char** variableName, char** initialText,
                                        unsigned* initialTextLength, uint8_t remap) {
    SWFTextField_s field;
    ParseDefineTextField(tag, &field, remap);
    if (variableName)
        *variableName = field.variableName;
    if (initialText)
        *initialText = field.initialText;
    if (initialTextLength)
        *initialTextLength = field.initialTextLength;
}

uint8_t CFlashParser::ParseTextTag(tag_data_s* tag, char** variableName, char** text,
                                   unsigned* textLength, uint8_t remap) {
    if (!tag)
        return 0;
    switch (tag->code) {
    case tag_code::DefineText:
    case tag_code::DefineText2:
        // DefineText and DefineText2 have no single text to return, so the text outputs are
        // cleared; ParseDefineText gets 1 for DefineText and 2 for DefineText2.
        if (text)
            *text = nullptr;
        if (textLength)
            *textLength = 0;
        ParseDefineText(tag, tag->code == tag_code::DefineText ? 1 : 2, remap);
        return 1;
    case tag_code::DefineEditText:
        ParseDefineTextField(tag, variableName, text, textLength, remap);
        return 1;
    default:
        return 0;
    }
}

// Rebuilds the DefineEditText at the cursor with a new initial text, colour and bounds. A font
// dropped with fontOption 0 or more takes its font class with it.
uint8_t CFlashParser::ReplaceTextField(tag_data_s* tag, char* newText, uint8_t inPlace,
                                       int fontOption, tagRGBA* colour, _VyRect* bounds) {
    if (!tag)
        return 0;
    // This runs even when the call then returns 0 because there is neither an in-place edit nor a
    // new text.
    ReleaseEarlierEdit(tag);
    if (!inPlace && !newText)
        return 0;

    SWFTextField_s old;
    // The header is read with a null tag and remap 0, so the tag's character id is left alone; the
    // cursor ends after the variable name.
    ReadTextFieldHeader(nullptr, &old, 0);
    const uint8_t* end = GetInputBufferEndPtr();
    const size_t fontClassLength = BoundedLength(old.fontClass, end);
    const size_t variableNameLength = BoundedLength(old.variableName, end);

    uint16_t flags = old.flags;
    // Any fontOption of 0 or more clears both font bits, so the font id, class and height are all
    // left out; a negative fontOption keeps them as they were.
    if (fontOption >= 0)
        flags &= static_cast<uint16_t>(~(kTextFieldHasFont | kTextFieldHasFontClass));
    // HasText is only ever added: if the old field had text and newText is null, an empty string
    // is written in its place.
    if (newText)
        flags |= kTextFieldHasText;

    CSWFOutput out;
    out.WriteUInt16(old.id);
    out.WriteRect(bounds ? bounds : &old.bounds);
    out.WriteUInt16(flags);
    if (flags & kTextFieldHasFont)
        out.WriteUInt16(old.fontId);
    if (flags & kTextFieldHasFontClass)
        writeBoundedString(out, old.fontClass, fontClassLength);
    if (flags & (kTextFieldHasFont | kTextFieldHasFontClass))
        out.WriteUInt16(old.fontHeight);
    if (flags & kTextFieldHasTextColor) {
        // A colour is written only when the old field already had one; a colour passed for a field
        // without HasTextColor is ignored.
        const tagRGBA oldColour = {old.r, old.g, old.b, old.a};
        const tagRGBA& c = colour ? *colour : oldColour;
        out.writeColor(c.r, c.g, c.b, c.a);
    }
    if (flags & kTextFieldHasMaxLength)
        out.WriteUInt16(old.maxLength);
    if (flags & kTextFieldHasLayout) {
        out.WriteUInt8(old.align);
        out.WriteUInt16(old.leftMargin);
        out.WriteUInt16(old.rightMargin);
        out.WriteUInt16(old.indent);
        out.WriteUInt16(old.leading);
    }
    // The offset is recorded so that, once the body moves into rebuilt, the tag's name can point
    // at the variable name inside it.
    const size_t variableNameOffset = out.GetBufferSize();
    writeBoundedString(out, old.variableName, variableNameLength);
    if (flags & kTextFieldHasText)
        out.WriteString(newText ? newText : "");

    const size_t size = out.GetBufferSize();
    // The bytes are copied because out and its buffer go away when this function returns.
    uint8_t* rebuilt = CopyBytes(out.GetBuffer(), size);
    if (!rebuilt)
        return 0;
    if (inPlace) {
        // This is asked before TagTakeBody swaps the body. If the name pointed into the old body,
        // it is pointed again at the copy of the variable name in the new one.
        const bool nameFollowsBody = NameBorrowedFromBody(tag);
        TagTakeBody(tag, rebuilt, static_cast<uint32_t>(size));
        if (nameFollowsBody)
            TagLendName(tag, reinterpret_cast<char*>(rebuilt + variableNameOffset));
        // In place, the body itself is replaced and the converted-write flag is cleared. Otherwise
        // the rebuilt bytes go in as the converted body and the flag is set.
        tag->flags &= static_cast<uint8_t>(~kTagWriteConverted);
    } else {
        TagTakeConvertedBody(tag, rebuilt, static_cast<uint32_t>(size));
        tag->flags |= kTagWriteConverted;
    }
    return 1;
}
