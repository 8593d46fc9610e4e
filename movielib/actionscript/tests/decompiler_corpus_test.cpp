// The action blocks of the real movies of the corpus, decompiled one by one.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "corpus.h"
#include "decompiler_test_support.h"
#include "movie_action_blocks.h"

namespace {

using namespace decompiler_test;
using Clock = std::chrono::steady_clock;

bool startsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Every DoAction and DoInitAction block of the ActionScript movies decompiles to the end of its
// trace, without a nesting error.
TEST(DecompilerCorpus, EveryActionBlockDecompiles) {
    TARVO_REQUIRE_CORPUS();
    const auto movies = tarvo::test::corpusMovies("avm1");
    ASSERT_FALSE(movies.empty());
    size_t blocks = 0, initBlocks = 0, bytesDecoded = 0, parseErrors = 0;
    double slowestBlockMs = 0;
    const auto start = Clock::now();
    for (const auto& path : movies) {
        SCOPED_TRACE(path.filename().string());
        const Bytes file = tarvo::test::readFile(path);
        const bool walked =
            tarvo::test::forEachActionBlock(file, [&](uint16_t code, const Bytes& actions) {
                const auto blockStart = Clock::now();
                const Decompiled out = decompile(actions);
                const double ms =
                    std::chrono::duration<double, std::milli>(Clock::now() - blockStart).count();
                slowestBlockMs = std::max(slowestBlockMs, ms);
                ++(code == 12 ? blocks : initBlocks);
                bytesDecoded += actions.size();
                parseErrors += contains(out.trace, "PARSE ERROR") ? 1 : 0;
                EXPECT_EQ(out.result, 1u);
                EXPECT_EQ(out.error, 0u);
                EXPECT_TRUE(startsWith(out.trace, "/===action parsing started : length: " +
                                                      std::to_string(actions.size()) + "\n"));
                EXPECT_TRUE(endsWith(out.trace, "===delete csStack \n"));
            });
        // The corpus holds broken movies on purpose; only those may end their tag stream early.
        EXPECT_TRUE(walked || startsWith(path.filename().string(), "bad_"))
            << "tag stream of " << path;
    }
    const double totalMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    EXPECT_GT(blocks, 0u);
    // A guard against a runaway decode only, far above what a sanitizer build on one shared core
    // takes; growth with a block's length is bound by DecompilerHostile's CPU time ratios.
    EXPECT_LT(totalMs, 10 * 60 * 1000.0);
    std::printf("decompiled %zu DoAction and %zu DoInitAction blocks (%zu bytes) of %zu movies "
                "in %.0f ms, slowest block %.1f ms, %zu blocks with a parse error note\n",
                blocks, initBlocks, bytesDecoded, movies.size(), totalMs, slowestBlockMs,
                parseErrors);
}

} // namespace
