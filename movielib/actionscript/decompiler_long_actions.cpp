// Decompiler: actions with a length field (codes 0x80 and up), one handler each.

#include <cstdint>
#include <string>

#include "actionscript/action_push_type.h"
#include "actionscript/action_stack_text.h"
#include "actionscript/decompiler_run.h"
#include "records/action_codes.h"

namespace {

// TryCatchInRegister: the catch variable is a register, not a name.
constexpr uint8_t kTryCatchInRegister = 0x04;
// GotoFrame2 flags: the play bit and the scene bias bit.
constexpr uint8_t kGotoAndPlay = 0x01;
constexpr uint8_t kSceneBiasFollows = 0x02;

std::string functionName(const std::string& name) {
    return name.empty() ? "_unknown_" : name;
}

} // namespace

void DecompilerRun::longAction(uint8_t code, const uint8_t* recordEnd) {
    switch (code) {
    case 0x81:
        gotoFrame();
        break;
    case 0x83:
        getUrl();
        break;
    case 0x87:
        storeRegister();
        break;
    case 0x88:
        constantPool();
        break;
    case 0x8A:
        waitForFrame();
        break;
    case 0x8B:
        tellTarget(std::string(readString()));
        break;
    case 0x8C:
        gotoLabel();
        break;
    case 0x8D:
        waitForFrame2();
        break;
    case 0x8E:
        defineFunction2();
        break;
    case 0x8F:
        tryBlock();
        break;
    case 0x94:
        with();
        break;
    case 0x96:
        actionPush(recordEnd);
        break;
    case 0x99:
        jump();
        break;
    case 0x9A:
        getUrl2();
        break;
    case 0x9B:
        defineFunction();
        break;
    case 0x9D:
        ifAction();
        break;
    case 0x9F:
        gotoFrame2();
        break;
    default:
        defaultAction(recordEnd);
        break;
    }
}

// Frames are numbered from 0 in the file and from 1 in ActionScript. A Play right after the goto
// makes it a gotoAndPlay.
void DecompilerRun::gotoFrame() {
    const unsigned frame = in.GetWord() + 1u;
    const char* verb = peekNextCode() == action_code::Play ? "gotoAndPlay(" : "gotoAndStop(";
    statement = verb + std::to_string(frame) + ");\n";
}

void DecompilerRun::getUrl() {
    const std::string url(readString());
    const std::string target(readString());
    statement = "getURL(\"" + url + "\"";
    if (!target.empty())
        statement += ",\"" + target + "\"";
    statement += ");\n";
}

void DecompilerRun::storeRegister() {
    const uint8_t reg = in.GetByte();
    ActionValue_s value{};
    stack->Pop(&value);
    stack->SetRegister(reg, &value);
    stack->Push(&value, 0);
    ReleaseValue(&value);
}

void DecompilerRun::constantPool() {
    const uint16_t count = in.GetWord();
    CPool& pool = stack->Pool();
    pool.Clear();
    pool.Init(count);
    // Strings missing at the end of the block would be empty, as a constant past the pool is.
    for (unsigned i = 0; i < count && !in.IsEnded(); ++i)
        pool.Add(readString());
}

void DecompilerRun::waitForFrame() {
    const unsigned frame = in.GetWord() + 1u;
    const uint8_t skipCount = in.GetByte();
    statement = "ifFrameLoaded(" + std::to_string(frame) + ")\n{\n";
    openBlock(BlockKind::IfFrameLoaded, records, records + skipCount);
}

void DecompilerRun::gotoLabel() {
    const std::string label(readString());
    if (label.empty()) {
        statement = "gotoAndStop(\"\");\n";
        return;
    }
    const char* verb = peekNextCode() == action_code::Play ? "gotoAndPlay(\"" : "gotoAndStop(\"";
    statement = verb + label + "\");\n";
}

void DecompilerRun::waitForFrame2() {
    const uint8_t skipCount = in.GetByte();
    const int64_t frame = int64_t(TextToInt(popText())) + 1;
    statement = "ifFrameLoaded(" + std::to_string(frame) + ")\n{\n";
    openBlock(BlockKind::IfFrameLoaded, records, records + skipCount);
}

// The body follows as ordinary actions; no block is opened for it.
void DecompilerRun::defineFunction2() {
    const std::string name(readString());
    const uint16_t parameterCount = in.GetWord();
    in.GetByte(); // registers the function allocates
    in.GetWord(); // preload and suppress flags
    // Each parameter is a register byte and a name; three bytes is the least a parameter takes.
    for (unsigned i = 0; i < parameterCount && in.GetRemainBytes() >= 3; ++i) {
        in.GetByte();
        readString();
    }
    in.GetWord(); // code size
    statement = "function2 " + functionName(name) + "()\n{\n\n}\n\n";
}

void DecompilerRun::tryBlock() {
    const uint8_t flags = in.GetByte();
    in.GetWord(); // try size
    in.GetWord(); // catch size
    in.GetWord(); // finally size
    if (flags & kTryCatchInRegister) {
        statement = "," + std::to_string(in.GetByte());
        return;
    }
    const std::string catchName(readString());
    if (!catchName.empty())
        statement = "\"" + catchName + "\"";
}

void DecompilerRun::with() {
    const uint16_t size = in.GetWord();
    const std::string object = popText();
    if (!object.empty())
        statement = "\nwith(\"" + object + "\")\n{\n";
    openBlock(BlockKind::With, position, position + size);
}

void DecompilerRun::actionPush(const uint8_t* recordEnd) {
    traceText("SwfActionPush\n");
    while (in.GetInputBufferCurPtr() < recordEnd) {
        const uint8_t type = in.GetByte();
        if (in.IsEnded())
            break;
        pushItem(type);
        traceText("\n");
    }
}

void DecompilerRun::pushItem(uint8_t type) {
    ActionValue_s value{};
    switch (type) {
    case kPushString: {
        const std::string_view text = readString();
        if (text.empty())
            traceText("stack push : NULL string : \"\"");
        push(text);
        return;
    }
    case kPushFloat:
        value.word1 = in.GetDWord();
        traceFormat("%08X", value.word1);
        break;
    case kPushNull:
    case kPushUndefined:
        break;
    case kPushRegister:
        value.registerNumber = in.GetByte();
        traceFormat("r%i", value.registerNumber);
        break;
    case kPushBoolean:
        value.boolValue = in.GetByte();
        traceText(value.boolValue ? "true" : "false");
        break;
    case kPushDouble:
        // The high word is stored first.
        value.word1 = in.GetDWord();
        value.word2 = in.GetDWord();
        traceFormat("0x%08X%08X", value.word1, value.word2);
        break;
    case kPushInteger:
        value.intValue = in.GetLong();
        traceFormat("%i", value.intValue);
        break;
    case kPushConstant8:
    case kPushConstant16: {
        value.constantIndex = type == kPushConstant8 ? in.GetByte() : in.GetWord();
        const std::string_view constant =
            stack->Pool().View(value.constantIndex).substr(0, kValueTextLimit);
        traceText(type == kPushConstant8 ? "const \"" : "const 16 \"");
        traceText(constant);
        traceText("\"");
        type = kPushConstant8;
        break;
    }
    default:
        traceFormat("UNKNOWN PUSH TYPE: %i", type);
        return;
    }
    stack->Push(&value, type);
}

void DecompilerRun::jump() {
    const int16_t offset = in.GetInt16();
    lastJump = offset;
    BlockEntry& block = blocks[depth];
    if (block.kind == BlockKind::If && block.end == position) {
        // A jump at the end of an if block either skips an else branch or goes back to the
        // condition of a loop.
        if (offset > 0)
            elsePending = true;
        else
            block.kind = BlockKind::Loop;
        return;
    }
    position += offset;
}

void DecompilerRun::getUrl2() {
    in.GetByte(); // send-variables method, load-target and load-variables flags
    const std::string target = popText();
    const std::string url = popText();
    statement = "getURL(" + url;
    if (!url.empty() && !target.empty())
        statement += "," + target;
    statement += ");\n";
}

void DecompilerRun::defineFunction() {
    const std::string name(readString());
    const uint16_t parameterCount = in.GetWord();
    for (unsigned i = 0; i < parameterCount && !in.IsEnded(); ++i)
        readString();
    const uint16_t codeSize = in.GetWord();
    statement = "\nfunction " + functionName(name) + "()\n{\n";
    if (name.empty()) {
        push("<function>");
        openBlock(BlockKind::AnonymousFunction, position, position + codeSize);
    } else {
        openBlock(BlockKind::NamedFunction, position, position + codeSize);
    }
}

// Compilers branch over the body when the condition fails, so the condition is tested negated.
void DecompilerRun::ifAction() {
    const int16_t offset = in.GetInt16();
    std::string condition = popText();
    ToggleNot(condition);
    StripParentheses(condition);
    statement = "\nif(" + (condition.empty() ? std::string("*") : condition) + ")\n{\n";
    openBlock(BlockKind::If, position, position + offset);
}

void DecompilerRun::gotoFrame2() {
    const uint8_t flags = in.GetByte();
    const bool hasBias = flags & kSceneBiasFollows;
    const uint16_t bias = hasBias ? in.GetWord() : 0;
    const std::string frame = popText();
    statement = std::string("gotoAnd") + (flags & kGotoAndPlay ? "Play(" : "Stop(") + frame;
    if (hasBias)
        statement += " + " + std::to_string(bias);
    statement += ");\n";
}
