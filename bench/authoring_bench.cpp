// Authoring rows: a movie drawn from scratch through the shape builder, every shape placed in
// one frame, then written as plain SWF; the series over 1 and 16 times the shapes should grow
// with the work and no faster.
#include "bench_rows.h"

#include "CHalvane.h"

#include <cstdlib>
#include <string>

namespace tarvo::bench {

namespace {

constexpr unsigned kShapesPerCopy = 2000;
constexpr int kEdgesPerShape = 50;
constexpr unsigned kAuthoringCopies[] = {1, 16};
constexpr unsigned char kOutputVersion = 8;
// A fixed count of iterations, each after a sweep of the caches, keeps the rows short.
constexpr int kAuthoringIterations = 20;

// A closed outline of kEdgesPerShape straight edges: a zigzag out and a straight way back,
// placed at its own depth.
bool authorShape(CHalvane& document, unsigned index) {
    SWFShape_s* shape = document.StartShapeX(0, 20, 0, 0, 0, 255, 0, 0, 0);
    if (!shape)
        return false;
    document.SetFillStyleLeft(shape, static_cast<unsigned char>(index), 128, 64, 255);
    const int x = static_cast<int>(index % 100) * 200;
    const int y = static_cast<int>(index / 100 % 100) * 200;
    document.MovePenToX(shape, x, y);
    for (int edge = 0; edge < kEdgesPerShape - 1; ++edge)
        document.AddLineX(shape, 20, edge % 2 ? -40 : 40);
    document.AddLineToX(shape, x, y);
    return document.WriteShape(shape, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1) != 0;
}

// Each iteration starts from cold caches, as the other scaling rows do, and authors the whole
// movie into a fresh document, writes it and releases both.
void authorAndWriteRow(benchmark::State& state, unsigned copies) {
    const unsigned shapes = copies * kShapesPerCopy;
    unsigned int written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        evictCaches();
        state.ResumeTiming();
        CHalvane document;
        for (unsigned i = 0; i < shapes; ++i) {
            if (!authorShape(document, i)) {
                state.SkipWithError("a shape was refused");
                return;
            }
        }
        document.AddTag(1, 0, 0, nullptr, 0, 0); // ShowFrame
        unsigned char* output = nullptr;
        _VyRect frame{0, 0, 1000, 1000};
        written = document.WriteToBuffer(&output, 0, 0, 0, kOutputVersion, frame, 12.0f, 1);
        std::free(output);
        if (written == 0) {
            state.SkipWithError("the write produced nothing");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * shapes);
    state.counters["shapes"] = shapes;
    state.counters["output bytes"] = written;
}

} // namespace

void registerAuthoringRows() {
    for (unsigned copies : kAuthoringCopies) {
        const std::string name =
            "scaling/author-and-write/shapes-2000x50-" + std::to_string(copies) + "x";
        benchmark::RegisterBenchmark(name.c_str(), authorAndWriteRow, copies)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(kAuthoringIterations);
    }
}

} // namespace tarvo::bench
