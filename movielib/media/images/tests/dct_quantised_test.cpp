// The encoder's fused transform and quantiser against the plain transform followed by a plain
// shift of each magnitude: the fused form sums again only the coefficients whose quotient the
// rounding could change, so blocks whose coefficients fall on whole multiples of the quantiser
// steps are the ones that must still agree.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>

#include "media/images/dct/dct_forward.h"
#include "media/images/lossy/dct_tables.h"

namespace {

using Block = int16_t[64];
using halvane::images::DctQuantiser;

void shiftMagnitudes(const Block& coefficients, const uint8_t* shifts, Block& quantised) {
    for (int p = 0; p < 64; ++p) {
        const int magnitude = std::abs(int{coefficients[p]}) >> shifts[p];
        quantised[p] = static_cast<int16_t>(coefficients[p] < 0 ? -magnitude : magnitude);
    }
}

// Flat and two-level blocks put the DC and many AC values on whole multiples of 8; noise and the
// extremes of 16 bits (which the transform saturates) cover the rest.
struct BlockKind {
    const char* name;
    int (*sample)(int level, uint32_t noise, int x, int y);
};

const BlockKind kKinds[] = {
    {"noise", [](int, uint32_t noise, int, int) { return int(noise % 321) - 160; }},
    {"flat", [](int level, uint32_t, int, int) { return level; }},
    {"two levels", [](int level, uint32_t, int x, int) { return x < 4 ? level : -level; }},
    {"stripes", [](int level, uint32_t, int, int y) { return y % 2 ? 64 : level; }},
    {"16-bit extremes", [](int, uint32_t noise, int, int) { return noise % 2 ? 32767 : -32768; }},
};

struct ShiftTable {
    const char* name;
    const uint8_t (*shifts)[64];
};

const ShiftTable kTables[] = {
    {"luminance", halvane::images::kDctLuminanceShift},
    {"chrominance", halvane::images::kDctChrominanceShift},
};

TEST(LossyDctQuantised, EqualsThePlainTransformShiftedAtEveryQuality) {
    std::mt19937 random(4120);
    for (const ShiftTable& table : kTables) {
        for (int quality = 0; quality < 8; ++quality) {
            const uint8_t* shifts = table.shifts[quality];
            const DctQuantiser quantiser = halvane::images::dctQuantiser(shifts);
            for (const BlockKind& kind : kKinds) {
                int mismatches = 0;
                for (int trial = 0; trial < 3000; ++trial) {
                    Block samples, coefficients, expected, fused;
                    const int level = int(random() % 256) - 128;
                    for (int p = 0; p < 64; ++p) {
                        samples[p] =
                            static_cast<int16_t>(kind.sample(level, random(), p % 8, p / 8));
                    }
                    halvane::images::forwardDct(samples, coefficients);
                    shiftMagnitudes(coefficients, shifts, expected);
                    halvane::images::forwardDctQuantised(samples, quantiser, fused);
                    for (int p = 0; p < 64; ++p) {
                        mismatches += fused[p] != expected[p];
                    }
                }
                EXPECT_EQ(mismatches, 0)
                    << table.name << " quality " << quality << " " << kind.name;
            }
        }
    }
}

} // namespace
