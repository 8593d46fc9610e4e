#include "bench_rows.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace tarvo::bench {

namespace {

// Twice the last-level cache the processor reports, and no less than 64 MB when it reports none:
// large caches of hundreds of megabytes hold the smaller movies of the series whole.
size_t cacheEvictionBytes() {
    constexpr size_t kLeast = size_t{64} << 20;
    const long reported = sysconf(_SC_LEVEL3_CACHE_SIZE);
    return std::max(kLeast, reported > 0 ? 2 * static_cast<size_t>(reported) : 0);
}

} // namespace

// Writes over a buffer larger than the caches, so that the next iteration finds none of the
// movie there. The scaling rows start every size from cold caches: otherwise the smallest movie
// would be timed from the caches and the largest from memory, and the series would compare the
// two instead of the code.
void evictCaches() {
    static std::vector<uint8_t> sweep(cacheEvictionBytes());
    static uint8_t pass = 0;
    std::memset(sweep.data(), ++pass, sweep.size());
    benchmark::DoNotOptimize(sweep.data());
    benchmark::ClobberMemory();
}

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
