#pragma once

// Owned text of action values: bounded copies, replacement and printf-style formatting.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Every text that a value holds is cut to this many bytes. A script can join texts into
// exponentially long ones (a + a, duplicated and joined again), while the longest expression a
// real script needs is far shorter, so the cut keeps each action's work small.
constexpr size_t kValueTextLimit = 4096;

// Texts of values are malloc blocks owned by their records; a null text is an empty one.

// Frees *dst and makes it a copy of src, or null when src is empty.
void ReplaceText(char** dst, std::string_view src);
// Makes *dst hold exactly src (an empty text for a null src), reusing its buffer when it is long
// enough.
void SetText(char** dst, const char* src);
void SetText(char** dst, std::string_view src);
// Replaces *dst by the formatted text, or by null when that is empty.
void FormatText(char** dst, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A decimal integer at the start of s (0 for null or no digits), clamped to the range of int.
int TextToInt(const char* s);
inline int TextToInt(const std::string& s) {
    return TextToInt(s.c_str());
}

// Each returns true when it changed s.
bool StripParentheses(std::string& s); // "(x)" becomes "x"
bool UnquoteText(std::string& s);      // "\"x\"" becomes "x"
bool ToggleNot(std::string& s);        // "x" becomes "!x" and "!x" becomes "x"; "" stays

// The published SWF property numbering: 0 "_x" to 21 "_ymouse"; null past it.
const char* GetPropertyName(uint8_t index);
// Replaces *out by a copy of the property name; false (and *out unchanged) past the names.
bool GetPropertyNameAlloc(uint8_t index, char** out);

double FloatFromBits(uint32_t bits);
double DoubleFromWords(uint32_t high, uint32_t low);
