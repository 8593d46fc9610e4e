// The fused forward DCT and quantiser in 256-bit lanes: each of a block's eight rows is one
// vector, so that a pass takes half the operations of the 128-bit form. The operations and their
// order are those of the other forms, and AVX lanes round as scalar single precision does, so the
// output is theirs bit for bit.
#include "dct_forward_lanes.h"

#if HALVANE_AVX2_LANES

#include <immintrin.h>

#include "media/images/lossy/dct_tables.h"

namespace halvane::images {

namespace {

// Row k of a block in row[k].
struct Rows {
    __m256 row[8];
};

// The passes of a block are built into one function, so that its rows stay in registers rather
// than go through memory as arguments and results.
#define HALVANE_AVX2_INLINE inline __attribute__((always_inline)) HALVANE_AVX2

// The samples as floats (exact: 16-bit values); `magnitude` gets the largest among them.
HALVANE_AVX2_INLINE Rows toRows(const int16_t* samples, int& magnitude) {
    Rows natural;
    __m128i largest = _mm_setzero_si128();
    for (int row = 0; row < 8; ++row) {
        const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + 8 * row));
        // |-32768| stays 0x8000, which reads as 32768 unsigned.
        largest = _mm_max_epu16(largest, _mm_abs_epi16(values));
        natural.row[row] = _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(values));
    }
    // The smallest complement is that of the largest magnitude.
    const __m128i complement = _mm_xor_si128(largest, _mm_set1_epi16(-1));
    magnitude = 0xFFFF - (_mm_cvtsi128_si32(_mm_minpos_epu16(complement)) & 0xFFFF);
    return natural;
}

HALVANE_AVX2_INLINE Rows transposed(const Rows& in) {
    // Pairs of rows interleaved, then pairs of pairs, each within its 128-bit half; the halves
    // are exchanged last.
    __m256 pairs[8], quads[8];
    for (int k = 0; k < 8; k += 2) {
        pairs[k] = _mm256_unpacklo_ps(in.row[k], in.row[k + 1]);
        pairs[k + 1] = _mm256_unpackhi_ps(in.row[k], in.row[k + 1]);
    }
    for (int k = 0; k < 8; k += 4) {
        quads[k] = _mm256_shuffle_ps(pairs[k], pairs[k + 2], 0x44);
        quads[k + 1] = _mm256_shuffle_ps(pairs[k], pairs[k + 2], 0xEE);
        quads[k + 2] = _mm256_shuffle_ps(pairs[k + 1], pairs[k + 3], 0x44);
        quads[k + 3] = _mm256_shuffle_ps(pairs[k + 1], pairs[k + 3], 0xEE);
    }
    Rows out;
    for (int k = 0; k < 4; ++k) {
        out.row[k] = _mm256_permute2f128_ps(quads[k], quads[k + 4], 0x20);
        out.row[k + 4] = _mm256_permute2f128_ps(quads[k], quads[k + 4], 0x31);
    }
    return out;
}

// Eight one-dimensional transforms side by side: row k of `in` holds input k of each lane, row u
// of the result its output u, from folded sums or differences as in the other forms.
HALVANE_AVX2_INLINE Rows transformed(const Rows& in, const DctBasis& table) {
    __m256 sums[4], differences[4];
    for (int k = 0; k < 4; ++k) {
        sums[k] = _mm256_add_ps(in.row[k], in.row[7 - k]);
        differences[k] = _mm256_sub_ps(in.row[k], in.row[7 - k]);
    }
    Rows out;
    for (int u = 0; u < 8; ++u) {
        const __m256* terms = u % 2 ? differences : sums;
        __m256 sum = _mm256_mul_ps(terms[0], _mm256_set1_ps(table.value[u][0]));
        for (int k = 1; k < 4; ++k) {
            sum = _mm256_add_ps(sum, _mm256_mul_ps(terms[k], _mm256_set1_ps(table.value[u][k])));
        }
        out.row[u] = sum;
    }
    return out;
}

// Truncates every value toward zero and returns the mask of the values within `margin` of a whole
// number n other than 0 whose bits lowBits[p] are 0, as the 128-bit form does, a row at a time.
// Each row's lanes go into the mask at once: eight vectors of lanes kept for later would not fit
// in the registers beside the values.
HALVANE_AVX2_INLINE uint64_t truncateAll(const Rows& values, float margin, const int32_t* lowBits,
                                         int32_t* truncated) {
    const __m256 shift = _mm256_set1_ps(kWholeShift);
    const __m256 limit = _mm256_set1_ps(margin);
    const __m256 magnitudeBits = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256i zero = _mm256_setzero_si256();
    uint64_t nearWhole = 0;
    for (int row = 0; row < 8; ++row) {
        const __m256 value = values.row[row];
        const __m256 whole = _mm256_sub_ps(_mm256_add_ps(value, shift), shift);
        const __m256i closeToWhole = _mm256_castps_si256(_mm256_cmp_ps(
            _mm256_and_ps(_mm256_sub_ps(value, whole), magnitudeBits), limit, _CMP_LT_OS));
        const __m256i n = _mm256_cvttps_epi32(whole);
        const __m256i lowBitsOfN = _mm256_and_si256(
            n, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lowBits + 8 * row)));
        const __m256i quotientAtStake =
            _mm256_andnot_si256(_mm256_cmpeq_epi32(n, zero), _mm256_cmpeq_epi32(lowBitsOfN, zero));
        const __m256i near = _mm256_and_si256(closeToWhole, quotientAtStake);
        const auto lanes = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(near)));
        nearWhole |= uint64_t{lanes} << (8 * row);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(truncated + 8 * row),
                            _mm256_cvttps_epi32(value));
    }
    return nearWhole;
}

// Saturates to 16 bits and quantises, sixteen values at a time, as the 128-bit form does. The
// 256-bit pack works within 128-bit halves, so its 64-bit quarters are put back in order.
HALVANE_AVX2_INLINE void saturateAndQuantise(const int32_t* values, const uint16_t* multipliers,
                                             int16_t* quantised) {
    for (int p = 0; p < 64; p += 16) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + p));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + p + 8));
        const __m256i value = _mm256_permute4x64_epi64(_mm256_packs_epi32(low, high), 0xD8);
        const __m256i sign = _mm256_srai_epi16(value, 15);
        const __m256i magnitude = _mm256_sub_epi16(_mm256_xor_si256(value, sign), sign);
        const __m256i quotient = _mm256_mulhi_epu16(
            magnitude, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(multipliers + p)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(quantised + p),
                            _mm256_sub_epi16(_mm256_xor_si256(quotient, sign), sign));
    }
}

} // namespace

HALVANE_AVX2 void forwardDctQuantisedAvx2(const int16_t* samples, const DctQuantiser& quantiser,
                                          int16_t* quantised) {
    int magnitude = 0;
    // Rows as lanes: byColumn row x, lane y is sample (x, y).
    const Rows byColumn = transposed(toRows(samples, magnitude));
    // Row outputs (row u, lane y) back to row y, lane u, then the columns as lanes; the output is
    // in natural order, row v, lane u.
    static const DctBasis& table = dctBasis();
    const Rows output = transformed(transposed(transformed(byColumn, table)), table);
    int32_t truncated[64];
    uint64_t nearWhole =
        truncateAll(output, roundingMargin(magnitude), quantiser.lowBits, truncated);
    if (nearWhole) {
        float samplesByColumn[64];
        for (int row = 0; row < 8; ++row) {
            _mm256_storeu_ps(&samplesByColumn[8 * row], byColumn.row[row]);
        }
        for (; nearWhole; nearWhole &= nearWhole - 1) {
            const int p = lowestSetBit(nearWhole);
            truncated[p] = definingSum(samplesByColumn, p % 8, p / 8);
        }
    }
    saturateAndQuantise(truncated, quantiser.multipliers, quantised);
}

} // namespace halvane::images

#endif
