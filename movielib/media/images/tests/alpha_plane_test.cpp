// The run-length alpha plane that follows the colour data of both lossy device images.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "test_images.h"
#include "media/images/alpha/alpha_plane.h"
#include "media/images/lossy/lossy_encoder.h"

using halvane::images::decodeAlphaPlane;
using lossy_test::Image;

namespace {

uint32_t bigEndian32(const std::vector<uint8_t>& blob, size_t at) {
    return uint32_t(blob[at]) << 24 | blob[at + 1] << 16 | blob[at + 2] << 8 | blob[at + 3];
}

// The alpha plane bytes that both encoders append, found through the header's alpha offset.
std::vector<uint8_t> encodedAlpha(const std::vector<uint8_t>& alpha, int width, int height,
                                  int type) {
    Image image = lossy_test::solidImage(width, height, 10, 20, 30);
    image.alpha = alpha;
    const std::vector<uint8_t> blob = lossy_test::encodeLossy(image, type, 3);
    const size_t offset = bigEndian32(blob, 8);
    return std::vector<uint8_t>(blob.begin() + offset, blob.end());
}

struct AlphaVector {
    const char* name;
    std::vector<uint8_t> samples;
    int width;
    std::vector<uint8_t> coded;
};

std::vector<AlphaVector> alphaVectors() {
    return {
        {"two records", {255, 255, 0}, 3, {0xFF, 0x28, 0x00, 0x60}},
        {"one run of 100", std::vector<uint8_t>(100, 200), 100, {0xC8, 0x7C, 0x80}},
        {"longest run then one",
         std::vector<uint8_t>(32768, 7),
         32768,
         {0x07, 0xFF, 0xFF, 0xE0, 0xE3}},
    };
}

TEST(AlphaPlane, EncodesTheRunRecordsOfEachVector) {
    for (const AlphaVector& v : alphaVectors()) {
        for (int type : {21, 22}) {
            EXPECT_EQ(encodedAlpha(v.samples, v.width, 1, type), v.coded) << v.name;
        }
    }
}

TEST(AlphaPlane, DecodesEachVectorBack) {
    for (const AlphaVector& v : alphaVectors()) {
        uint8_t* plane = decodeAlphaPlane(v.coded.data(), v.coded.size(), 0, v.width, 1);
        ASSERT_NE(plane, nullptr) << v.name;
        EXPECT_EQ(std::vector<uint8_t>(plane, plane + v.samples.size()), v.samples) << v.name;
        std::free(plane);
    }
}

TEST(AlphaPlane, RunsCrossRowEndsAndAreCappedAtTheLongestRun) {
    // A 100 x 100 plane of 255 is one record with k = 14 (10000 samples).
    EXPECT_EQ(encodedAlpha(std::vector<uint8_t>(10000, 255), 100, 100, 22),
              (std::vector<uint8_t>{0xFF, 0xE9, 0xC4, 0x00}));
    // Alternating samples cost 13 bits each.
    std::vector<uint8_t> alternating(16);
    for (size_t i = 0; i < alternating.size(); ++i) {
        alternating[i] = i % 2 ? 0 : 255;
    }
    EXPECT_EQ(encodedAlpha(alternating, 4, 4, 21).size(), (16u * 13 + 7) / 8);
}

TEST(AlphaPlane, AnImageWithoutSamplesWritesNoByte) {
    const uint8_t sample = 0;
    VyLossyEncoder encoder(&sample, &sample, &sample, 0, 5, 3);
    encoder.Encode();
    ASSERT_NE(encoder.outputBuffer(), nullptr);
    const int32_t colourSize = encoder.outputSize();
    encoder.EncodeAlpha(&sample);
    EXPECT_EQ(encoder.outputSize(), colourSize);
}

TEST(AlphaPlane, DecodingStopsAtTheLastSampleAndFailsWhenRecordsEndEarly) {
    // The run of 5 overfills a 2 x 1 plane: only two samples are filled, the rest ignored.
    const std::vector<uint8_t> overlong{0x11, 0x3A, 0xAA, 0xBB};
    uint8_t* plane = decodeAlphaPlane(overlong.data(), overlong.size(), 0, 2, 1);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane[0], 0x11);
    EXPECT_EQ(plane[1], 0x11);
    std::free(plane);

    const std::vector<uint8_t> coded{0xFF, 0x28, 0x00, 0x60};
    EXPECT_EQ(decodeAlphaPlane(coded.data(), 3, 0, 3, 1), nullptr);
    EXPECT_EQ(decodeAlphaPlane(coded.data(), coded.size(), 0, 4, 1), nullptr);
    EXPECT_EQ(decodeAlphaPlane(coded.data(), coded.size(), 4, 3, 1), nullptr);
    EXPECT_EQ(decodeAlphaPlane(coded.data(), coded.size(), 1u << 31, 3, 1), nullptr);
    // Records of run size 0 fill nothing: the data runs out instead of the loop going on.
    const std::vector<uint8_t> emptyRuns(64, 0x00);
    EXPECT_EQ(decodeAlphaPlane(emptyRuns.data(), emptyRuns.size(), 0, 1, 1), nullptr);
}

} // namespace
