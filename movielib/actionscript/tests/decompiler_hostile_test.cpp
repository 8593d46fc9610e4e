// Hostile action blocks: each decodes to the end of its trace, in time linear in its length,
// with texts, counts and the trace kept within their limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "actionscript/action_stack_text.h"
#include "cpu_scaling.h"
#include "decompiler_test_support.h"

namespace {

using namespace decompiler_test;
using Clock = std::chrono::steady_clock;

// A guard against a runaway block only, far above what a sanitizer build on one shared core
// takes: each block decodes in well under a second without sanitizers. Growth with the block is
// bound by the CPU time ratio of RepeatedActionsDecodeInLinearTime, the texts that doubling
// builds by JoinedTextsAreCut, and the trace by its size below.
constexpr double kRunawayMs = 5 * 60 * 1000;

double elapsedMs(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct HostileCase {
    const char* what;
    Bytes actions;
};

Bytes op(uint8_t code) {
    return bytes({code});
}

// Hostile blocks whose work grows with a count of repeated actions: a step that walked the
// stack, the constants or the texts built so far would make them quadratic.
struct GrowingBlock {
    const char* what;
    Bytes (*actions)(unsigned count);
    unsigned largeCount;
};

const GrowingBlock kGrowingBlocks[] = {
    {"long texts duplicated",
     [](unsigned n) {
         return concat({pushString(std::string(60000, 'w')), repeated(op(0x4C), n)});
     },
     200000},
    {"long texts in statements",
     [](unsigned n) {
         return concat({pushString(std::string(60000, 'w')), repeated(bytes({0x4C, 0x17}), n)});
     },
     50000},
    {"long constants pushed",
     [](unsigned n) {
         return concat({action(0x88, concat({u16le(1), cstring(std::string(60000, 'c'))})),
                        repeated(pushConstant(0), n)});
     },
     50000},
    {"empty pops",
     [](unsigned n) {
         return repeated(bytes({0x17, 0x1D, 0x23, 0x27, 0x24, 0x4F, 0x9E, 0, 0}), n);
     },
     20000},
    {"unknown push types", [](unsigned n) { return action(0x96, repeated(bytes({0x7F}), n)); },
     60000},
    {"runs of ends", [](unsigned n) { return repeated(bytes({0x00}), n); }, 100000},
    {"jumps far back", [](unsigned n) { return repeated(action(0x99, u16le(0x8000)), n); }, 10000},
};

std::vector<HostileCase> hostileCases() {
    const Bytes hugeCount = pushString("2147483647");
    std::vector<HostileCase> cases{
        // pushDuplicate and add double the text at every step.
        {"texts joined", concat({pushString("ab"), repeated(bytes({0x4C, 0x21}), 2000), op(0x17)})},
        {"call with a huge count", concat({pushString("a"), hugeCount, pushString("f"), op(0x3D)})},
        {"new with a huge count", concat({hugeCount, pushString("F"), op(0x40)})},
        {"array with a huge count", concat({hugeCount, op(0x42)})},
        {"object with a huge count", concat({hugeCount, op(0x43)})},
        {"method with a huge count",
         concat({hugeCount, pushString("o"), pushString("m"), op(0x52)})},
        {"new method with a huge count",
         concat({hugeCount, pushString("o"), pushString("m"), op(0x53)})},
        {"negative counts",
         concat({pushString("-2147483648"), op(0x43), pushString("-1"), op(0x42)})},
        {"deep ifs", repeated(action(0x9D, u16le(0x7FFF)), 100000)},
        {"deep functions",
         repeated(action(0x9B, concat({cstring(""), u16le(0), u16le(0x7FFF)})), 1000)},
        {"deep withs and frames",
         repeated(concat({action(0x94, u16le(900)), action(0x8A, bytes({0, 0, 200}))}), 1000)},
        {"targets and ifs",
         repeated(concat({action(0x8B, cstring("mc")), action(0x9D, u16le(5)),
                          action(0x8B, cstring("")), action(0x99, u16le(0xFFF0))}),
                  5000)},
        {"property numbers",
         concat({pushString(""), action(0x96, concat({bytes({6}), u32le(0x7FF80000), u32le(0)})),
                 op(0x22), pushString(""), pushString("1e999"), op(0x22), op(0x17)})},
        {"strings at the end", action(0x83, bytes({'h', 't', 't', 'p'}))},
        {"record past the end", bytes({0x96, 0xFF, 0xFF, 0x00, 'a', 'b'})},
        {"length cut short", bytes({0x96, 0x05})},
        {"pool announcing more than it holds", action(0x88, concat({u16le(65535), cstring("a")}))},
        {"function parameters past the end",
         action(0x9B, concat({cstring("f"), u16le(65535), cstring("p")}))},
        {"function2 parameters past the end",
         action(0x8E, concat({cstring("g"), u16le(65535), bytes({0, 0, 0, 1}), bytes({'p'})}))},
    };
    for (const GrowingBlock& growing : kGrowingBlocks)
        cases.push_back({growing.what, growing.actions(growing.largeCount)});
    return cases;
}

TEST(DecompilerHostile, BlocksFinishWithATrace) {
    double slowestMs = 0;
    std::string slowest;
    for (const HostileCase& c : hostileCases()) {
        SCOPED_TRACE(c.what);
        for (const Trace mode : {Trace::Off, Trace::Tail}) {
            SCOPED_TRACE(testing::Message() << "trace mode " << static_cast<int>(mode));
            const auto start = Clock::now();
            const Decompiled out = decompile(c.actions, mode);
            const double ms = elapsedMs(start);
            EXPECT_LT(ms, kRunawayMs);
            slowestMs = std::max(slowestMs, ms);
            slowest = ms == slowestMs ? c.what : slowest;
            EXPECT_EQ(out.result, 1u);
            EXPECT_LE(out.error, 2u);
            if (mode == Trace::Tail) {
                EXPECT_TRUE(contains(out.trace, "===delete csStack \n"));
                // The trace grows with the block, by at most a few value texts per byte.
                EXPECT_LT(out.traceSize, 4 * kValueTextLimit * (c.actions.size() + 1));
            }
        }
    }
    std::printf("slowest hostile block: %s, %.0f ms\n", slowest.c_str(), slowestMs);
}

// The CPU seconds of decoding the block at a count, with its trace counted.
double decodeSeconds(const GrowingBlock& growing, unsigned count) {
    const Bytes actions = growing.actions(count);
    const tarvo::test::ThreadCpuStopwatch decoding;
    const Decompiled out = decompile(actions, Trace::Tail);
    const double seconds = decoding.Seconds();
    EXPECT_EQ(out.result, 1u);
    return seconds;
}

TEST(DecompilerHostile, RepeatedActionsDecodeInLinearTime) {
    for (const GrowingBlock& growing : kGrowingBlocks) {
        SCOPED_TRACE(growing.what);
        std::printf("%s: ", growing.what);
        EXPECT_TRUE(tarvo::test::GrowsLinearly(tarvo::test::MeasureScaling(
            growing.largeCount, [&](unsigned count) { return decodeSeconds(growing, count); })));
    }
}

TEST(DecompilerHostile, EveryCutOfABlockDecodesCleanly) {
    // One block with most actions that read fields, cut at every length.
    const Bytes rich = block({
        action(0x88, concat({u16le(2), cstring("ProjectName"), cstring("Demo")})),
        pushConstant(0),
        pushConstant(1),
        op(0x3C),
        action(0x96, concat({bytes({1}), u32le(0x40000000), bytes({2, 3, 4, 9, 5, 1}), bytes({6}),
                             u32le(0x40040000), u32le(0), bytes({7}), u32le(5), bytes({9}),
                             u16le(1), bytes({0}), cstring("s")})),
        action(0x81, u16le(3)),
        action(0x83, concat({cstring("u"), cstring("t")})),
        action(0x87, bytes({1})),
        action(0x8A, concat({u16le(1), bytes({1})})),
        action(0x8B, cstring("mc")),
        action(0x8C, cstring("label")),
        action(0x8D, bytes({1})),
        action(0x8E, concat({cstring("g"), u16le(1), bytes({2}), u16le(0), bytes({1}), cstring("p"),
                             u16le(0)})),
        action(0x8F, concat({bytes({0}), u16le(0), u16le(0), u16le(0), cstring("e")})),
        action(0x94, u16le(1)),
        action(0x99, u16le(1)),
        action(0x9A, bytes({0})),
        action(0x9B, concat({cstring("f"), u16le(1), cstring("a"), u16le(1)})),
        action(0x9D, u16le(1)),
        action(0x9F, concat({bytes({2}), u16le(1)})),
    });
    for (size_t length = 0; length <= rich.size(); ++length) {
        const Decompiled out = decompile(Bytes(rich.begin(), rich.begin() + length));
        ASSERT_EQ(out.result, 1u) << length;
        ASSERT_TRUE(contains(out.trace, "===delete csStack \n")) << length;
    }
    EXPECT_EQ(decompile(rich).items[0], "Demo");
}

TEST(DecompilerHostile, JoinedTextsAreCut) {
    // The joined text doubles 40 times; what reaches the statement stays near the value limit.
    const Decompiled out =
        decompile(block({pushString("ab"), repeated(bytes({0x4C, 0x21}), 40), op(0x17)}));
    const size_t statementStart = out.trace.rfind("/* pop */\n") + 10;
    const size_t statementEnd = out.trace.find("===delete", statementStart);
    EXPECT_LE(statementEnd - statementStart, kValueTextLimit + 2);
    EXPECT_GE(statementEnd - statementStart, kValueTextLimit / 2);
}

TEST(DecompilerHostile, HugeAndNegativeCountsStopAtTheStackBottom) {
    // A negative count drops nothing: "keep" stays below the new array.
    const Decompiled negative =
        decompile(block({pushString("keep"), pushString("-5"), op(0x42), op(0x17), op(0x17)}));
    EXPECT_TRUE(contains(negative.trace, "new Array();\n"));
    EXPECT_TRUE(contains(negative.trace, "keep;\n"));

    const Decompiled huge =
        decompile(block({pushString("a"), pushString("1073741824"), op(0x43), op(0x17), op(0x17)}));
    EXPECT_TRUE(contains(huge.trace, "new Object();\n"));
    EXPECT_FALSE(contains(huge.trace, "a;\n"));
}

TEST(DecompilerHostile, ActionsPastTheCutOffAreNotDecoded) {
    const Bytes assign = concat({pushString("ProjectName"), pushString("X"), op(0x3C)});
    const size_t limit = 0x200000;
    const Decompiled within =
        decompile(concat({repeated(op(0x09), limit - 3), assign, op(0x00)}), Trace::Off);
    EXPECT_EQ(within.items[0], "X");
    const Decompiled beyond =
        decompile(concat({repeated(op(0x09), limit - 2), assign, op(0x00)}), Trace::Off);
    EXPECT_EQ(beyond.items[0], "(null)");
}

} // namespace
