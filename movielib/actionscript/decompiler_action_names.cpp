// Names of the action codes as the decompiler prints them.

#include <array>
#include <cstdio>
#include <cstring>

#include "CActionScriptDecompiler.h"
#include "actionscript/decompiler_run.h"

namespace {

struct NamedAction {
    uint8_t code;
    const char* name;
};

// Codes left out of this list, such as 0x01 to 0x03 or 0x16, have no name. The rows need not be
// sorted, because buildNameTable places each name at the slot of its code. If a code were listed
// twice, the later row would win.
constexpr NamedAction kNamedActions[] = {
    {0x00, "end"},
    {0x04, "nextFrame"},
    {0x05, "prevFrame"},
    {0x06, "play"},
    {0x07, "stop"},
    {0x08, "toggleQuality"},
    {0x09, "stopSounds"},
    {0x0A, "add"},
    {0x0B, "subtract"},
    {0x0C, "multiply"},
    {0x0D, "divide"},
    {0x0E, "equals"},
    {0x0F, "less"},
    {0x10, "and"},
    {0x11, "or"},
    {0x12, "not"},
    {0x13, "stringEquals"},
    {0x14, "stringLength"},
    {0x15, "stringExtract"},
    {0x17, "pop"},
    {0x18, "toInteger"},
    {0x1C, "getVariable"},
    {0x1D, "setVariable"},
    {0x20, "setTarget2"},
    {0x21, "stringAdd"},
    {0x22, "getProperty"},
    {0x23, "setProperty"},
    {0x24, "cloneSprite"},
    {0x25, "removeSprite"},
    {0x26, "trace"},
    {0x27, "startDrag"},
    {0x28, "stopDrag"},
    {0x29, "stringLess"},
    {0x2A, "throw"},
    {0x2B, "castOp"},
    {0x2C, "implementsOp"},
    {0x30, "random"},
    {0x31, "mbStringLength"},
    {0x32, "CHARToASCII"},
    {0x33, "ASCIIToCHAR"},
    {0x34, "getTimer"},
    {0x35, "mbStringExtract"},
    {0x36, "MBCHARToASCII"},
    {0x37, "MBASCIIToCHAR"},
    {0x3A, "delete"},
    {0x3B, "delete2"},
    {0x3C, "defineLocal"},
    {0x3D, "callFunction"},
    {0x3E, "return"},
    {0x3F, "modulo"},
    {0x40, "newObject"},
    {0x41, "defineLocal2"},
    {0x42, "initArray"},
    {0x43, "initObject"},
    {0x44, "typeOf"},
    {0x45, "targetPath"},
    {0x46, "enumerate"},
    {0x47, "add2"},
    {0x48, "less2"},
    {0x49, "equals2"},
    {0x4A, "toNumber"},
    {0x4B, "toString"},
    {0x4C, "pushDuplicate"},
    {0x4D, "stackSwap"},
    {0x4E, "getMember"},
    {0x4F, "setMember"},
    {0x50, "increment"},
    {0x51, "decrement"},
    {0x52, "callMethod"},
    {0x53, "newMethod"},
    {0x54, "instanceOf"},
    {0x55, "enumerate2"},
    {0x60, "bitAnd"},
    {0x61, "bitOr"},
    {0x62, "bitXor"},
    {0x63, "bitLShift"},
    {0x64, "bitRShift"},
    {0x65, "bitURShift"},
    {0x66, "strictEquals"},
    {0x67, "greater"},
    {0x68, "stringGreater"},
    {0x69, "extends"},
    {0x81, "gotoFrame"},
    {0x83, "getURL"},
    {0x87, "storeRegister"},
    {0x88, "constantPool"},
    {0x8A, "waitForFrame"},
    {0x8B, "setTarget"},
    {0x8C, "gotoLabel"},
    {0x8D, "waitForFrame2"},
    {0x8E, "defineFunction2"},
    {0x8F, "try"},
    {0x94, "with"},
    {0x96, "push"},
    {0x99, "jump"},
    {0x9A, "getURL2"},
    {0x9B, "defineFunction"},
    {0x9D, "if"},
    {0x9E, "call"},
    {0x9F, "gotoFrame2"},
};

// Builds a 256-slot lookup at compile time, indexed by the code byte. The slots start as null
// through value-initialisation, so any code not in kNamedActions maps to null.
constexpr std::array<const char*, 256> buildNameTable() {
    std::array<const char*, 256> table{};
    for (const NamedAction& action : kNamedActions)
        table[action.code] = action.name;
    return table;
}

constexpr std::array<const char*, 256> kActionNames = buildNameTable();

} // namespace

// Any uint8_t is below 256, so the lookup needs no bounds check. For example, 0x96 gives "push"
// and 0x16 gives null.
const char* ActionNameOf(uint8_t code) {
    return kActionNames[code];
}

// Fills out with at most kActionNameSize bytes, terminator included, because snprintf truncates.
// It returns 1 for a named code and 0 otherwise.
unsigned char CActionScriptDecompiler::GetActionName(unsigned char code, char* out) {
    if (const char* name = ActionNameOf(code)) {
        snprintf(out, kActionNameSize, "%s", name);
        return 1;
    }
    // An unnamed code is printed as its hex value and then the byte itself as a character. For
    // example, 0x7A becomes "0x7A (z)". Code 0 is named, so a NUL byte never reaches this line.
    snprintf(out, kActionNameSize, "0x%02X (%c)", code, code);
    return 0;
}
