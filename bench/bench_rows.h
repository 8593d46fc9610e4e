#pragma once

#include "bench_inputs.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace tarvo::bench {

// The image sets every codec row runs on.
enum class ImageSet { Corpus, Generated };

const char* imageSetName(ImageSet set);
std::vector<const Planes*> images(ImageSet set);
// Only the images of the set that carry an alpha plane.
std::vector<const Planes*> imagesWithAlpha(ImageSet set);
size_t totalPixels(const std::vector<const Planes*>& images);

// Reports the pixels of one iteration as megapixels per second ("MP/s").
void countPixels(benchmark::State& state, size_t pixelsPerIteration);

// Sweeps the caches, so that the next timed step finds none of its input there.
void evictCaches();

void registerDeviceCodecRows();
void registerReferenceRows();
void registerMovieRows();
void registerResourceRows();
void registerBitmapRows();
void registerAuthoringRows();
void registerLookupScalingRows();

} // namespace tarvo::bench
