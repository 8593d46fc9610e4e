// Device fonts (DefineFont2, 48, without glyphs) and text fields (DefineEditText, 37) placed on
// the main timeline.

#include "CHalvane.h"

#include "CSWFOutput.h"
#include "CxUTF8.h"
#include "SWFTextRecords.h"
#include "document/authoring/authoring_tags.h"
#include "records/tag_codes.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The font flags byte carries this bit only for output versions 6 and up; older versions get a
// zero flags byte.
constexpr uint8_t kWideCodes = 0x04;
constexpr uint8_t kFirstWideCodesVersion = 6;
constexpr uint8_t kFirstUtf8Version = 6;
// The name length byte counts the name's bytes without a NUL, as the movies of Flash store it.
constexpr size_t kMaxFontNameLength = 255;
// Used only when the caller passes zero flags; the five presence bits are then set again from the
// arguments.
constexpr uint16_t kDefaultTextFieldFlags = 0x1241;
constexpr uint16_t kNoGlyphsCodeTableOffset = 2;

// Scales, truncates toward zero through a 64-bit integer, then narrows to 16 bits; with a factor
// of 20, a value of 12.7 gives 254.
uint16_t toTwips(double value, double factor) {
    return static_cast<uint16_t>(static_cast<int64_t>(value * factor));
}

// Each presence bit is forced to match its argument, so the bits never announce a field that is
// not written. For example, a maxLength of 0 clears HasMaxLength even if the caller set it, and a
// null colour clears HasTextColor.
uint16_t textFieldFlags(uint16_t flags, uint16_t fontId, const char* text, int maxLength,
                        const SWFTextOption_s* layout, const tagRGBA* colour) {
    if (flags == 0)
        flags = kDefaultTextFieldFlags;
    auto choose = [&flags](uint16_t bit, bool on) {
        flags = on ? static_cast<uint16_t>(flags | bit) : static_cast<uint16_t>(flags & ~bit);
    };
    choose(kTextFieldHasFont, fontId != 0);
    choose(kTextFieldHasText, text && *text);
    choose(kTextFieldHasMaxLength, maxLength >= 1);
    choose(kTextFieldHasLayout, layout != nullptr);
    choose(kTextFieldHasTextColor, colour != nullptr);
    return flags;
}

// The initial text: UTF-8 for the versions that read it, else the caller's bytes.
void writeInitialText(CSWFOutput& out, const char* text, uint8_t version) {
    // The converted copy is released with free after it is written; if conversion fails or yields
    // null, the caller's bytes are written unchanged.
    char* utf8 = nullptr;
    if (version >= kFirstUtf8Version && CxUTF8::ConvertMultibyteToUTF8(text, 0, &utf8, nullptr) &&
        utf8) {
        out.WriteString(utf8);
        std::free(utf8);
        return;
    }
    out.WriteString(text);
}

} // namespace

// Writes a DefineFont2 body with no glyphs, taking the next character id from maxId. Returns 0
// when no id is left or the tag is not added.
unsigned short CHalvane::AddBrowserFont(char* name) {
    uint16_t id = 0;
    if (!authoring::TakeNext(maxId, 0, &id))
        return 0;
    // strnlen caps the name at 255 bytes, so its length fits the single length byte written below.
    const size_t nameLength = name ? strnlen(name, kMaxFontNameLength) : 0;
    CSWFOutput out;
    out.WriteUInt16(id);
    out.WriteUInt8(outputHeader.version >= kFirstWideCodesVersion ? kWideCodes : 0);
    out.WriteUInt8(0); // language
    out.WriteUInt8(static_cast<uint8_t>(nameLength));
    if (nameLength)
        out.WriteBuffer(reinterpret_cast<uint8_t*>(name), static_cast<int>(nameLength));
    out.WriteUInt16(0); // glyphs
    out.WriteUInt16(kNoGlyphsCodeTableOffset);
    return AddTag(tag_code::DefineFont2, id, 0, out.GetBuffer(), out.GetBufferSize(), 0) ? id : 0;
}

// Only device fonts are authored here; any other request returns 0.
unsigned short CHalvane::AddFont(char* name, unsigned char deviceFont) {
    return deviceFont ? AddBrowserFont(name) : 0;
}

unsigned short CHalvane::AddTextField(char* text, char* fontName, int fontHeight, tagRGBA* colour,
                                      _VyRect bounds, int maxLength, SWFTextOption_s* layout,
                                      char* variableName, _VyMatrix* matrix, char* instanceName,
                                      SWFActionCompiledList_s* actions, unsigned short flags) {
    // An existing font with this name is reused. If adding a new one fails, fontId stays 0 and the
    // HasFont bit is cleared.
    uint16_t fontId = IsExistFontName(fontName);
    if (fontId == 0)
        fontId = AddBrowserFont(fontName);
    uint16_t id = 0;
    if (!authoring::TakeNext(maxId, 0, &id))
        return 0;
    CSWFOutput out;
    out.WriteUInt16(id);
    out.WriteRect(&bounds, static_cast<float>(twipsFactor));
    // The fields below are written only when their bit is set, in the order the flags word
    // announces them.
    flags = textFieldFlags(flags, fontId, text, maxLength, layout, colour);
    out.WriteUInt16(flags);
    if (flags & kTextFieldHasFont) {
        out.WriteUInt16(fontId);
        out.WriteUInt16(toTwips(fontHeight, twipsFactor));
    }
    if (flags & kTextFieldHasTextColor)
        out.writeColor(colour->r, colour->g, colour->b, colour->a);
    if (flags & kTextFieldHasMaxLength)
        out.WriteUInt16(static_cast<uint16_t>(maxLength));
    if (flags & kTextFieldHasLayout) {
        out.WriteUInt8(layout->alignment);
        // The alignment byte comes first, then four margin and spacing values, each converted to
        // twips.
        for (uint16_t value :
             {layout->leftMargin, layout->rightMargin, layout->indent, layout->leading})
            out.WriteUInt16(toTwips(value, twipsFactor));
    }
    out.WriteString(variableName ? variableName : "");
    if (flags & kTextFieldHasText)
        writeInitialText(out, text, outputHeader.version);

    // The depth is taken only after the body is built, and the character id is taken before it.
    uint16_t depth = 0;
    if (!authoring::TakeNext(lastDepth, 0, &depth))
        return 0;
    tag_data_s* field =
        AddTag(tag_code::DefineEditText, id, depth, out.GetBuffer(), out.GetBufferSize(), 0);
    if (!field)
        return 0;
    field->fileVersion = outputHeader.version;
    // Stands in when no matrix is given: unit scale, no rotation and no translation.
    _VyMatrix identity{1.0f, 0.0f, 0.0f, 1.0f, 0, 0};
    // A null list places the field on the main timeline, at the depth just taken.
    WritePlaceObjectTagToMovieClip(static_cast<TagVector*>(nullptr), nullptr, id, depth, 0,
                                   matrix ? matrix : &identity, nullptr, instanceName, actions,
                                   nullptr, -1, -1);
    return id;
}
