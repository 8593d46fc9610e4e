#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "decompiler_test_support.h"

namespace {

using namespace decompiler_test;

enum Item { kProjectName, kProjectModel, kAuthor, kAppName, kAppVersion, kModName, kModVersion };
// Matches no index, so expectOnly requires all seven items to stay "(null)".
constexpr int kNoItem = -1;

// The name is pushed below the value, the order in which defineLocal pops them.
Bytes defineLocal(const std::string& name, const std::string& value) {
    return concat({pushString(name), pushString(value), bytes({0x3C})});
}

// Object, member name and value, pushed in the order setMember pops them.
Bytes setMember(const std::string& object, const std::string& name, const std::string& value) {
    return concat({pushString(object), pushString(name), pushString(value), bytes({0x4F})});
}

// The item that an assignment fills, the others staying null.
void expectOnly(const Decompiled& out, int item, const std::string& value) {
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(out.items[i], i == item ? value : "(null)") << "item " << i;
}

// Each key is tried as a defineLocal and as a member of _root. Keys match whole names only, so
// "ProjectModelX" fills nothing. SIGNATURE fills nothing either, although CheckModuleInfo accepts
// it.
TEST(DecompilerModuleInfo, AssignedNamesFillTheirItems) {
    const struct {
        const char* name;
        int item;
    } cases[] = {
        {"ProjectName", kProjectName},
        {"project_name", kProjectName},
        {"ProjectModel", kProjectModel},
        {"project_model", kProjectModel},
        {"ApplicationAuthor", kAuthor},
        {"Application_Author", kAuthor},
        {"ApplicationName", kAppName},
        {"APPLICATION_NAME", kAppName},
        {"ApplicationVersion", kAppVersion},
        {"application_version", kAppVersion},
        {"moduleName", kModName},
        {"Module_Name", kModName},
        {"moduleVersion", kModVersion},
        {"MODULE_VERSION", kModVersion},
        {"projectname", kNoItem}, // only the underscore key ignores case
        {"ProjectModelX", kNoItem},
        {"SIGNATURE", kNoItem},
        {"name", kNoItem},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectOnly(decompile(block({defineLocal(c.name, "Demo")}), Trace::Off), c.item, "Demo");
        expectOnly(decompile(block({setMember("_root", c.name, "Demo")}), Trace::Off), c.item,
                   "Demo");
    }
}

TEST(DecompilerModuleInfo, OnlyDefineLocalAndSetMemberReport) {
    const Bytes setVariable =
        concat({pushString("ProjectName"), pushString("Demo"), bytes({0x1D})});
    // A setVariable with a recognised name leaves every item null.
    expectOnly(decompile(block({setVariable})), kNoItem, "");
    // A member assignment without an object reports its member name too.
    expectOnly(decompile(block({setMember("", "moduleName", "M")})), kModName, "M");
}

TEST(DecompilerModuleInfo, ValuesAreTheAssignedText) {
    // The later assignment wins.
    expectOnly(
        decompile(block({defineLocal("moduleName", "first"), defineLocal("moduleName", "second")})),
        kModName, "second");
    // An expression loses its outer parentheses; constants are their bare strings.
    const Bytes sum = concat(
        {pushString("ApplicationVersion"), pushString("1"), pushString("2"), bytes({0x0A, 0x3C})});
    // The add would print as "(1 + 2)"; the stored value drops the outer parentheses.
    expectOnly(decompile(block({sum})), kAppVersion, "1 + 2");
    // A pool of two constants: pushConstant(0) and pushConstant(1) push "ProjectName" and "Demo"
    // by index.
    const Bytes pool = action(0x88, concat({u16le(2), cstring("ProjectName"), cstring("Demo")}));
    expectOnly(decompile(block({pool, pushConstant(0), pushConstant(1), bytes({0x3C})})),
               kProjectName, "Demo");
    // An empty value assigns nothing.
    expectOnly(decompile(block({defineLocal("ProjectName", "")})), kNoItem, "");
}

// Items set before the nesting error are kept. Decoding ends at the 254th if, so "late" never
// replaces "P".
TEST(DecompilerModuleInfo, AllSevenItemsAndNestingErrorKeepsThem) {
    const Bytes ifAction = action(0x9D, u16le(0x7FFF));
    const Decompiled out = decompile(
        block({defineLocal("ProjectName", "P"), defineLocal("ProjectModel", "M"),
               defineLocal("ApplicationAuthor", "A"), setMember("this", "ApplicationName", "N"),
               setMember("this", "ApplicationVersion", "1.0"), defineLocal("moduleName", "mod"),
               defineLocal("moduleVersion", "2"), repeated(ifAction, 300),
               defineLocal("ProjectName", "late")}));
    EXPECT_EQ(out.error, 2u);
    EXPECT_EQ(out.items, (std::vector<std::string>{"P", "M", "A", "N", "1.0", "mod", "2"}));
}

TEST(DecompilerModuleInfo, CheckModuleInfoDirectly) {
    CActionScriptDecompiler decompiler;
    char* items[7] = {};
    auto check = [&](const char* name, const char* value) {
        return decompiler.CheckModuleInfo(name, value, &items[0], &items[1], &items[2], &items[3],
                                          &items[4], &items[5], &items[6]);
    };
    // A null name or value returns 0. A recognised name, SIGNATURE included, returns 1, and an
    // unknown name returns 0.
    EXPECT_EQ(check(nullptr, "v"), 0);
    EXPECT_EQ(check("ProjectName", nullptr), 0);
    EXPECT_EQ(check("SIGNATURE", "x"), 1);
    EXPECT_EQ(check("other", "x"), 0);
    for (char* item : items)
        EXPECT_EQ(item, nullptr);
    // Only a named item is filled, with a heap copy the caller releases with free.
    EXPECT_EQ(check("PROJECT_MODEL", "m"), 1);
    EXPECT_STREQ(items[1], "m");
    for (char* item : items)
        free(item);
}

TEST(DecompilerModuleInfo, StringCopiesAndNames) {
    CActionScriptDecompiler decompiler;
    char* out = nullptr;
    // StrDup returns 0 for a null output, otherwise the copied length.
    EXPECT_EQ(decompiler.StrDup("abc", nullptr), 0);
    EXPECT_EQ(decompiler.StrDup("abc", &out), 3);
    EXPECT_STREQ(out, "abc");
    // StrDup2 copies at most the count given. It returns that count, 4, even when the source holds
    // only one character.
    EXPECT_EQ(decompiler.StrDup2("abcdef", 2, &out), 2);
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(decompiler.StrDup2("a", 4, &out), 4);
    EXPECT_STREQ(out, "a");
    free(out);

    // Type 1 maps to "var " and type 0 to "int ".
    EXPECT_STREQ(decompiler.GetTypeName(1), "var ");
    EXPECT_STREQ(decompiler.GetTypeName(0), "int ");
    // GetActionName returns 1 for a known code. For an unknown one it returns 0 and writes the
    // code in hex with its character.
    char name[CActionScriptDecompiler::kActionNameSize];
    EXPECT_EQ(decompiler.GetActionName(0x8E, name), 1);
    EXPECT_STREQ(name, "defineFunction2");
    EXPECT_EQ(decompiler.GetActionName(0x41, name), 1);
    EXPECT_STREQ(name, "defineLocal2");
    EXPECT_EQ(decompiler.GetActionName(0x7A, name), 0);
    EXPECT_STREQ(name, "0x7A (z)");
    EXPECT_EQ(decompiler.DecompileAction2(nullptr, 0), 0u);
    EXPECT_EQ(decompiler.DoActionPush(nullptr), 1u);
}

TEST(DecompilerModuleInfo, CopiesWriteToTheSameTrace) {
    char* text = nullptr;
    size_t size = 0;
    FILE* trace = open_memstream(&text, &size);
    CActionScriptDecompiler original;
    original.SetWriteFilePtr(trace);
    CActionScriptDecompiler copy(original);
    CActionScriptDecompiler assigned;
    assigned = original;
    uint8_t stop[] = {0x07, 0x00};
    uint8_t play[] = {0x06, 0x00};
    unsigned error = 1;
    // Null outputs and a null error are allowed.
    EXPECT_EQ(copy.DecompileAction(stop, 2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, &error),
              1u);
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(assigned.DecompileAction(play, 2, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr),
              1u);
    // fclose flushes the memory stream and sets text and size, so they are read only after it.
    fclose(trace);
    const std::string written(text, size);
    free(text);
    EXPECT_TRUE(contains(written, "stop();\n"));
    EXPECT_TRUE(contains(written, "play();\n"));
}

} // namespace
