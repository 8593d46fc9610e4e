// Lookup scaling rows: movies that file tens of thousands of records of one kind, each after a
// lookup among those filed before it, opened at the two sizes of the scaling tests, and one frame
// filed with tens of thousands of characters through authoring; each series should grow 32
// times, as the records do, and no more than a few times faster.
#include "bench_rows.h"

#include "CHalvane.h"
#include "ObjectControl.h"
#include "scaling_movies.h"

#include <memory>
#include <string>

namespace tarvo::bench {

namespace {

using test::Bytes;

constexpr unsigned kSmall = 32; // the large sizes divided by this
constexpr unsigned kMovieCounts[] = {50000 / kSmall, 50000};
constexpr unsigned kNameCounts[] = {60000 / kSmall, 60000};
constexpr unsigned kCharacterCounts[] = {60000 / kSmall, 60000};
// A fixed count of iterations, each after a sweep of the caches, keeps the rows short.
constexpr int kLookupIterations = 10;

struct LookupMovie {
    const char* name;
    Bytes (*movie)(unsigned count);
};

Bytes exportNames(unsigned count) {
    return test::exportNamesMovie(static_cast<uint16_t>(count));
}

constexpr LookupMovie kLookupMovies[] = {
    {"place-and-remove", test::placeAndRemoveMovie},
    {"vibration-stops", test::vibrationStopsMovie},
    {"export-names", exportNames},
};

// Releases the previous document and makes a fresh one, with cold caches, outside the timing.
void replaceDocumentUntimed(benchmark::State& state, std::unique_ptr<CHalvane>& document) {
    state.PauseTiming();
    document = std::make_unique<CHalvane>();
    evictCaches();
    state.ResumeTiming();
}

// A fresh document per iteration, made and the previous one released outside the timing.
void openLookupMovieRow(benchmark::State& state, const LookupMovie* kind, unsigned count) {
    Bytes input = kind->movie(count);
    std::unique_ptr<CHalvane> document;
    for (auto _ : state) {
        replaceDocumentUntimed(state, document);
        if (!document->OpenBuffer(input.data(), static_cast<unsigned>(input.size()), nullptr,
                                  nullptr, nullptr, nullptr, 0, 0)) {
            state.SkipWithError("the movie did not open");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}

// Three placements of each character into one frame, each with a source of its own bitmap, as
// the scaling test files them.
void fileOneFrameRow(benchmark::State& state, unsigned characters) {
    constexpr uint16_t kSources = 3;
    tag_data_s sources[kSources] = {};
    for (uint16_t s = 0; s < kSources; ++s)
        sources[s].bitmapId1 = static_cast<uint16_t>(s + 1);
    std::unique_ptr<CHalvane> document;
    for (auto _ : state) {
        replaceDocumentUntimed(state, document);
        for (tag_data_s& source : sources)
            for (unsigned i = 1; i <= characters; ++i)
                document->AddObjectControlInfoOnFrame(
                    document->GetImageDispList(), 0, static_cast<uint16_t>(i),
                    static_cast<uint16_t>(i), &source, 1, 0, kCtrlClassSprite, 1, 0, 0, 0, 0);
        state.PauseTiming();
        document->FreeAllObjectCtrlTags(document->GetImageDispList());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * characters * kSources);
}

void registerRow(benchmark::internal::Benchmark* row) {
    row->Unit(benchmark::kMillisecond)->Iterations(kLookupIterations);
}

} // namespace

void registerLookupScalingRows() {
    for (const LookupMovie& kind : kLookupMovies) {
        const bool names = kind.movie == exportNames;
        for (unsigned count : names ? kNameCounts : kMovieCounts) {
            const std::string name =
                std::string("scaling/open/") + kind.name + "-" + std::to_string(count);
            registerRow(
                benchmark::RegisterBenchmark(name.c_str(), openLookupMovieRow, &kind, count));
        }
    }
    for (unsigned characters : kCharacterCounts) {
        const std::string name =
            "scaling/file-one-frame/placed-clips-" + std::to_string(characters);
        registerRow(benchmark::RegisterBenchmark(name.c_str(), fileOneFrameRow, characters));
    }
}

} // namespace tarvo::bench
