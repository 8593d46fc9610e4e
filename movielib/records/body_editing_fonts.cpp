// CFlashParser: font names of DefineFont2/3 bodies read and replaced.

#include "records/body_editing_internal.h"
#include "records/parser_internal.h"

#include "CSWFOutput.h"
#include "records/font_name_bytes.h"

#include <algorithm>
#include <cstring>

using namespace parser;
using namespace body_editing;

// A DefineFont2/3 name is FontNameLen bytes after the id, flags and language bytes; the glyph
// count follows them directly. Flash MX leaves the name's NUL out of FontNameLen and later
// versions count it in; a name without its NUL is handed out as the parser's own copy.

namespace {

constexpr size_t kMaxFontNameLength = 255; // what the length byte can count

} // namespace

// Reads the name length and moves past the name, or to the end of a body that it runs past.
char* CFlashParser::ReadFontName() {
    const int remaining = GetRemainBytes();
    const std::string_view counted = font_name_bytes::CountedName(
        GetInputBufferCurPtr(), remaining > 0 ? static_cast<size_t>(remaining) : 0);
    const int length = GetByte();
    SkipBytes(std::min(length, GetRemainBytes()));
    return const_cast<char*>(font_name_bytes::AsCString(counted, &fontNameCopies));
}

uint8_t CFlashParser::GetFontName(uint8_t* body, unsigned length, char** name) {
    char* fontName = nullptr;
    if (body && length > 0) {
        SetInputBufferPtr(body, body + length);
        GetWord();
        GetByte(); // flags
        GetByte(); // language code
        fontName = ReadFontName();
    }
    if (name)
        *name = fontName;
    return 1;
}

uint8_t CFlashParser::ParseDefineFont2(tag_data_s* tag, char** name, uint8_t remap) {
    if (tag)
        TakeCharacterId(tag, remap);
    else
        GetWord();
    GetByte();
    GetByte();
    char* fontName = ReadFontName();
    if (name)
        *name = fontName;
    GetWord(); // glyph count
    return 1;
}

char* CFlashParser::ParseDefineFont(tag_data_s*) {
    GetWord();
    GetWord();
    return nullptr;
}

// The new name is written as the movies of Flash store it, its bytes counted in the length byte
// without a NUL. A name length that runs past the body refuses the edit.
uint8_t CFlashParser::ReplaceFontName(tag_data_s* tag, char* name) {
    if (!tag)
        return 0;
    if (!name) {
        ReleaseEarlierEdit(tag);
        return 0;
    }
    const size_t newLength = std::strlen(name);
    if (newLength > kMaxFontNameLength)
        return 0;
    ReleaseEarlierEdit(tag);

    uint8_t* start = GetInputBufferCurPtr();
    const uint16_t id = GetWord();
    const uint8_t flags = GetByte();
    const uint8_t language = GetByte();
    const unsigned oldLength = GetByte();
    if (GetRemainBytes() < static_cast<int>(oldLength) || GetInputBufferCurPtr() - start < 5)
        return 0;
    SkipBytes(static_cast<int>(oldLength));
    uint8_t* rest = GetInputBufferCurPtr();
    const size_t restLength = static_cast<size_t>(GetInputBufferEndPtr() - rest);
    if (newLength == 0)
        return 1;

    CSWFOutput out;
    out.WriteUInt16(id);
    out.WriteUInt8(flags);
    out.WriteUInt8(language);
    out.WriteUInt8(static_cast<uint8_t>(newLength));
    out.WriteBuffer(reinterpret_cast<uint8_t*>(name), static_cast<int>(newLength));
    out.WriteBuffer(rest, static_cast<int>(restLength));
    const size_t size = out.GetBufferSize();
    uint8_t* rebuilt = CopyBytes(out.GetBuffer(), size);
    if (!rebuilt)
        return 0;
    TagTakeConvertedBody(tag, rebuilt, static_cast<uint32_t>(size));
    tag->flags |= kTagWriteConverted;
    return 1;
}
