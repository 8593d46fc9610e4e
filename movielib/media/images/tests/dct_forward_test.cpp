// The encoder's forward DCT against the sums that define it, taken one product after the other:
// every coefficient must come out the same, also those that lie a rounding away from a whole
// number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "media/images/dct/dct_forward.h"

namespace {

using Block = int16_t[64];

void definingDct(const Block& samples, Block& coefficients) {
    const double pi = std::acos(-1.0);
    float basis[8][8];
    for (int u = 0; u < 8; ++u) {
        for (int x = 0; x < 8; ++x) {
            const double scale = u == 0 ? 1.0 / std::sqrt(2.0) : 1.0;
            basis[u][x] = static_cast<float>(scale / 2 * std::cos((2 * x + 1) * u * pi / 16));
        }
    }
    float rows[8][8];
    for (int y = 0; y < 8; ++y) {
        for (int u = 0; u < 8; ++u) {
            float sum = 0;
            for (int x = 0; x < 8; ++x) {
                sum += static_cast<float>(samples[y * 8 + x]) * basis[u][x];
            }
            rows[y][u] = sum;
        }
    }
    for (int v = 0; v < 8; ++v) {
        for (int u = 0; u < 8; ++u) {
            float sum = 0;
            for (int y = 0; y < 8; ++y) {
                sum += rows[y][u] * basis[v][y];
            }
            coefficients[v * 8 + u] = static_cast<int16_t>(sum);
        }
    }
}

// Blocks of the kinds that put coefficients on whole numbers: flat and two-level blocks, ramps,
// and the extremes of both sample ranges (Y centred on 0, I and Q up to about 160 either way).
// `level` is drawn once per block, `noise` once per sample.
struct BlockKind {
    const char* name;
    int (*sample)(int level, uint32_t noise, int x, int y);
};

const BlockKind kKinds[] = {
    {"noise", [](int, uint32_t noise, int, int) { return int(noise % 321) - 160; }},
    {"flat", [](int level, uint32_t, int, int) { return level; }},
    {"two levels", [](int level, uint32_t, int x, int y) { return (x + y) % 2 ? 127 : level; }},
    {"ramp", [](int level, uint32_t noise, int x,
                int y) { return level / 4 + 8 * x - 4 * y + int(noise % 5); }},
    {"few values", [](int, uint32_t noise, int, int) { return int(noise % 4) * 64 - 128; }},
};

TEST(LossyDctForward, EqualsTheDefiningSumsOnEveryCoefficient) {
    std::mt19937 random(2024);
    for (const BlockKind& kind : kKinds) {
        int mismatches = 0;
        for (int trial = 0; trial < 20000; ++trial) {
            Block samples, fast, defined;
            const int level = int(random() % 256) - 128;
            for (int p = 0; p < 64; ++p) {
                samples[p] = static_cast<int16_t>(kind.sample(level, random(), p % 8, p / 8));
            }
            halvane::images::forwardDct(samples, fast);
            definingDct(samples, defined);
            for (int p = 0; p < 64; ++p) {
                mismatches += fast[p] != defined[p];
            }
        }
        EXPECT_EQ(mismatches, 0) << kind.name;
    }
}

} // namespace
