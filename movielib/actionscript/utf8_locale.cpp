// CxUTF8: conversions between the user's code page and UTF-8 or UTF-16.

#include "CxUTF8.h"
#include "code_page.h"
#include "utf8_output.h"

#include <cstdio>
#include <string>

using halvane::utf8::store;
using halvane::utf8::terminatedCopy;
using tarvo::platform::kUtf8CodeSet;
using tarvo::platform::multiByteToUtf16;
using tarvo::platform::ScopedUserLocale;
using tarvo::platform::userCodeSet;
using tarvo::platform::utf16ToMultiByte;

namespace {

// This is printed only by the two conversions that go through decodeLocaleText and by the mbstowcs
// path; ANSItoUTF8 fails without it.
void reportUndecodable() {
    std::fputs("\n Error", stdout);
}

std::optional<std::u16string> localeToUtf16(const char* text) {
    if (text == nullptr)
        return std::nullopt;
    // A null text gives nullopt like an undecodable one, so decodeLocaleText reports both.
    return multiByteToUtf16(text, userCodeSet());
}

// The conversions from locale text report a text that they cannot decode.
std::optional<std::u16string> decodeLocaleText(const char* text) {
    std::optional<std::u16string> units = localeToUtf16(text);
    if (!units)
        reportUndecodable();
    return units;
}

} // namespace

char16_t* CxUTF8::ConvertMultibyteToWideChar(const char* src, char16_t** out, int* outLen) {
    const std::optional<std::u16string> units = decodeLocaleText(src);
    // A text that cannot be decoded returns null with out and outLen untouched. An empty text
    // still gets a one-unit zeroed block and a length of 0.
    if (!units)
        return nullptr;
    char16_t* wide = terminatedCopy(units->data(), units->size());
    // outLen is set to 0 even when the copy fails, but out is written only when there is a block.
    store(outLen, wide != nullptr ? static_cast<int>(units->size()) : 0);
    if (wide != nullptr)
        store(out, wide);
    return wide;
}

// The decoded units are encoded where they stand, without a block of their own.
int CxUTF8::ConvertMultibyteToUTF8(const char* src, int, char** out, int* outLen) {
    // The int length is ignored, and src is read up to its NUL. The result is the malloc block of
    // ConvertWideCharToUTF8, returned through out, with each surrogate half encoded as three
    // bytes.
    const std::optional<std::u16string> units = decodeLocaleText(src);
    if (!units || units->size() > static_cast<size_t>(INT_MAX))
        return 0;
    const int count = static_cast<int>(units->size());
    return ConvertWideCharToUTF8(units->data(), count, out, outLen) != nullptr ? 1 : 0;
}

char* CxUTF8::ConvertWideCharToMultibyte(char16_t* src, char** out, int* outLen) {
    // Both outputs are cleared first, so a caller sees null and 0 after any failure.
    store(out, static_cast<char*>(nullptr));
    store(outLen, 0);
    if (src == nullptr)
        return nullptr;
    const std::optional<std::string> text = utf16ToMultiByte(src, userCodeSet());
    if (!text)
        return nullptr;
    char* copy = terminatedCopy(text->data(), text->size());
    if (copy == nullptr)
        return nullptr;
    store(out, copy);
    store(outLen, static_cast<int>(text->size()));
    return copy;
}

wchar_t* CxUTF8::ConvertMultibyteToWideCharForLinux(const char* src, wchar_t** out, int* outLen) {
    // outLen is 0 until the conversion succeeds, and out is written only then.
    store(outLen, 0);
    if (src == nullptr)
        return nullptr;
    // mbstowcs decodes by the C locale's LC_CTYPE, so both calls run while user is alive.
    const ScopedUserLocale user;
    // With a null destination, mbstowcs returns the count of wide characters without the
    // terminator, or (size_t)-1 for an invalid sequence.
    const size_t count = std::mbstowcs(nullptr, src, 0);
    if (count == static_cast<size_t>(-1)) {
        reportUndecodable();
        return nullptr;
    }
    // Unlike ConvertMultibyteToWideChar, this returns null for an empty text.
    if (count == 0 || count > static_cast<size_t>(INT_MAX))
        return nullptr;
    auto* wide = static_cast<wchar_t*>(std::calloc(count + 1, sizeof(wchar_t)));
    if (wide == nullptr)
        return nullptr;
    // mbstowcs stops after count characters and writes no terminator; the extra zeroed element
    // from calloc provides one.
    std::mbstowcs(wide, src, count);
    store(out, wide);
    store(outLen, static_cast<int>(count));
    return wide;
}

char* CxUTF8::ANSItoUTF8(char* s) {
    if (s == nullptr || *s == '\0')
        return nullptr;
    // Null and empty texts give null. A decoding failure also gives null, but without the error
    // report, because localeToUtf16 is called directly.
    const std::optional<std::u16string> units = localeToUtf16(s);
    if (!units)
        return nullptr;
    const std::optional<std::string> utf8 = utf16ToMultiByte(*units, kUtf8CodeSet);
    return utf8 ? terminatedCopy(utf8->data(), utf8->size()) : nullptr;
}

char* CxUTF8::UTF8toANSI(char* s) {
    if (s == nullptr || *s == '\0')
        return nullptr;
    // The text is decoded as UTF-8 and re-encoded in the user's code set. The result is a calloc
    // block that the caller frees, or null on any failure.
    const std::optional<std::u16string> units = multiByteToUtf16(s, kUtf8CodeSet);
    if (!units)
        return nullptr;
    const std::optional<std::string> text = utf16ToMultiByte(*units, userCodeSet());
    return text ? terminatedCopy(text->data(), text->size()) : nullptr;
}
