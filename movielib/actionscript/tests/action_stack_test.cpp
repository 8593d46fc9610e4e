/*
 * Tests the action value stack, its constant pool and its text helpers through their public calls.
 * Small builders make ActionValue_s records of the numeric kinds by storing bit patterns in their
 * words, and converted runs CStack::ValueToText, expects the type to become 0 and releases the
 * text. The tests fix how each value kind converts, how numbers name properties, how push and pop
 * link entries, the text limit and the held-text budget, and the text editing and parsing helpers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "actionscript/action_pool.h"
#include "actionscript/action_stack.h"
#include "actionscript/action_stack_text.h"

namespace {

uint32_t floatBits(float value) {
    uint32_t bits;
    // memcpy copies the bit pattern without breaking aliasing rules.
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

ActionValue_s doubleValue(double number) {
    uint64_t bits;
    memcpy(&bits, &number, sizeof bits);
    ActionValue_s value{};
    value.type = 6;
    // The high 32 bits go into word1 and the low into word2; 2.5 gives 0x40040000 and 0, the words
    // DoubleFromWords turns back into 2.5 below.
    value.word1 = uint32_t(bits >> 32);
    value.word2 = uint32_t(bits);
    return value;
}

ActionValue_s floatValue(float number) {
    ActionValue_s value{};
    value.type = 1;
    // Only word1 is used; it holds the float's bit pattern.
    value.word1 = floatBits(number);
    return value;
}

ActionValue_s intValue(int32_t number) {
    ActionValue_s value{};
    value.type = 7;
    value.intValue = number;
    return value;
}

ActionValue_s textValue(const char* text) {
    ActionValue_s value{};
    // Only text is set; the type stays 0 from the zero initialisation.
    SetText(&value.text, text);
    return value;
}

std::string textOf(const ActionValue_s& value) {
    return value.text ? value.text : "(none)";
}

// Converts a value as the stack does and returns its text, "(none)" for no text.
std::string converted(ActionValue_s value, bool asPropertyName, CStack& stack) {
    // ReleaseValue below frees whatever text the conversion left in the copy.
    stack.ValueToText(&value, asPropertyName);
    EXPECT_EQ(value.type, 0);
    const std::string text = textOf(value);
    ReleaseValue(&value);
    return text;
}

TEST(ActionPool, HoldsTheAnnouncedStringsOnly) {
    // Add returns the number of strings now held, or 0 when the pool is unprepared or full; Init
    // fixes the count once, and only Clear allows a new Init.
    CPool pool;
    EXPECT_EQ(pool.Add("early"), 0u) << "a pool that was not prepared takes nothing";
    EXPECT_EQ(pool.Init(2), 2u);
    EXPECT_EQ(pool.Init(5), 0u) << "a prepared pool keeps its count";
    EXPECT_EQ(pool.Add("a"), 1u);
    // The view holds "bc" without a terminator, so Add must go by its length; Get(1) gives back
    // "bc".
    EXPECT_EQ(pool.Add(std::string_view("bc\0d", 4).substr(0, 2)), 2u);
    EXPECT_EQ(pool.Add("extra"), 0u);
    EXPECT_STREQ(pool.Get(0), "a");
    EXPECT_STREQ(pool.Get(1), "bc");
    EXPECT_EQ(pool.Get(2), nullptr);
    EXPECT_EQ(pool.Clear(), 0u);
    EXPECT_EQ(pool.Get(0), nullptr);
    EXPECT_EQ(pool.Init(1), 1u);
}

TEST(ActionStack, ValuesBecomeText) {
    CStack stack;
    // A pool of one string, so constant index 0 names "name" and index 7 lies past the pool.
    stack.Pool().Init(1);
    stack.Pool().Add("name");
    ActionValue_s reg = intValue(42);
    // Register 3 holds 42, so the register value reads as "42" and empty register 4 reads as "".
    stack.SetRegister(3, &reg);

    ActionValue_s registerValue{};
    registerValue.type = 4;
    registerValue.registerNumber = 3;
    ActionValue_s emptyRegister{};
    emptyRegister.type = 4;
    emptyRegister.registerNumber = 4;
    ActionValue_s trueValue{};
    trueValue.type = 5;
    trueValue.boolValue = 1;
    ActionValue_s nullValue{};
    nullValue.type = 2;
    ActionValue_s undefinedValue{};
    undefinedValue.type = 3;
    ActionValue_s constant{};
    constant.type = 8;
    ActionValue_s constantPastPool{};
    constantPastPool.type = 9;
    constantPastPool.constantIndex = 7;

    const struct {
        ActionValue_s value;
        const char* text;
    } cases[] = {
        {intValue(5), "5"},
        {intValue(-12), "-12"},
        {doubleValue(0.0), "0"},
        {doubleValue(2.5), "2.5000"},
        {floatValue(2.5f), "2"},
        {nullValue, "NULL"},
        {undefinedValue, "UNDEFINED"},
        {trueValue, "true"},
        {registerValue, "42"},
        {emptyRegister, ""},
        {constant, "name"},
        {constantPastPool, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(converted(c.value, false, stack), c.text) << "type " << int(c.value.type);
    ReleaseValue(&reg);
}

TEST(ActionStack, NumbersNameProperties) {
    CStack stack;
    // With asPropertyName, numbers become property names where one exists: 300 is read as 44 and
    // 269 as 13, floats and doubles drop their fraction (1.9f gives 1 and 10.5 gives 10), and text
    // is parsed as a number. "22" has no name and stays as text, while NaN, 1e300 and infinity
    // give no text.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        ActionValue_s value;
        const char* text;
    } cases[] = {
        {intValue(7), "_visible"},
        {intValue(300), "(none)"}, // index 44 has no name
        {intValue(256 + 13), "_name"},
        {textValue("13"), "_name"},
        {textValue("21"), "_ymouse"},
        {textValue("22"), "22"},
        {textValue("99999999999999999999999"), "99999999999999999999999"},
        {floatValue(1.9f), "_y"},
        {doubleValue(10.5), "_rotation"},
        {doubleValue(nan), "(none)"},
        {doubleValue(1e300), "(none)"},
        {floatValue(-std::numeric_limits<float>::infinity()), "(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(converted(c.value, true, stack), c.text);
    }
}

TEST(ActionStack, PushAndPopKeepTheLinks) {
    CStack stack;
    ActionValue_s value = intValue(1);
    // A null value is refused with 0, and type 10 keeps the value's own type 7; each pushed entry
    // carries its value as text.
    EXPECT_EQ(stack.Push(nullptr, 7), 0);
    ASSERT_EQ(stack.Push(&value, 7), 1);
    value.intValue = 2;
    ASSERT_EQ(stack.Push(&value, 10), 1) << "type 10 keeps the value's own type";
    EXPECT_EQ(stack.Depth(), 2);
    EXPECT_STREQ(stack.Top()->text, "2");
    EXPECT_STREQ(stack.Bottom()->text, "1");
    // Entries link from the top down, so the newest entry's next is the older one.
    EXPECT_EQ(stack.Top()->next, stack.Bottom());

    ActionValue_s out{};
    ASSERT_EQ(stack.Pop(&out), 1);
    EXPECT_STREQ(out.text, "2");
    EXPECT_EQ(out.textLength, 1u);
    ASSERT_EQ(stack.Pop(&out), 1);
    EXPECT_STREQ(out.text, "1");
    EXPECT_EQ(stack.Top(), nullptr);
    EXPECT_EQ(stack.Bottom(), nullptr);

    // Pop on an empty stack returns 0 and leaves out as it was, so out still owns "1" and is
    // released below.
    EXPECT_EQ(stack.Pop(&out), 0);
    EXPECT_STREQ(out.text, "1") << "an empty stack leaves the record untouched";
    EXPECT_EQ(stack.Depth(), 0);
    ReleaseValue(&out);
}

TEST(ActionStack, TextsAreCutAndTheirTotalIsBounded) {
    CStack stack;
    const std::string longText(3 * kValueTextLimit, 'x');
    ASSERT_EQ(stack.PushText(longText), 1);
    EXPECT_EQ(strlen(stack.Top()->text), kValueTextLimit);

    // fullEntries texts fill the budget; the ten entries pushed after them hold no text.
    const size_t fullEntries = CStack::kHeldTextBudget / kValueTextLimit;
    for (size_t i = 1; i < fullEntries + 10; ++i)
        stack.PushText(longText);
    EXPECT_EQ(stack.Depth(), int32_t(fullEntries + 10));
    EXPECT_EQ(stack.Top()->text, nullptr) << "entries past the budget keep no text";

    // Popping gives the budget back.
    for (int i = 0; i < 20; ++i)
        stack.Pop(nullptr);
    stack.PushText("fits again");
    EXPECT_STREQ(stack.Top()->text, "fits again");
}

TEST(ActionStackText, SetTextReusesAndReplaces) {
    char* text = nullptr;
    SetText(&text, "abc");
    char* const buffer = text;
    // A shorter text reuses the buffer; a longer one may move it, and null sets "".
    SetText(&text, "ab");
    EXPECT_STREQ(text, "ab");
    EXPECT_EQ(text, buffer);
    SetText(&text, "longer text");
    EXPECT_STREQ(text, "longer text");
    SetText(&text, nullptr);
    EXPECT_STREQ(text, "");
    SetText(&text, text);
    EXPECT_STREQ(text, "");
    free(text);

    char* formatted = nullptr;
    // An empty result leaves the pointer null; 1e300 with "%.4f" gives 301 digits, a point and
    // four decimals, 306 chars.
    FormatText(&formatted, "%s", "");
    EXPECT_EQ(formatted, nullptr);
    FormatText(&formatted, "%d-%s", 7, "x");
    EXPECT_STREQ(formatted, "7-x");
    FormatText(&formatted, "%.4f", 1e300);
    EXPECT_EQ(strlen(formatted), 301u + 5u);
    free(formatted);
}

TEST(ActionStackText, EditsInPlace) {
    const struct {
        bool (*edit)(std::string&);
        const char* before;
        const char* after;
        bool changed;
    } cases[] = {
        {ToggleNot, "a", "!a", true},
        {ToggleNot, "!a", "a", true},
        {ToggleNot, "", "", false},
        {StripParentheses, "(a + b)", "a + b", true},
        {StripParentheses, "(a) + (b)", "a) + (b", true},
        {StripParentheses, "(", "(", false},
        {StripParentheses, "a)", "a)", false},
        {UnquoteText, "\"mc\"", "mc", true},
        {UnquoteText, "\"", "\"", false},
        {UnquoteText, "mc", "mc", false},
    };
    for (const auto& c : cases) {
        std::string text = c.before;
        EXPECT_EQ(c.edit(text), c.changed) << c.before;
        EXPECT_EQ(text, c.after) << c.before;
    }
}

TEST(ActionStackText, TextToIntParsesAndClamps) {
    // Leading spaces are skipped and parsing stops at the first non-digit; values past the int
    // range clamp to it, and 4294967296, which is 2^32, clamps too.
    EXPECT_EQ(TextToInt(nullptr), 0);
    EXPECT_EQ(TextToInt("12abc"), 12);
    EXPECT_EQ(TextToInt("  -7"), -7);
    EXPECT_EQ(TextToInt("word"), 0);
    EXPECT_EQ(TextToInt("99999999999999999999"), std::numeric_limits<int>::max());
    EXPECT_EQ(TextToInt("-99999999999999999999"), std::numeric_limits<int>::min());
    EXPECT_EQ(TextToInt("4294967296"), std::numeric_limits<int>::max());
}

TEST(ActionStackText, PropertyNamesAndNumbers) {
    EXPECT_STREQ(GetPropertyName(0), "_x");
    EXPECT_STREQ(GetPropertyName(21), "_ymouse");
    // 21 is the last named index; GetPropertyNameAlloc returns false for 22 and leaves the old
    // text in place.
    EXPECT_EQ(GetPropertyName(22), nullptr);
    char* name = nullptr;
    SetText(&name, "keep");
    EXPECT_FALSE(GetPropertyNameAlloc(22, &name));
    EXPECT_STREQ(name, "keep");
    EXPECT_TRUE(GetPropertyNameAlloc(16, &name));
    EXPECT_STREQ(name, "_highquality");
    free(name);
    // 0x3FC00000 is the float bit pattern of 1.5, and words 0x40040000 and 0 form the double 2.5.
    EXPECT_EQ(FloatFromBits(0x3FC00000), 1.5);
    EXPECT_EQ(DoubleFromWords(0x40040000, 0), 2.5);
}

} // namespace
