// Every input kept in regressions/<target>/ runs through the entry function of its fuzz target,
// as the libFuzzer program would run it; the sanitizer build turns a fault back into a failure.

#include "corpus.h"
#include "fuzz_targets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Target {
    const char* name;
    int (*fuzzOne)(const uint8_t*, size_t);
};

#define TARVO_FUZZ_TARGET(name)                                                                    \
    Target {                                                                                       \
#name, &tarvo::fuzz::name::fuzzOne                                                         \
    }
const Target kTargets[] = {
    TARVO_FUZZ_TARGET(parser_tag),     TARVO_FUZZ_TARGET(parser_stream),
    TARVO_FUZZ_TARGET(records_shapes), TARVO_FUZZ_TARGET(image_dct),
    TARVO_FUZZ_TARGET(image_bindct),   TARVO_FUZZ_TARGET(image_lossless),
    TARVO_FUZZ_TARGET(alpha_plane),    TARVO_FUZZ_TARGET(image_converter),
    TARVO_FUZZ_TARGET(sound_wav),      TARVO_FUZZ_TARGET(sound_adpcm),
    TARVO_FUZZ_TARGET(sound_mp3),      TARVO_FUZZ_TARGET(sound_define),
    TARVO_FUZZ_TARGET(decompiler),     TARVO_FUZZ_TARGET(action_optimizer),
    TARVO_FUZZ_TARGET(metadata_text),  TARVO_FUZZ_TARGET(document_open_write),
    TARVO_FUZZ_TARGET(bitmap_file),    TARVO_FUZZ_TARGET(document_calls),
};
#undef TARVO_FUZZ_TARGET

void PrintTo(const Target& target, std::ostream* out) {
    *out << target.name;
}

const fs::path kRegressions = TARVO_FUZZ_REGRESSIONS;

std::vector<uint8_t> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> inputsOf(const std::string& target) {
    std::vector<fs::path> inputs;
    const fs::path folder = kRegressions / target;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().extension() != ".md")
                inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

// The document call target runs its calls on the corpus movie that the fuzz runs hand it too,
// when the corpus is there, so that the inputs found on that movie replay on it.
void handOverTheCallsMovie() {
    const fs::path movie = tarvo::test::corpusDir() / "swf-tags" / "DefineVideoStream.swf";
    if (!tarvo::test::corpusDir().empty() && fs::is_regular_file(movie))
        setenv("TARVO_FUZZ_DOCUMENT_MOVIE", movie.c_str(), 0);
}

class RegressionReplay : public ::testing::TestWithParam<Target> {
protected:
    static void SetUpTestSuite() { handOverTheCallsMovie(); }
};

TEST_P(RegressionReplay, KeptInputsRunCleanly) {
    const Target& target = GetParam();
    for (const fs::path& input : inputsOf(target.name)) {
        SCOPED_TRACE(input.string());
        const std::vector<uint8_t> bytes = readAll(input);
        EXPECT_EQ(target.fuzzOne(bytes.data(), bytes.size()), 0);
    }
    // The empty input and a lone byte reach every target's shortest paths.
    const uint8_t lone = 0xFF;
    EXPECT_EQ(target.fuzzOne(nullptr, 0), 0);
    EXPECT_EQ(target.fuzzOne(&lone, 1), 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, RegressionReplay, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

// A kept input in a folder that names no target would never be replayed.
TEST(RegressionFolders, EachNamesATarget) {
    ASSERT_TRUE(fs::is_directory(kRegressions));
    for (const auto& entry : fs::directory_iterator(kRegressions)) {
        if (!entry.is_directory())
            continue;
        const std::string name = entry.path().filename().string();
        const bool known = std::any_of(std::begin(kTargets), std::end(kTargets),
                                       [&](const Target& t) { return name == t.name; });
        EXPECT_TRUE(known) << name;
    }
}

} // namespace
