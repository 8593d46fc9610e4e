// Every form of vector lanes the encoder can choose at run time against the baseline form of the
// build: the coded bytes depend on which one the processor picks only if they differ, so each is
// fed random blocks of the kinds that put values on rounding edges and blocks cut from the corpus
// bitmaps, and must give the same output to the bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "lossy_test_images.h"
#include "media/images/dct_forward_lanes.h"
#include "media/images/dct_tables.h"

namespace {

using Block = std::vector<int16_t>;
using halvane::images::DctQuantiser;
using halvane::images::ForwardDctForm;

// Flat, two-level and few-valued blocks put many coefficients on whole multiples of the
// quantiser steps; noise and the extremes of 16 bits (which the transform saturates) cover the
// rest.
Block randomBlock(std::mt19937& random, int kind) {
    Block block(64);
    const int level = int(random() % 256) - 128;
    for (int p = 0; p < 64; ++p) {
        const uint32_t noise = random();
        const int values[] = {int(noise % 321) - 160, level, p % 2 ? -level : level,
                              int(noise % 4) * 64 - 128, noise % 2 ? 32767 : -32768};
        block[p] = static_cast<int16_t>(values[kind]);
    }
    return block;
}

// The 8 x 8 blocks of a plane, level-shifted as luma, the last row and column repeated past the
// edges as the encoder pads.
void appendBlocks(const std::vector<uint8_t>& plane, int width, int height, int offset,
                  std::vector<Block>& blocks) {
    for (int top = 0; top < height; top += 8) {
        for (int left = 0; left < width; left += 8) {
            Block block(64);
            for (int p = 0; p < 64; ++p) {
                const int x = std::min(left + p % 8, width - 1);
                const int y = std::min(top + p / 8, height - 1);
                block[p] = static_cast<int16_t>(plane[static_cast<size_t>(y) * width + x] + offset);
            }
            blocks.push_back(block);
        }
    }
}

std::vector<Block> testBlocks() {
    std::vector<Block> blocks;
    std::mt19937 random(4120);
    for (int trial = 0; trial < 20000; ++trial) {
        blocks.push_back(randomBlock(random, trial % 5));
    }
    for (const lossy_test::Image& image : lossy_test::corpusBitmaps()) {
        appendBlocks(image.red, image.width, image.height, -128, blocks);
        appendBlocks(image.green, image.width, image.height, -128, blocks);
        appendBlocks(image.blue, image.width, image.height, 0, blocks);
    }
    return blocks;
}

TEST(LossyLaneForms, EveryForwardDctFormQuantisesAsTheBaseline) {
    const std::vector<ForwardDctForm> forms = halvane::images::forwardDctForms();
    ASSERT_FALSE(forms.empty());
    if (forms.size() == 1) {
        GTEST_SKIP() << "only the " << forms[0].name << " form runs here";
    }
    const std::vector<Block> blocks = testBlocks();
    const uint8_t(*tables[])[64] = {halvane::images::kDctLuminanceShift,
                                    halvane::images::kDctChrominanceShift};
    for (const auto* table : tables) {
        for (int quality = 0; quality < 8; ++quality) {
            const DctQuantiser quantiser = halvane::images::dctQuantiser(table[quality]);
            for (size_t f = 1; f < forms.size(); ++f) {
                int mismatches = 0;
                for (const Block& block : blocks) {
                    int16_t expected[64], actual[64];
                    forms[0].quantised(block.data(), quantiser, expected);
                    forms[f].quantised(block.data(), quantiser, actual);
                    mismatches += !std::equal(expected, expected + 64, actual);
                }
                EXPECT_EQ(mismatches, 0) << forms[f].name << " quality " << quality;
            }
        }
    }
}

} // namespace
