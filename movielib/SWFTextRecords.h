#pragma once

// Text field records: DefineEditText flags, fields and text options.

#include "SWFGeometry.h"

#include <cstdint>

// Bits of the DefineEditText flags, read as one little-endian u16.
enum SWFTextFieldFlag : uint16_t {
    kTextFieldHasFont = 0x0001,
    kTextFieldHasMaxLength = 0x0002,
    kTextFieldHasTextColor = 0x0004,
    kTextFieldReadOnly = 0x0008,
    kTextFieldPassword = 0x0010,
    kTextFieldMultiline = 0x0020,
    kTextFieldWordWrap = 0x0040,
    kTextFieldHasText = 0x0080,
    kTextFieldUseOutlines = 0x0100,
    kTextFieldHTML = 0x0200,
    kTextFieldWasStatic = 0x0400,
    kTextFieldBorder = 0x0800,
    kTextFieldNoSelect = 0x1000,
    kTextFieldHasLayout = 0x2000,
    kTextFieldAutoSize = 0x4000,
    kTextFieldHasFontClass = 0x8000,
};

// The fields of a DefineEditText body. Its field order is part of the library's binary
// interface; the strings point into the body that was read.
struct SWFTextField_s {
    uint16_t id;
    uint16_t flags;
    uint16_t fontId;
    uint16_t fontHeight;
    uint16_t maxLength;
    _VyRect bounds;
    uint8_t r, g, b, a;
    uint8_t align;
    uint16_t leftMargin;
    uint16_t rightMargin;
    uint16_t indent;
    uint16_t leading;
    uint32_t initialTextLength;
    char* variableName;
    char* initialText;
    char* fontClass; // class name of a font taken from another movie (HasFontClass)
};

// The layout of a text field made through the authoring interface, in user units. Its field
// order is part of the library's binary interface.
struct SWFTextOption_s {
    uint8_t alignment;
    uint16_t leftMargin;
    uint16_t rightMargin;
    uint16_t indent;
    uint16_t leading;
};
