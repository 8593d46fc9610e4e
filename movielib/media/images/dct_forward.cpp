// The forward DCT of the encoder. The sums the coding is defined by take 1024 products per block;
// the same transform folded about the middle of each row and column takes 512. The two round
// differently in the last bits, which changes a truncated coefficient only when it lies within
// those bits of a whole number: such coefficients are summed again in the defining order, so that
// the output is that of the defining sums exactly.
#include "dct_forward.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace halvane::images {

namespace {

// basis[u][x] = C(u) / 2 * cos((2x + 1) u pi / 16): a pass over the rows and one over the columns
// give the 1/4 C(u) C(v) scaling.
struct DctBasis {
    float value[8][8];
    DctBasis() {
        const double pi = std::acos(-1.0);
        for (int u = 0; u < 8; ++u) {
            const double scale = u == 0 ? 1.0 / std::sqrt(2.0) : 1.0;
            for (int x = 0; x < 8; ++x) {
                value[u][x] = static_cast<float>(scale / 2 * std::cos((2 * x + 1) * u * pi / 16));
            }
        }
    }
};

const DctBasis& basis() {
    static const DctBasis table;
    return table;
}

// Eight rows of eight lanes: row k, lane l at [k * 8 + l].
using Lanes = float[64];

// Eight one-dimensional transforms side by side: in[k * 8 + lane] is input k of a lane,
// out[u * 8 + lane] its output u. The basis of an even u is symmetric about the middle, that of
// an odd u antisymmetric, so each output takes four products of folded sums or differences.
void transformLanes(const float* __restrict in, float* __restrict out) {
    const DctBasis& table = basis();
    float sums[32], differences[32];
    for (int k = 0; k < 4; ++k) {
        for (int lane = 0; lane < 8; ++lane) {
            sums[k * 8 + lane] = in[k * 8 + lane] + in[(7 - k) * 8 + lane];
            differences[k * 8 + lane] = in[k * 8 + lane] - in[(7 - k) * 8 + lane];
        }
    }
    for (int u = 0; u < 8; ++u) {
        const float* terms = u % 2 ? differences : sums;
        const float c0 = table.value[u][0], c1 = table.value[u][1], c2 = table.value[u][2],
                    c3 = table.value[u][3];
        for (int lane = 0; lane < 8; ++lane) {
            out[u * 8 + lane] = terms[lane] * c0 + terms[8 + lane] * c1 + terms[16 + lane] * c2 +
                                terms[24 + lane] * c3;
        }
    }
}

void transpose(const Lanes& in, Lanes& out) {
#if defined(__SSE__)
    for (int row = 0; row < 8; row += 4) {
        for (int column = 0; column < 8; column += 4) {
            __m128 a = _mm_loadu_ps(&in[row * 8 + column]);
            __m128 b = _mm_loadu_ps(&in[(row + 1) * 8 + column]);
            __m128 c = _mm_loadu_ps(&in[(row + 2) * 8 + column]);
            __m128 d = _mm_loadu_ps(&in[(row + 3) * 8 + column]);
            _MM_TRANSPOSE4_PS(a, b, c, d);
            _mm_storeu_ps(&out[column * 8 + row], a);
            _mm_storeu_ps(&out[(column + 1) * 8 + row], b);
            _mm_storeu_ps(&out[(column + 2) * 8 + row], c);
            _mm_storeu_ps(&out[(column + 3) * 8 + row], d);
        }
    }
#else
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            out[column * 8 + row] = in[row * 8 + column];
        }
    }
#endif
}

// Truncation toward zero; a sum of 64 products of 16-bit samples and basis values below 1 stays
// far inside 32 bits.
int32_t truncate(float value) {
    return static_cast<int32_t>(value);
}

// F(u, v) as the defining sums give it: each row's products over x in order (the eight rows side
// by side; byColumn[x * 8 + y] is sample (x, y)), then the column's over y in order.
int32_t definingSum(const Lanes& byColumn, int u, int v) {
    const DctBasis& table = basis();
    float rows[8] = {};
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            rows[y] += byColumn[x * 8 + y] * table.value[u][x];
        }
    }
    float column = 0;
    for (int y = 0; y < 8; ++y) {
        column += rows[y] * table.value[v][y];
    }
    return truncate(column);
}

// How far the two forms can differ. With m the largest sample magnitude of the block, a row sum's
// terms add up to at most 2.83 m in magnitude (the largest sum of |basis| values over a row) and a
// coefficient's to 8.0 m; a sum of n single-precision roundings errs by at most n 2^-24 times
// that. The defining sums (8 terms each) end within 1.2e-5 m of the exact value and the folded
// ones within 0.7e-5 m, so they differ by less than 1.9e-5 m; the margin allows more than twice
// that, 2^-15 (m + 1).
float roundingMargin(int largestMagnitude) {
    return static_cast<float>(largestMagnitude + 1) * (1.0f / 32768);
}

// Rounds to the nearest whole number: adding 1.5 * 2^23 leaves no fraction bits for any |value|
// below 2^22.
float nearestWhole(float value) {
    constexpr float kShift = 12582912.0f;
    return (value + kShift) - kShift;
}

} // namespace

void forwardDct(const int16_t* samples, int16_t* coefficients) {
    Lanes natural, byColumn, rowOutputs, rowsByFrequency, output;
    int largestMagnitude = 0;
    for (int p = 0; p < 64; ++p) {
        natural[p] = samples[p];
        largestMagnitude = std::max(largestMagnitude, std::abs(int{samples[p]}));
    }
    const float margin = roundingMargin(largestMagnitude);
    // Rows as lanes: byColumn[x * 8 + y] is sample (x, y).
    transpose(natural, byColumn);
    transformLanes(byColumn, rowOutputs);
    // Row outputs [u * 8 + y] back to [y * 8 + u], then the columns as lanes; the output is in
    // natural order, [v * 8 + u].
    transpose(rowOutputs, rowsByFrequency);
    transformLanes(rowsByFrequency, output);

    // In 32-bit lanes, so that the checks run four coefficients at a time.
    int32_t truncated[64], nearWhole[64];
    int32_t anyNearWhole = 0;
    for (int p = 0; p < 64; ++p) {
        const float value = output[p];
        const float whole = nearestWhole(value);
        nearWhole[p] = (whole != 0) & (std::fabs(value - whole) < margin);
        anyNearWhole |= nearWhole[p];
        truncated[p] = truncate(value);
    }
    for (int p = 0; anyNearWhole && p < 64; ++p) {
        if (nearWhole[p]) {
            truncated[p] = definingSum(byColumn, p % 8, p / 8);
        }
    }
    for (int p = 0; p < 64; ++p) {
        coefficients[p] = static_cast<int16_t>(std::clamp(truncated[p], -32768, 32767));
    }
}

} // namespace halvane::images
