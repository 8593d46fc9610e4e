// Decompiler: one-byte actions (codes below 0x80) and the stack effects they print.

#include <array>
#include <cstdint>
#include <string>

#include "actionscript/action_stack_text.h"
#include "actionscript/decompiler_run.h"
#include "records/action_codes.h"

namespace {

// A code paired with the text printed for it, used to build the lookup tables below.
struct CodeText {
    uint8_t code;
    const char* text;
};

// The binary operators and their ActionScript symbols.
constexpr CodeText kOperators[] = {
    {0x0A, "+"},   {0x0B, "-"},  {0x0C, "*"}, {0x0D, "/"},  {0x0E, "=="}, {0x0F, "<"},
    {0x10, "&&"},  {0x11, "||"}, {0x29, "<"}, {0x47, "+"},  {0x48, "<"},  {0x49, "=="},
    {0x60, "&"},   {0x61, "|"},  {0x62, "^"}, {0x63, "<<"}, {0x64, ">>"}, {0x65, ">>>"},
    {0x66, "==="}, {0x67, ">"},  {0x68, ">"},
};

// Actions that turn one value into a call of an ActionScript function on it.
constexpr CodeText kFunctionsOfOneValue[] = {
    {0x14, "strlen"}, {0x18, "int"},   {0x30, "random"}, {0x31, "mbstrlen"}, {0x32, "ascii"},
    {0x33, "char"},   {0x36, "ascii"}, {0x37, "char"},   {0x44, "typeof"},
};

// Builds a 256-slot table in the same way as the name table, with null for each code not listed.
template <size_t N> constexpr std::array<const char*, 256> tableOf(const CodeText (&entries)[N]) {
    std::array<const char*, 256> table{};
    for (const CodeText& entry : entries)
        table[entry.code] = entry.text;
    return table;
}

constexpr std::array<const char*, 256> kOperatorSymbols = tableOf(kOperators);
constexpr std::array<const char*, 256> kFunctionNames = tableOf(kFunctionsOfOneValue);

// Only Add, Subtract and Add2 pass their operands through StripParentheses. Every other operator
// keeps each operand's text as it was popped.
bool stripsOperands(uint8_t code) {
    return code == action_code::Add || code == action_code::Subtract || code == action_code::Add2;
}

} // namespace

// Codes are tried in a fixed order: the operator table, then the one-value function table, then
// the switch. An expression action pushes its text onto the stack, and a statement action sets
// statement, which closeAction prints.
void DecompilerRun::shortAction(uint8_t code) {
    if (const char* symbol = kOperatorSymbols[code]) {
        binaryOperator(code, symbol);
        return;
    }
    if (const char* function = kFunctionNames[code]) {
        push(std::string(function) + "(" + popText() + ")");
        return;
    }
    switch (code) {
    case 0x06:
    case 0x07:
        // A goto looks ahead at a Play and says gotoAndPlay itself.
        if (previousCode != action_code::GotoFrame && previousCode != action_code::GotoLabel)
            statement = code == action_code::Play ? "play();\n" : "stop();\n";
        break;
    case 0x09:
        statement = "stopAllSounds();\n";
        break;
    // The popped text gets its negation toggled and goes back on the stack as an expression.
    case 0x12: {
        std::string value = popText();
        ToggleNot(value);
        push(value);
        break;
    }
    case 0x15:
        substring();
        break;
    // A value that is dropped becomes a statement of its own. For example, a call "f()" left on
    // the stack prints as "f();". Empty text prints nothing.
    case 0x17: {
        const std::string value = popStripped();
        if (!value.empty())
            statement = value + ";\n";
        break;
    }
    // These actions leave the text of their operand as it is. A getVariable of "x" stays "x", and
    // an increment of "i" still reads "i".
    case 0x1C:
    case 0x45:
    case 0x4A:
    case 0x4B:
    case 0x50:
    case 0x51:
        push(popText());
        break;
    // The value is on top of the stack and the name is below it.
    case 0x1D: {
        const std::string value = popStripped();
        const std::string name = popText();
        statement = name + " = " + value + ";\n";
        break;
    }
    case 0x20:
        tellTarget(popText());
        break;
    // Unlike binaryOperator, this joins the strings with " + " and adds no parentheses.
    case 0x21: {
        const std::string right = popText();
        const std::string left = popText();
        push(left + " + " + right);
        break;
    }
    case 0x22:
        getProperty();
        break;
    case 0x23:
        setProperty();
        break;
    case 0x24:
        duplicateMovieClip();
        break;
    case 0x25:
        statement = "removeMovieClip(\"" + popText() + "\");\n";
        break;
    // Trace and return take their value off the stack and print nothing.
    case 0x26:
    case 0x3E:
        popText();
        break;
    case 0x27:
        startDrag();
        break;
    case 0x34:
        push("getTimer()");
        break;
    case 0x3A: {
        const std::string name = popText();
        const std::string object = popText();
        statement = "delete " + object + "." + name + ";\n";
        break;
    }
    case 0x3B:
        statement = "delete " + popText() + ";\n";
        break;
    case 0x3C:
        defineLocal();
        break;
    // The function name is on top and the argument count is below it. The arguments are dropped,
    // so stack [a, b, 2, "f"] leaves just "f()".
    case 0x3D: {
        const std::string name = popText();
        dropValues(TextToInt(popText()));
        push(name + "()");
        break;
    }
    // The top value is printed as the left operand. An empty lower value appears as (xxxx).
    case 0x3F: {
        const std::string first = popText();
        const std::string second = popText();
        push("(" + first + " % " + (second.empty() ? "(xxxx)" : second) + ")");
        break;
    }
    case 0x40: {
        const std::string name = popText();
        dropValues(TextToInt(popText()));
        push("new " + name + "()");
        break;
    }
    case 0x41:
        statement = "var " + popText() + ";\n";
        break;
    case 0x42:
        dropValues(TextToInt(popText()));
        push("new Array()");
        break;
    case 0x43:
        // Each property of the new object is a name and a value.
        dropValues(2 * int64_t(TextToInt(popText())));
        push("new Object()");
        break;
    case 0x4C: {
        const std::string value = popText();
        push(value);
        push(value);
        break;
    }
    // Pushing the old top first leaves the old lower value on top.
    case 0x4D: {
        const std::string top = popText();
        const std::string below = popText();
        push(top);
        push(below);
        break;
    }
    case 0x4E:
        getMember();
        break;
    case 0x4F:
        setMember();
        break;
    case 0x52:
    case 0x53:
        callMethod();
        break;
    // An empty text is pushed when either operand is empty.
    case 0x54: {
        const std::string first = popText();
        const std::string second = popText();
        push(first.empty() || second.empty() ? std::string()
                                             : "instanceof(" + first + "," + second + ")");
        break;
    }
    // This case runs only for a 0x9E record whose length field is 0. With a nonzero length,
    // longAction has no 0x9E case and skips the record.
    case 0x9E: {
        const std::string frame = popText();
        if (!frame.empty())
            statement = "call(\"" + frame + "\");\n";
        break;
    }
    // Any other code prints its table name as a call, for example "nextFrame();". An unnamed code
    // prints its hex-and-character form.
    default:
        statement = actionName + "();\n";
        break;
    }
}

// The value below the top is the left operand.
void DecompilerRun::binaryOperator(uint8_t code, const char* symbol) {
    // The right operand is on top of the stack, so it is popped first.
    std::string right = popText();
    std::string left = popText();
    if (stripsOperands(code)) {
        StripParentheses(right);
        StripParentheses(left);
    }
    push("(" + left + " " + symbol + " " + right + ")");
}

// The stack holds the text, then the index, then the count, with the count on top.
void DecompilerRun::substring() {
    const std::string count = popStripped();
    const std::string index = popStripped();
    const std::string text = popText();
    push("substring(" + text + "," + index + "," + count + ")");
}

// The property value is turned into its name through ValueToText. An empty target pushes just the
// property.
void DecompilerRun::getProperty() {
    const std::string property = popPropertyName();
    std::string target = popText();
    UnquoteText(target);
    push(target.empty() ? property : "getProperty(\"" + target + "\"," + property + ")");
}

// The pops run in this order: the value from the top, then the property, then the target.
void DecompilerRun::setProperty() {
    const std::string value = popStripped();
    const std::string property = popPropertyName();
    const std::string target = popText();
    statement = "setProperty(\"" + target + "\"," + property + "," + value + ");\n";
    traceText(statement + "}\n\n");
}

// The depth is cast to uint32_t, so -1 prints as 4294967295.
void DecompilerRun::duplicateMovieClip() {
    const int depthOfCopy = TextToInt(popText());
    const std::string target = popText();
    const std::string source = popText();
    statement = "duplicateMovieClip(\"" + source + "\"," + target + "," +
                std::to_string(static_cast<uint32_t>(depthOfCopy)) + ");\n";
}

// The target is on top, then the lock flag, then the constrain flag. A nonzero constrain flag
// takes four edge values more, printed in the order they are popped.
void DecompilerRun::startDrag() {
    std::string target = popText();
    UnquoteText(target);
    const std::string lock = popText();
    const std::string constrain = popText();
    statement = "startDrag(\"" + target + "\"," + lock;
    if (TextToInt(constrain) != 0) {
        // The constraint rectangle: four more values.
        for (int edge = 0; edge < 4; ++edge)
            statement += "," + popText();
    }
    statement += ");\n";
}

// The name and the value also go to checkModuleInfo, so "var moduleName = ..." fills the
// moduleName output.
void DecompilerRun::defineLocal() {
    const std::string value = popStripped();
    const std::string name = popText();
    statement = "var " + name + " = " + value + ";\n";
    checkModuleInfo(name, value);
}

// An empty object pushes only the member, and an empty member gives "object.".
void DecompilerRun::getMember() {
    const std::string member = popText();
    const std::string object = popText();
    if (object.empty())
        push(member);
    else
        push(member.empty() ? object + "." : object + "." + member);
}

// An empty member leaves statement as decodeRun cleared it, so the trace shows "{}".
// checkModuleInfo then receives a null name and stores nothing.
void DecompilerRun::setMember() {
    const std::string value = popStripped();
    const std::string member = popText();
    const std::string object = popText();
    if (!member.empty())
        statement = (object.empty() ? member : object + "." + member) + " = " + value + ";\n";
    traceText(">> SwfActionSetMember");
    traceText("{" + statement + "}\n");
    checkModuleInfo(member, value);
}

// The stack holds the argument count, then the object, then the method on top. The arguments are
// dropped, and newMethod prints exactly like callMethod.
void DecompilerRun::callMethod() {
    const std::string method = popText();
    const std::string object = popText();
    dropValues(TextToInt(popText()));
    push(object.empty() ? method + "()" : object + "." + method + "()");
}
