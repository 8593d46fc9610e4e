// CFlashParser: font names of DefineFont2/3 bodies read and replaced.

#include "records/body_editing_internal.h"
#include "records/parser_internal.h"

#include "CSWFOutput.h"

#include <cstring>

using namespace parser;
using namespace body_editing;

// A DefineFont2/3 name is FontNameLen bytes after the id, flags and language bytes; the glyph
// count follows them directly. Flash MX leaves the name's NUL out of FontNameLen and later
// versions count it in, so a name read in place is a C string exactly when its bytes hold a NUL;
// the document reads the others through copies of its own.

namespace {

constexpr size_t kMaxFontNameLength = 255; // what the length byte can count

} // namespace

// Reads the name length and moves past the name; the name is null when its bytes hold no NUL.
char* CFlashParser::ReadFontName() {
    const unsigned length = GetByte();
    char* name = reinterpret_cast<char*>(GetInputBufferCurPtr());
    if (GetRemainBytes() < static_cast<int>(length)) {
        SkipBytes(GetRemainBytes());
        return nullptr;
    }
    SkipBytes(static_cast<int>(length));
    return length > 0 && std::memchr(name, 0, length) ? name : nullptr;
}

uint8_t CFlashParser::GetFontName(uint8_t*, unsigned, char** name) {
    GetWord();
    GetByte(); // flags
    GetByte(); // language code
    char* fontName = ReadFontName();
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
