#pragma once

// CxUTF8: text conversions between the locale's encoding, UTF-16 and UTF-8.

#include "HalvaneExport.h"

#include <cwchar>

// Text conversions between the multi-byte encoding of the user's locale, UTF-16 and UTF-8.
// Every conversion is a static function; a result is a malloc block that the caller releases
// with free. UTF-16 units are char16_t; the "ForLinux" forms work on the platform's 32-bit
// wchar_t. The UTF-8 that the unit encoders write takes 1 to 3 bytes per unit: each unit is
// encoded on its own, so a surrogate pair becomes two 3-byte sequences.
//
// Failures give a null result (0 for the int forms) and leave the caller's pointers unset,
// except where a function says that it clears them first. Out pointers may be null.
class HALVANE_API CxUTF8 {
public:
    CxUTF8() = default;
    CxUTF8(const CxUTF8&) = default;
    CxUTF8& operator=(const CxUTF8&) = default;
    virtual ~CxUTF8();

    // Characters of a NUL-terminated UTF-8 text, counted up to the first byte that cannot start
    // a 1- to 3-byte sequence or a sequence cut short by the end.
    static int GetLength(const char* s);

    // Decodes one character at *p and moves *p past it; 0xFFFF, *p unchanged, at the end of
    // the text or on a sequence cut short. Other lead bytes of 0x80 and above pair with the
    // next byte into one double-byte code (0x81 0x40 gives 0x8140).
    static unsigned short GetChar(const char** p);

    // Every character that GetChar decodes from s, in an array of whole 256-unit blocks
    // without a terminator; the count is returned. Nothing decoded: *out null, 0.
    static int ExpandString(const char* s, char16_t** out);

    // Locale text to UTF-16 with a terminator; *outLen gets the unit count. Prints "\n Error"
    // on standard output and returns null when the text cannot be decoded.
    static char16_t* ConvertMultibyteToWideChar(const char* src, char16_t** out, int* outLen);

    // count UTF-16 units to NUL-terminated UTF-8; *outLen gets the bytes before the NUL.
    // A count below 1 gives an empty text.
    static char* ConvertWideCharToUTF8(const char16_t* src, int count, char** out, int* outLen);

    // Locale text (up to its NUL; len is not used) to UTF-8 through the two functions above.
    // 1 on success, 0 when the text cannot be decoded.
    static int ConvertMultibyteToUTF8(const char* src, int len, char** out, int* outLen);

    // NUL-terminated UTF-16 to NUL-terminated locale text; *outLen gets the byte count. *out
    // and *outLen are cleared first; null when a character has no form in the locale.
    static char* ConvertWideCharToMultibyte(char16_t* src, char** out, int* outLen);

    // Locale text to the platform's wchar_t with a terminator; null with *outLen 0 for text
    // that converts to no characters or cannot be decoded (the latter prints "\n Error").
    static wchar_t* ConvertMultibyteToWideCharForLinux(const char* src, wchar_t** out, int* outLen);

    // As ConvertWideCharToUTF8, over the low 16 bits of count wchar_t characters.
    static char* ConvertWideCharToUTF8ForLinux(const wchar_t* src, int count, char** out,
                                               int* outLen);

    // Locale text to NUL-terminated UTF-8, and back; null for a null or empty text and for
    // text that cannot be decoded or represented.
    static char* ANSItoUTF8(char* s);
    static char* UTF8toANSI(char* s);

    // Reserved entry points: they return 0 and do nothing.
    static int UNICODE_encode(const char* s, int len, char16_t** out);
    static int UTF8_encode(const char16_t* s, int len, char** out);
    static int DecodeUnicode(const char16_t* s, int len, char** out);
    static int UTF8_decode(const char* s, int len, char16_t** out);
    static int ConvertMultibyteToUTF8(const char* src, int len, char** out);
    static int ConvertUTF8ToMultibyte(const char* src, int len, char** out);
};
