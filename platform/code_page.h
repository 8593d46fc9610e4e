#pragma once

#include <clocale>
#include <locale.h>
#include <optional>
#include <string>
#include <string_view>

// Conversions between multi-byte text and UTF-16 in place of the Windows code-page functions.
// The ANSI code page of Windows is the code set of the user's locale here, and UTF-16 is held as
// char16_t in the host's byte order, as Windows holds its 16-bit wide characters. Text that
// cannot be decoded, or that the target code set cannot represent, is a failure, never replaced.
namespace tarvo::platform {

inline constexpr const char* kUtf8CodeSet = "UTF-8";

// The user's default locale (as LC_ALL, LC_CTYPE or LANG select it) for the calling thread
// alone, so that the locale-dependent C library functions (mbstowcs, wcstombs) convert in it
// while the process locale and other threads are left alone. When the environment names a
// locale that is not installed, the C locale serves, as setlocale would leave it.
class ScopedUserLocale {
public:
    ScopedUserLocale();
    ~ScopedUserLocale();
    ScopedUserLocale(const ScopedUserLocale&) = delete;
    ScopedUserLocale& operator=(const ScopedUserLocale&) = delete;

    locale_t locale() const { return locale_; }

private:
    locale_t locale_;
    locale_t previous_;
};

// The code set of the user's default locale, as iconv names it ("UTF-8", "ISO-8859-1",
// "ANSI_X3.4-1968" for the C locale, ...).
std::string userCodeSet();

// Multi-byte text in the given code set to UTF-16; nothing when a byte sequence is invalid or
// cut short, or when the code set is unknown.
std::optional<std::u16string> multiByteToUtf16(std::string_view text, const std::string& codeSet);

// UTF-16 to multi-byte text in the given code set; nothing when a unit is an unpaired
// surrogate, when a character has no form in the code set, or when the code set is unknown.
std::optional<std::string> utf16ToMultiByte(std::u16string_view text, const std::string& codeSet);

} // namespace tarvo::platform
