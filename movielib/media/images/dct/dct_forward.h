#pragma once

// The forward DCT of the DCT device image.

#include <cstdint>

namespace halvane::images {

// The forward DCT of the DCT device image: F(u, v) = 1/4 C(u) C(v) times the sum over the 64
// samples of f(x, y) cos((2x + 1) u pi / 16) cos((2y + 1) v pi / 16), C(0) = 1/sqrt(2) and 1
// otherwise, as single-precision sums over each row (x from 0 to 7) and then over each column
// (y from 0 to 7), each result truncated toward zero to 16 bits. Both blocks are in natural order
// (row * 8 + column); coefficients[v * 8 + u] is F(u, v).
void forwardDct(const int16_t* samples, int16_t* coefficients);

// Quantisation by a right shift (1 to 15 bits per natural position) of each coefficient's
// magnitude, the sign kept: it rounds toward zero.
struct DctQuantiser {
    // 2^(16 - shift): the shifted magnitude is the high half of the product.
    uint16_t multipliers[64];
    // 2^shift - 1: a coefficient whose truncation could go one way or the other between n and
    // n - 1 toward zero has the same quotient either way unless these bits of n are all 0.
    int32_t lowBits[64];
};
DctQuantiser dctQuantiser(const uint8_t* shifts);

// The quantised output of forwardDct in one pass. Only the coefficients whose quotient the last
// bits of the sums could change are summed again, which is far fewer than those whose truncated
// value they could change.
void forwardDctQuantised(const int16_t* samples, const DctQuantiser& quantiser, int16_t* quantised);

} // namespace halvane::images
