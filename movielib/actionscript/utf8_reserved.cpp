// CxUTF8: the reserved conversions, kept in the interface, that convert nothing.

#include "CxUTF8.h"

// Entry points that the library exports without giving them work.

int CxUTF8::UNICODE_encode(const char*, int, char16_t**) {
    return 0;
}

int CxUTF8::UTF8_encode(const char16_t*, int, char**) {
    return 0;
}

int CxUTF8::DecodeUnicode(const char16_t*, int, char**) {
    return 0;
}

int CxUTF8::UTF8_decode(const char*, int, char16_t**) {
    return 0;
}

int CxUTF8::ConvertMultibyteToUTF8(const char*, int, char**) {
    return 0;
}

int CxUTF8::ConvertUTF8ToMultibyte(const char*, int, char**) {
    return 0;
}
