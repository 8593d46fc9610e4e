#include "bench_rows.h"

namespace tarvo::bench {

const char* imageSetName(ImageSet set) {
    return set == ImageSet::Corpus ? "corpus" : "generated-2048";
}

std::vector<const Planes*> images(ImageSet set) {
    std::vector<const Planes*> found;
    if (set == ImageSet::Generated) {
        found.push_back(&generatedImage());
        return found;
    }
    for (const Planes& image : corpusBitmaps()) {
        found.push_back(&image);
    }
    return found;
}

std::vector<const Planes*> imagesWithAlpha(ImageSet set) {
    std::vector<const Planes*> found;
    for (const Planes* image : images(set)) {
        if (image->hasAlpha()) {
            found.push_back(image);
        }
    }
    return found;
}

size_t totalPixels(const std::vector<const Planes*>& images) {
    size_t pixels = 0;
    for (const Planes* image : images) {
        pixels += image->pixels();
    }
    return pixels;
}

void countPixels(benchmark::State& state, size_t pixelsPerIteration) {
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(pixelsPerIteration) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace tarvo::bench
