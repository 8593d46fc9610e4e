// Decompiler's main loop: walks an action block and dispatches each action to its handler.

#include <algorithm>
#include <climits>
#include <cstdarg>

#include "CActionScriptDecompiler.h"
#include "actionscript/action_stack_text.h"
#include "actionscript/decompiler_run.h"
#include "records/action_codes.h"

namespace {

// Codes from here on carry a u16 length field.
constexpr uint8_t kFirstLongTableCode = 0x81;
constexpr uint8_t kLastLongTableCode = 0x9F;

} // namespace

CActionScriptDecompiler::CActionScriptDecompiler() : trace(nullptr) {}

CActionScriptDecompiler::CActionScriptDecompiler(const CActionScriptDecompiler& other) = default;

CActionScriptDecompiler&
CActionScriptDecompiler::operator=(const CActionScriptDecompiler& other) = default;

CActionScriptDecompiler::~CActionScriptDecompiler() = default;

void CActionScriptDecompiler::SetWriteFilePtr(FILE* f) {
    trace = f;
}

unsigned int CActionScriptDecompiler::DecompileAction(unsigned char* actions, unsigned int length,
                                                      char** projectName, char** projectModel,
                                                      char** applicationAuthor,
                                                      char** applicationName,
                                                      char** applicationVersion, char** moduleName,
                                                      char** moduleVersion, unsigned int* error) {
    const ModuleOutputs outputs{projectName,     projectModel,       applicationAuthor,
                                applicationName, applicationVersion, moduleName,
                                moduleVersion};
    for (char** output : {projectName, projectModel, applicationAuthor, applicationName,
                          applicationVersion, moduleName, moduleVersion}) {
        if (output)
            *output = nullptr;
    }
    unsigned int ignoredError = 0;
    unsigned int& runError = error ? *error : ignoredError;
    runError = 0;
    DecompilerRun run(*this, trace, outputs, runError);
    run.decompile(actions, actions ? length : 0);
    return 1;
}

unsigned int CActionScriptDecompiler::DecompileAction2(unsigned char*, unsigned int) {
    return 0;
}

unsigned int CActionScriptDecompiler::DoActionPush(unsigned char*) {
    return 1;
}

DecompilerRun::DecompilerRun(CActionScriptDecompiler& owner, FILE* trace,
                             const ModuleOutputs& outputs, unsigned& error)
    : owner(owner), trace(trace), outputs(outputs), error(error), in(owner),
      stack(std::make_unique<CStack>()) {}

void DecompilerRun::decompile(uint8_t* actions, unsigned length) {
    // The reader counts the bytes left in an int; beyond that its reads would fail without the
    // cursor ever reaching the end.
    const unsigned readable = std::min<unsigned>(length, INT_MAX);
    in.SetInputBufferPtr(actions, actions + readable);
    traceFormat("/===action parsing started : length: %u\n", length);
    while (!in.IsEnded() && error == 0)
        decodeRun();
    traceText("===delete csStack \n");
}

// One run: the actions up to an End action. The position counter restarts with every run.
void DecompilerRun::decodeRun() {
    position = 0;
    in.ResetByteOffset();
    uint8_t code = in.GetByte();
    while (code != action_code::End) {
        statement.clear();
        ++position;
        ++actionsBegun;
        // An action code in the last byte of the block has nothing after it to decode.
        if (actionsBegun > kActionLimit || in.IsEnded())
            return;
        decodeAction(code);
        previousCode = code;
        ++records;
        if (error != 0 || position < 0)
            return;
        code = in.GetByte();
    }
}

void DecompilerRun::decodeAction(uint8_t code) {
    uint16_t length = 0;
    const uint8_t* recordEnd = in.GetInputBufferEndPtr();
    if (code >= action_code::FirstWithLength) {
        length = in.GetWord();
        recordEnd = in.GetInputBufferCurPtr() + std::min<int>(length, in.GetRemainBytes());
        position += int64_t(length) + 2;
    }
    const char* name = ActionNameOf(code);
    if (name) {
        actionName = name;
    } else {
        char unnamed[CActionScriptDecompiler::kActionNameSize];
        owner.GetActionName(code, unnamed);
        actionName = unnamed;
    }
    traceFormat("/* %s */\n", actionName.c_str());

    if (length == 0)
        shortAction(code);
    else if (code >= kFirstLongTableCode && code <= kLastLongTableCode)
        longAction(code, recordEnd);
    else
        defaultAction(recordEnd);
    closeAction();
}

void DecompilerRun::closeAction() {
    if (position >= 1 && int64_t(in.GetByteOffset()) != position)
        traceFormat("/*PARSE ERROR in %s*/\n\n", actionName.c_str());
    if (!statement.empty())
        traceText(statement);
    closeFinishedBlocks();
}

void DecompilerRun::closeFinishedBlocks() {
    while (depth > 0 && blocks[depth].kind != BlockKind::Free &&
           (blocks[depth].end == position || blocks[depth].end == records)) {
        traceText("}\n\n");
        if (elsePending) {
            // The jump that closed the if block skips the else branch that follows it.
            blocks[depth] = {BlockKind::Else, position, position + lastJump};
            traceText("else\n{\n");
            elsePending = false;
        } else {
            blocks[depth] = {};
            --depth;
        }
    }
}

bool DecompilerRun::openBlock(BlockKind kind, int64_t start, int64_t end) {
    if (depth >= kMaxDepth) {
        error = 2;
        return false;
    }
    ++depth;
    blocks[depth] = {kind, start, end};
    if (depth == kMaxDepth)
        error = 2;
    return true;
}

// A tellTarget is a level of its own without a block entry: no action closes it but the next
// SetTarget.
void DecompilerRun::tellTarget(const std::string& target) {
    if (tellTargetOpen) {
        if (depth > 0)
            --depth;
        tellTargetOpen = false;
    }
    if (target.empty())
        return;
    statement = "tellTarget(\"" + target + "\")\n{\n";
    tellTargetOpen = openBlock(BlockKind::Free, 0, 0);
}

void DecompilerRun::defaultAction(const uint8_t* recordEnd) {
    traceFormat("** default{%s}\n", actionName.c_str());
    if (recordEnd > in.GetInputBufferCurPtr())
        in.SkipBytes(static_cast<int>(recordEnd - in.GetInputBufferCurPtr()));
}

// A string cut short by the end of the block is not terminated: it is used by its length only.
std::string_view DecompilerRun::readString() {
    unsigned length = 0;
    const char* text = in.GetString(&length);
    return std::string_view(text, length);
}

// The code of the action after the current one, without taking it.
uint8_t DecompilerRun::peekNextCode() {
    return in.IsEnded() ? 0 : *in.GetInputBufferCurPtr();
}

std::string DecompilerRun::popText() {
    ActionValue_s value{};
    stack->Pop(&value);
    std::string text = value.text ? value.text : "";
    ReleaseValue(&value);
    return text;
}

std::string DecompilerRun::popStripped() {
    std::string text = popText();
    StripParentheses(text);
    return text;
}

std::string DecompilerRun::popPropertyName() {
    ActionValue_s value{};
    stack->Pop(&value);
    stack->ValueToText(&value, true);
    std::string text = value.text ? value.text : "";
    ReleaseValue(&value);
    return text;
}

// Argument counts come from the script: a negative count drops nothing, and popping stops at
// the bottom of the stack.
void DecompilerRun::dropValues(int64_t count) {
    for (; count > 0 && stack->Pop(nullptr); --count) {
    }
}

void DecompilerRun::checkModuleInfo(const std::string& name, const std::string& value) {
    owner.CheckModuleInfo(name.empty() ? nullptr : name.c_str(),
                          value.empty() ? nullptr : value.c_str(), outputs.projectName,
                          outputs.projectModel, outputs.applicationAuthor, outputs.applicationName,
                          outputs.applicationVersion, outputs.moduleName, outputs.moduleVersion);
}

void DecompilerRun::traceText(std::string_view text) {
    if (trace && !text.empty())
        fwrite(text.data(), 1, text.size(), trace);
}

void DecompilerRun::traceFormat(const char* format, ...) {
    if (!trace)
        return;
    va_list args;
    va_start(args, format);
    vfprintf(trace, format, args);
    va_end(args);
}
