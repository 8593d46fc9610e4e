#pragma once

// The forms of the forward DCT (scalar, AVX2) and what they share.

#include <cstdint>
#include <vector>

#include "avx2_lanes.h"
#include "dct_forward.h"

// What the forms of the forward DCT share, and the forms themselves for tests that compare them.

namespace halvane::images {

// basis[u][x] = C(u) / 2 * cos((2x + 1) u pi / 16): a pass over the rows and one over the columns
// give the 1/4 C(u) C(v) scaling.
struct DctBasis {
    float value[8][8];
    DctBasis();
};
const DctBasis& dctBasis();

// F(u, v) as the defining sums give it, truncated toward zero: each row's products over x in
// order (the eight rows side by side; byColumn[x * 8 + y] is sample (x, y)), then the column's
// over y in order.
int32_t definingSum(const float* byColumn, int u, int v);

// How far the folded sums of the lanes can lie from the defining ones for a block whose largest
// sample magnitude is `largestMagnitude`.
float roundingMargin(int largestMagnitude);

// Adding 1.5 * 2^23 and taking it away again rounds to the nearest whole number: the sum keeps no
// fraction bits for any |value| below 2^22.
constexpr float kWholeShift = 12582912.0f;

using ForwardDctQuantised = void (*)(const int16_t* samples, const DctQuantiser& quantiser,
                                     int16_t* quantised);

// The form every build has: SSE2 lanes, or plain code where SSE2 is absent.
void forwardDctQuantisedBaseline(const int16_t* samples, const DctQuantiser& quantiser,
                                 int16_t* quantised);
#if HALVANE_AVX2_LANES
// Only for a processor with AVX2.
void forwardDctQuantisedAvx2(const int16_t* samples, const DctQuantiser& quantiser,
                             int16_t* quantised);
#endif

struct ForwardDctForm {
    const char* name;
    ForwardDctQuantised quantised;
};
// Every form this build and processor can run, the baseline first.
std::vector<ForwardDctForm> forwardDctForms();

} // namespace halvane::images
