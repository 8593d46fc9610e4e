// Both lossy device images, encoded and decoded again: the pictures must survive within a stated
// peak signal-to-noise ratio, and alpha planes exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "CxImageDecoder.h"
#include "jpeg_reference.h"
#include "test_images.h"

using lossy_test::Decoded;
using lossy_test::Image;

namespace {

double roundTripPsnr(const Image& image, int type, unsigned quality) {
    const std::vector<uint8_t> blob = lossy_test::encodeLossy(image, type, quality);
    Decoded decoded(blob);
    EXPECT_EQ(decoded.result, 1) << image.name;
    if (!decoded.result) {
        return 0;
    }
    EXPECT_EQ(decoded.width, image.width);
    EXPECT_EQ(decoded.height, image.height);
    EXPECT_EQ(decoded.quality, quality);
    if (image.alpha.empty()) {
        EXPECT_EQ(decoded.alpha, nullptr);
    } else {
        EXPECT_TRUE(decoded.alpha &&
                    std::equal(image.alpha.begin(), image.alpha.end(), decoded.alpha))
            << image.name;
    }
    return lossy_test::psnr(image, decoded.red, decoded.green, decoded.blue);
}

struct CodingCase {
    int type;
    const char* name;
    // Qualities from coarsest to finest: the DCT tables are not in numeric order.
    std::vector<unsigned> coarseToFine;
    // The least PSNR on the synthetic scene at any quality.
    double minSyntheticPsnr;
};

const CodingCase kDct{21, "DCT", {4, 3, 2, 1, 0, 5, 6, 7}, 21.0};
const CodingCase kBinDct{22, "BinDCT", {0, 1, 2, 3, 4, 5, 6, 7}, 26.0};
const CodingCase kCodings[] = {kDct, kBinDct};

// Both codings keep colour at half resolution, so no bound can beat what 4:2:0 chroma leaves of
// a bitmap: the bound is 30 dB, or 4 dB below that ceiling for bitmaps whose colour detail is
// finer than the chroma grid.
double corpusBound(double ceiling) {
    return std::min(30.0, ceiling - 4.0);
}

TEST(LossyRoundTrip, QualityOrderAndErrorBoundOnASyntheticScene) {
    const Image scene = lossy_test::syntheticImage(64, 48, false);
    for (const CodingCase& coding : kCodings) {
        double previous = 0;
        for (unsigned quality : coding.coarseToFine) {
            const double value = roundTripPsnr(scene, coding.type, quality);
            std::printf("%s q%u synthetic 64x48: %.1f dB\n", coding.name, quality, value);
            EXPECT_GE(value, coding.minSyntheticPsnr) << coding.name << " q" << quality;
            EXPECT_GE(value, previous - 0.05) << coding.name << " q" << quality;
            previous = value;
        }
    }
}

TEST(LossyRoundTrip, OddSizesAndAlphaPlanesSurvive) {
    const Image images[] = {
        lossy_test::syntheticImage(37, 21, true), lossy_test::syntheticImage(1, 1, true),
        lossy_test::syntheticImage(17, 3, true), lossy_test::syntheticImage(16, 33, false)};
    for (const CodingCase& coding : kCodings) {
        for (const Image& image : images) {
            EXPECT_GE(roundTripPsnr(image, coding.type, 7), 20.0)
                << coding.name << " " << image.width << "x" << image.height;
        }
    }
}

// At quality 3 the DCT tables are the second coarsest of the eight. Where libjpeg-turbo with
// quantiser steps of equal error stays below 30 dB on a bitmap too, the quantiser, not the codec,
// sets the figure: there the DCT must come within 3 dB of libjpeg's figure (the two tables weigh
// the frequencies differently: the DCT keeps the DC finer and the low AC steps coarser, which costs
// photographs up to about 2.5 dB). A fault in the colour path, the level shift or the edges
// loses far more than that.
double dctQuality3Bound(const Image& image, double ceiling) {
    const double jpegDb =
        lossy_test::jpegRoundTripPsnr(image, lossy_test::kJpegQualityOfDctQuality3Steps);
    return std::min(corpusBound(ceiling), jpegDb - 3.0);
}

// BinDCT, the coding the converter writes for QXF, keeps the 30 dB bound at quality 3, and the DCT
// at its finest quality; the DCT at quality 3 keeps the bound its quantiser allows.
TEST(LossyRoundTrip, CorpusBitmapsWithinTheBound) {
    const std::vector<Image> images = lossy_test::corpusBitmaps();
    if (images.empty()) {
        GTEST_SKIP() << "no corpus bitmaps";
    }
    struct Check {
        const CodingCase& coding;
        unsigned quality;
        double (*bound)(const Image& image, double ceiling);
    };
    const Check checks[] = {
        {kBinDct, 3, [](const Image&, double ceiling) { return corpusBound(ceiling); }},
        {kDct, 3, dctQuality3Bound},
        {kDct, 7, [](const Image&, double ceiling) { return corpusBound(ceiling); }}};
    for (const Image& image : images) {
        const double ceiling = lossy_test::chromaSubsamplingPsnr(image);
        for (const Check& check : checks) {
            const double value = roundTripPsnr(image, check.coding.type, check.quality);
            const double bound = check.bound(image, ceiling);
            std::printf("%s q%u %s %dx%d: %.1f dB (bound %.1f dB, 4:2:0 ceiling %.1f dB)\n",
                        check.coding.name, check.quality, image.name.c_str(), image.width,
                        image.height, value, bound, ceiling);
            RecordProperty(std::string(check.coding.name) + " q" + std::to_string(check.quality) +
                               " " + image.name,
                           std::to_string(value));
            EXPECT_GE(value, bound)
                << check.coding.name << " q" << check.quality << " " << image.name;
        }
    }
}

} // namespace
