// Truncated, corrupted and oversized lossy device images: every one must fail (or decode to
// planes of the declared size) without a hang, a read past the blob or a large allocation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "CxImageDecoder.h"
#include "allocation_probe.h"
#include "test_images.h"

using lossy_test::Image;
using Bytes = std::vector<uint8_t>;

namespace {

struct Result {
    uint8_t ok = 0;
    bool hasAlpha = false;
};

// Decodes from a heap block of exactly the blob's size, so that any read past it is caught.
Result decode(const Bytes& source, size_t length) {
    const Bytes blob(source.begin(), source.begin() + length);
    CxImageDecoder decoder;
    uint16_t width = 0, height = 0;
    uint8_t quality = 0;
    uint8_t *red = nullptr, *green = nullptr, *blue = nullptr, *alpha = nullptr;
    Result result;
    result.ok = decoder.DecodePixelsOfDCT(blob.data(), static_cast<unsigned>(length), &width,
                                          &height, &quality, &red, &green, &blue, &alpha, 0);
    if (result.ok) {
        EXPECT_TRUE(red && green && blue);
        const size_t samples = size_t(width) * height;
        // Touch every sample: the planes must be as large as declared and defined.
        unsigned sum = 0;
        for (size_t p = 0; p < samples; ++p) {
            sum += red[p] + green[p] + blue[p] + (alpha ? alpha[p] : 0);
        }
        EXPECT_GE(sum, 0u);
    } else {
        EXPECT_TRUE(!red && !green && !blue && !alpha);
    }
    result.hasAlpha = alpha != nullptr;
    std::free(red);
    std::free(green);
    std::free(blue);
    std::free(alpha);
    return result;
}

struct Sample {
    const char* name;
    Bytes blob;
};

std::vector<Sample> samples() {
    std::vector<Sample> list;
    for (int type : {21, 22}) {
        const char* coding = type == 21 ? "DCT" : "BinDCT";
        list.push_back(
            {coding, lossy_test::encodeLossy(lossy_test::syntheticImage(24, 20, true), type, 3)});
        list.push_back(
            {coding, lossy_test::encodeLossy(lossy_test::syntheticImage(33, 17, false), type, 7)});
        list.push_back(
            {coding, lossy_test::encodeLossy(lossy_test::solidImage(16, 16, 9, 99, 199), type, 0)});
    }
    return list;
}

uint32_t alphaOffset(const Bytes& blob) {
    return uint32_t(blob[8]) << 24 | blob[9] << 16 | blob[10] << 8 | blob[11];
}

TEST(LossyRobustness, EveryCutPointFailsExceptTheEndOfTheColourData) {
    for (const Sample& sample : samples()) {
        const uint32_t colourEnd = alphaOffset(sample.blob);
        ASSERT_EQ(decode(sample.blob, sample.blob.size()).ok, 1) << sample.name;
        for (size_t cut = 0; cut < sample.blob.size(); ++cut) {
            const Result result = decode(sample.blob, cut);
            if (cut == colourEnd) {
                EXPECT_EQ(result.ok, 1) << sample.name << " cut " << cut;
                EXPECT_FALSE(result.hasAlpha) << sample.name;
            } else {
                EXPECT_EQ(result.ok, 0) << sample.name << " cut " << cut;
            }
        }
    }
}

TEST(LossyRobustness, RandomByteFlipsNeverReadPastTheBlob) {
    std::mt19937 random(20260101);
    for (const Sample& sample : samples()) {
        for (int round = 0; round < 400; ++round) {
            Bytes corrupt = sample.blob;
            const int flips = 1 + round % 4;
            for (int f = 0; f < flips; ++f) {
                const size_t at = random() % corrupt.size();
                corrupt[at] = static_cast<uint8_t>(corrupt[at] ^ (1 + random() % 255));
            }
            decode(corrupt, corrupt.size());
        }
    }
}

TEST(LossyRobustness, HugeDeclaredImagesAllocateOnlyWhatTheBytesJustify) {
    if (!lossy_test::allocationsObservable()) {
        GTEST_SKIP() << "allocations cannot be observed in this build";
    }
    // The probe sees the planes of a real image...
    const Bytes real = lossy_test::encodeLossy(lossy_test::syntheticImage(64, 64, false), 21, 3);
    EXPECT_GE(lossy_test::largestAllocationDuring([&] { decode(real, real.size()); }), 64u * 64);
    // ...and none worth the name for a 20-byte image that declares 65535 x 65535 pixels.
    const Bytes dct{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 20, 0x30, 0, 0, 0, 0, 0, 0, 0};
    Bytes vyi{'V', 'Y', 'I', 2, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 20, 3, 0, 0, 0, 0, 0, 0, 0};
    for (const Bytes& blob : {dct, vyi}) {
        SCOPED_TRACE(testing::Message() << "blob of " << blob.size() << " bytes");
        ASSERT_EQ(blob.size(), 20u);
        const size_t largest = lossy_test::largestAllocationDuring(
            [&] { EXPECT_EQ(decode(blob, blob.size()).ok, 0); });
        EXPECT_LT(largest, 4096u);
    }
}

} // namespace
