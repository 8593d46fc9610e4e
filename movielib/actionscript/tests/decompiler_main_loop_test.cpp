#include <gtest/gtest.h>

#include <string>

#include "decompiler_test_support.h"

namespace {

using namespace decompiler_test;

const Bytes kStop = bytes({0x07});
const Bytes kPlay = bytes({0x06});
const Bytes kNot = bytes({0x12});
const Bytes kPop = bytes({0x17});

// The signed offset is cast to 16 bits, so a negative offset such as -18 is written in two's
// complement and read back as a backward jump.
Bytes ifAction(int16_t offset) {
    return action(0x9D, u16le(uint16_t(offset)));
}
Bytes jump(int16_t offset) {
    return action(0x99, u16le(uint16_t(offset)));
}
// The frame is zero-based in the record and printed one higher: gotoFrame(4) shows as
// gotoAndPlay(5).
Bytes gotoFrame(uint16_t frame) {
    return action(0x81, u16le(frame));
}
// An empty target leaves the current tellTarget level instead of opening a new one.
Bytes setTarget(const std::string& target) {
    return action(0x8B, cstring(target));
}

// block() appends one byte, so the lone stop gives a length of 2 in the first line; no assignment
// is made, so every module info item reads "(null)".
TEST(DecompilerMainLoop, TraceOpensAndClosesTheBlock) {
    const Bytes actions = block({kStop});
    const Decompiled out = decompile(actions);
    EXPECT_EQ(out.result, 1u);
    EXPECT_EQ(out.error, 0u);
    EXPECT_EQ(out.trace, "/===action parsing started : length: 2\n"
                         "/* stop */\n"
                         "stop();\n"
                         "===delete csStack \n");
    for (const std::string& item : out.items)
        EXPECT_EQ(item, "(null)");
}

// A goto followed directly by play becomes gotoAndPlay and by stop becomes gotoAndStop, with no
// separate play or stop statement. Any other next action leaves the goto on its own. An empty
// label followed by play still gives gotoAndStop("").
TEST(DecompilerMainLoop, GotoTakesAFollowingPlayOrStop) {
    const struct {
        Bytes actions;
        const char* present;
        const char* absent;
    } cases[] = {
        {block({gotoFrame(4), kPlay}), "gotoAndPlay(5);\n", "play();"},
        {block({gotoFrame(4), kStop}), "gotoAndStop(5);\n", "stop();"},
        {block({gotoFrame(4), pushString("x"), kPop}), "SwfActionPush\n", "gotoAndPlay"},
        {block({action(0x8C, cstring("intro")), kPlay}), "gotoAndPlay(\"intro\");\n", "play();"},
        {block({action(0x8C, cstring("")), kPlay}), "gotoAndStop(\"\");\n", "play();"},
        {block({pushString("x"), kPlay}), "play();\n", "goto"},
    };
    for (const auto& c : cases) {
        const Decompiled out = decompile(c.actions);
        EXPECT_TRUE(contains(out.trace, c.present)) << out.trace;
        EXPECT_FALSE(contains(out.trace, c.absent)) << out.trace;
    }
    // The push placed between the goto and the pop still yields its own popped statement.
    EXPECT_TRUE(contains(decompile(block({gotoFrame(4), pushString("x"), kPop})).trace, "x;\n"));
}

// The call carries a length field even though it is zero, so its code and the two length bytes
// must be taken as one record for the stop after it to decode without a parse error.
TEST(DecompilerMainLoop, CallWithItsZeroLengthIsOneRecordOfThreeBytes) {
    const Decompiled out = decompile(block({pushString("frame2"), bytes({0x9E, 0, 0}), kStop}));
    EXPECT_TRUE(contains(out.trace, "call(\"frame2\");\n")) << out.trace;
    EXPECT_TRUE(contains(out.trace, "stop();\n"));
    EXPECT_FALSE(contains(out.trace, "PARSE ERROR")) << out.trace;
}

TEST(DecompilerMainLoop, FieldsShortOfTheirLengthAreReportedAndDecodingGoesOn) {
    // A gotoFrame announcing 3 bytes holds one more than its frame number; that byte is read as
    // the next action.
    const Decompiled out = decompile(block({action(0x81, bytes({4, 0, 0x09}))}));
    EXPECT_TRUE(contains(out.trace, "/*PARSE ERROR in gotoFrame*/\n\n")) << out.trace;
    EXPECT_TRUE(contains(out.trace, "stopAllSounds();\n")) << out.trace;
}

// The end of the first block does not end decoding: the second block's play is decoded as a new
// run.
TEST(DecompilerMainLoop, ActionsAfterAnEndFormANewRun) {
    const Decompiled out = decompile(concat({block({kStop}), block({kPlay})}));
    EXPECT_TRUE(contains(out.trace, "stop();\n"));
    EXPECT_TRUE(contains(out.trace, "play();\n"));
    EXPECT_FALSE(contains(out.trace, "PARSE ERROR")) << out.trace;
}

// Without the byte that block() appends, the stop sits in the last byte of the buffer and produces
// no statement.
TEST(DecompilerMainLoop, AnActionInTheLastByteIsNotDecoded) {
    const Decompiled out = decompile(kStop);
    EXPECT_FALSE(contains(out.trace, "stop"));
}

TEST(DecompilerMainLoop, IfElseAndLoopBlocks) {
    // if (!a) stop(); else play();   The if skips the stop and the jump (1 + 5 bytes); the jump
    // skips the play.
    const Decompiled ifElse =
        decompile(block({pushString("a"), kNot, ifAction(6), kStop, jump(1), kPlay}));
    // The not before the if does not appear: the block printed is if(a), the path taken when the
    // if does not jump.
    EXPECT_TRUE(contains(ifElse.trace, "\nif(a)\n{\n")) << ifElse.trace;
    EXPECT_TRUE(contains(ifElse.trace, "stop();\n"));
    EXPECT_TRUE(contains(ifElse.trace, "}\n\nelse\n{\n"));
    EXPECT_TRUE(contains(ifElse.trace, "play();\n}\n\n")) << ifElse.trace;

    // while (a) stop();   The jump at the end of the body goes back before the condition.
    const Decompiled loop =
        decompile(block({pushString("a"), kNot, ifAction(6), kStop, jump(-18), kPlay}));
    EXPECT_TRUE(contains(loop.trace, "\nif(a)\n{\n"));
    // A backward jump closes the if right after itself instead of opening an else, so the play
    // falls outside the block.
    EXPECT_TRUE(contains(loop.trace, "/* jump */\n}\n\n/* play */")) << loop.trace;
    EXPECT_FALSE(contains(loop.trace, "else"));

    // With nothing pushed before the if, its condition prints as "*".
    const Decompiled noCondition = decompile(block({ifAction(1), kStop}));
    EXPECT_TRUE(contains(noCondition.trace, "\nif(*)\n{\n"));
    EXPECT_TRUE(contains(noCondition.trace, "stop();\n}\n\n"));
}

TEST(DecompilerMainLoop, FunctionWithAndFrameBlocksClose) {
    // Name "f", no parameters and a body of 1 byte, so only the stop is inside and the play
    // follows the closing brace.
    const Bytes named = action(0x9B, concat({cstring("f"), u16le(0), u16le(1)}));
    const Decompiled function = decompile(block({named, kStop, kPlay}));
    EXPECT_TRUE(contains(function.trace, "\nfunction f()\n{\n"));
    EXPECT_TRUE(contains(function.trace, "stop();\n}\n\n/* play */")) << function.trace;

    // An empty name prints as _unknown_. Popping the function value defined here prints
    // <function>.
    const Bytes anonymous = action(0x9B, concat({cstring(""), u16le(1), cstring("p"), u16le(1)}));
    const Decompiled lambda = decompile(block({anonymous, kStop, kPop}));
    EXPECT_TRUE(contains(lambda.trace, "\nfunction _unknown_()\n{\n"));
    EXPECT_TRUE(contains(lambda.trace, "<function>;\n")) << lambda.trace;

    // A with of size 1 covers only the stop.
    const Decompiled with = decompile(block({pushString("mc"), action(0x94, u16le(1)), kStop}));
    EXPECT_TRUE(contains(with.trace, "\nwith(\"mc\")\n{\n"));
    EXPECT_TRUE(contains(with.trace, "stop();\n}\n\n")) << with.trace;

    // ifFrameLoaded(5) over the next two actions.
    const Decompiled frames = decompile(
        block({action(0x8A, concat({u16le(4), bytes({2})})), kStop, kPlay, bytes({0x09})}));
    // Frame 4 prints as 5, and the skip count of 2 takes in the stop and the play. The 0x09 after
    // them stays outside.
    EXPECT_TRUE(contains(frames.trace, "ifFrameLoaded(5)\n{\n"));
    EXPECT_TRUE(contains(frames.trace, "play();\n}\n\n/* stopSounds */")) << frames.trace;

    // This frame check takes its frame from the stack: the pushed 9 prints as 10, and a skip count
    // of 0 gives an empty block.
    const Decompiled frames2 = decompile(block({pushInt(9), action(0x8D, bytes({0})), kStop}));
    EXPECT_TRUE(contains(frames2.trace, "ifFrameLoaded(10)\n{\n}\n\n")) << frames2.trace;
}

// 253 nested ifs decode cleanly. The 254th sets error 2 while the result stays 1, and decoding
// ends there.
TEST(DecompilerMainLoop, NestingStopsAtItsLimit) {
    const Decompiled deepest = decompile(block({repeated(ifAction(0x7FFF), 253), kStop}));
    EXPECT_EQ(deepest.error, 0u);
    EXPECT_TRUE(contains(deepest.trace, "stop();\n"));

    const Decompiled tooDeep = decompile(block({repeated(ifAction(0x7FFF), 254), kStop}));
    EXPECT_EQ(tooDeep.error, 2u);
    EXPECT_EQ(tooDeep.result, 1u);
    EXPECT_FALSE(contains(tooDeep.trace, "stop();")) << "the call ends after the 254th if";

    // A tellTarget is a level too, and counts toward the limit.
    const Decompiled target =
        decompile(block({repeated(ifAction(0x7FFF), 253), setTarget("mc"), kStop}));
    EXPECT_EQ(target.error, 2u);
    EXPECT_FALSE(contains(target.trace, "stop();"));
}

// The 0x20 action takes its target from the pushed string: "clip" opens a level and the empty
// string closes it.
TEST(DecompilerMainLoop, TellTargetOpensAndLeavesALevel) {
    const Decompiled out =
        decompile(block({setTarget("mc"), kStop, setTarget(""), pushString("clip"), bytes({0x20}),
                         kPlay, pushString(""), bytes({0x20})}));
    EXPECT_TRUE(contains(out.trace, "tellTarget(\"mc\")\n{\n")) << out.trace;
    EXPECT_TRUE(contains(out.trace, "tellTarget(\"clip\")\n{\n"));
    EXPECT_EQ(out.error, 0u);

    // Empty targets after the tellTarget is left leave nothing more: the if that follows is a
    // block of the top level and closes.
    const Decompiled unbalanced =
        decompile(block({setTarget("a"), setTarget(""), setTarget(""), pushString(""),
                         bytes({0x20}), setTarget(""), ifAction(1), kStop}));
    EXPECT_EQ(unbalanced.error, 0u);
    EXPECT_TRUE(contains(unbalanced.trace, "stop();\n}\n\n")) << unbalanced.trace;
}

} // namespace
