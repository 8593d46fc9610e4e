#include <gtest/gtest.h>

#include <string>

#include "decompiler_test_support.h"

namespace {

using namespace decompiler_test;

const Bytes kPop = bytes({0x17});

// Each case: actions before the End, and a statement the trace must hold.
struct StatementCase {
    // This label is shown by PrintTo and in failure messages. It does not reach the test's name,
    // which uses the array index.
    const char* what;
    // The action records, without the closing End byte that the test adds.
    Bytes actions;
    // A substring the trace must contain, not the whole trace. This lets cases such as the try
    // records match a fragment like ",3".
    const char* statement;
};

// Googletest prints a parameter through this overload when a case fails, so the report shows the
// label rather than the raw bytes.
void PrintTo(const StatementCase& c, std::ostream* os) {
    *os << c.what;
}

class DecompilerStatements : public ::testing::TestWithParam<StatementCase> {};

TEST_P(DecompilerStatements, TraceHoldsTheStatement) {
    const StatementCase& c = GetParam();
    const Decompiled out = decompile(concat({c.actions, bytes({0})}));
    EXPECT_TRUE(contains(out.trace, c.statement)) << c.what << "\n" << out.trace;
    // This is checked separately because the statement can appear in the trace even when decoding
    // reports a parse error afterwards.
    EXPECT_FALSE(contains(out.trace, "PARSE ERROR")) << c.what << "\n" << out.trace;
}

// A single action byte with no length field, as used for the codes below 0x80.
Bytes op(uint8_t code) {
    return bytes({code});
}
// A push record of type 0 holding one zero-terminated string, built by pushString.
Bytes push(const char* a) {
    return pushString(a);
}

// The expected statements show the operand order the decoder uses. "modulo" and "instanceOf" print
// the later push first, and "stackSwap" reverses the two pushes before the subtraction. "not
// twice" cancels both negations, and "getProperty of no target" prints only the property.
const StatementCase kShortActions[] = {
    {"setVariable", concat({push("x"), push("1"), op(0x1D)}), "x = 1;\n"},
    {"add2 strips", concat({push("a"), push("b"), op(0x47), kPop}), "a + b;\n"},
    {"operators nest", concat({push("a"), push("b"), op(0x0B), push("c"), op(0x0C), kPop}),
     "(a - b) * c;\n"},
    {"stringAdd", concat({push("a"), push("b"), op(0x21), kPop}), "a + b;\n"},
    {"modulo", concat({push("a"), push("b"), op(0x3F), kPop}), "b % a;\n"},
    {"modulo of one", concat({push("a"), op(0x3F), kPop}), "a % (xxxx);\n"},
    {"not", concat({push("x"), op(0x12), kPop}), "!x;\n"},
    {"not twice", concat({push("x"), op(0x12), op(0x12), kPop}), "x;\n"},
    {"substring", concat({push("s"), push("1"), push("2"), op(0x15), kPop}), "substring(s,1,2);\n"},
    {"functions of one value", concat({push("s"), op(0x14), op(0x18), op(0x44), kPop}),
     "typeof(int(strlen(s)));\n"},
    {"getTimer", concat({op(0x34), kPop}), "getTimer();\n"},
    {"getProperty", concat({push("mc"), pushInt(7), op(0x22), kPop}),
     "getProperty(\"mc\",_visible);\n"},
    {"getProperty of no target", concat({push(""), pushInt(0), op(0x22), kPop}), "_x;\n"},
    {"setProperty", concat({push("mc"), pushInt(2), push("5"), op(0x23)}),
     "setProperty(\"mc\",_xscale,5);\n}\n\n"},
    {"duplicateMovieClip", concat({push("src"), push("dst"), pushInt(3), op(0x24)}),
     "duplicateMovieClip(\"src\",dst,3);\n"},
    {"removeMovieClip", concat({push("mc"), op(0x25)}), "removeMovieClip(\"mc\");\n"},
    {"startDrag", concat({push("0"), push("true"), push("mc"), op(0x27)}),
     "startDrag(\"mc\",true);\n"},
    {"startDrag constrained",
     concat({push("4"), push("3"), push("2"), push("1"), push("1"), push("true"), push("mc"),
             op(0x27)}),
     "startDrag(\"mc\",true,1,2,3,4);\n"},
    {"delete", concat({push("o"), push("p"), op(0x3A)}), "delete o.p;\n"},
    {"delete2", concat({push("p"), op(0x3B)}), "delete p;\n"},
    {"defineLocal", concat({push("v"), push("a"), push("b"), op(0x0A), op(0x3C)}),
     "var v = a + b;\n"},
    {"defineLocal2", concat({push("v"), op(0x41)}), "var v;\n"},
    {"callFunction", concat({push("arg"), pushInt(1), push("f"), op(0x3D), kPop}), "f();\n"},
    {"newObject", concat({pushInt(0), push("Foo"), op(0x40), kPop}), "new Foo();\n"},
    {"initArray", concat({push("a"), push("b"), pushInt(2), op(0x42), kPop}), "new Array();\n"},
    {"initObject", concat({push("k"), push("v"), pushInt(1), op(0x43), kPop}), "new Object();\n"},
    {"getMember", concat({push("a"), push("b"), op(0x4E), kPop}), "a.b;\n"},
    {"getMember without member", concat({push("a"), push(""), op(0x4E), kPop}), "a.;\n"},
    {"setMember", concat({push("a"), push("b"), push("1"), op(0x4F)}),
     ">> SwfActionSetMember{a.b = 1;\n}\n"},
    {"setMember without object", concat({push(""), push("b"), push("1"), op(0x4F)}), "b = 1;\n"},
    {"callMethod", concat({push("x"), pushInt(1), push("obj"), push("m"), op(0x52), kPop}),
     "obj.m();\n"},
    {"newMethod", concat({pushInt(0), push(""), push("m"), op(0x53), kPop}), "m();\n"},
    {"instanceOf", concat({push("a"), push("b"), op(0x54), kPop}), "instanceof(b,a);\n"},
    {"pushDuplicate", concat({push("a"), op(0x4C), op(0x47), kPop}), "a + a;\n"},
    {"stackSwap", concat({push("a"), push("b"), op(0x4D), op(0x0B), kPop}), "b - a;\n"},
    {"stopAllSounds", op(0x09), "stopAllSounds();\n"},
    {"named action", op(0x04), "nextFrame();\n"},
    {"unnamed action", op(0x02), "0x02 (\x02)();\n"},
    {"undefined pushes UNDEFINED", concat({pushUndefined(), kPop}), "UNDEFINED;\n"},
    {"empty pop gives no statement", concat({kPop, op(0x09)}), "/* pop */\n/* stopSounds */"},
};

// These records are built by action() as code, 16-bit little-endian length, then body. In "push
// double" the high 32-bit word is written first, so the words 0x40040000 and 0 read as
// 0x4004000000000000, which the trace shows with the value 2.5000.
const StatementCase kLongActions[] = {
    {"getURL", action(0x83, concat({cstring("http://a"), cstring("_blank")})),
     "getURL(\"http://a\",\"_blank\");\n"},
    {"getURL without target", action(0x83, concat({cstring("u"), cstring("")})),
     "getURL(\"u\");\n"},
    {"getURL2", concat({push("u"), push("t"), action(0x9A, bytes({1}))}), "getURL(u,t);\n"},
    {"gotoFrame2 with bias", concat({push("3"), action(0x9F, concat({bytes({3}), u16le(2)}))}),
     "gotoAndPlay(3 + 2);\n"},
    {"gotoFrame2 stop", concat({push("f"), action(0x9F, bytes({0}))}), "gotoAndStop(f);\n"},
    {"storeRegister and register push",
     concat(
         {push("v"), action(0x87, bytes({1})), kPop, action(0x96, bytes({4, 1})), op(0x0C), kPop}),
     "v;\n"},
    {"constant pool",
     concat({action(0x88, concat({u16le(2), cstring("a"), cstring("b")})), pushConstant(1), kPop}),
     "const \"b\"\n"},
    {"constant past the pool",
     concat({action(0x88, concat({u16le(1), cstring("a")})), pushConstant(5), push("x"), op(0x0A),
             kPop}),
     "const \"\"\n"},
    {"push items",
     action(0x96,
            concat({bytes({1}), u32le(0x3FC00000), bytes({5, 1, 2, 7}), u32le(uint32_t(-3))})),
     "SwfActionPush\n3FC00000\ntrue\n\n-3\n"},
    {"push double", concat({action(0x96, concat({bytes({6}), u32le(0x40040000), u32le(0)})), kPop}),
     "0x4004000000000000\n/* pop */\n2.5000;\n"},
    {"push of an unknown type", action(0x96, bytes({12, 5, 0})), "UNKNOWN PUSH TYPE: 12\nfalse\n"},
    {"empty string", action(0x96, bytes({0, 0})), "stack push : NULL string : \"\"\n"},
    {"defineFunction2",
     action(0x8E, concat({cstring("g"), u16le(1), bytes({2}), u16le(0), bytes({1}), cstring("p"),
                          u16le(0)})),
     "function2 g()\n{\n\n}\n\n"},
    {"try with a catch register",
     action(0x8F, concat({bytes({4}), u16le(0), u16le(0), u16le(0), bytes({3})})), ",3"},
    {"try with a catch name",
     action(0x8F, concat({bytes({0}), u16le(0), u16le(0), u16le(0), cstring("e")})), "\"e\""},
    {"unknown long action", action(0x90, bytes({1, 2, 3})), "** default{0x90 (\x90)}\n"},
    {"long action of the table without a case", action(0x82, bytes({1})), "** default{0x82"},
};

INSTANTIATE_TEST_SUITE_P(Short, DecompilerStatements, ::testing::ValuesIn(kShortActions));
// The same applies to the records with a length field, under the Long prefix.
INSTANTIATE_TEST_SUITE_P(Long, DecompilerStatements, ::testing::ValuesIn(kLongActions));

} // namespace
