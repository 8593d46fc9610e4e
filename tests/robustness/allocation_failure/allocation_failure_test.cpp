// Real movies opened, converted and written as the converter plug-in's workers do, with each
// C allocation of the run refused in turn: every run ends in the operation's failure result or
// in the same bytes as a run without failures. Under AddressSanitizer, its leak check at exit
// shows that no failure path leaks.

#include "CHalvane.h"
#include "conversion_settings.h"
#include "corpus.h"
#include "failing_allocator.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using tarvo::test::AllocationCount;
using Bytes = std::vector<uint8_t>;

enum class Direction { SWFToQXF, QXFToSWF };

// The settings and write of the "SWF to QXF" and "QXF to SWF" workers.
bool convertOpened(CHalvane& movie, FILE* output, Direction direction) {
    if (direction == Direction::QXFToSWF) {
        sornel::chooseSWFOutput(movie);
        return movie.WriteToFile(output, 0, 0, 0, 8) != 0;
    }
    sornel::chooseQXFOutput(movie);
    return movie.WriteToFile(output, 1, 0, 0, 8) != 0;
}

bool convert(CHalvane& movie, FILE* input, FILE* output, Direction direction) {
    return movie.OpenFile(input, nullptr, 0, 0) && convertOpened(movie, output, direction);
}

// An input stream over a movie in memory and a temporary output file, both unbuffered so that
// the streams themselves allocate nothing while a run counts allocations.
class Streams {
public:
    explicit Streams(Bytes& movie)
        : input_(fmemopen(movie.data(), movie.size(), "rb")), output_(tmpfile()) {
        if (input_)
            setvbuf(input_, nullptr, _IONBF, 0);
        if (output_)
            setvbuf(output_, nullptr, _IONBF, 0);
    }
    ~Streams() {
        if (input_)
            fclose(input_);
        if (output_)
            fclose(output_);
    }
    Streams(const Streams&) = delete;
    Streams& operator=(const Streams&) = delete;

    bool ready() const { return input_ && output_; }
    FILE* input() const { return input_; }
    FILE* output() const { return output_; }

    Bytes written() const {
        Bytes bytes(static_cast<size_t>(ftell(output_)));
        rewind(output_);
        bytes.resize(fread(bytes.data(), 1, bytes.size(), output_));
        return bytes;
    }

private:
    FILE* input_;
    FILE* output_;
};

struct Outcome {
    std::optional<Bytes> output;
    AllocationCount allocations;
};

// One conversion with the C allocation call numbered failingCall refused (0 refuses none).
Outcome convertRefusing(Bytes file, Direction direction, uint64_t failingCall) {
    Streams streams(file);
    if (!streams.ready())
        return {};
    // The document is made before counting: a constructor that cannot allocate throws
    // std::bad_alloc, as its operator new members do.
    CHalvane movie;
    tarvo::test::armAllocationFailure(failingCall);
    const bool converted = convert(movie, streams.input(), streams.output(), direction);
    Outcome outcome{std::nullopt, tarvo::test::disarmAllocationFailure()};
    if (converted)
        outcome.output = streams.written();
    return outcome;
}

struct Runs {
    uint64_t made = 0;
    uint64_t failed = 0;
    uint64_t sameBytes = 0;
};

// Refuses allocation calls 1, 1 + step, 1 + 2 step ... of the conversion in turn. A conversion
// that reports success writes the same bytes as without failures: a step refused memory never
// leaves out what it could not make (an image written unconverted, a lost sound start).
Runs refuseAllocations(const Bytes& movie, Direction direction, const Bytes& expected,
                       uint64_t step) {
    Runs runs;
    for (uint64_t failingCall = 1;; failingCall += step) {
        SCOPED_TRACE("refused allocation call " + std::to_string(failingCall));
        const Outcome outcome = convertRefusing(movie, direction, failingCall);
        if (!outcome.allocations.failed)
            return runs;
        ++runs.made;
        if (!outcome.output)
            ++runs.failed;
        else if (*outcome.output == expected)
            ++runs.sameBytes;
        else
            ADD_FAILURE() << "a conversion that succeeded wrote another " << outcome.output->size()
                          << "-byte movie";
    }
}

void report(const char* step, const Runs& runs) {
    std::printf("%s: %llu runs, %llu failed, %llu wrote the same bytes\n", step,
                static_cast<unsigned long long>(runs.made),
                static_cast<unsigned long long>(runs.failed),
                static_cast<unsigned long long>(runs.sameBytes));
}

struct CorpusMovie {
    const char* path; // below the corpus folder
    uint64_t step;    // 1 refuses every allocation call; larger movies take every step-th
};

void PrintTo(const CorpusMovie& movie, std::ostream* out) {
    *out << movie.path << " every " << movie.step << " calls";
}

class AllocationFailure : public ::testing::TestWithParam<CorpusMovie> {};

TEST_P(AllocationFailure, EachRefusedAllocationFailsTheConversionOrChangesNothing) {
    TARVO_REQUIRE_CORPUS();
    const Bytes swf = tarvo::test::readFile(tarvo::test::corpusDir() / GetParam().path);
    const uint64_t step = GetParam().step;
    ASSERT_FALSE(swf.empty());

    const Outcome toQXF = convertRefusing(swf, Direction::SWFToQXF, 0);
    ASSERT_TRUE(toQXF.output) << "the movie does not convert to QXF without failures";
    const Outcome toSWF = convertRefusing(*toQXF.output, Direction::QXFToSWF, 0);
    ASSERT_TRUE(toSWF.output) << "its QXF does not convert back without failures";

    {
        SCOPED_TRACE("SWF to QXF");
        const Runs runs = refuseAllocations(swf, Direction::SWFToQXF, *toQXF.output, step);
        EXPECT_EQ(runs.made, (toQXF.allocations.calls + step - 1) / step);
        report("SWF to QXF", runs);
    }
    {
        SCOPED_TRACE("QXF to SWF");
        const Runs runs =
            refuseAllocations(*toQXF.output, Direction::QXFToSWF, *toSWF.output, step);
        EXPECT_EQ(runs.made, (toSWF.allocations.calls + step - 1) / step);
        report("QXF to SWF", runs);
    }
}

// The constructor reports a refused member as std::bad_alloc, as operator new does, after
// releasing the members made before it (the leak check at exit shows it).
TEST(AllocationFailureOnConstruction, ARefusedMemberThrowsAndLeavesNothingBehind) {
    for (uint64_t failingCall = 1;; ++failingCall) {
        SCOPED_TRACE("refused allocation call " + std::to_string(failingCall));
        bool thrown = false;
        tarvo::test::armAllocationFailure(failingCall);
        try {
            CHalvane movie;
        } catch (const std::bad_alloc&) {
            thrown = true;
        }
        if (!tarvo::test::disarmAllocationFailure().failed)
            break;
        EXPECT_TRUE(thrown);
    }
}

// One movie merged into another as a sub-sprite, with the C allocation call numbered
// failingCall of the merge refused (0 refuses none), and the result written as SWF.
Outcome mergeRefusing(Bytes host, Bytes merged, uint64_t failingCall) {
    Streams hostStreams(host);
    Streams mergedStreams(merged);
    CHalvane movie;
    if (!hostStreams.ready() || !mergedStreams.ready() ||
        !movie.OpenFile(hostStreams.input(), nullptr, 0, 0))
        return {};
    tarvo::test::armAllocationFailure(failingCall);
    const bool added = movie.AddFileAsSubSprite(mergedStreams.input()) != 0;
    Outcome outcome{std::nullopt, tarvo::test::disarmAllocationFailure()};
    if (added && movie.WriteToFile(hostStreams.output(), 0, 0, 0, 8))
        outcome.output = hostStreams.written();
    return outcome;
}

TEST(AllocationFailureOnMerge, EachRefusedAllocationFailsTheMergeOrChangesNothing) {
    TARVO_REQUIRE_CORPUS();
    const Bytes host = tarvo::test::readFile(tarvo::test::corpusDir() / "swf-tags/DefineSound.swf");
    const Bytes merged =
        tarvo::test::readFile(tarvo::test::corpusDir() / "swf-tags/DefineButton2-CS6.swf");
    ASSERT_FALSE(host.empty() || merged.empty());
    const Outcome expected = mergeRefusing(host, merged, 0);
    ASSERT_TRUE(expected.output) << "the movies do not merge without failures";

    Runs runs;
    for (uint64_t failingCall = 1;; ++failingCall) {
        SCOPED_TRACE("refused allocation call " + std::to_string(failingCall));
        const Outcome outcome = mergeRefusing(host, merged, failingCall);
        if (!outcome.allocations.failed)
            break;
        ++runs.made;
        if (!outcome.output)
            ++runs.failed;
        else if (*outcome.output == *expected.output)
            ++runs.sameBytes;
        else
            ADD_FAILURE() << "a merge that succeeded wrote another " << outcome.output->size()
                          << "-byte movie";
    }
    EXPECT_EQ(runs.made, expected.allocations.calls);
    report("merge as a sub-sprite", runs);
}

// Small movies that hold between them lossless and JPEG images (one with an alpha plane), an event
// sound, a sprite, frame and button actions, metadata, and compressed movies, the last one large
// enough that its body inflates in several steps while its tags are read.
INSTANTIATE_TEST_SUITE_P(
    CorpusMovies, AllocationFailure,
    ::testing::Values(
        CorpusMovie{"swf-tags/DefineBitsLossless.swf", 1},
        CorpusMovie{"swf-tags/DefineBitsJpeg2-MX.swf", 1},
        CorpusMovie{"swf-tags/DefineBitsJpeg3.swf", 1}, CorpusMovie{"swf-tags/DefineSound.swf", 1},
        CorpusMovie{"swf-tags/DefineSprite.swf", 1}, CorpusMovie{"swf-tags/DoAction-CS6.swf", 1},
        CorpusMovie{"swf-tags/DefineButton2-CS6.swf", 1}, CorpusMovie{"swf-tags/zlib.swf", 1},
        CorpusMovie{"swf-tags/PlaceObject3-Image.swf", 1},
        CorpusMovie{"swf-tags/Avm2DefaultValue.swf", 1},
        CorpusMovie{"avm1/movieclip_invalid_get_bounds_6__BoundsChild8.swf", 31}),
    [](const ::testing::TestParamInfo<CorpusMovie>& info) {
        std::string name = std::filesystem::path(info.param.path).stem().string();
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

} // namespace
