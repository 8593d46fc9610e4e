// Movie rows: opening movies from memory and writing them in every output form, on the corpus
// files and on the assembled movies, and the scaling series of both over 1, 4 and 16 copies,
// each iteration of the series from cold caches.
// zlib's floor on the same bytes stands beside them in reference_bench.cpp. Every row reports
// the movie's uncompressed bytes per second, so that plain and compressed forms compare.
#include "bench_rows.h"
#include "movie_inputs.h"

#include "CHalvane.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tarvo::bench {

namespace {

constexpr unsigned char kOutputVersion = 8;
constexpr unsigned kScalingCopies[] = {1, 4, 16};

unsigned int openMovie(CHalvane& document, Bytes& file) {
    return document.OpenBuffer(file.data(), static_cast<unsigned int>(file.size()), nullptr,
                               nullptr, nullptr, nullptr, 0, 0);
}

void countMovieBytes(benchmark::State& state, uint64_t bytesPerIteration) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesPerIteration));
}

// Each movie is opened into a document of its own, made and released within the timing, as a
// conversion does: a document that opened movie after movie would keep their constant strings.
void openCorpusRow(benchmark::State& state, const std::vector<Bytes>& (*files)()) {
    std::vector<Bytes> inputs = files();
    uint64_t movieBytes = 0;
    for (const Bytes& file : inputs)
        movieBytes += declaredLength(file);
    for (auto _ : state) {
        for (Bytes& file : inputs) {
            CHalvane document;
            if (!openMovie(document, file)) {
                state.SkipWithError("a corpus movie did not open");
                return;
            }
        }
    }
    countMovieBytes(state, movieBytes);
    state.counters["movies"] = static_cast<double>(inputs.size());
}

// A fresh document per iteration, made and the previous one released outside the timing: the
// row times the open alone.
enum class Caches { Warm, Cold };

void openAssembledRow(benchmark::State& state, unsigned copies, bool compressed, Caches caches) {
    Bytes input = compressed ? assembledCompressedMovie(copies) : assembledMovie(copies);
    std::unique_ptr<CHalvane> document;
    for (auto _ : state) {
        state.PauseTiming();
        document = std::make_unique<CHalvane>();
        if (caches == Caches::Cold)
            evictCaches();
        state.ResumeTiming();
        if (!openMovie(*document, input)) {
            state.SkipWithError("the assembled movie did not open");
            return;
        }
    }
    countMovieBytes(state, declaredLength(input));
    state.counters["file bytes"] = static_cast<double>(input.size());
}

struct OutputForm {
    const char* name;
    signed char toQXF;
    signed char compressed;
    signed char postArea;
    bool convertImages;
};

constexpr OutputForm kSwfPlain{"swf-plain", 0, 0, 0, false};
constexpr OutputForm kOutputForms[] = {
    kSwfPlain,
    {"swf-compressed", 0, 1, 0, false},
    {"qxf-images", 1, 0, 0, true},
    {"qxf-post-area", 1, 0, 1, true},
};

// The movie is opened once; each iteration writes it and frees the output. A write restores the
// loaded image bodies afterwards, so every iteration converts the images again.
void writeAssembledRow(benchmark::State& state, unsigned copies, const OutputForm* form,
                       Caches caches) {
    Bytes input = assembledMovie(copies);
    CHalvane document;
    if (!openMovie(document, input)) {
        state.SkipWithError("the assembled movie did not open");
        return;
    }
    if (form->convertImages)
        chooseConverterQXFOutput(document);
    unsigned int written = 0;
    for (auto _ : state) {
        if (caches == Caches::Cold) {
            state.PauseTiming();
            evictCaches();
            state.ResumeTiming();
        }
        unsigned char* output = nullptr;
        written = document.WriteToBuffer(&output, form->toQXF, form->compressed, form->postArea,
                                         kOutputVersion);
        std::free(output);
        if (written == 0) {
            state.SkipWithError("the write produced nothing");
            return;
        }
    }
    countMovieBytes(state, declaredLength(input));
    state.counters["output bytes"] = written;
}

// A large compressed movie is inflated on a second thread while its tags are read: the rows
// time the open by the clock and count the processor time of every thread of the process.
void timedByTheClock(benchmark::internal::Benchmark* row) {
    row->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
}

void registerOpenRows() {
    timedByTheClock(
        benchmark::RegisterBenchmark("movie/open/corpus-fws", openCorpusRow, corpusPlainFiles));
    timedByTheClock(benchmark::RegisterBenchmark("movie/open/corpus-cws", openCorpusRow,
                                                 corpusCompressedFiles));
    const std::string large = assembledName(kLargeMovieCopies);
    for (bool compressed : {false, true}) {
        const std::string form = compressed ? "-cws" : "-fws";
        timedByTheClock(benchmark::RegisterBenchmark(("movie/open/" + large + form).c_str(),
                                                     openAssembledRow, kLargeMovieCopies,
                                                     compressed, Caches::Warm));
    }
}

void registerWriteRows() {
    const std::string large = assembledName(kLargeMovieCopies);
    for (const OutputForm& form : kOutputForms) {
        benchmark::RegisterBenchmark(("movie/write/" + large + "/" + form.name).c_str(),
                                     writeAssembledRow, kLargeMovieCopies, &form, Caches::Warm)
            ->Unit(benchmark::kMillisecond);
    }
}

// Each iteration of the series sweeps the caches first, which can take longer than the smallest
// movie's work: a fixed count of iterations keeps the rows from running for minutes.
constexpr int kScalingIterations = 20;

void registerScalingRows() {
    for (unsigned copies : kScalingCopies) {
        benchmark::RegisterBenchmark(("scaling/open/" + assembledName(copies)).c_str(),
                                     openAssembledRow, copies, false, Caches::Cold)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(kScalingIterations);
    }
    for (unsigned copies : kScalingCopies) {
        benchmark::RegisterBenchmark(("scaling/write/" + assembledName(copies)).c_str(),
                                     writeAssembledRow, copies, &kSwfPlain, Caches::Cold)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(kScalingIterations);
    }
}

} // namespace

void registerMovieRows() {
    registerOpenRows();
    registerWriteRows();
    registerScalingRows();
}

} // namespace tarvo::bench
