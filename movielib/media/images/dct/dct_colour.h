#pragma once

// The DCT encoder's RGB to YCbCr conversion.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "avx2_lanes.h"

// The colour conversion of the DCT encoder, in the forms of vector lanes the build holds.
namespace halvane::images {

// A whole multiple other than 0 of the divisor: the sums the double arithmetic must decide.
inline bool wholeAndNotZero(int weighted, int divisor) {
    return weighted != 0 && weighted % divisor == 0;
}

// The luma the colour space is defined by, for the pixels whose exact value is whole.
inline int16_t lumaOfDoubleSums(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<int16_t>(red * 0.299 + green * 0.587 + blue * 0.114);
}

inline int weightedInPhase(int red, int green, int blue) {
    return 596 * red - 275 * green - 321 * blue;
}

inline int weightedQuadrature(int red, int green, int blue) {
    return 212 * red - 523 * green + 311 * blue;
}

// Y of `count` pixels (a multiple of 16) from their red, green and blue values: the quotient of
// the exact weighted sum by 1000, and where that sum is a whole number of thousands other than 0,
// the double sums of lumaOfDoubleSums.
using LumaConversion = void (*)(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                                int16_t* luma, size_t count);
// I and Q of one row of `samples` chrominance samples (a multiple of 8) from two rows of pixels
// `width` apart, as the quotients of the exact weighted sums of each 2 x 2 pixels by 4000; true
// when one of those sums was a whole number of 4000s other than 0, whose value the double sums
// must decide.
using ChromaConversion = bool (*)(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                                  size_t width, int16_t* inPhase, int16_t* quadrature,
                                  size_t samples);

// The forms every build has: SSE2 lanes, or plain code where SSE2 is absent.
void convertToLumaBaseline(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                           int16_t* luma, size_t count);
bool convertToChromaBaseline(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                             size_t width, int16_t* inPhase, int16_t* quadrature, size_t samples);
#if HALVANE_AVX2_LANES
// Only for a processor with AVX2.
void convertToLumaAvx2(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int16_t* luma,
                       size_t count);
bool convertToChromaAvx2(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                         size_t width, int16_t* inPhase, int16_t* quadrature, size_t samples);
#endif

struct ColourForm {
    const char* name;
    LumaConversion luma;
    ChromaConversion chroma;
};
// Every form this build and processor can run, the baseline first.
std::vector<ColourForm> colourForms();
// The widest of them, chosen once.
const ColourForm& widestColourForm();

} // namespace halvane::images
