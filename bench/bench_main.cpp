// tarvo_bench: every row of one run measures the same inputs, so that each device codec and,
// later, each movie operation stands beside the floor that zlib or libjpeg-turbo sets for it.
#include "bench_rows.h"
#include "jpeg_reference.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    using namespace tarvo::bench;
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
