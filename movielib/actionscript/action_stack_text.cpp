// Owned text of action values: bounded copies, replacement and printf-style formatting.

#include "actionscript/action_stack_text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The copy is cut to kValueTextLimit, so 5000 bytes become 4096 bytes plus a NUL. A failed malloc
// yields null, which reads as an empty text.
char* copyOfText(std::string_view src) {
    const size_t length = std::min(src.size(), kValueTextLimit);
    char* copy = static_cast<char*>(malloc(length + 1));
    if (!copy)
        return nullptr;
    if (length)
        memcpy(copy, src.data(), length);
    copy[length] = '\0';
    return copy;
}

// The array index is the property number.
const char* const kPropertyNames[] = {
    "_x",           "_y",           "_xscale",       "_yscale",       "_currentframe",
    "_totalframes", "_alpha",       "_visible",      "_width",        "_height",
    "_rotation",    "_target",      "_framesloaded", "_name",         "_droptarget",
    "_url",         "_highquality", "_focusrect",    "_soundbuftime", "_quality",
    "_xmouse",      "_ymouse",
};
constexpr size_t kPropertyCount = sizeof(kPropertyNames) / sizeof(kPropertyNames[0]);

} // namespace

void ReplaceText(char** dst, std::string_view src) {
    free(*dst);
    *dst = src.empty() ? nullptr : copyOfText(src);
}

void SetText(char** dst, const char* src) {
    SetText(dst, std::string_view(src ? src : "", src ? strnlen(src, kValueTextLimit) : 0));
}

// A text already at the buffer's start is left as it is. memmove handles a src that lies inside
// *dst. The buffer is reused whenever the new text fits, so it never shrinks.
void SetText(char** dst, std::string_view src) {
    const std::string_view text = src.substr(0, kValueTextLimit);
    if (*dst && text.data() == *dst)
        return;
    if (*dst && text.size() <= strlen(*dst)) {
        memmove(*dst, text.data(), text.size());
        (*dst)[text.size()] = '\0';
        return;
    }
    free(*dst);
    *dst = copyOfText(text);
}

void FormatText(char** dst, const char* format, ...) {
    char text[kValueTextLimit + 1];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the output to the buffer. A negative result (an error) or an empty output
    // leaves null.
    const int length = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ReplaceText(dst, length > 0 ? std::string_view(text) : std::string_view());
}

int TextToInt(const char* s) {
    if (!s)
        return 0;
    errno = 0;
    // long can be wider than int, so the range is checked here. Example: "99999999999" gives
    // INT_MAX, and an ERANGE overflow clamps by its sign.
    const long value = strtol(s, nullptr, 10);
    if (value > INT_MAX || (errno == ERANGE && value > 0))
        return INT_MAX;
    if (value < INT_MIN || (errno == ERANGE && value < 0))
        return INT_MIN;
    return static_cast<int>(value);
}

bool StripParentheses(std::string& s) {
    if (s.size() < 2 || s.front() != '(' || s.back() != ')')
        return false;
    s.pop_back();
    s.erase(0, 1);
    return true;
}

bool UnquoteText(std::string& s) {
    if (s.size() < 2 || s.front() != '"' || s.back() != '"')
        return false;
    s.pop_back();
    s.erase(0, 1);
    return true;
}

bool ToggleNot(std::string& s) {
    if (s.empty())
        return false;
    // Only one leading '!' is removed: "!!x" becomes "!x".
    if (s.front() == '!')
        s.erase(0, 1);
    else
        s.insert(0, 1, '!');
    return true;
}

const char* GetPropertyName(uint8_t index) {
    return index < kPropertyCount ? kPropertyNames[index] : nullptr;
}

bool GetPropertyNameAlloc(uint8_t index, char** out) {
    const char* name = GetPropertyName(index);
    if (!name)
        return false;
    ReplaceText(out, name);
    return true;
}

double FloatFromBits(uint32_t bits) {
    float value;
    // memcpy reinterprets the bits without breaking aliasing rules; widening to double is exact.
    memcpy(&value, &bits, sizeof value);
    return value;
}

double DoubleFromWords(uint32_t high, uint32_t low) {
    // high fills the top 32 bits: high 0x3FF00000 with low 0 gives 1.0.
    const uint64_t bits = (uint64_t(high) << 32) | low;
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}
