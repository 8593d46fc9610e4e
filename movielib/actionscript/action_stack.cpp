// The decompiler's value stack: push, pop and copy of typed action values.

#include "actionscript/action_stack.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "actionscript/action_stack_text.h"

void CopyValue(ActionValue_s* dst, const ActionValue_s* src) {
    char* oldText = dst->text;
    *dst = *src;
    dst->text = nullptr;
    dst->textLength = 0;
    free(oldText);
    if (src->text && src->text[0]) {
        ReplaceText(&dst->text, src->text);
        dst->textLength = static_cast<uint32_t>(strlen(dst->text));
    }
}

void ReleaseValue(ActionValue_s* value) {
    free(value->text);
    *value = ActionValue_s{};
}

CStack::CStack() : registers{} {}

CStack::~CStack() {
    Reset();
    pool.Clear();
}

int CStack::Push(ActionValue_s* v, uint8_t type) {
    if (!v)
        return 0;
    if (type != kKeepValueType)
        v->type = type;
    ActionValue_s* entry = new ActionValue_s{};
    CopyValue(entry, v);
    ValueToText(entry, false);
    link(entry);
    return 1;
}

int CStack::PushText(std::string_view text) {
    ActionValue_s* entry = new ActionValue_s{};
    ReplaceText(&entry->text, text);
    link(entry);
    return 1;
}

void CStack::link(ActionValue_s* entry) {
    entry->next = top;
    entry->reserved = 0;
    holdText(entry);
    if (!top)
        bottom = entry;
    top = entry;
    ++depth;
}

int CStack::Pop(ActionValue_s* out) {
    if (!top)
        return 0;
    --depth;
    ActionValue_s* entry = top;
    if (out) {
        CopyValue(out, entry);
        out->next = nullptr; // the entry below is the stack's, not the caller's
    }
    top = entry->next;
    heldTextBytes -= entry->textLength;
    free(entry->text);
    delete entry;
    if (!top)
        bottom = nullptr;
    return 1;
}

int CStack::SetRegister(uint8_t r, ActionValue_s* v) {
    CopyValue(&registers[r], v);
    ValueToText(&registers[r], false);
    return 0;
}

int CStack::GetRegister(uint8_t r, ActionValue_s* out) {
    CopyValue(out, &registers[r]);
    return 0;
}

int CStack::ValueToText(ActionValue_s* v, bool asPropertyName) {
    switch (v->type) {
    case 0:
        if (asPropertyName)
            textAsProperty(v);
        break;
    case 1:
        if (asPropertyName)
            numberAsProperty(v, FloatFromBits(v->word1));
        else
            FormatText(&v->text, "%.0f", FloatFromBits(v->word1));
        break;
    case 2:
        SetText(&v->text, "NULL");
        break;
    case 3:
        SetText(&v->text, "UNDEFINED");
        break;
    case 4:
        SetText(&v->text, registers[v->registerNumber].text);
        break;
    case 5:
        SetText(&v->text, v->boolValue ? "true" : "false");
        break;
    case 6: {
        const double value = DoubleFromWords(v->word1, v->word2);
        if (asPropertyName)
            numberAsProperty(v, value);
        else
            FormatText(&v->text, value == 0 ? "%.0f" : "%.4f", value);
        break;
    }
    case 7:
        if (asPropertyName)
            GetPropertyNameAlloc(static_cast<uint8_t>(v->intValue), &v->text);
        else
            FormatText(&v->text, "%d", v->intValue);
        break;
    case 8:
    case 9:
        // A constant can be as long as its block; only the part a value keeps is copied.
        SetText(&v->text, pool.View(v->constantIndex));
        break;
    default:
        break;
    }
    v->type = 0;
    return 0;
}

void CStack::Reset() {
    while (Pop(nullptr)) {
    }
    pool.Clear();
    for (ActionValue_s& reg : registers)
        ReleaseValue(&reg);
}

void CStack::holdText(ActionValue_s* entry) {
    const size_t length = entry->text ? strlen(entry->text) : 0;
    if (heldTextBytes + length > kHeldTextBudget) {
        ReplaceText(&entry->text, {});
        entry->textLength = 0;
        return;
    }
    entry->textLength = static_cast<uint32_t>(length);
    heldTextBytes += length;
}

// A text names a property by the decimal integer at its start (0 when it has none); an integer
// beyond the range of 64 bits names none.
void CStack::textAsProperty(ActionValue_s* v) {
    errno = 0;
    const long long integer = v->text ? strtoll(v->text, nullptr, 10) : 0;
    if (errno == ERANGE)
        return;
    GetPropertyNameAlloc(static_cast<uint8_t>(integer & 0xFF), &v->text);
}

// A number names a property by the low 8 bits of its integer part; NaN and numbers beyond the
// range of a 64-bit integer name none.
void CStack::numberAsProperty(ActionValue_s* v, double number) {
    constexpr double kIntegerRange = 9223372036854775808.0; // 2^63
    if (!(std::fabs(number) < kIntegerRange))
        return;
    const int64_t integer = static_cast<int64_t>(number);
    GetPropertyNameAlloc(static_cast<uint8_t>(integer & 0xFF), &v->text);
}
