/*
 * Tests of CSWFAction, which compiles scripts into action bytes and owns or borrows the buffers.
 * The static Compile recognises only a stop or a play keyword at version 8. An instance keeps a
 * script and its compiled code, and compiles that code only on first request or on an explicit
 * call. LoadScript fills the script from a stream. Code items carry ownership bits that decide
 * which of their buffers the Free calls release.
 */
#include "actionscript/swf_action.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Copies the compiled bytes into a vector and frees the buffer; a zero length gives an empty
// vector.
std::vector<uint8_t> compiled(const char* script) {
    unsigned char* code = nullptr;
    const unsigned length = CSWFAction::Compile(script, 8, &code);
    std::vector<uint8_t> bytes(code, code + length);
    std::free(code);
    return bytes;
}

SWFASCodeItem_s* newItem() {
    return static_cast<SWFASCodeItem_s*>(std::calloc(1, sizeof(SWFASCodeItem_s)));
}

// The two-byte outputs that Compile gives for the stop and play keywords.
const std::vector<uint8_t> kStop = {0x07, 0x00};
const std::vector<uint8_t> kPlay = {0x06, 0x00};

} // namespace

// Leading whitespace is skipped and the keyword is case-sensitive. Any other call, an empty script
// or a leading "(" compiles to nothing.
TEST(ActionHolder, OnlyStopAndPlayCompile) {
    const struct {
        const char* script;
        std::vector<uint8_t> code;
    } cases[] = {
        {"stop();", kStop},   {"  stopAll", kStop},   {"\tplay\n", kPlay},
        {"play", kPlay},      {"gotoAndPlay(2)", {}}, {"", {}},
        {"(stop", {}},        {"Stop();", {}},        {"s top", {}},
        {"_st0op();", kStop}, // characters other than letters do not end the keyword
    };
    for (const auto& c : cases)
        EXPECT_EQ(compiled(c.script), c.code) << c.script;
    // The pointer points at itself, a non-null value, so the check below shows that a failed
    // compile never writes the output pointer.
    unsigned char* untouched = reinterpret_cast<unsigned char*>(&untouched);
    unsigned char* const before = untouched;
    EXPECT_EQ(CSWFAction::Compile(nullptr, 8, &untouched), 0u);
    EXPECT_EQ(CSWFAction::Compile("next()", 8, &untouched), 0u);
    EXPECT_EQ(untouched, before);
}

TEST(ActionHolder, ScriptCompilesOnDemand) {
    CSWFAction action;
    unsigned length = 99;
    // With no script, GetCompiled returns null and resets the length from 99 to 0.
    EXPECT_EQ(action.GetCompiled(&length), nullptr);
    EXPECT_EQ(length, 0u);
    action.SetScript("play();");
    const uint8_t* code = action.GetCompiled(&length);
    ASSERT_EQ(length, 2u);
    EXPECT_EQ(std::vector<uint8_t>(code, code + 2), kPlay);
    action.SetScript("stop();");
    // SetScript does not discard the earlier code; CompileScript replaces it and returns the new
    // length.
    EXPECT_EQ(action.GetCompiled(&length), code) << "kept until compiled again";
    EXPECT_EQ(action.CompileScript(8), 2u);
    code = action.GetCompiled(&length);
    EXPECT_EQ(std::vector<uint8_t>(code, code + 2), kStop);
    action.FreeCompiled();
    action.FreeScript();
    // Once both the code and the script are freed, there is nothing left to compile.
    EXPECT_EQ(action.CompileScript(8), 0u);
}

// LoadScript reads the whole stream even when its position is at the end, reads a pipe that cannot
// seek, and fails on a stream opened only for writing.
TEST(ActionHolder, LoadScriptReadsFilesAndPipes) {
    CSWFAction action;
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fputs("stop();\n", file); // left at its end: the whole file is read all the same
    const char* script = action.LoadScript(file);
    ASSERT_NE(script, nullptr);
    EXPECT_STREQ(script, "stop();\n");
    std::fclose(file);

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], "play()", 6), 6);
    close(ends[1]);
    FILE* pipeStream = fdopen(ends[0], "r");
    ASSERT_NE(pipeStream, nullptr);
    script = action.LoadScript(pipeStream);
    ASSERT_NE(script, nullptr) << "a stream that cannot seek";
    EXPECT_STREQ(script, "play()");
    std::fclose(pipeStream);

    FILE* writeOnly = std::fopen("/dev/null", "w");
    ASSERT_NE(writeOnly, nullptr);
    EXPECT_EQ(action.LoadScript(writeOnly), nullptr);
    std::fclose(writeOnly);
    unsigned length = 0;
    // The failed read also drops the script that the earlier read loaded.
    EXPECT_EQ(action.GetCompiled(&length), nullptr) << "no script kept after a failed read";
}

// CompileItem replaces the code with a new buffer and sets kCodeItemOwnsCode, while keeping the
// script's ownership bit as it found it. The borrowed buffers are static, so freeing them would be
// reported.
TEST(ActionHolder, ItemsFreeOnlyWhatTheyOwn) {
    static uint8_t borrowedCode[] = {0x06, 0x00};
    static char borrowedScript[] = "stop()";

    SWFASCodeItem_s* owning = newItem();
    owning->script = strdup("play();");
    owning->ownership = kCodeItemOwnsScript;
    EXPECT_EQ(CSWFAction::CompileItem(owning, 8), 2u);
    EXPECT_EQ(owning->ownership, kCodeItemOwnsCode | kCodeItemOwnsScript);
    EXPECT_EQ(std::vector<uint8_t>(owning->code, owning->code + owning->codeSize), kPlay);

    SWFASCodeItem_s* borrowing = newItem();
    borrowing->code = borrowedCode;
    borrowing->codeSize = 2;
    borrowing->script = borrowedScript;
    EXPECT_EQ(CSWFAction::CompileItem(borrowing, 8), 2u);
    EXPECT_EQ(borrowing->ownership, kCodeItemOwnsCode) << "new code, borrowed script";
    EXPECT_EQ(std::vector<uint8_t>(borrowing->code, borrowing->code + 2), kStop);

    SWFASCodeItem_s* silent = newItem();
    silent->code = borrowedCode;
    silent->codeSize = 2;
    // An item with no script compiles to 0 and keeps its code. FreeItemStrings then clears the
    // code pointer and size even though that code was borrowed.
    EXPECT_EQ(CSWFAction::CompileItem(silent, 8), 0u) << "no script";
    EXPECT_EQ(silent->code, borrowedCode);
    CSWFAction::FreeItemStrings(silent);
    EXPECT_EQ(silent->code, nullptr);
    EXPECT_EQ(silent->codeSize, 0u);
    EXPECT_EQ(CSWFAction::CompileItem(nullptr, 8), 0u);

    // The sanitizer build reports a free of the borrowed buffers or a leak of the owned ones.
    CSWFAction::FreeItem(silent);
    // FreeItemList takes the vector itself on the heap, and also accepts null.
    auto* list = new std::vector<SWFASCodeItem_s*>{owning, borrowing};
    CSWFAction::FreeItemList(list);
    CSWFAction::FreeItemList(nullptr);
    // Freeing the borrowing item left its borrowed script intact.
    EXPECT_STREQ(borrowedScript, "stop()");
}
