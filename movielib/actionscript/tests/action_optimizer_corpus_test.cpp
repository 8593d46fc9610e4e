#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "action_optimizer_test_walker.h"
#include "corpus.h"
#include "movie_action_blocks.h"

namespace {

using namespace optimizer_test;

struct CorpusFigures {
    size_t movies = 0, doActions = 0, doInitActions = 0, bytesIn = 0, bytesOut = 0;
    size_t soundOriginals = 0, compared = 0, largestTable = 0;
    size_t counts[256] = {};
};

// Every action block of a movie, rewritten by one optimiser against the table that the
// document's loader builds from the movie's ConstantPools, as the write pipeline runs it.
void OptimizeMovie(const std::vector<std::pair<uint16_t, Bytes>>& blocks, CorpusFigures& figures) {
    std::vector<Bytes> bodies;
    for (const auto& [code, body] : blocks)
        bodies.push_back(body);
    const Table strings = movieTable(bodies);
    figures.largestTable = std::max(figures.largestTable, strings.size());
    std::vector<std::string> storage(strings);
    std::vector<char*> table;
    for (auto& s : storage)
        table.push_back(s.data());
    CActionOptimizer optimizer;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto& [code, original] = blocks[i];
        SCOPED_TRACE("block " + std::to_string(i) + " of tag " + std::to_string(code));
        ++(code == 12 ? figures.doActions : figures.doInitActions);
        Bytes input(original);
        optimizer.init(input.data(), unsigned(input.size()), &table);
        ASSERT_EQ(optimizer.OptimizeActionScriptData(), 1);
        const Bytes rewritten(optimizer.actionData, optimizer.actionData + optimizer.actionLength);
        figures.bytesIn += original.size();
        figures.bytesOut += rewritten.size();

        // Records inside the block and constants inside the table always; branch targets on
        // record boundaries whenever the original had them there.
        const bool soundOriginal = ActionWalker(original, 0, true).check().empty();
        ActionWalker walker(rewritten, table.size());
        const std::string fault = walker.check();
        if (soundOriginal) {
            EXPECT_EQ(fault, "");
        } else {
            EXPECT_TRUE(fault.empty() || fault.find("branch target") == 0) << fault;
        }
        for (const Record& r : walker.recordList())
            ++figures.counts[r.code];
        figures.soundOriginals += soundOriginal;

        // Without class paths the rewrite reads as the same values and actions, branches
        // reaching the same ones.
        if (soundOriginal && walker.countOf(0xF2) == 0) {
            ++figures.compared;
            EXPECT_EQ(canonicalDevice(rewritten, strings), canonicalSwf(original, strings));
        }

        // The rewrite is in the device dialect: a second run leaves it as it is.
        Bytes again(rewritten);
        optimizer.init(again.data(), unsigned(again.size()), &table);
        const unsigned char rewrittenAgain = optimizer.OptimizeActionScriptData();
        EXPECT_EQ(Bytes(optimizer.actionData, optimizer.actionData + optimizer.actionLength),
                  rewritten);
        if (walker.countOf(0x71) + walker.countOf(0xF1) + walker.countOf(0xF2) +
            walker.countOf(0xF4)) {
            EXPECT_EQ(rewrittenAgain, 0);
        }
    }
}

TEST(OptimizerCorpus, EveryActionBlockRewritesIntoAWalkableBlock) {
    TARVO_REQUIRE_CORPUS();
    const auto movies = tarvo::test::corpusMovies("avm1");
    ASSERT_FALSE(movies.empty());
    CorpusFigures figures;
    const auto start = std::chrono::steady_clock::now();
    for (const auto& path : movies) {
        SCOPED_TRACE(path.filename().string());
        std::vector<std::pair<uint16_t, Bytes>> blocks;
        tarvo::test::forEachActionBlock(
            tarvo::test::readFile(path),
            [&](uint16_t code, const Bytes& actions) { blocks.emplace_back(code, actions); });
        if (blocks.empty())
            continue;
        ++figures.movies;
        OptimizeMovie(blocks, figures);
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(figures.doActions, 0u);
    EXPECT_GT(figures.doInitActions, 0u);
    // The corpus holds ActionScript 2 classes: every device record is exercised.
    EXPECT_GT(figures.counts[0x71], 0u);
    EXPECT_GT(figures.counts[0xF1], 0u);
    EXPECT_GT(figures.counts[0xF2], 0u);
    EXPECT_GT(figures.counts[0xF4], 0u);
    std::printf("rewrote %zu DoAction and %zu DoInitAction blocks of %zu movies (%zu to %zu "
                "bytes) in %.0f ms; %zu with sound branches, %zu compared action by action; "
                "records 0x71 %zu, 0xF1 %zu, 0xF2 %zu, 0xF4 %zu; largest table %zu strings\n",
                figures.doActions, figures.doInitActions, figures.movies, figures.bytesIn,
                figures.bytesOut, ms, figures.soundOriginals, figures.compared,
                figures.counts[0x71], figures.counts[0xF1], figures.counts[0xF2],
                figures.counts[0xF4], figures.largestTable);
}

} // namespace
