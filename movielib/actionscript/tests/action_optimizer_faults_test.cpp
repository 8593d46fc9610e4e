#include <gtest/gtest.h>

#include <random>

#include "action_optimizer_test_walker.h"
#include "case_rows.h"

namespace {

using namespace optimizer_test;

// Blocks of QXF input are in the device dialect already (no ConstantPool, constants that name
// the movie table): a second rewrite would make every constant undefined. They stay as they are.
TEST(OptimizerFaults, DeviceDialectBlocksStayUnchanged) {
    const Table table = {"a", "b"};
    const std::vector<Bytes> deviceBlocks = {
        block({op(0x71), push({c8(0), c8(1)}), op(kTrace), op(kEnd)}),
        block({action(0xF1, bytes({0x88, 0})), op(kEnd)}),
        block({push({c8(1)}), action(0xF2, concat({bytes({2}), u16le(0), u16le(1), u16le(0)})),
               op(kEnd)}),
        block({action(0xF4, concat({c8(0), bytes({0}), u16le(0), u16le(0)})), op(kEnd)}),
    };
    for (const Bytes& device : deviceBlocks) {
        SCOPED_TRACE(tarvo::test::rowOf(deviceBlocks, device));
        const Optimized out = optimize(device, table);
        EXPECT_EQ(out.rewritten, 0);
        EXPECT_EQ(out.block, device);
    }
    // What the optimiser wrote goes through a second time unchanged.
    const Bytes swf = block({pool({"b"}), push({c8(0)}), op(kGetMember), op(kEnd)});
    const Optimized once = optimize(swf, table);
    ASSERT_EQ(once.block, block({op(0x71), action(0xF1, bytes({0x88, 1})), op(kEnd)}));
    const Optimized twice = optimize(once.block, table);
    EXPECT_EQ(twice.rewritten, 0);
    EXPECT_EQ(twice.block, once.block);
}

// 0xFE is an ordinary action with a length field; the SetMember after a folded function body
// is remembered by position, so no byte of the block is rewritten to mark it.
TEST(OptimizerFaults, RealFEActionAndStringBytesSurvive) {
    const Bytes fe = action(0xFE, bytes({0x4F, 0x4F}));
    const Optimized plain = optimize(block({fe, push({str("s")}), op(kEnd)}), {});
    EXPECT_EQ(plain.block, block({fe, push({str("s")}), op(kEnd)}));

    // The function's size ends inside a Push whose string holds an "O" (0x4F) there: that
    // byte is no SetMember record, so nothing folds and the string keeps it.
    const Bytes body = block({op(6), push({str("O")})});
    const Bytes input = block(
        {pool({"m"}), push({reg(2), c8(0)}), defineFunction(5), body, op(kSetMember), op(kEnd)});
    const Optimized out = optimize(input, {"m"});
    EXPECT_EQ(out.block, block({op(0x71), push({reg(2), c8(0)}), defineFunction(5), body,
                                op(kSetMember), op(kEnd)}));
}

// Push items are read within their Push record: an item that the record's end cuts short has
// no value and is dropped, and the next record is read as its own.
TEST(OptimizerFaults, PushItemsStayInsideTheirRecord) {
    const Table table = {"a"};
    struct Case {
        Bytes cutPush;
        Bytes written;
    };
    const std::vector<Case> cases = {
        {action(0x96, bytes({0, 'a', 'b'})), push({})},             // string without its NUL
        {action(0x96, bytes({1, 0xAA, 0xBB})), push({})},           // float of two bytes
        {action(0x96, bytes({6, 1, 2, 3})), push({})},              // double of three bytes
        {action(0x96, bytes({9, 0})), push({})},                    // u16 constant of one byte
        {action(0x96, bytes({0, 'a', 0, 7, 1})), push({str("a")})}, // integer after a string
        {action(0x96, bytes({8, 0, 4})), push({c8(0)})},            // register without its byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(tarvo::test::rowOf(cases, c));
        const Bytes input = block({pool({"a"}), c.cutPush, push({c8(0)}), op(kEnd)});
        const Optimized out = optimize(input, table);
        EXPECT_EQ(out.block, block({op(0x71), c.written, push({c8(0)}), op(kEnd)}));
    }
    // A cut item never joins a run: the Push after it keeps its own items.
    const Optimized run = optimize(block({pool({"a"}), action(0x96, bytes({8, 0, 9, 0})),
                                          op(kGetMember), push({c8(0)}), op(kGetMember)}),
                                   table);
    EXPECT_EQ(run.block, block({op(0x71), action(0xF1, bytes({0x88, 0, 0x88, 0}))}));
    // A block that ends with a Push and no End action.
    const Optimized last = optimize(block({pool({"a"}), push({c8(0), str("t")})}), table);
    EXPECT_EQ(last.block, block({op(0x71), push({c8(0), str("t")})}));
}

// Constants re-indexed from one byte to two can carry a Push past its u16 length: the items
// go on in a second Push.
TEST(OptimizerFaults, GrowingPushIsSplit) {
    Table table = tableWith("p", 300);
    table.push_back("q");
    Bytes items;
    const size_t count = 30000;
    for (size_t i = 0; i < count; ++i) {
        const Bytes item = c8(uint8_t(i % 2));
        items.insert(items.end(), item.begin(), item.end());
    }
    const Bytes input = block({pool({"p", "q"}), action(0x96, items), op(kTrace), op(kEnd)});
    const Optimized out = optimize(input, table);
    ActionWalker walker(out.block, table.size());
    ASSERT_EQ(walker.check(), "");
    ASSERT_EQ(walker.countOf(0x96), 2u);
    const Record& first = walker.recordList()[1];
    EXPECT_EQ(first.end - first.bodyStart, 65535u);
    EXPECT_EQ(canonicalDevice(out.block, table), canonicalSwf(input, table));
}

// A table of more strings than tag 600 can count is refused rather than cut: the block is not
// pointed at strings the device never receives.
TEST(OptimizerFaults, OversizedTableIsRefused) {
    Table table(CActionOptimizer::kMaxConstantCount + 1, "s");
    table[0] = "a";
    const Bytes input = block({pool({"a"}), push({c8(0)}), op(kEnd)});
    const Optimized refused = optimize(input, table);
    EXPECT_EQ(refused.rewritten, 0);
    EXPECT_EQ(refused.block, input);
    table.pop_back();
    const Optimized accepted = optimize(input, table);
    EXPECT_EQ(accepted.rewritten, 1);
    EXPECT_EQ(accepted.block, block({op(0x71), push({c8(0)}), op(kEnd)}));
}

// A block that sets a second ConstantPool indexes that pool's strings after it.
TEST(OptimizerFaults, ConstantsNameThePoolInForce) {
    const Table table = {"a", "b", "c"};
    const Bytes input = block({push({c8(1)}), pool({"a", "c"}), push({c8(0), c8(1)}), pool({"b"}),
                               push({c8(0), c8(1)}), op(kEnd)});
    const Optimized out = optimize(input, table);
    EXPECT_EQ(out.block, block({push({c8(2)}), op(0x71), push({c8(0), c8(2)}), op(0x71),
                                push({c8(1), bytes({3})}), op(kEnd)}));
}

// A function whose header leaves no room for the member name inside a u16 length is not
// folded.
TEST(OptimizerFaults, FunctionTooLongToFoldIsCopied) {
    Bytes header = concat({bytes({0}), u16le(0)});
    header.resize(65533, 'p');
    header = concat({header, u16le(1)});
    const Bytes function = action(0x9B, header);
    const Bytes input =
        block({pool({"m"}), push({reg(2), c8(0)}), function, op(6), op(kSetMember), op(kEnd)});
    const Optimized out = optimize(input, {"m"});
    EXPECT_EQ(out.block,
              block({op(0x71), push({reg(2), c8(0)}), function, op(6), op(kSetMember), op(kEnd)}));
}

// A record that runs past the block's end ends every pass there; branch records too short for
// their fields are copied and take no target, so later branches keep theirs.
TEST(OptimizerFaults, CutAndShortRecords) {
    const Optimized cut =
        optimize(block({pool({"a"}), push({c8(0)}), bytes({0x96, 9, 0, 8})}), {"a"});
    EXPECT_EQ(cut.block, block({op(0x71), push({c8(0)})}));

    const Bytes shortRecords =
        block({action(0x99, bytes({1})), action(0x9B, bytes({0})), action(0x8F, bytes({0, 1, 0}))});
    const Bytes input = block({pool({"a"}), shortRecords, push({c8(0)}), jump(-10), op(kEnd)});
    const Optimized out = optimize(input, tableWith("a", 300));
    EXPECT_EQ(out.block, block({op(0x71), shortRecords, push({c16(300)}), jump(-11), op(kEnd)}));
}

// Targets inside a record keep their field.
TEST(OptimizerFaults, TargetInsideARecordKeepsItsField) {
    const Bytes input = block({pool({"a"}), jump(2), push({c8(0)}), op(kEnd)});
    const Optimized out = optimize(input, {"a"});
    EXPECT_EQ(out.block, block({op(0x71), jump(2), push({c8(0)}), op(kEnd)}));
}

} // namespace

namespace {

// Blocks made of records that the passes look at, with random bodies and random sizes and
// offsets, and plain random bytes: every rewrite keeps its records inside the block and its
// constants inside the table.
TEST(OptimizerFaults, RandomBlocksStayWalkable) {
    std::mt19937 random(20261216);
    const Table table = {"_global", "a", "Object", "m"};
    const uint8_t codes[] = {0x88, 0x96, 0x96, 0x96, 0x4E, 0x4E, 0x1C, 0x12, 0x9D, 0x99,
                             0x94, 0x8F, 0x9B, 0x8E, 0x4F, 0x40, 0x17, 0xFE, 0x00, 0x26};
    auto randomByte = [&random] { return uint8_t(random() & 0xFF); };
    size_t compared = 0;
    for (int round = 0; round < 10000; ++round) {
        Bytes input;
        const int records = int(random() % 40);
        for (int r = 0; r < records; ++r) {
            const uint8_t code = codes[random() % sizeof codes];
            if (code < 0x80) {
                input.push_back(code);
                continue;
            }
            Bytes body(random() % 12);
            for (auto& b : body)
                b = random() % 3 ? uint8_t(random() % 10) : randomByte();
            input = concat({input, action(code, body)});
        }
        if (round % 5 == 0)
            for (auto& b : input)
                if (random() % 20 == 0)
                    b = randomByte();
        const Optimized out = optimize(input, table);
        if (!out.rewritten)
            continue;
        ActionWalker walker(out.block, table.size());
        const std::string fault = walker.check();
        EXPECT_EQ(fault.find("record"), std::string::npos) << fault;
        EXPECT_EQ(fault.find("outside"), std::string::npos) << fault;
        // Where the original is sound, the rewrite reads as the same values and actions.
        if (ActionWalker(input, 0, true).check().empty() && walker.countOf(0xF2) == 0) {
            ++compared;
            EXPECT_EQ(canonicalDevice(out.block, table), canonicalSwf(input, table));
        }
    }
    EXPECT_GT(compared, 300u);
}

} // namespace
