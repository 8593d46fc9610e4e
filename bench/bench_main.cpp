// tarvo_bench: every row of one run measures the same inputs, so that each device codec and each
// movie operation stands beside the floor that zlib or libjpeg-turbo sets for it.
#include "bench_rows.h"
#include "jpeg_reference.h"
#include "movie_commands.h"

#include <malloc.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kHeapBlockCeiling = 1 << 30;

} // namespace

int main(int argc, char** argv) {
    using namespace tarvo::bench;
    const int commandStatus = runMovieCommand(argc, argv);
    if (commandStatus >= 0) {
        return commandStatus;
    }
    // glibc maps every block above its 32 MB ceiling afresh, so a row whose movie passes it would
    // time the kernel's first touch of each page while the rows below reuse warm memory. Every
    // row reuses the heap instead: the rows compare the work of the code, at every size.
    mallopt(M_MMAP_THRESHOLD, kHeapBlockCeiling);
    mallopt(M_TRIM_THRESHOLD, kHeapBlockCeiling);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const std::string corpus = corpusLocation();
    benchmark::AddCustomContext("corpus", corpus.empty() ? "absent" : corpus);
    benchmark::AddCustomContext("corpus bitmaps", std::to_string(corpusBitmaps().size()));
    benchmark::AddCustomContext("corpus CWS movies",
                                std::to_string(corpusMovieBodies().compressed.size()));
    benchmark::AddCustomContext("concatenated body bytes",
                                std::to_string(corpusMovieBodies().concatenated.size()));
    const QualityMatch& match = matchedJpegQuality();
    char psnrs[96];
    std::snprintf(psnrs, sizeof psnrs, "device DCT q3 %.2f dB, JPEG q%d %.2f dB", match.deviceDb,
                  match.quality, match.jpegDb);
    benchmark::AddCustomContext("JPEG quality (PSNR match on generated-2048)",
                                std::to_string(match.quality) + " (" + psnrs + ")");
    benchmark::AddCustomContext("JPEG quality of equal quantiser steps",
                                std::to_string(match.stepQuality));

    registerDeviceCodecRows();
    registerReferenceRows();
    registerMovieRows();
    registerResourceRows();
    registerBitmapRows();
    registerAuthoringRows();
    registerLookupScalingRows();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
