#pragma once

#include <cstdint>

namespace halvane::images {

// The forward DCT of the DCT device image: F(u, v) = 1/4 C(u) C(v) times the sum over the 64
// samples of f(x, y) cos((2x + 1) u pi / 16) cos((2y + 1) v pi / 16), C(0) = 1/sqrt(2) and 1
// otherwise, as single-precision sums over each row (x from 0 to 7) and then over each column
// (y from 0 to 7), each result truncated toward zero to 16 bits. Both blocks are in natural order
// (row * 8 + column); coefficients[v * 8 + u] is F(u, v).
void forwardDct(const int16_t* samples, int16_t* coefficients);

} // namespace halvane::images
