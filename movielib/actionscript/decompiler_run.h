#pragma once

// State of one decompiler run and the module details it fills in.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "CActionScriptDecompiler.h"
#include "actionscript/action_stack.h"

// The seven outputs of module information, in the order of DecompileAction.
struct ModuleOutputs {
    char** projectName;
    char** projectModel;
    char** applicationAuthor;
    char** applicationName;
    char** applicationVersion;
    char** moduleName;
    char** moduleVersion;
};

enum class BlockKind : uint8_t {
    Free,
    If,
    Else,
    Loop,
    IfFrameLoaded,
    With,
    AnonymousFunction,
    NamedFunction,
};

// One open block. If, else, loop, with and function blocks end at a position in bytes from the
// start of the run; ifFrameLoaded blocks end after a count of actions.
struct BlockEntry {
    BlockKind kind;
    int64_t start;
    int64_t end;
};

// The name of an action code, or null for a code that has none.
const char* ActionNameOf(uint8_t code);

// The working state of one DecompileAction call: the value stack, the table of open blocks and
// the counters of the run being decoded. The decompiler's own reader walks the block.
class DecompilerRun {
public:
    // Deeper nesting stops the decompilation with error 2.
    static constexpr int kMaxDepth = 254;
    // Beyond this many actions in one call the rest of the block is passed over.
    static constexpr uint64_t kActionLimit = 0x200000;

    DecompilerRun(CActionScriptDecompiler& owner, FILE* trace, const ModuleOutputs& outputs,
                  unsigned& error);

    void decompile(uint8_t* actions, unsigned length);

private:
    // Main loop (decompiler_main_loop.cpp).
    void decodeRun();
    void decodeAction(uint8_t code);
    void closeAction();
    void closeFinishedBlocks();
    // Raises the depth and fills its entry; false when the depth is at its limit.
    bool openBlock(BlockKind kind, int64_t start, int64_t end);
    void tellTarget(const std::string& target);
    void defaultAction(const uint8_t* recordEnd);

    // Reading with the decompiler's own reader.
    std::string_view readString();
    uint8_t peekNextCode();

    // Values.
    std::string popText();
    std::string popStripped();
    std::string popPropertyName();
    void dropValues(int64_t count);
    void push(std::string_view text) { stack->PushText(text); }
    void checkModuleInfo(const std::string& name, const std::string& value);

    // Trace.
    void traceText(std::string_view text);
    void traceFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Actions of length 0 (decompiler_short_actions.cpp).
    void shortAction(uint8_t code);
    void binaryOperator(uint8_t code, const char* symbol);
    void substring();
    void getProperty();
    void setProperty();
    void duplicateMovieClip();
    void startDrag();
    void defineLocal();
    void getMember();
    void setMember();
    void callMethod();

    // Actions with a length above 0 (decompiler_long_actions.cpp).
    void longAction(uint8_t code, const uint8_t* recordEnd);
    void gotoFrame();
    void getUrl();
    void storeRegister();
    void constantPool();
    void waitForFrame();
    void gotoLabel();
    void waitForFrame2();
    void defineFunction2();
    void tryBlock();
    void with();
    void actionPush(const uint8_t* recordEnd);
    void pushItem(uint8_t type);
    void jump();
    void getUrl2();
    void defineFunction();
    void ifAction();
    void gotoFrame2();

    CActionScriptDecompiler& owner;
    FILE* trace;
    ModuleOutputs outputs;
    unsigned& error;
    CSWFInput& in;
    std::unique_ptr<CStack> stack;

    std::string statement;
    std::string actionName;

    BlockEntry blocks[kMaxDepth + 2] = {};
    int depth = 0;
    bool tellTargetOpen = false;

    int64_t position = 0;      // bytes from the start of the run, as the length fields announce
    int64_t records = 0;       // actions done
    uint64_t actionsBegun = 0; // actions begun, the cut-off's count
    uint8_t previousCode = 0;
    bool elsePending = false;
    int64_t lastJump = 0;
};
