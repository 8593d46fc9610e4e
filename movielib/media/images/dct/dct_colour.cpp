// The colour conversion of the DCT encoder in SSE2 lanes, or in plain code where SSE2 is absent.
#include "dct_colour.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace halvane::images {

namespace {

// The quotient of w = 299 R + 587 G + 114 B by 1000 is taken in 16-bit lanes:
// w / 8 = 37 R + 73 G + 14 B + (3 R + 3 G + 2 B) / 8 (the eights of each weight apart), at most
// 31875, and a quotient by 125 below 32768 is the high half of its product with 33555, shifted
// right by 6. w is whole in thousands exactly when both divisions leave nothing.
#if defined(__SSE2__)
// Luma of eight pixels in 16-bit lanes; `whole` gets the lanes whose w is a whole number of
// thousands other than 0.
__m128i lumaOfEight(__m128i red, __m128i green, __m128i blue, __m128i& whole) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i eighthsRemainder = _mm_add_epi16(
        _mm_mullo_epi16(_mm_add_epi16(red, green), _mm_set1_epi16(3)), _mm_add_epi16(blue, blue));
    const __m128i eighths = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(red, _mm_set1_epi16(37)),
                                                        _mm_mullo_epi16(green, _mm_set1_epi16(73))),
                                          _mm_add_epi16(_mm_mullo_epi16(blue, _mm_set1_epi16(14)),
                                                        _mm_srli_epi16(eighthsRemainder, 3)));
    const __m128i quotient =
        _mm_srli_epi16(_mm_mulhi_epu16(eighths, _mm_set1_epi16(static_cast<int16_t>(33555))), 6);
    const __m128i wholeEighths =
        _mm_cmpeq_epi16(_mm_and_si128(eighthsRemainder, _mm_set1_epi16(7)), zero);
    const __m128i wholeThousands =
        _mm_cmpeq_epi16(eighths, _mm_mullo_epi16(quotient, _mm_set1_epi16(125)));
    const __m128i black = _mm_cmpeq_epi16(_mm_or_si128(_mm_or_si128(red, green), blue), zero);
    whole = _mm_andnot_si128(black, _mm_and_si128(wholeEighths, wholeThousands));
    return quotient;
}

// Luma of two pixels (the low two 32-bit lanes) from the double sums: the lanes of SSE2 doubles
// round as scalar doubles do, so with the operations in the scalar order the bits are the same.
__m128i lumaOfTwo(__m128i red, __m128i green, __m128i blue) {
    const __m128d weightedRed = _mm_mul_pd(_mm_cvtepi32_pd(red), _mm_set1_pd(0.299));
    const __m128d weightedGreen = _mm_mul_pd(_mm_cvtepi32_pd(green), _mm_set1_pd(0.587));
    const __m128d weightedBlue = _mm_mul_pd(_mm_cvtepi32_pd(blue), _mm_set1_pd(0.114));
    return _mm_cvttpd_epi32(_mm_add_pd(_mm_add_pd(weightedRed, weightedGreen), weightedBlue));
}

// Luma of eight pixels in 16-bit lanes from the double sums, two pixels at a time.
__m128i lumaOfDoubleSumsEight(__m128i red, __m128i green, __m128i blue) {
    const __m128i zero = _mm_setzero_si128();
    __m128i quads[2];
    for (int half = 0; half < 2; ++half) {
        const __m128i r = half ? _mm_unpackhi_epi16(red, zero) : _mm_unpacklo_epi16(red, zero);
        const __m128i g = half ? _mm_unpackhi_epi16(green, zero) : _mm_unpacklo_epi16(green, zero);
        const __m128i b = half ? _mm_unpackhi_epi16(blue, zero) : _mm_unpacklo_epi16(blue, zero);
        const __m128i upperPair = lumaOfTwo(_mm_shuffle_epi32(r, 0xEE), _mm_shuffle_epi32(g, 0xEE),
                                            _mm_shuffle_epi32(b, 0xEE));
        quads[half] = _mm_unpacklo_epi64(lumaOfTwo(r, g, b), upperPair);
    }
    return _mm_packs_epi32(quads[0], quads[1]);
}

// `replacement` where `mask` is set, `value` elsewhere.
__m128i select(__m128i mask, __m128i replacement, __m128i value) {
    return _mm_or_si128(_mm_and_si128(mask, replacement), _mm_andnot_si128(mask, value));
}

// True when the 16 bytes all equal the first.
bool allLikeTheFirst(__m128i bytes) {
    const __m128i first = _mm_set1_epi8(static_cast<char>(_mm_cvtsi128_si32(bytes)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, first)) == 0xFFFF;
}

// Sixteen pixels a step (a padded plane is a whole number of macroblocks). Eight pixels with a
// whole exact value among them take the double sums in vector lanes, sixteen of one colour once.
void convertToLuma(const uint8_t* __restrict red, const uint8_t* __restrict green,
                   const uint8_t* __restrict blue, int16_t* __restrict luma, size_t count) {
    const __m128i zero = _mm_setzero_si128();
    for (size_t start = 0; start < count; start += 16) {
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(red + start));
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(green + start));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blue + start));
        const __m128i rgb[2][3] = {
            {_mm_unpacklo_epi8(r, zero), _mm_unpacklo_epi8(g, zero), _mm_unpacklo_epi8(b, zero)},
            {_mm_unpackhi_epi8(r, zero), _mm_unpackhi_epi8(g, zero), _mm_unpackhi_epi8(b, zero)}};
        __m128i whole[2], eight[2];
        for (int half = 0; half < 2; ++half) {
            eight[half] = lumaOfEight(rgb[half][0], rgb[half][1], rgb[half][2], whole[half]);
        }
        const auto wholeBits =
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(whole[0], whole[1])));
        if (wholeBits == 0xFFFF && allLikeTheFirst(r) && allLikeTheFirst(g) && allLikeTheFirst(b)) {
            eight[0] = eight[1] =
                _mm_set1_epi16(lumaOfDoubleSums(red[start], green[start], blue[start]));
        } else {
            for (int half = 0; half < 2; ++half) {
                if ((wholeBits >> (8 * half)) & 0xFF) {
                    eight[half] =
                        select(whole[half],
                               lumaOfDoubleSumsEight(rgb[half][0], rgb[half][1], rgb[half][2]),
                               eight[half]);
                }
            }
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(luma + start), eight[0]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(luma + start + 8), eight[1]);
    }
}
#else
// Luma of `count` pixels in groups of kGroup; a group with a whole exact value is looked at again
// pixel by pixel.
void convertToLuma(const uint8_t* __restrict red, const uint8_t* __restrict green,
                   const uint8_t* __restrict blue, int16_t* __restrict luma, size_t count) {
    constexpr size_t kGroup = 64;
    for (size_t start = 0; start < count; start += kGroup) {
        const size_t end = std::min(count, start + kGroup);
        uint16_t whole = 0;
        for (size_t p = start; p < end; ++p) {
            const uint16_t r = red[p], g = green[p], b = blue[p];
            const uint16_t eighthsRemainder = static_cast<uint16_t>(3 * r + 3 * g + 2 * b);
            const uint16_t eighths =
                static_cast<uint16_t>(37 * r + 73 * g + 14 * b + (eighthsRemainder >> 3));
            const uint16_t quotient =
                static_cast<uint16_t>((static_cast<uint32_t>(eighths) * 33555u) >> 16) >> 6;
            luma[p] = static_cast<int16_t>(quotient);
            whole |= static_cast<uint16_t>(((eighthsRemainder & 7) == 0) &
                                           (eighths == quotient * 125) & ((r | g | b) != 0));
        }
        for (size_t p = start; whole && p < end; ++p) {
            if (wholeAndNotZero(299 * red[p] + 587 * green[p] + 114 * blue[p], 1000)) {
                luma[p] = lumaOfDoubleSums(red[p], green[p], blue[p]);
            }
        }
    }
}
#endif

// I and Q of one row of chrominance samples from two rows of pixels `width` apart; true when an
// exact value was a whole number other than 0.
#if defined(__SSE2__)
// The 2 x 2 sums of eight samples in 16-bit lanes, from 16 pixels of each of the two rows: the even
// and the odd bytes of each row apart, then added.
__m128i quadSums(const uint8_t* top, size_t width) {
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    const __m128i upper = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top));
    const __m128i lower = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + width));
    const __m128i even =
        _mm_add_epi16(_mm_and_si128(upper, lowBytes), _mm_and_si128(lower, lowBytes));
    const __m128i odd = _mm_add_epi16(_mm_srli_epi16(upper, 8), _mm_srli_epi16(lower, 8));
    return _mm_add_epi16(even, odd);
}

// Weighted sums of four samples in 32-bit lanes: the red and green sums paired with their weights
// and the blue sums with theirs, each pair multiplied and added by pmaddwd.
__m128i weighted(__m128i redGreen, __m128i blueZero, __m128i redGreenWeights, __m128i blueWeights) {
    return _mm_add_epi32(_mm_madd_epi16(redGreen, redGreenWeights),
                         _mm_madd_epi16(blueZero, blueWeights));
}

// The quotient by 4000, truncated toward zero, and the lanes where it is a whole number other than
// 0. A weighted sum is at most 607920 in magnitude, so it and every whole quotient are exact in
// single precision, and the correctly rounded division of an exact multiple is the multiple
// itself; any other quotient lies at least 1/4000 from a whole number, far beyond the division's
// rounding, so it truncates as the integer division does.
__m128i truncatedQuotient(__m128i weightedSum, __m128i& whole) {
    const __m128 quotient = _mm_div_ps(_mm_cvtepi32_ps(weightedSum), _mm_set1_ps(4000.0f));
    const __m128i truncated = _mm_cvttps_epi32(quotient);
    const __m128i exact = _mm_castps_si128(_mm_cmpeq_ps(quotient, _mm_cvtepi32_ps(truncated)));
    whole = _mm_or_si128(
        whole, _mm_andnot_si128(_mm_cmpeq_epi32(weightedSum, _mm_setzero_si128()), exact));
    return truncated;
}

bool convertToChroma(const uint8_t* __restrict red, const uint8_t* __restrict green,
                     const uint8_t* __restrict blue, size_t width, int16_t* __restrict inPhase,
                     int16_t* __restrict quadrature, size_t samples) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i inPhaseRedGreen = _mm_setr_epi16(596, -275, 596, -275, 596, -275, 596, -275);
    const __m128i inPhaseBlue = _mm_setr_epi16(-321, 0, -321, 0, -321, 0, -321, 0);
    const __m128i quadratureRedGreen = _mm_setr_epi16(212, -523, 212, -523, 212, -523, 212, -523);
    const __m128i quadratureBlue = _mm_setr_epi16(311, 0, 311, 0, 311, 0, 311, 0);
    __m128i whole = zero;
    // Eight samples a step: a padded row is a whole number of macroblocks wide.
    for (size_t x = 0; x < samples; x += 8) {
        const size_t p = 2 * x;
        const __m128i sumRed = quadSums(red + p, width);
        const __m128i sumGreen = quadSums(green + p, width);
        const __m128i sumBlue = quadSums(blue + p, width);
        const __m128i redGreen[2] = {_mm_unpacklo_epi16(sumRed, sumGreen),
                                     _mm_unpackhi_epi16(sumRed, sumGreen)};
        const __m128i blueZero[2] = {_mm_unpacklo_epi16(sumBlue, zero),
                                     _mm_unpackhi_epi16(sumBlue, zero)};
        __m128i i[2], q[2];
        for (int half = 0; half < 2; ++half) {
            i[half] = truncatedQuotient(
                weighted(redGreen[half], blueZero[half], inPhaseRedGreen, inPhaseBlue), whole);
            q[half] = truncatedQuotient(
                weighted(redGreen[half], blueZero[half], quadratureRedGreen, quadratureBlue),
                whole);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(inPhase + x), _mm_packs_epi32(i[0], i[1]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(quadrature + x), _mm_packs_epi32(q[0], q[1]));
    }
    return _mm_movemask_epi8(whole) != 0;
}
#else
bool convertToChroma(const uint8_t* __restrict red, const uint8_t* __restrict green,
                     const uint8_t* __restrict blue, size_t width, int16_t* __restrict inPhase,
                     int16_t* __restrict quadrature, size_t samples) {
    uint32_t whole = 0;
    for (size_t x = 0; x < samples; ++x) {
        const size_t p = 2 * x;
        const int sumRed = red[p] + red[p + 1] + red[p + width] + red[p + width + 1];
        const int sumGreen = green[p] + green[p + 1] + green[p + width] + green[p + width + 1];
        const int sumBlue = blue[p] + blue[p + 1] + blue[p + width] + blue[p + width + 1];
        const int weightedI = weightedInPhase(sumRed, sumGreen, sumBlue);
        const int weightedQ = weightedQuadrature(sumRed, sumGreen, sumBlue);
        const int i = weightedI / 4000;
        const int q = weightedQ / 4000;
        inPhase[x] = static_cast<int16_t>(i);
        quadrature[x] = static_cast<int16_t>(q);
        whole |= ((weightedI != 0) & (weightedI == i * 4000)) |
                 ((weightedQ != 0) & (weightedQ == q * 4000));
    }
    return whole != 0;
}
#endif

} // namespace

void convertToLumaBaseline(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                           int16_t* luma, size_t count) {
    convertToLuma(red, green, blue, luma, count);
}

bool convertToChromaBaseline(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                             size_t width, int16_t* inPhase, int16_t* quadrature, size_t samples) {
    return convertToChroma(red, green, blue, width, inPhase, quadrature, samples);
}

std::vector<ColourForm> colourForms() {
#if defined(__SSE2__)
    std::vector<ColourForm> forms{{"SSE2", convertToLumaBaseline, convertToChromaBaseline}};
#else
    std::vector<ColourForm> forms{{"plain", convertToLumaBaseline, convertToChromaBaseline}};
#endif
#if HALVANE_AVX2_LANES
    if (hasAvx2()) {
        forms.push_back({"AVX2", convertToLumaAvx2, convertToChromaAvx2});
    }
#endif
    return forms;
}

const ColourForm& widestColourForm() {
    static const ColourForm widest = colourForms().back();
    return widest;
}

} // namespace halvane::images
