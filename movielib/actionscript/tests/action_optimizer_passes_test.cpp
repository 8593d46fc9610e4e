/*
 * Table-driven tests of CActionOptimizer's rewrite of action blocks into the device form. Each
 * RewriteCase pairs an input block and a movie table with the exact bytes expected. The
 * parameterised test also requires ActionWalker to find no fault in the output. The tests below
 * cover branch and Try sizes that must follow growing constants, the size limit on Push runs, and
 * the folding of package guards into one 0xF2 record. The last test covers how the optimiser
 * behaves when it is default-built, copied and assigned.
 */
#include <gtest/gtest.h>

#include "action_optimizer_test_walker.h"

namespace {

using namespace optimizer_test;

// table is the movie table that the block's constants are re-indexed into, and name becomes the
// test's generated name.
struct RewriteCase {
    const char* name;
    Bytes input;
    Table table;
    Bytes expected;
};

// Lets gtest print a failing parameter by its name instead of its bytes.
void PrintTo(const RewriteCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<RewriteCase> rewriteCases() {
    // Here "a" sits at index 2 and "b" at 1, so pool indices 0 and 1 become 2 and 1. This shows
    // that constants are renumbered into the table, not kept as they were.
    const Table ab = {"x", "b", "a"};
    // In the expected blocks, bytes({3}) is what a constant with no table string becomes, and an
    // item of unknown type, such as 12, is dropped from its Push.
    return {
        {"pool becomes 0x71 and constants name the table",
         block({pool({"a", "b"}), push({c8(0), c8(1)}), op(kEnd)}), ab,
         block({op(0x71), push({c8(2), c8(1)}), op(kEnd)})},
        {"index from 256 on takes two bytes", block({pool({"a"}), push({c8(0)}), op(kEnd)}),
         tableWith("a", 299), block({op(0x71), push({c16(299)}), op(kEnd)})},
        {"index below 256 takes one byte even from a u16 constant",
         block({pool({"a"}), push({c16(0)}), op(kEnd)}), ab,
         block({op(0x71), push({c8(2)}), op(kEnd)})},
        {"first of equal table strings",
         block({pool({"a"}), push({c8(0)}), op(kEnd)}),
         {"a", "a"},
         block({op(0x71), push({c8(0)}), op(kEnd)})},
        {"string missing from the table becomes undefined",
         block({pool({"zz"}), push({c8(0), str("s")}), op(kEnd)}), ab,
         block({op(0x71), push({bytes({3}), str("s")}), op(kEnd)})},
        {"index past the pool looks up the empty string",
         block({pool({"a"}), push({c8(5)}), op(kEnd)}), ab,
         block({op(0x71), push({bytes({3})}), op(kEnd)})},
        {"index past the pool finds an empty table string",
         block({pool({"a"}), push({c8(5)}), op(kEnd)}),
         {"a", ""},
         block({op(0x71), push({c8(1)}), op(kEnd)})},
        {"other items are copied and unknown types dropped",
         block({push({bytes({1, 1, 2, 3, 4}), bytes({2}), bytes({12}), reg(3), bytes({5, 1}),
                      bytes({6, 1, 2, 3, 4, 5, 6, 7, 8}), bytes({7, 9, 9, 9, 9})}),
                op(kEnd)}),
         ab,
         block({push({bytes({1, 1, 2, 3, 4}), bytes({2}), reg(3), bytes({5, 1}),
                      bytes({6, 1, 2, 3, 4, 5, 6, 7, 8}), bytes({7, 9, 9, 9, 9})}),
                op(kEnd)})},
        {"Push and GetMember runs fold with bit 7 on each Push's last item",
         block({pool({"a", "b"}), push({c8(0)}), op(kGetMember), push({str("k"), c8(1)}),
                op(kGetMember), push({c8(0)}), op(kTrace), op(kEnd)}),
         {"a", "b"},
         block({op(0x71),
                action(0xF1, concat({bytes({0x88, 0}), str("k"), bytes({0x88, 1}), c8(0)})),
                op(kTrace), op(kEnd)})},
        {"a branch target between two Pushes splits the run",
         block({pool({"a", "b"}), jump(6), push({c8(0)}), op(kGetMember), push({c8(1)}),
                op(kGetMember), op(kEnd)}),
         {"a", "b"},
         block({op(0x71), jump(5), action(0xF1, bytes({0x88, 0})), action(0xF1, bytes({0x88, 1})),
                op(kEnd)})},
        {"an empty Push ends a run and opens none",
         block({pool({"a"}), push({}), op(kGetMember), push({c8(0)}), op(kGetMember), push({}),
                op(kGetMember), op(kEnd)}),
         {"a"},
         block({op(0x71), push({}), op(kGetMember), action(0xF1, bytes({0x88, 0})), op(kGetMember),
                op(kEnd)})},
        {"backward Jump to the block's start keeps pointing at 0",
         block({pool({"a"}), push({c8(0)}), op(kTrace), jump(-18)}),
         {"a"},
         block({op(0x71), push({c8(0)}), op(kTrace), jump(-12)})},
        {"register 2 member function folds into 0xF4",
         block({pool({"m"}), push({reg(2), c8(0)}), defineFunction(3), op(6), op(6), op(6),
                op(kSetMember), op(kEnd)}),
         {"m"},
         block({op(0x71), action(0xF4, concat({c8(0), bytes({0}), u16le(0), u16le(3)})), op(6),
                op(6), op(6), op(kEnd)})},
        {"DefineFunction2 member function folds with kind 1",
         block({pool({"m"}), push({reg(2), c16(0)}), defineFunction2(1), op(6), op(kSetMember),
                op(kEnd)}),
         tableWith("m", 300),
         block({op(0x71),
                action(0xF4,
                       concat({c16(300), bytes({1}), u16le(0), bytes({1}), u16le(0), u16le(1)})),
                op(6), op(kEnd)})},
        {"function body that an inner Jump also ends on is not folded",
         block({pool({"m"}), push({reg(2), c8(0)}), defineFunction(6), jump(1), op(6),
                op(kSetMember), op(kEnd)}),
         {"m"},
         block({op(0x71), push({reg(2), c8(0)}), defineFunction(6), jump(1), op(6), op(kSetMember),
                op(kEnd)})},
        {"named function is not folded",
         block({push({reg(2), c8(0)}), action(0x9B, concat({cstring("f"), u16le(0), u16le(1)})),
                op(6), op(kSetMember), op(kEnd)}),
         {"m"},
         block({push({reg(2), bytes({3})}),
                action(0x9B, concat({cstring("f"), u16le(0), u16le(1)})), op(6), op(kSetMember),
                op(kEnd)})},
    };
}

// An empty fixture; everything comes from the parameter.
class RewriteTest : public ::testing::TestWithParam<RewriteCase> {};

// Every case must count as rewritten, match byte for byte, and walk cleanly with the table size as
// the bound on constants.
TEST_P(RewriteTest, GivesTheDeviceBytes) {
    const RewriteCase& c = GetParam();
    const Optimized out = optimize(c.input, c.table);
    EXPECT_EQ(out.rewritten, 1);
    EXPECT_EQ(out.block, c.expected);
    EXPECT_EQ(ActionWalker(out.block, c.table.size()).check(), "");
}

// Each character that is not a letter or digit becomes '_', since gtest names allow nothing else.
// For example, "index from 256 on takes two bytes" becomes "index_from_256_on_takes_two_bytes".
// Two names that differ only in punctuation would therefore collide.
INSTANTIATE_TEST_SUITE_P(EdgeCases, RewriteTest, ::testing::ValuesIn(rewriteCases()),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// Sizes inside a Try grow with its constants; each of the three is recomputed.
TEST(OptimizerBranches, TrySizesFollowGrowingConstants) {
    const Bytes tryBody = block({push({c8(0)}), op(kTrace)});
    const Bytes catchBody = block({push({c8(0)}), op(kTrace)});
    const Bytes finallyBody = block({op(kTrace)});
    // Builds a Try with flag byte 1 and catch name "e"; its three u16 fields are the try, catch
    // and finally sizes.
    auto tryRecord = [](uint16_t t, uint16_t c, uint16_t f) {
        return action(0x8F, concat({bytes({1}), u16le(t), u16le(c), u16le(f), cstring("e")}));
    };
    const Bytes input =
        block({pool({"a"}), tryRecord(6, 6, 1), tryBody, catchBody, finallyBody, op(kEnd)});
    // Index 299 needs a two-byte constant, so each Push grows by one byte. The try and catch sizes
    // go from 6 to 7, while the finally body holds no constant and stays at 1.
    const Optimized out = optimize(input, tableWith("a", 299));
    const Bytes grown = block({push({c16(299)}), op(kTrace)});
    EXPECT_EQ(out.block,
              block({op(0x71), tryRecord(7, 7, 1), grown, grown, finallyBody, op(kEnd)}));
}

// A With block of 32768 bytes or more is read as unsigned and keeps its size.
TEST(OptimizerBranches, LongWithKeepsItsSize) {
    // 40000 is past 32767, so a signed reading would give a negative size and move the block's
    // end.
    Bytes input = action(0x94, u16le(40000));
    input.insert(input.end(), 40000, 0x06);
    input.push_back(kEnd);
    const Optimized out = optimize(input, {});
    EXPECT_EQ(out.block, input);
}

// Jumps over a run that folds are shortened to land on the same action.
TEST(OptimizerBranches, ForwardJumpOverFoldedRun) {
    // The ifJump distance of 12 covers two five-byte Pushes and two one-byte GetMembers. These
    // fold into one 0xF1 record of 3 + 4 = 7 bytes, so the distance becomes 7.
    const Bytes input = block({pool({"a", "b"}), ifJump(12), push({c8(0)}), op(kGetMember),
                               push({c8(1)}), op(kGetMember), op(kTrace), op(kEnd)});
    const Optimized out = optimize(input, {"a", "b"});
    EXPECT_EQ(out.block, block({op(0x71), ifJump(7), action(0xF1, bytes({0x88, 0, 0x88, 1})),
                                op(kTrace), op(kEnd)}));
}

// A run of Pushes stops before the Push whose items would reach 65535 bytes.
TEST(OptimizerPushRuns, RunEndsBeforeTheLimit) {
    // Each string item takes 1002 bytes: its type byte, 1000 characters and a NUL. 65 items make
    // 65130 bytes, and a 66th would make 66132, past 65535, so the first 0xF1 record holds 65
    // items and the second holds the other 5.
    Bytes input;
    const std::string text(1000, 'x');
    for (int i = 0; i < 70; ++i)
        input = concat({input, push({str(text)}), op(kGetMember)});
    input.push_back(kEnd);
    const Optimized out = optimize(input, {});
    ActionWalker walker(out.block, 0);
    ASSERT_EQ(walker.check(), "");
    ASSERT_EQ(walker.countOf(0xF1), 2u);
    const Record& first = walker.recordList()[0];
    // With no pool, the first record of the output is the first 0xF1.
    EXPECT_EQ(first.end - first.bodyStart, 65u * 1002);
}

// The package guards of class a.b.C fold into one 0xF2 record whose distance reaches the end
// of the guarded definition.
TEST(OptimizerClassPath, PackageGuardsFoldIntoOneRecord) {
    // The indices are _global 0, a 1, b 2, C 3 and Object 4, and the expected 0xF2 body lists them
    // in that order.
    const Table names = {"_global", "a", "b", "C", "Object"};
    const Bytes global = block({push({c8(0)}), op(kGetVariable)});
    auto member = [](uint8_t name) { return block({push({c8(name)}), op(kGetMember)}); };
    const Bytes guardTest = block({op(kNot), op(kNot)});
    // Pushes the package name, a zero double and the Object constant, then creates the object,
    // stores it as a member and pops the result.
    auto newPackage = [](uint8_t name) {
        return block(
            {push({c8(name), zeroDouble(), c8(4)}), op(kNewObject), op(kSetMember), op(kPop)});
    };
    const Bytes create1 = block({global, newPackage(1)});
    const Bytes guard2 = block({global, member(1), member(2), guardTest});
    const Bytes create2 = block({global, member(1), newPackage(2)});
    const Bytes guard3 = block({global, member(1), member(2), member(3), guardTest});
    const Bytes classBody = block({push({str("ctor")}), op(kTrace)});
    const Bytes definition =
        block({global, member(1), member(2), push({c8(3)}),
               defineFunction2(uint16_t(classBody.size())), classBody, op(kSetMember)});
    // There are three guards: each tests a path with Not Not and jumps over either the creation of
    // the next package or, for the last, the class definition.
    const Bytes input =
        block({pool(names), global, member(1), guardTest, ifJump(int16_t(create1.size())), create1,
               guard2, ifJump(int16_t(create2.size())), create2, guard3,
               ifJump(int16_t(definition.size())), definition, op(kEnd)});
    const Optimized out = optimize(input, names);
    // Only the function definition and its SetMember remain. The 0xF2 record holds the path count
    // 4, the four table indices, and a distance equal to the size of what remains.
    const Bytes rest =
        block({defineFunction2(uint16_t(classBody.size())), classBody, op(kSetMember)});
    const Bytes classPath = action(0xF2, concat({bytes({4}), u16le(0), u16le(1), u16le(2), u16le(3),
                                                 u16le(uint16_t(rest.size()))}));
    EXPECT_EQ(out.block, block({op(0x71), classPath, rest, op(kEnd)}));
    EXPECT_EQ(ActionWalker(out.block, names.size()).check(), "");
}

// A class in _global itself, defined through the variable of its own name, is the shorter
// form: the path holds _global and the class.
TEST(OptimizerClassPath, ClassReachedThroughItsVariable) {
    // With two names, the folded path has count 2: _global and C.
    const Table names = {"_global", "C"};
    const Bytes body = block({op(kTrace)});
    const Bytes definition =
        block({push({c8(1)}), defineFunction2(uint16_t(body.size())), body, op(kSetMember)});
    // The class is reached as a member of _global, and its definition pushes the class name before
    // the function.
    const Bytes input =
        block({pool(names), push({c8(0)}), op(kGetVariable), push({c8(1)}), op(kGetMember),
               op(kNot), op(kNot), ifJump(int16_t(definition.size())), definition, op(kEnd)});
    const Optimized out = optimize(input, names);
    const Bytes rest = block({defineFunction2(uint16_t(body.size())), body, op(kSetMember)});
    EXPECT_EQ(
        out.block,
        block({op(0x71),
               action(0xF2, concat({bytes({2}), u16le(0), u16le(1), u16le(uint16_t(rest.size()))})),
               rest, op(kEnd)}));
}

// Through the package variable every part of the path can match before the class's own
// Push closes the construct.
TEST(OptimizerClassPath, PackageVariablePathThenClassPush) {
    // The definition here starts from the variable "a" rather than from _global, then pushes C
    // again before the function.
    const Table names = {"_global", "a", "C", "Object"};
    const Bytes global = block({push({c8(0)}), op(kGetVariable)});
    const Bytes create = block(
        {global, push({c8(1), zeroDouble(), c8(3)}), op(kNewObject), op(kSetMember), op(kPop)});
    const Bytes body = block({op(kTrace)});
    const Bytes rest = block({defineFunction2(uint16_t(body.size())), body, op(kSetMember)});
    const Bytes definition = block(
        {push({c8(1)}), op(kGetVariable), push({c8(2)}), op(kGetMember), push({c8(2)}), rest});
    const Bytes input =
        block({pool(names), global, push({c8(1)}), op(kGetMember), op(kNot), op(kNot),
               ifJump(int16_t(create.size())), create, global, push({c8(1)}), op(kGetMember),
               push({c8(2)}), op(kGetMember), op(kNot), op(kNot),
               ifJump(int16_t(definition.size())), definition, op(kEnd)});
    // The path folds with count 3, and everything up to the last Push of C is absorbed into the
    // 0xF2 record.
    const Optimized out = optimize(input, names);
    EXPECT_EQ(out.block, block({op(0x71),
                                action(0xF2, concat({bytes({3}), u16le(0), u16le(1), u16le(2),
                                                     u16le(uint16_t(rest.size()))})),
                                rest, op(kEnd)}));
}

// A guard that does not go on as the pattern does leaves every record as it was.
TEST(OptimizerClassPath, BrokenGuardIsCopied) {
    // The guard has a single Not, so it does not match. Only the member's Push and GetMember fold
    // into 0xF1 as usual, and every other record is copied.
    const Table names = {"_global", "C"};
    const Bytes input = block({pool(names), push({c8(0)}), op(kGetVariable), push({c8(1)}),
                               op(kGetMember), op(kNot), ifJump(1), op(kTrace), op(kEnd)});
    const Optimized out = optimize(input, names);
    EXPECT_EQ(out.block,
              block({op(0x71), push({c8(0)}), op(kGetVariable), action(0xF1, bytes({0x88, 1})),
                     op(kNot), ifJump(1), op(kTrace), op(kEnd)}));
}

// A default optimiser holds no data and returns 0 because it has no table. A copy gets its own
// buffer, so optimising the copy leaves the original's input untouched, and assignment then
// carries the rewritten bytes across.
TEST(OptimizerLifecycle, EmptyAndCopiedOptimisers) {
    CActionOptimizer empty;
    EXPECT_EQ(empty.actionData, nullptr);
    EXPECT_EQ(empty.actionLength, 0u);
    EXPECT_EQ(empty.OptimizeActionScriptData(), 0); // no table

    std::vector<char*> table;
    // With an empty table, a plain string Push and its GetMember still fold into 0xF1, with bit 7
    // set on the item's type byte.
    Bytes input = block({push({str("s")}), op(kGetMember), op(kEnd)});
    CActionOptimizer optimizer;
    optimizer.init(input.data(), unsigned(input.size()), &table);
    CActionOptimizer copy(optimizer);
    ASSERT_NE(copy.actionData, optimizer.actionData);
    EXPECT_EQ(copy.OptimizeActionScriptData(), 1);
    EXPECT_EQ(Bytes(copy.actionData, copy.actionData + copy.actionLength),
              block({action(0xF1, bytes({0x80, 's', 0})), op(kEnd)}));
    EXPECT_EQ(Bytes(optimizer.actionData, optimizer.actionData + optimizer.actionLength), input);
    optimizer = copy;
    EXPECT_EQ(Bytes(optimizer.actionData, optimizer.actionData + optimizer.actionLength),
              Bytes(copy.actionData, copy.actionData + copy.actionLength));

    // An empty block with a table still counts as rewritten and yields length 0.
    optimizer.init(nullptr, 0, &table);
    EXPECT_EQ(optimizer.OptimizeActionScriptData(), 1);
    EXPECT_EQ(optimizer.actionLength, 0u);
}

} // namespace
