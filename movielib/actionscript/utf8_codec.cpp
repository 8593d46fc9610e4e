// CxUTF8: conversions between UTF-8 and UTF-16.

#include "CxUTF8.h"
#include "utf8_output.h"

#include <cstdint>

using halvane::utf8::store;

namespace {

// GetChar returns this for a NUL, or for a sequence cut short by a NUL, without moving the
// pointer; ExpandString stops counting at the first one.
constexpr unsigned short kNoCharacter = 0xFFFF;
// ExpandString allocates whole blocks of this many units, so 300 characters take 512 units.
constexpr size_t kExpandBlockUnits = 256;

// Bytes of the sequence that a lead byte starts for counting: 0 for a byte that stops it.
size_t countedWidth(uint8_t lead) {
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    // Continuation bytes, 0x80 to 0xBF, and leads of four-byte sequences, 0xF0 and above, fall
    // through to 0.
    return 0;
}

// Each UTF-16 unit is encoded on its own, so each surrogate half takes 3 bytes. U+1F600, as D83D
// DE00, becomes 6 bytes instead of the 4 of UTF-8.
size_t encodedWidth(char16_t unit) {
    if (unit < 0x80)
        return 1;
    return unit < 0x800 ? 2 : 3;
}

// This must write exactly encodedWidth bytes, because encodeUnits sizes its block with that count.
// For example, 0x20AC gives E2 82 AC.
char* writeUnit(char* out, char16_t unit) {
    if (unit < 0x80) {
        *out++ = static_cast<char>(unit);
    } else if (unit < 0x800) {
        *out++ = static_cast<char>(0xC0 | ((unit >> 6) & 0x1F));
        *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        *out++ = static_cast<char>(0xE0 | (unit >> 12));
        *out++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    }
    return out;
}

char16_t low16(char16_t unit) {
    return unit;
}
// A wchar_t above 0xFFFF keeps only its low 16 bits. U+1F600 becomes 0xF600 and is written as EF
// 98 80.
char16_t low16(wchar_t character) {
    return static_cast<char16_t>(character & 0xFFFF);
}

// Both unit encoders: the exact size first, so that one block serves the whole text.
template <typename Unit> char* encodeUnits(const Unit* src, int count, char** out, int* outLen) {
    // A null source or a count of 0 or less yields an allocated empty string of length 0. Null is
    // returned only when the total passes INT_MAX or malloc fails, and then out and outLen are
    // left as they were.
    const size_t units = src != nullptr && count > 0 ? static_cast<size_t>(count) : 0;
    size_t bytes = 0;
    for (size_t i = 0; i < units; ++i)
        bytes += encodedWidth(low16(src[i]));
    if (bytes > static_cast<size_t>(INT_MAX))
        return nullptr;
    char* text = static_cast<char*>(std::malloc(bytes + 1));
    if (text == nullptr)
        return nullptr;
    char* end = text;
    for (size_t i = 0; i < units; ++i)
        end = writeUnit(end, low16(src[i]));
    *end = '\0';
    store(out, text);
    store(outLen, static_cast<int>(bytes));
    return text;
}

} // namespace

CxUTF8::~CxUTF8() = default;

int CxUTF8::GetLength(const char* s) {
    if (s == nullptr)
        return 0;
    const size_t length = std::strlen(s);
    int count = 0;
    // This counts characters, not bytes. It stops at the first byte that starts no counted
    // sequence, or at a sequence running past the end: "a\xC3\xA9" gives 2, and
    // "a\xF0\x9F\x98\x80" gives 1.
    for (size_t index = 0; index < length; ++count) {
        const size_t width = countedWidth(static_cast<uint8_t>(s[index]));
        if (width == 0 || index + width > length)
            break;
        index += width;
    }
    return count;
}

unsigned short CxUTF8::GetChar(const char** p) {
    const auto* at = reinterpret_cast<const uint8_t*>(*p);
    const unsigned lead = at[0];
    if (lead == 0)
        return kNoCharacter;
    if (lead < 0x80) {
        *p += 1;
        return static_cast<unsigned short>(lead);
    }
    const unsigned second = at[1];
    if (second == 0)
        return kNoCharacter;
    // Three-byte leads are tested before the two-byte case. Any other non-ASCII lead, a
    // continuation byte or a four-byte lead, still takes two bytes and yields the raw pair lead <<
    // 8 | second, so F0 9F gives 0xF09F.
    if ((lead & 0xF0) == 0xE0) {
        const unsigned third = at[2];
        if (third == 0)
            return kNoCharacter;
        *p += 3;
        // E2 82 AC gives 0x2 << 12 | 0x02 << 6 | 0x2C = 0x20AC.
        return static_cast<unsigned short>((lead & 0x0F) << 12 | (second & 0x3F) << 6 |
                                           (third & 0x3F));
    }
    *p += 2;
    if ((lead & 0xE0) == 0xC0)
        return static_cast<unsigned short>((lead & 0x1F) << 6 | (second & 0x3F));
    return static_cast<unsigned short>(lead << 8 | second);
}

int CxUTF8::ExpandString(const char* s, char16_t** out) {
    // *out is cleared first, so it stays null for a null or empty text and for every failure. The
    // result is not terminated, and the caller frees it.
    store(out, static_cast<char16_t*>(nullptr));
    if (s == nullptr)
        return 0;
    size_t count = 0;
    // The first pass counts characters with GetChar and the second decodes them into the block;
    // both passes stop at the same place.
    for (const char* at = s; GetChar(&at) != kNoCharacter;)
        ++count;
    if (count == 0 || count > static_cast<size_t>(INT_MAX))
        return 0;
    const size_t capacity = (count + kExpandBlockUnits - 1) / kExpandBlockUnits * kExpandBlockUnits;
    auto* units = static_cast<char16_t*>(std::malloc(capacity * sizeof(char16_t)));
    if (units == nullptr)
        return 0;
    const char* at = s;
    for (size_t i = 0; i < count; ++i)
        units[i] = GetChar(&at);
    store(out, units);
    return static_cast<int>(count);
}

char* CxUTF8::ConvertWideCharToUTF8(const char16_t* src, int count, char** out, int* outLen) {
    return encodeUnits(src, count, out, outLen);
}

char* CxUTF8::ConvertWideCharToUTF8ForLinux(const wchar_t* src, int count, char** out,
                                            int* outLen) {
    return encodeUnits(src, count, out, outLen);
}
