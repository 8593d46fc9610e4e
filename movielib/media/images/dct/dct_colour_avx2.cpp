// The colour conversion of the DCT encoder in 256-bit lanes: the integer quotients of the SSE2
// form sixteen pixels or samples at a time, and the double sums four pixels at a time, in the
// order of the scalar sums; AVX lanes round as scalar doubles and floats do, so the values are
// theirs bit for bit.
#include "dct_colour.h"

#if HALVANE_AVX2_LANES

#include <immintrin.h>

namespace halvane::images {

namespace {

// Luma of sixteen pixels in 16-bit lanes, as the quotient of w = 299 R + 587 G + 114 B by 1000 is
// taken in the SSE2 form: w / 8 = 37 R + 73 G + 14 B + (3 R + 3 G + 2 B) / 8, at most 31875, and
// a quotient by 125 below 32768 is the high half of its product with 33555, shifted right by 6.
// `whole` gets the lanes whose w is a whole number of thousands other than 0.
HALVANE_AVX2 __m256i lumaOfSixteen(__m256i red, __m256i green, __m256i blue, __m256i& whole) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i eighthsRemainder =
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_add_epi16(red, green), _mm256_set1_epi16(3)),
                         _mm256_add_epi16(blue, blue));
    const __m256i eighths =
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(red, _mm256_set1_epi16(37)),
                                          _mm256_mullo_epi16(green, _mm256_set1_epi16(73))),
                         _mm256_add_epi16(_mm256_mullo_epi16(blue, _mm256_set1_epi16(14)),
                                          _mm256_srli_epi16(eighthsRemainder, 3)));
    const __m256i quotient = _mm256_srli_epi16(
        _mm256_mulhi_epu16(eighths, _mm256_set1_epi16(static_cast<int16_t>(33555))), 6);
    const __m256i wholeEighths =
        _mm256_cmpeq_epi16(_mm256_and_si256(eighthsRemainder, _mm256_set1_epi16(7)), zero);
    const __m256i wholeThousands =
        _mm256_cmpeq_epi16(eighths, _mm256_mullo_epi16(quotient, _mm256_set1_epi16(125)));
    const __m256i black =
        _mm256_cmpeq_epi16(_mm256_or_si256(_mm256_or_si256(red, green), blue), zero);
    whole = _mm256_andnot_si256(black, _mm256_and_si256(wholeEighths, wholeThousands));
    return quotient;
}

// Luma of four pixels (32-bit lanes) from the double sums, in the scalar order.
HALVANE_AVX2 __m128i lumaOfFour(__m128i red, __m128i green, __m128i blue) {
    const __m256d weightedRed = _mm256_mul_pd(_mm256_cvtepi32_pd(red), _mm256_set1_pd(0.299));
    const __m256d weightedGreen = _mm256_mul_pd(_mm256_cvtepi32_pd(green), _mm256_set1_pd(0.587));
    const __m256d weightedBlue = _mm256_mul_pd(_mm256_cvtepi32_pd(blue), _mm256_set1_pd(0.114));
    return _mm256_cvttpd_epi32(
        _mm256_add_pd(_mm256_add_pd(weightedRed, weightedGreen), weightedBlue));
}

// Luma of eight pixels in 16-bit lanes from the double sums, four at a time.
HALVANE_AVX2 __m128i lumaOfDoubleSumsEight(__m128i red, __m128i green, __m128i blue) {
    const __m256i r = _mm256_cvtepu16_epi32(red);
    const __m256i g = _mm256_cvtepu16_epi32(green);
    const __m256i b = _mm256_cvtepu16_epi32(blue);
    const __m128i low =
        lumaOfFour(_mm256_castsi256_si128(r), _mm256_castsi256_si128(g), _mm256_castsi256_si128(b));
    const __m128i high = lumaOfFour(_mm256_extracti128_si256(r, 1), _mm256_extracti128_si256(g, 1),
                                    _mm256_extracti128_si256(b, 1));
    return _mm_packs_epi32(low, high);
}

// Luma of sixteen pixels in 16-bit lanes from the double sums.
HALVANE_AVX2 __m256i lumaOfDoubleSumsSixteen(__m256i red, __m256i green, __m256i blue) {
    const __m128i low = lumaOfDoubleSumsEight(
        _mm256_castsi256_si128(red), _mm256_castsi256_si128(green), _mm256_castsi256_si128(blue));
    const __m128i high =
        lumaOfDoubleSumsEight(_mm256_extracti128_si256(red, 1), _mm256_extracti128_si256(green, 1),
                              _mm256_extracti128_si256(blue, 1));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// `replacement` where `mask` is set, `value` elsewhere.
HALVANE_AVX2 __m256i select(__m256i mask, __m256i replacement, __m256i value) {
    return _mm256_blendv_epi8(value, replacement, mask);
}

// True when the 32 bytes from `plane` on all equal the first.
HALVANE_AVX2 bool allLikeTheFirst(const uint8_t* plane) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(plane));
    const __m256i first = _mm256_broadcastb_epi8(_mm256_castsi256_si128(bytes));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, first)) == -1;
}

HALVANE_AVX2 __m256i widened(const uint8_t* bytes) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
}

// The 2 x 2 sums of sixteen samples in 16-bit lanes, from 32 pixels of each of the two rows: the
// even and the odd bytes of each row apart, then added.
HALVANE_AVX2 __m256i quadSums(const uint8_t* top, size_t width) {
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    const __m256i upper = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top));
    const __m256i lower = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + width));
    const __m256i even =
        _mm256_add_epi16(_mm256_and_si256(upper, lowBytes), _mm256_and_si256(lower, lowBytes));
    const __m256i odd = _mm256_add_epi16(_mm256_srli_epi16(upper, 8), _mm256_srli_epi16(lower, 8));
    return _mm256_add_epi16(even, odd);
}

// The 16-bit lanes first, second, first, second...
HALVANE_AVX2 __m256i pairs(int16_t first, int16_t second) {
    return _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(first) |
                                                  uint32_t{static_cast<uint16_t>(second)} << 16));
}

// Weighted sums in 32-bit lanes: the red and green sums paired with their weights and the blue
// sums with theirs, each pair multiplied and added by vpmaddwd.
HALVANE_AVX2 __m256i weighted(__m256i redGreen, __m256i blueZero, __m256i redGreenWeights,
                              __m256i blueWeights) {
    return _mm256_add_epi32(_mm256_madd_epi16(redGreen, redGreenWeights),
                            _mm256_madd_epi16(blueZero, blueWeights));
}

// The quotient by 4000 truncated toward zero as the SSE2 form takes it (exact for the reasons
// given there), and the lanes where it is a whole number other than 0.
HALVANE_AVX2 __m256i truncatedQuotient(__m256i weightedSum, __m256i& whole) {
    const __m256 quotient = _mm256_div_ps(_mm256_cvtepi32_ps(weightedSum), _mm256_set1_ps(4000.0f));
    const __m256i truncated = _mm256_cvttps_epi32(quotient);
    const __m256i exact =
        _mm256_castps_si256(_mm256_cmp_ps(quotient, _mm256_cvtepi32_ps(truncated), _CMP_EQ_OQ));
    whole = _mm256_or_si256(
        whole, _mm256_andnot_si256(_mm256_cmpeq_epi32(weightedSum, _mm256_setzero_si256()), exact));
    return truncated;
}

} // namespace

// Thirty-two pixels a step, sixteen to a vector; thirty-two of one colour take one double sum,
// and sixteen with a whole exact value among them the double sums in vector lanes. What is left
// of `count` (sixteen pixels at most) goes to the SSE2 form.
HALVANE_AVX2 void convertToLumaAvx2(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                                    int16_t* luma, size_t count) {
    size_t start = 0;
    for (; start + 32 <= count; start += 32) {
        __m256i rgb[2][3], whole[2], sixteen[2];
        for (int half = 0; half < 2; ++half) {
            const size_t first = start + 16 * half;
            rgb[half][0] = widened(red + first);
            rgb[half][1] = widened(green + first);
            rgb[half][2] = widened(blue + first);
            sixteen[half] = lumaOfSixteen(rgb[half][0], rgb[half][1], rgb[half][2], whole[half]);
        }
        // One bit per pixel: the pack interleaves the 128-bit halves, which matters only for
        // which half is asked.
        const auto wholeBits =
            static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_packs_epi16(whole[0], whole[1])));
        if (wholeBits == 0xFFFFFFFFu && allLikeTheFirst(red + start) &&
            allLikeTheFirst(green + start) && allLikeTheFirst(blue + start)) {
            sixteen[0] = sixteen[1] =
                _mm256_set1_epi16(lumaOfDoubleSums(red[start], green[start], blue[start]));
        } else {
            // Bytes 0-7 and 16-23 of the pack come from the first vector.
            const uint32_t halves[2] = {wholeBits & 0x00FF00FFu, wholeBits & 0xFF00FF00u};
            for (int half = 0; half < 2; ++half) {
                if (halves[half]) {
                    sixteen[half] =
                        select(whole[half],
                               lumaOfDoubleSumsSixteen(rgb[half][0], rgb[half][1], rgb[half][2]),
                               sixteen[half]);
                }
            }
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(luma + start), sixteen[0]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(luma + start + 16), sixteen[1]);
    }
    if (start < count) {
        convertToLumaBaseline(red + start, green + start, blue + start, luma + start,
                              count - start);
    }
}

// Sixteen samples a step; eight left at the end of the row go to the SSE2 form.
HALVANE_AVX2 bool convertToChromaAvx2(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                                      size_t width, int16_t* inPhase, int16_t* quadrature,
                                      size_t samples) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i inPhaseRedGreen = pairs(596, -275);
    const __m256i inPhaseBlue = pairs(-321, 0);
    const __m256i quadratureRedGreen = pairs(212, -523);
    const __m256i quadratureBlue = pairs(311, 0);
    __m256i whole = zero;
    size_t x = 0;
    for (; x + 16 <= samples; x += 16) {
        const size_t p = 2 * x;
        const __m256i sumRed = quadSums(red + p, width);
        const __m256i sumGreen = quadSums(green + p, width);
        const __m256i sumBlue = quadSums(blue + p, width);
        // The unpacks and the pack below both work within 128-bit halves, so the samples come
        // back in order.
        const __m256i redGreen[2] = {_mm256_unpacklo_epi16(sumRed, sumGreen),
                                     _mm256_unpackhi_epi16(sumRed, sumGreen)};
        const __m256i blueZero[2] = {_mm256_unpacklo_epi16(sumBlue, zero),
                                     _mm256_unpackhi_epi16(sumBlue, zero)};
        __m256i i[2], q[2];
        for (int half = 0; half < 2; ++half) {
            i[half] = truncatedQuotient(
                weighted(redGreen[half], blueZero[half], inPhaseRedGreen, inPhaseBlue), whole);
            q[half] = truncatedQuotient(
                weighted(redGreen[half], blueZero[half], quadratureRedGreen, quadratureBlue),
                whole);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(inPhase + x),
                            _mm256_packs_epi32(i[0], i[1]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(quadrature + x),
                            _mm256_packs_epi32(q[0], q[1]));
    }
    bool anyWhole = !_mm256_testz_si256(whole, whole);
    if (x < samples) {
        anyWhole |= convertToChromaBaseline(red + 2 * x, green + 2 * x, blue + 2 * x, width,
                                            inPhase + x, quadrature + x, samples - x);
    }
    return anyWhole;
}

} // namespace halvane::images

#endif
