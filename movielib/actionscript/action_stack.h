#pragma once

// The decompiler's value stack: typed action values (string, float, double, register...).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "actionscript/action_pool.h"

// One value of the decompiler's symbolic evaluation. Values enter as SWF Push items (type 0 to
// 9) and are turned into ActionScript text when they are stored; from then on type is 0.
struct ActionValue_s {
    uint8_t type;
    char* text;             // malloc block owned by the record; null for no text
    uint32_t word1;         // float bits (type 1); the stored high word of a double (type 6)
    uint32_t word2;         // the stored low word of a double (type 6)
    uint8_t registerNumber; // type 4
    uint8_t boolValue;      // type 5
    int32_t intValue;       // type 7
    uint16_t constantIndex; // types 8 and 9
    uint32_t textLength;    // kept by CopyValue
    ActionValue_s* next;    // the entry below this one on the stack
    uint32_t reserved;
};

// Type code that makes Push keep the value's own type.
constexpr uint8_t kKeepValueType = 10;

// Copies every field of src into dst after freeing dst's text; dst gets its own copy of a
// non-empty text, else none.
void CopyValue(ActionValue_s* dst, const ActionValue_s* src);
// Frees the value's text and clears every field.
void ReleaseValue(ActionValue_s* value);

// The value stack of one decompilation, with the 256 registers of StoreRegister and the block's
// constant pool.
class CStack {
public:
    static constexpr int kRegisterCount = 256;
    // The texts that the entries hold together stay below this; entries pushed beyond it keep no
    // text, so that duplicating a long text over and over cannot exhaust memory.
    static constexpr size_t kHeldTextBudget = size_t(16) << 20;

    CStack();
    CStack(const CStack&) = delete;
    CStack& operator=(const CStack&) = delete;
    virtual ~CStack();

    // Pushes a copy of *v converted to text; unless type is kKeepValueType, v's type becomes type
    // first. Returns 0 for a null v.
    int Push(ActionValue_s* v, uint8_t type);
    // Pushes a value whose text is text.
    int PushText(std::string_view text);
    // Takes the top entry into *out (when out is given). Returns 0, leaving *out untouched, when
    // the stack is empty.
    int Pop(ActionValue_s* out);

    int SetRegister(uint8_t r, ActionValue_s* v);
    int GetRegister(uint8_t r, ActionValue_s* out);

    // Replaces v's text by its ActionScript text, or by the name of the property that it numbers
    // when asPropertyName is set; v's type becomes 0.
    int ValueToText(ActionValue_s* v, bool asPropertyName);

    // Drops every entry, the pool and the registers' texts.
    void Reset();

    CPool& Pool() { return pool; }
    int32_t Depth() const { return depth; }
    const ActionValue_s* Top() const { return top; }
    const ActionValue_s* Bottom() const { return bottom; }

private:
    void link(ActionValue_s* entry);
    void holdText(ActionValue_s* entry);
    void textAsProperty(ActionValue_s* v);
    void numberAsProperty(ActionValue_s* v, double number);

    CPool pool;
    ActionValue_s* bottom = nullptr;
    ActionValue_s* top = nullptr;
    ActionValue_s registers[kRegisterCount];
    int32_t depth = 0;
    size_t heldTextBytes = 0;
};
