// Resource rows: merging a movie of many images, of which one in ten repeats an earlier one and
// is shared instead of copied, at 1 and 16 times the images (the time should grow with the
// images and no faster), and find and replace over every text, action, button and name of the
// large assembled movie, in its uncompressed bytes per second.
#include "bench_rows.h"
#include "movie_inputs.h"

#include "CHalvane.h"
#include "records/tag_codes.h"
#include "swf_builder.h"

#include <memory>
#include <string>

namespace tarvo::bench {

namespace {

constexpr unsigned kDistinctImages = 500;
constexpr unsigned kRepeatEvery = 10;
constexpr size_t kImageDataBytes = 1024;
constexpr unsigned char kMerge = 1;
// The cache sweep before each merge takes longer than the smaller merge: a fixed count keeps
// the rows short.
constexpr int kMergeIterations = 50;

// JPEG-like data of one image: the same start of image and tables for all, then bytes that
// only this image has.
Bytes imageData(unsigned image) {
    Bytes data(kImageDataBytes);
    data[0] = 0xFF;
    data[1] = 0xD8;
    uint32_t state = 0x9E3779B9u * (image + 1);
    for (size_t at = 2; at < data.size(); ++at) {
        state = state * 1664525u + 1013904223u;
        data[at] = static_cast<uint8_t>(at < 64 ? at : state >> 24);
    }
    return data;
}

// copies x 500 distinct images, each tenth one followed by a repeat of an earlier image under
// an id of its own.
Bytes imageMovie(unsigned copies) {
    using tarvo::test::concat;
    using tarvo::test::tag;
    using tarvo::test::u16le;
    Bytes tags;
    uint16_t id = 0;
    const unsigned images = copies * kDistinctImages;
    for (unsigned image = 0; image < images; ++image) {
        const Bytes record =
            tag(tag_code::DefineBitsJPEG2, concat({u16le(++id), imageData(image)}), true);
        tags.insert(tags.end(), record.begin(), record.end());
        if (image % kRepeatEvery == kRepeatEvery - 1) {
            const Bytes repeat =
                tag(tag_code::DefineBitsJPEG2, concat({u16le(++id), imageData(image / 2)}), true);
            tags.insert(tags.end(), repeat.begin(), repeat.end());
        }
    }
    return tarvo::test::movie(8, {tags, tag(1, {})});
}

// A fresh document holding an empty movie per iteration, made outside the timing; the merge of
// the image movie into it is timed from cold caches, so that both sizes start from memory.
void mergeImagesRow(benchmark::State& state, unsigned copies) {
    const Bytes& input = madeOnce<imageMovie>(copies);
    std::unique_ptr<CHalvane> document;
    Bytes seed, merged;
    for (auto _ : state) {
        state.PauseTiming();
        document = std::make_unique<CHalvane>();
        seed = tarvo::test::movie(8, {});
        document->OpenBuffer(seed.data(), static_cast<unsigned>(seed.size()), nullptr, nullptr,
                             nullptr, nullptr, 0, 0);
        merged = input;
        evictCaches();
        state.ResumeTiming();
        if (!document->OpenBuffer(merged.data(), static_cast<unsigned>(merged.size()), nullptr,
                                  nullptr, nullptr, nullptr, kMerge, 0)) {
            state.SkipWithError("the image movie did not merge");
            return;
        }
    }
    if (document->GetImageCount() != copies * kDistinctImages) {
        state.SkipWithError("repeated images were not shared");
        return;
    }
    state.counters["images"] = static_cast<double>(copies * kDistinctImages);
    state.counters["shared"] = static_cast<double>(copies * kDistinctImages / kRepeatEvery);
}

// Replacing a letter by itself finds and rebuilds the same texts every iteration.
void replaceTextsRow(benchmark::State& state) {
    Bytes input = assembledMovie(kLargeMovieCopies);
    CHalvane document;
    if (!document.OpenBuffer(input.data(), static_cast<unsigned>(input.size()), nullptr, nullptr,
                             nullptr, nullptr, 0, 0)) {
        state.SkipWithError("the assembled movie did not open");
        return;
    }
    char find[] = "e";
    char replacement[] = "e";
    constexpr unsigned kEveryCategory = 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x10000;
    unsigned replaced = 0;
    for (auto _ : state)
        replaced = document.ReplaceTexts(find, replacement, kEveryCategory);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * declaredLength(input)));
    state.counters["counted"] = replaced;
}

} // namespace

void registerResourceRows() {
    for (unsigned copies : {1u, 16u}) {
        benchmark::RegisterBenchmark(
            ("resources/merge-images/" + std::to_string(copies * kDistinctImages)).c_str(),
            mergeImagesRow, copies)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(kMergeIterations);
    }
    benchmark::RegisterBenchmark(
        ("resources/replace-texts/" + assembledName(kLargeMovieCopies)).c_str(), replaceTextsRow)
        ->Unit(benchmark::kMillisecond);
}

} // namespace tarvo::bench
