// Every form of vector lanes the encoder can choose at run time against the baseline form of the
// build: the coded bytes depend on which one the processor picks only if they differ, so each is
// fed random blocks of the kinds that put values on rounding edges and blocks cut from the corpus
// bitmaps, and must give the same output to the bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "test_images.h"
#include "media/images/dct/dct_colour.h"
#include "media/images/dct/dct_forward_lanes.h"
#include "media/images/lossy/dct_tables.h"

namespace {

using Block = std::vector<int16_t>;
using halvane::images::ColourForm;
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

// Colours whose luma, in-phase or quadrature sum is a whole number (other than 0) over a flat
// 2 x 2 area: the values the double sums decide.
struct Pixel {
    uint8_t red, green, blue;
};

std::vector<Pixel> wholeColours() {
    std::vector<Pixel> colours;
    for (int r = 0; r < 256; r += 3) {
        for (int g = 0; g < 256; g += 3) {
            for (int b = 0; b < 256; b += 3) {
                const int sums[] = {299 * r + 587 * g + 114 * b,
                                    4 * halvane::images::weightedInPhase(r, g, b),
                                    4 * halvane::images::weightedQuadrature(r, g, b)};
                const int divisors[] = {1000, 4000, 4000};
                for (int k = 0; k < 3; ++k) {
                    if (halvane::images::wholeAndNotZero(sums[k], divisors[k])) {
                        colours.push_back({static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                                           static_cast<uint8_t>(b)});
                        break;
                    }
                }
            }
        }
    }
    return colours;
}

// Planes of one picture, `width` pixels to a row.
struct Planes {
    size_t width = 0;
    std::vector<uint8_t> red, green, blue;
    size_t rows() const { return width ? red.size() / width : 0; }
};

// Random pixels, runs of one whole colour (flat in 2 x 2 areas, as in artwork), grey and black
// stretches, and a mix of whole colours and noise, each in rows of 48 pixels so that the widest
// form also meets a row end that is not a whole number of its steps.
Planes randomPlanes() {
    std::mt19937 random(4121);
    const std::vector<Pixel> colours = wholeColours();
    Planes planes;
    planes.width = 48;
    for (int row = 0; row < 2000; ++row) {
        const int kind = row / 2 % 4;
        for (size_t x = 0; x < planes.width; ++x) {
            const uint32_t noise = random();
            Pixel pixel{static_cast<uint8_t>(noise), static_cast<uint8_t>(noise >> 8),
                        static_cast<uint8_t>(noise >> 16)};
            if (kind == 1 || (kind == 3 && noise >> 31)) {
                // The colour of the row pair and the 32-pixel run: flat areas of a whole value.
                const uint32_t pick = row / 2 * 7 + (kind == 1 ? x / 32 : x / 2);
                pixel = colours[pick * 2654435761u % colours.size()];
            } else if (kind == 2) {
                const auto grey = static_cast<uint8_t>(x < 24 ? row : 0);
                pixel = {grey, grey, grey};
            }
            planes.red.push_back(pixel.red);
            planes.green.push_back(pixel.green);
            planes.blue.push_back(pixel.blue);
        }
    }
    return planes;
}

// A bitmap's rows cut to a multiple of 16 pixels, and an even number of them.
Planes croppedPlanes(const lossy_test::Image& image) {
    Planes planes;
    planes.width = static_cast<size_t>(image.width) / 16 * 16;
    const size_t rows = static_cast<size_t>(image.height) / 2 * 2;
    for (size_t y = 0; y < rows && planes.width; ++y) {
        const size_t begin = y * static_cast<size_t>(image.width);
        planes.red.insert(planes.red.end(), &image.red[begin], &image.red[begin] + planes.width);
        planes.green.insert(planes.green.end(), &image.green[begin],
                            &image.green[begin] + planes.width);
        planes.blue.insert(planes.blue.end(), &image.blue[begin],
                           &image.blue[begin] + planes.width);
    }
    return planes;
}

std::vector<Planes> testPlanes() {
    std::vector<Planes> pictures{randomPlanes()};
    for (const lossy_test::Image& image : lossy_test::corpusBitmaps()) {
        Planes planes = croppedPlanes(image);
        if (planes.rows() >= 2) {
            pictures.push_back(std::move(planes));
        }
    }
    return pictures;
}

// The luma of all the planes' pixels at once, and the chrominance of each row pair in runs of 8,
// 16, 24 and 32 samples (the run lengths the encoder asks for), with whether a whole value was met.
struct Conversion {
    std::vector<int16_t> luma, inPhase, quadrature;
    std::vector<bool> whole;
};

Conversion converted(const ColourForm& form, const Planes& planes) {
    Conversion out;
    out.luma.resize(planes.red.size());
    form.luma(planes.red.data(), planes.green.data(), planes.blue.data(), out.luma.data(),
              planes.red.size());
    const size_t halfWidth = planes.width / 2;
    for (size_t y = 0; y + 1 < planes.rows(); y += 2) {
        for (size_t start = 0, run = 8; start < halfWidth; start += run, run = run % 32 + 8) {
            const size_t samples = std::min(run, halfWidth - start);
            const size_t pixel = y * planes.width + 2 * start;
            int16_t inPhase[32], quadrature[32];
            out.whole.push_back(form.chroma(&planes.red[pixel], &planes.green[pixel],
                                            &planes.blue[pixel], planes.width, inPhase, quadrature,
                                            samples));
            out.inPhase.insert(out.inPhase.end(), inPhase, inPhase + samples);
            out.quadrature.insert(out.quadrature.end(), quadrature, quadrature + samples);
        }
    }
    return out;
}

TEST(LossyLaneForms, EveryColourFormConvertsAsTheBaseline) {
    const std::vector<ColourForm> forms = halvane::images::colourForms();
    ASSERT_FALSE(forms.empty());
    if (forms.size() == 1) {
        GTEST_SKIP() << "only the " << forms[0].name << " form runs here";
    }
    const std::vector<Planes> pictures = testPlanes();
    int wholeRuns = 0;
    for (size_t picture = 0; picture < pictures.size(); ++picture) {
        const Conversion expected = converted(forms[0], pictures[picture]);
        wholeRuns +=
            static_cast<int>(std::count(expected.whole.begin(), expected.whole.end(), true));
        for (size_t f = 1; f < forms.size(); ++f) {
            const Conversion actual = converted(forms[f], pictures[picture]);
            EXPECT_EQ(actual.luma, expected.luma) << forms[f].name << " picture " << picture;
            EXPECT_EQ(actual.inPhase, expected.inPhase) << forms[f].name << " picture " << picture;
            EXPECT_EQ(actual.quadrature, expected.quadrature)
                << forms[f].name << " picture " << picture;
            EXPECT_EQ(actual.whole, expected.whole) << forms[f].name << " picture " << picture;
        }
    }
    // The chrominance runs with a whole value were met, not only the plain quotients.
    EXPECT_GT(wholeRuns, 100);
}

} // namespace
