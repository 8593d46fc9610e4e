#pragma once

#include "CSWFInput.h"

#include <cstdint>
#include <string>
#include <vector>

// A reader of DefineEditText bodies in the published layout, independent of the holder that
// writes them: the fields that a player reads, in its order, guarded by the flags.
struct EditTextBody {
    uint16_t id = 0;
    _VyRect bounds{};
    uint16_t flags = 0; // first flag byte in the low 8 bits
    uint16_t fontId = 0;
    uint16_t fontHeight = 0;
    uint8_t color[4] = {};
    uint16_t maxLength = 0;
    uint8_t align = 0;
    uint16_t leftMargin = 0;
    uint16_t rightMargin = 0;
    uint16_t indent = 0;
    uint16_t leading = 0;
    std::string variableName;
    std::string initialText;
    bool consumedExactly = false; // every byte read, none missing
};

inline EditTextBody readEditText(std::vector<uint8_t> body) {
    enum : uint16_t {
        kHasFont = 0x0001,
        kHasMaxLength = 0x0002,
        kHasTextColor = 0x0004,
        kHasText = 0x0080,
        kHasLayout = 0x2000,
    };
    const size_t size = body.size();
    body.push_back(0); // GetString relies on a zero byte after the range it reads
    CSWFInput in;
    in.SetInputBufferPtr(body.data(), body.data() + size);
    EditTextBody field;
    field.id = in.GetWord();
    in.GetRect(&field.bounds);
    field.flags = in.GetWord();
    if (field.flags & kHasFont) {
        field.fontId = in.GetWord();
        field.fontHeight = in.GetWord();
    }
    if (field.flags & kHasTextColor) {
        for (uint8_t& channel : field.color)
            channel = in.GetByte();
    }
    if (field.flags & kHasMaxLength)
        field.maxLength = in.GetWord();
    if (field.flags & kHasLayout) {
        field.align = in.GetByte();
        field.leftMargin = in.GetWord();
        field.rightMargin = in.GetWord();
        field.indent = in.GetWord();
        field.leading = in.GetWord();
    }
    const bool hadVariableName = in.GetRemainBytes() > 0;
    field.variableName = in.GetString(nullptr);
    bool complete = hadVariableName;
    if (field.flags & kHasText) {
        complete = complete && in.GetRemainBytes() > 0;
        field.initialText = in.GetString(nullptr);
    }
    field.consumedExactly = complete && in.IsEnded() && body[size - 1] == 0;
    return field;
}
