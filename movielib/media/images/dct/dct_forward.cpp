// The forward DCT of the encoder. The sums the coding is defined by take 1024 products per block;
// the same transform folded about the middle of each row and column takes 512. The two round
// differently in the last bits, which changes a truncated coefficient only when it lies within
// those bits of a whole number: such coefficients are summed again in the defining order, so that
// the output is that of the defining sums exactly.
#include "dct_forward.h"
#include "dct_forward_lanes.h"

#include "media/images/lossy/dct_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace halvane::images {

DctBasis::DctBasis() {
    const double pi = std::acos(-1.0);
    for (int u = 0; u < 8; ++u) {
        const double scale = u == 0 ? 1.0 / std::sqrt(2.0) : 1.0;
        for (int x = 0; x < 8; ++x) {
            value[u][x] = static_cast<float>(scale / 2 * std::cos((2 * x + 1) * u * pi / 16));
        }
    }
}

const DctBasis& dctBasis() {
    static const DctBasis table;
    return table;
}

int32_t definingSum(const float* byColumn, int u, int v) {
    const DctBasis& table = dctBasis();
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
    return static_cast<int32_t>(column);
}

// With m the largest sample magnitude of the block, a row sum's terms add up to at most 2.83 m in
// magnitude (the largest sum of |basis| values over a row) and a coefficient's to 8.0 m; a sum of
// n single-precision roundings errs by at most n 2^-24 times that. The defining sums (8 terms
// each) end within 1.2e-5 m of the exact value and the folded ones within 0.7e-5 m, so they differ
// by less than 1.9e-5 m; the margin allows more than twice that, 2^-15 (m + 1).
float roundingMargin(int largestMagnitude) {
    return static_cast<float>(largestMagnitude + 1) * (1.0f / 32768);
}

namespace {

// Eight rows of eight lanes: row k, lane l at [k * 8 + l].
using Lanes = float[64];

#if defined(__SSE2__)
// A block of 64 floats held as sixteen vectors, so that the passes stay in registers: row k,
// lanes 4h to 4h + 3 in v[2k + h].
struct Vectors {
    __m128 v[16];
};

// The samples as floats (exact: 16-bit values); `magnitude` gets the largest among them.
Vectors toVectors(const int16_t* samples, int& magnitude) {
    Vectors natural;
    __m128i largest = _mm_set1_epi16(INT16_MIN), smallest = _mm_set1_epi16(INT16_MAX);
    for (int row = 0; row < 8; ++row) {
        const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + 8 * row));
        largest = _mm_max_epi16(largest, values);
        smallest = _mm_min_epi16(smallest, values);
        // Each value into the high half of a 32-bit lane, then back down with its sign.
        natural.v[2 * row] =
            _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(values, values), 16));
        natural.v[2 * row + 1] =
            _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(values, values), 16));
    }
    // The extremes of the eight lanes meet in lane 0 (the byte shifts must be constants).
    largest = _mm_max_epi16(largest, _mm_srli_si128(largest, 8));
    smallest = _mm_min_epi16(smallest, _mm_srli_si128(smallest, 8));
    largest = _mm_max_epi16(largest, _mm_srli_si128(largest, 4));
    smallest = _mm_min_epi16(smallest, _mm_srli_si128(smallest, 4));
    largest = _mm_max_epi16(largest, _mm_srli_si128(largest, 2));
    smallest = _mm_min_epi16(smallest, _mm_srli_si128(smallest, 2));
    magnitude = std::max(std::abs(int{static_cast<int16_t>(_mm_extract_epi16(largest, 0))}),
                         std::abs(int{static_cast<int16_t>(_mm_extract_epi16(smallest, 0))}));
    return natural;
}

Vectors transposed(const Vectors& in) {
    Vectors out;
    for (int row = 0; row < 8; row += 4) {
        for (int half = 0; half < 2; ++half) {
            __m128 a = in.v[2 * row + half], b = in.v[2 * row + 2 + half],
                   c = in.v[2 * row + 4 + half], d = in.v[2 * row + 6 + half];
            _MM_TRANSPOSE4_PS(a, b, c, d);
            const int column = 4 * half;
            out.v[2 * column + row / 4] = a;
            out.v[2 * column + 2 + row / 4] = b;
            out.v[2 * column + 4 + row / 4] = c;
            out.v[2 * column + 6 + row / 4] = d;
        }
    }
    return out;
}

// Eight one-dimensional transforms side by side: row k of `in` holds input k of each lane, row u
// of the result its output u. The basis of an even u is symmetric about the middle, that of an
// odd u antisymmetric, so each output takes four products of folded sums or differences, added
// from the first product on. SSE2 lanes round as scalar single precision does, so with the
// operations in this order the results are those of the plain form, bit for bit.
Vectors transformed(const Vectors& in) {
    const DctBasis& table = dctBasis();
    Vectors out;
    for (int half = 0; half < 2; ++half) {
        __m128 sums[4], differences[4];
        for (int k = 0; k < 4; ++k) {
            const __m128 front = in.v[2 * k + half];
            const __m128 back = in.v[2 * (7 - k) + half];
            sums[k] = _mm_add_ps(front, back);
            differences[k] = _mm_sub_ps(front, back);
        }
        for (int u = 0; u < 8; ++u) {
            const __m128* terms = u % 2 ? differences : sums;
            __m128 sum = _mm_mul_ps(terms[0], _mm_set1_ps(table.value[u][0]));
            for (int k = 1; k < 4; ++k) {
                sum = _mm_add_ps(sum, _mm_mul_ps(terms[k], _mm_set1_ps(table.value[u][k])));
            }
            out.v[2 * u + half] = sum;
        }
    }
    return out;
}

// Truncates every value toward zero (cvttps2dq, as the scalar conversion) and returns the mask
// of the values within `margin` of a whole number n other than 0 whose bits lowBits[p] are 0,
// four values to a vector. Such values are rare: the lanes are gathered into a mask only when
// there is one.
uint64_t truncateAll(const Vectors& values, float margin, const int32_t* lowBits,
                     int32_t* truncated) {
    const __m128 shift = _mm_set1_ps(kWholeShift);
    const __m128 limit = _mm_set1_ps(margin);
    const __m128 magnitudeBits = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128i zero = _mm_setzero_si128();
    __m128i near[16];
    __m128i anyNear = zero;
    for (int group = 0; group < 16; ++group) {
        const __m128 value = values.v[group];
        const __m128 whole = _mm_sub_ps(_mm_add_ps(value, shift), shift);
        const __m128i closeToWhole = _mm_castps_si128(
            _mm_cmplt_ps(_mm_and_ps(_mm_sub_ps(value, whole), magnitudeBits), limit));
        const __m128i n = _mm_cvttps_epi32(whole);
        const __m128i lowBitsOfN = _mm_and_si128(
            n, _mm_loadu_si128(reinterpret_cast<const __m128i*>(lowBits + 4 * group)));
        const __m128i quotientAtStake =
            _mm_andnot_si128(_mm_cmpeq_epi32(n, zero), _mm_cmpeq_epi32(lowBitsOfN, zero));
        near[group] = _mm_and_si128(closeToWhole, quotientAtStake);
        anyNear = _mm_or_si128(anyNear, near[group]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(truncated + 4 * group),
                         _mm_cvttps_epi32(value));
    }
    if (_mm_movemask_epi8(anyNear) == 0) {
        return 0;
    }
    uint64_t nearWhole = 0;
    for (int group = 0; group < 16; ++group) {
        const auto lanes = static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(near[group])));
        nearWhole |= uint64_t{lanes} << (4 * group);
    }
    return nearWhole;
}

// Saturates to 16 bits, eight values at a time.
void saturate(const int32_t* values, int16_t* coefficients) {
    for (int p = 0; p < 64; p += 8) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + p));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + p + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(coefficients + p), _mm_packs_epi32(low, high));
    }
}

// Saturates to 16 bits and quantises, eight values at a time: the magnitude's high half of its
// product with the multiplier, the sign put back by the same exclusive or and subtraction.
void saturateAndQuantise(const int32_t* values, const uint16_t* multipliers, int16_t* quantised) {
    for (int p = 0; p < 64; p += 8) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + p));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + p + 4));
        const __m128i value = _mm_packs_epi32(low, high);
        const __m128i sign = _mm_srai_epi16(value, 15);
        // -32768 keeps its bits, which read as the magnitude 32768 unsigned.
        const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(value, sign), sign);
        const __m128i quotient = _mm_mulhi_epu16(
            magnitude, _mm_loadu_si128(reinterpret_cast<const __m128i*>(multipliers + p)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(quantised + p),
                         _mm_sub_epi16(_mm_xor_si128(quotient, sign), sign));
    }
}

// The truncated coefficients of a block; those within rounding of a whole number n other than 0
// whose bits lowBits[p] are 0 are summed again in the defining order.
void truncatedCoefficients(const int16_t* samples, const int32_t* lowBits, int32_t* truncated) {
    int magnitude = 0;
    // Rows as lanes: byColumn row x, lane y is sample (x, y).
    const Vectors byColumn = transposed(toVectors(samples, magnitude));
    // Row outputs (row u, lane y) back to row y, lane u, then the columns as lanes; the output is
    // in natural order, row v, lane u.
    const Vectors output = transformed(transposed(transformed(byColumn)));
    uint64_t nearWhole = truncateAll(output, roundingMargin(magnitude), lowBits, truncated);
    if (nearWhole) {
        Lanes samplesByColumn;
        for (int group = 0; group < 16; ++group) {
            _mm_storeu_ps(&samplesByColumn[4 * group], byColumn.v[group]);
        }
        for (; nearWhole; nearWhole &= nearWhole - 1) {
            const int p = lowestSetBit(nearWhole);
            truncated[p] = definingSum(samplesByColumn, p % 8, p / 8);
        }
    }
}
#else
// Truncation toward zero; a sum of 64 products of 16-bit samples and basis values below 1 stays
// far inside 32 bits.
int32_t truncate(float value) {
    return static_cast<int32_t>(value);
}

// Eight one-dimensional transforms side by side: in[k * 8 + lane] is input k of a lane,
// out[u * 8 + lane] its output u. The basis of an even u is symmetric about the middle, that of
// an odd u antisymmetric, so each output takes four products of folded sums or differences,
// added from the first product on.
void transformLanes(const float* __restrict in, float* __restrict out) {
    const DctBasis& table = dctBasis();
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
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            out[column * 8 + row] = in[row * 8 + column];
        }
    }
}

float nearestWhole(float value) {
    return (value + kWholeShift) - kWholeShift;
}

int toFloats(const int16_t* samples, Lanes& natural) {
    int magnitude = 0;
    for (int p = 0; p < 64; ++p) {
        natural[p] = samples[p];
        magnitude = std::max(magnitude, std::abs(int{samples[p]}));
    }
    return magnitude;
}

uint64_t truncateAll(const Lanes& values, float margin, const int32_t* lowBits,
                     int32_t* truncated) {
    uint64_t nearWhole = 0;
    for (int p = 0; p < 64; ++p) {
        const float value = values[p];
        const float whole = nearestWhole(value);
        const bool near = whole != 0 && std::fabs(value - whole) < margin &&
                          (static_cast<int32_t>(whole) & lowBits[p]) == 0;
        nearWhole |= uint64_t{near} << p;
        truncated[p] = truncate(value);
    }
    return nearWhole;
}

void saturate(const int32_t* values, int16_t* coefficients) {
    for (int p = 0; p < 64; ++p) {
        coefficients[p] = static_cast<int16_t>(std::clamp(values[p], -32768, 32767));
    }
}

void saturateAndQuantise(const int32_t* values, const uint16_t* multipliers, int16_t* quantised) {
    int16_t coefficients[64];
    saturate(values, coefficients);
    for (int p = 0; p < 64; ++p) {
        const int16_t value = coefficients[p];
        const auto magnitude = static_cast<uint16_t>(value < 0 ? -value : value);
        const auto quotient = static_cast<uint16_t>((uint32_t{magnitude} * multipliers[p]) >> 16);
        quantised[p] = static_cast<int16_t>(value < 0 ? -quotient : quotient);
    }
}

// The truncated coefficients of a block; those within rounding of a whole number n other than 0
// whose bits lowBits[p] are 0 are summed again in the defining order.
void truncatedCoefficients(const int16_t* samples, const int32_t* lowBits, int32_t* truncated) {
    Lanes natural, byColumn, rowOutputs, rowsByFrequency, output;
    const float margin = roundingMargin(toFloats(samples, natural));
    // Rows as lanes: byColumn[x * 8 + y] is sample (x, y).
    transpose(natural, byColumn);
    transformLanes(byColumn, rowOutputs);
    // Row outputs [u * 8 + y] back to [y * 8 + u], then the columns as lanes; the output is in
    // natural order, [v * 8 + u].
    transpose(rowOutputs, rowsByFrequency);
    transformLanes(rowsByFrequency, output);

    for (uint64_t nearWhole = truncateAll(output, margin, lowBits, truncated); nearWhole;
         nearWhole &= nearWhole - 1) {
        const int p = lowestSetBit(nearWhole);
        truncated[p] = definingSum(byColumn, p % 8, p / 8);
    }
}

#endif

// No bits of n to spare: every coefficient near a whole number is summed again.
constexpr int32_t kEveryWholeNumber[64] = {};

} // namespace

void forwardDct(const int16_t* samples, int16_t* coefficients) {
    int32_t truncated[64];
    truncatedCoefficients(samples, kEveryWholeNumber, truncated);
    saturate(truncated, coefficients);
}

DctQuantiser dctQuantiser(const uint8_t* shifts) {
    DctQuantiser quantiser;
    for (int p = 0; p < 64; ++p) {
        quantiser.multipliers[p] = static_cast<uint16_t>(1u << (16 - shifts[p]));
        quantiser.lowBits[p] = static_cast<int32_t>((1u << shifts[p]) - 1);
    }
    return quantiser;
}

// Truncation leaves n or n - 1 toward zero, whose magnitudes shifted right by s differ only when
// the low s bits of n are 0; clamping to 16 bits keeps them equal where they were.
void forwardDctQuantisedBaseline(const int16_t* samples, const DctQuantiser& quantiser,
                                 int16_t* quantised) {
    int32_t truncated[64];
    truncatedCoefficients(samples, quantiser.lowBits, truncated);
    saturateAndQuantise(truncated, quantiser.multipliers, quantised);
}

std::vector<ForwardDctForm> forwardDctForms() {
#if defined(__SSE2__)
    std::vector<ForwardDctForm> forms{{"SSE2", forwardDctQuantisedBaseline}};
#else
    std::vector<ForwardDctForm> forms{{"plain", forwardDctQuantisedBaseline}};
#endif
#if HALVANE_AVX2_LANES
    if (hasAvx2()) {
        forms.push_back({"AVX2", forwardDctQuantisedAvx2});
    }
#endif
    return forms;
}

// The widest form the processor runs, chosen once.
void forwardDctQuantised(const int16_t* samples, const DctQuantiser& quantiser,
                         int16_t* quantised) {
    static const ForwardDctQuantised widest = forwardDctForms().back().quantised;
    widest(samples, quantiser, quantised);
}

} // namespace halvane::images
