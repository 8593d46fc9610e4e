#pragma once

// Action codes of SWF action records and of the QXF action dialect.

#include <cstdint>

namespace action_code {

enum : uint8_t {
    End = 0x00,
    Play = 0x06,
    Stop = 0x07,
    Add = 0x0A,
    Subtract = 0x0B,
    Not = 0x12,
    Pop = 0x17,
    GetVariable = 0x1C,
    NewObject = 0x40,
    Add2 = 0x47,
    GetMember = 0x4E,
    SetMember = 0x4F,
    UseGlobalConstants = 0x71, // QXF: one byte, no length field
    FirstWithLength = 0x80,    // codes from here on carry a u16 length
    GotoFrame = 0x81,
    GetURL = 0x83,
    ConstantPool = 0x88,
    GotoLabel = 0x8C,
    DefineFunction2 = 0x8E,
    Try = 0x8F,
    With = 0x94,
    Push = 0x96,
    Jump = 0x99,
    DefineFunction = 0x9B,
    If = 0x9D,
    PushGetMember = 0xF1,     // QXF
    InitClassPath = 0xF2,     // QXF
    InitClassFunction = 0xF4, // QXF
};

} // namespace action_code
