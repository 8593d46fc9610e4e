// The BinDCT: an integer lifting approximation of the 8 x 8 DCT, forward and inverse.

#include "bindct_transform.h"

#include <algorithm>

namespace halvane::images {

namespace {

// One-dimensional transforms over eight values `stride` apart.
void forward1d(int16_t* v, int stride) {
    // The eight inputs become sums and differences, then shift-and-add lifting steps. For eight
    // equal values v, total is 8v and every other output is 0.
    const int32_t x0 = v[0], x1 = v[stride], x2 = v[2 * stride], x3 = v[3 * stride],
                  x4 = v[4 * stride], x5 = v[5 * stride], x6 = v[6 * stride], x7 = v[7 * stride];
    const int32_t a0 = x0 + x7, a7 = x0 - x7, a1 = x1 + x6, a6 = x1 - x6, a2 = x2 + x5,
                  a5 = x2 - x5, a3 = x3 + x4, a4 = x3 - x4;
    const int32_t b6 = a6 + (a5 >> 1) - (a5 >> 3);
    const int32_t b5 = a5 - ((b6 >> 1) + (b6 >> 3));
    const int32_t c7 = a7 + b6, c6 = a7 - b6;
    const int32_t s = a1 + a2, total = a0 + a3 + s, d = a0 - a3;
    const int32_t y6 = (a1 - a2) + (d >> 3) - (d >> 1);
    const int32_t y5 = a4 + b5 + c6 - (c6 >> 3);
    const int32_t y[8] = {total, c7, d + (y6 >> 1) - (y6 >> 3), c6 - (y5 >> 1), (total >> 1) - s,
                          y5,    y6, a4 - b5 - (c7 >> 3)};
    // Outputs are cut to 16 bits when they are stored.
    for (int k = 0; k < 8; ++k) {
        v[k * stride] = static_cast<int16_t>(y[k]);
    }
}

// Undoes the lifting steps into 32-bit z, without limiting. With X0 = 64 and the rest 0, every z
// is 32.
void inverse1d(const int16_t* v, int stride, int32_t* z) {
    const int32_t X0 = v[0], X1 = v[stride], X2 = v[2 * stride], X3 = v[3 * stride],
                  X4 = v[4 * stride], X5 = v[5 * stride], X6 = v[6 * stride], X7 = v[7 * stride];
    const int32_t e = (X0 >> 1) - X4;
    const int32_t t03 = X0 - e;
    const int32_t d = X2 + (X6 >> 3) - (X6 >> 1);
    const int32_t f = (d >> 1) - (d >> 3) + X6;
    const int32_t u1 = f + e, u2 = e - f;
    const int32_t c6 = (X5 >> 1) + X3;
    const int32_t p = (c6 >> 3) - c6 + X5;
    const int32_t q = (X1 >> 3) + X7;
    const int32_t s0 = t03 + d, s3 = t03 - d;
    const int32_t g = X1 - c6, h = c6 + X1;
    const int32_t k = (g >> 3) + (g >> 1) + (p - q);
    const int32_t l = (k >> 3) - (k >> 1) + g;
    z[0] = s0 + h;
    z[7] = s0 - h;
    z[1] = u1 + l;
    z[6] = u1 - l;
    z[2] = u2 + k;
    z[5] = u2 - k;
    z[3] = s3 + (q + p);
    z[4] = s3 - (q + p);
}

// True when entries 1..7, the AC values, are all zero.
bool acValuesZero(const int16_t* v, int stride) {
    for (int k = 1; k < 8; ++k) {
        if (v[k * stride]) {
            return false;
        }
    }
    return true;
}

} // namespace

void forwardBinDct(int16_t* block) {
    for (int row = 0; row < 8; ++row) {
        forward1d(block + 8 * row, 1);
    }
    for (int column = 0; column < 8; ++column) {
        forward1d(block + column, 8);
    }
}

// Columns go first, so the rows see column results. A column with only a DC value fills with v[0]
// >> 1, the same result inverse1d gives for it.
void inverseBinDct(int16_t* block) {
    int32_t z[8];
    for (int column = 0; column < 8; ++column) {
        int16_t* v = block + column;
        if (acValuesZero(v, 8)) {
            std::fill_n(z, 8, v[0] >> 1);
        } else {
            inverse1d(v, 8, z);
        }
        for (int k = 0; k < 8; ++k) {
            v[8 * k] = static_cast<int16_t>(z[k]);
        }
    }
    for (int row = 0; row < 8; ++row) {
        int16_t* v = block + 8 * row;
        // The shortcut's shift of 5 matches a full row's halving plus its shift of 4. A block of
        // value 100 has DC 6400; its columns give 3200, and the row gives 100, left unclamped.
        if (acValuesZero(v, 1)) {
            std::fill_n(v, 8, static_cast<int16_t>(v[0] >> 5));
            continue;
        }
        inverse1d(v, 1, z);
        for (int k = 0; k < 8; ++k) {
            // Full rows are scaled down by 4 bits and limited to the sample range.
            v[k] = static_cast<int16_t>(std::clamp(z[k] >> 4, 0, 255));
        }
    }
}

} // namespace halvane::images
