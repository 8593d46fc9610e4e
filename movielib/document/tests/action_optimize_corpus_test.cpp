// QXF writes with action optimisation of every ActionScript 1/2 movie of the corpus: each
// rewritten block, in the document and in the written file, walks record by record with every
// branch on a record boundary, and the file's tag 600 names every string the blocks use.

#include "CHalvane.h"
#include "actionscript/tests/action_optimizer_test_walker.h"
#include "corpus.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace optimizer_test;
using writer_test::Movie;
using writer_test::OpenedMovie;
using writer_test::ParseMovie;

constexpr uint16_t kDoAction = 12;
constexpr uint16_t kDoInitAction = 59;
constexpr uint16_t kConstantTable = 600;

struct Figures {
    size_t movies = 0, rewritten = 0, sound = 0, compared = 0, classPaths = 0, strings = 0;
};

Bytes Block(const uint8_t* body, uint32_t length, uint16_t code) {
    const uint32_t skip = code == kDoInitAction ? 2 : 0;
    return length < skip ? Bytes() : Bytes(body + skip, body + length);
}

// The strings of a tag 600 body, in order.
Table TableOf(const Bytes& body) {
    Table strings;
    if (body.size() < 2)
        return strings;
    size_t at = 2;
    for (unsigned n = writer_test::ReadU16(body.data()); n > 0 && at < body.size(); --n) {
        const void* nul = std::memchr(&body[at], 0, body.size() - at);
        const size_t length = nul ? static_cast<const uint8_t*>(nul) - &body[at] : body.size() - at;
        strings.emplace_back(reinterpret_cast<const char*>(&body[at]), length);
        at += length + 1;
    }
    return strings;
}

// Records inside the block and constants inside the table always; branch targets on record
// boundaries wherever the loaded block had them there. Without class paths the rewrite reads
// as the same values and actions as the loaded block, each constant as the same string.
void CheckRewrite(const Bytes& loaded, const Bytes& rewritten, const Table& table,
                  Figures& figures) {
    const bool soundLoaded = ActionWalker(loaded, 0, true).check().empty();
    ActionWalker walker(rewritten, table.size());
    const std::string fault = walker.check();
    if (soundLoaded) {
        EXPECT_EQ(fault, "");
    } else {
        EXPECT_TRUE(fault.empty() || fault.find("branch target") == 0) << fault;
    }
    figures.sound += soundLoaded;
    figures.classPaths += walker.countOf(0xF2);
    if (soundLoaded && walker.countOf(0xF2) == 0) {
        ++figures.compared;
        EXPECT_EQ(canonicalDevice(rewritten, table), canonicalSwf(loaded, table));
    }
}

void CheckMovie(const Bytes& file, Figures& figures) {
    OpenedMovie opened(file);
    CHalvane& document = opened.document;
    // Every action block as loaded, sprites' too, in the order the loader met them.
    std::vector<Bytes> blocks;
    for (const tag_data_s* tag : *document.GetActionTagsPtr())
        blocks.push_back(Block(tag->body, tag->length, tag->code));
    if (!opened.opened || blocks.empty())
        return;
    ++figures.movies;
    document.SetOutputImageFormat(0, 3, 1);
    document.EnableActionScriptOptimize(1);
    const Movie written = ParseMovie(writer_test::Write(document, 1, 0, 0, 8));
    ASSERT_TRUE(written.valid);

    // The document's rewritten bodies, against the table its loader built.
    const Table table = movieTable(blocks);
    for (const tag_data_s* tag : *document.GetActionTagsPtr()) {
        if (!tag->convertedBody)
            continue;
        ++figures.rewritten;
        CheckRewrite(Block(tag->body, tag->length, tag->code),
                     Block(tag->convertedBody, tag->convertedLength, tag->code), table, figures);
    }

    // The file: its own table, and the top-level action tags as the document wrote them.
    std::vector<const writer_test::Record*> tables, actions;
    for (const writer_test::Record& record : written.records) {
        if (record.code == kConstantTable)
            tables.push_back(&record);
        if (record.code == kDoAction || record.code == kDoInitAction)
            actions.push_back(&record);
    }
    ASSERT_EQ(tables.size(), 1u);
    const Table fileTable = TableOf(tables[0]->body);
    EXPECT_EQ(fileTable, table);
    figures.strings += fileTable.size();
    size_t next = 0;
    for (const tag_data_s* tag : *document.GetTagsPtr()) {
        if ((tag->code != kDoAction && tag->code != kDoInitAction) || (tag->writeState & 3))
            continue;
        ASSERT_LT(next, actions.size());
        const Bytes& body = actions[next++]->body;
        const Bytes loaded = Block(tag->body, tag->length, tag->code);
        // Only an empty block is left as it was loaded.
        if (!tag->convertedBody) {
            EXPECT_EQ(loaded, Bytes()) << "loaded block of " << tag->length << " bytes";
            EXPECT_EQ(body, Bytes(tag->body, tag->body + tag->length));
            continue;
        }
        Figures ignored;
        CheckRewrite(loaded, Block(body.data(), uint32_t(body.size()), tag->code), fileTable,
                     ignored);
    }
    EXPECT_EQ(next, actions.size());
}

TEST(ActionOptimizeCorpus, EveryRewrittenBlockWalksAndTheFileTableNamesItsStrings) {
    TARVO_REQUIRE_CORPUS();
    const auto movies = tarvo::test::corpusMovies("avm1");
    ASSERT_FALSE(movies.empty());
    Figures figures;
    const auto start = std::chrono::steady_clock::now();
    for (const auto& path : movies) {
        SCOPED_TRACE(path.filename().string());
        CheckMovie(tarvo::test::readFile(path), figures);
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(figures.rewritten, 0u);
    EXPECT_GT(figures.classPaths, 0u);
    std::printf("QXF writes of %zu movies with action optimisation in %.0f ms: %zu blocks "
                "rewritten, %zu with sound branches, %zu compared action by action, %zu class "
                "paths; tag 600 lists %zu strings in all\n",
                figures.movies, ms, figures.rewritten, figures.sound, figures.compared,
                figures.classPaths, figures.strings);
}

} // namespace
