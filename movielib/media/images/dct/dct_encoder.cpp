// The DCT coding of VyLossyEncoder: YIQ colour planes, a floating-point DCT per 8 x 8 block,
// quantisation by right shifts and the Huffman codes of T.81 Annex K.
#include <algorithm>

#include "dct_colour.h"
#include "dct_forward.h"
#include "media/images/lossy/dct_tables.h"
#include "media/images/lossy/lossy_encoder.h"

using namespace halvane::images;

namespace {

// The quantisers of every quality, built once.
struct QuantiserTables {
    DctQuantiser luminance[8];
    DctQuantiser chrominance[8];
    QuantiserTables() {
        for (int quality = 0; quality < 8; ++quality) {
            luminance[quality] = dctQuantiser(kDctLuminanceShift[quality]);
            chrominance[quality] = dctQuantiser(kDctChrominanceShift[quality]);
        }
    }
};

// Two rows of padded pixels, `width` apart, that one row of chrominance samples stands for.
struct ChromaRow {
    const uint8_t* red;
    const uint8_t* green;
    const uint8_t* blue;
    size_t width;

    int sum(const uint8_t* plane, size_t x) const {
        const size_t p = 2 * x;
        return plane[p] + plane[p + 1] + plane[p + width] + plane[p + width + 1];
    }
};

void redoWholeChroma(const ChromaRow& row, int16_t* inPhase, int16_t* quadrature, size_t samples) {
    for (size_t x = 0; x < samples; ++x) {
        const int sumRed = row.sum(row.red, x);
        const int sumGreen = row.sum(row.green, x);
        const int sumBlue = row.sum(row.blue, x);
        if (wholeAndNotZero(weightedInPhase(sumRed, sumGreen, sumBlue), 4000)) {
            inPhase[x] = static_cast<int16_t>(sumRed * 0.596 * 0.25 - sumGreen * 0.275 * 0.25 -
                                              sumBlue * 0.321 * 0.25);
        }
        if (wholeAndNotZero(weightedQuadrature(sumRed, sumGreen, sumBlue), 4000)) {
            quadrature[x] = static_cast<int16_t>(sumRed * 0.212 * 0.25 - sumGreen * 0.523 * 0.25 +
                                                 sumBlue * 0.311 * 0.25);
        }
    }
}

void gatherBlock(const int16_t* plane, int stride, int x, int y, int offset, int16_t* block) {
    for (int row = 0; row < 8; ++row) {
        const int16_t* source = plane + static_cast<size_t>(y + row) * stride + x;
        for (int column = 0; column < 8; ++column) {
            block[row * 8 + column] = static_cast<int16_t>(source[column] + offset);
        }
    }
}

// Asks for the cache lines of `rows` rows of a plane from (x, y) on. The blocks are read a
// macroblock at a time across planes far larger than the caches, one short run per row, which
// the hardware does not foresee.
void prefetchRows(const int16_t* plane, int stride, int x, int y, int rows) {
    for (int row = 0; row < rows; ++row) {
        __builtin_prefetch(plane + static_cast<size_t>(y + row) * stride + x);
    }
}

} // namespace

void VyLossyEncoder::WriteHeader() {
    PutBits(16, 0);
    PutBits(16, 0);
    PutBits(16, static_cast<uint32_t>(m_width));
    PutBits(16, static_cast<uint32_t>(m_height));
    // The alpha offset, filled in once the colour data is written.
    PutBits(16, 0);
    PutBits(16, 0);
    PutBits(1, 0);
    PutBits(3, m_quality);
    PutBits(4, 0);
}

// The colour space is defined by double sums truncated toward zero. Each sum is a multiple of
// 1/1000 (Y) or 1/4000 (I, Q) in exact arithmetic, and a multiple that is not whole lies at least
// that far from every whole number, far beyond the double sums' rounding: there the integer
// quotient truncates alike, and it is what the vector lanes compute. Only where the exact value is
// a whole number other than 0 can the rounded sum fall just below it (grey 128 gives Y
// 127.99999999999999), so those samples take the double sum itself.
void VyLossyEncoder::ConvertColorSpace() {
    const size_t width = static_cast<size_t>(m_paddedWidth);
    const ColourForm& form = widestColourForm();
    form.luma(m_paddedRed, m_paddedGreen, m_paddedBlue, m_y,
              width * static_cast<size_t>(m_paddedHeight));
    const size_t halfWidth = width / 2;
    for (int y = 0; y < m_paddedHeight; y += 2) {
        const size_t top = static_cast<size_t>(y) * width;
        const size_t half = static_cast<size_t>(y / 2) * halfWidth;
        // In groups of samples, so that a whole exact value sends only its group to the double
        // sums.
        constexpr size_t kGroup = 32;
        for (size_t start = 0; start < halfWidth; start += kGroup) {
            const size_t samples = std::min(kGroup, halfWidth - start);
            const size_t pixel = top + 2 * start;
            const ChromaRow row{m_paddedRed + pixel, m_paddedGreen + pixel, m_paddedBlue + pixel,
                                width};
            int16_t* inPhase = m_i + half + start;
            int16_t* quadrature = m_q + half + start;
            if (form.chroma(row.red, row.green, row.blue, width, inPhase, quadrature, samples)) {
                redoWholeChroma(row, inPhase, quadrature, samples);
            }
        }
    }
}

void VyLossyEncoder::EncodeImage() {
    static const QuantiserTables tables;
    const DctQuantiser& luminance = tables.luminance[m_quality];
    const DctQuantiser& chrominance = tables.chrominance[m_quality];
    DcPredictor yPredictor, iPredictor, qPredictor;
    int16_t samples[64];
    int16_t block[64];
    int16_t list[kRunLevelListLength];

    auto codeBlock = [&](const DctQuantiser& quantiser, int16_t predictor) {
        forwardDctQuantised(samples, quantiser, block);
        const int pairCount = buildRunLevelList(block, list);
        const int difference =
            std::clamp<int>(static_cast<int16_t>(list[0] - predictor), -2047, 2047);
        const unsigned size = magnitudeSize(difference);
        // The code and its extra bits take at most 9 + 11 bits: one write.
        const HuffmanCode& code = dcCode(size);
        PutBits(code.length + static_cast<int>(size),
                uint32_t{code.bits} << size | extraBits(difference, size));
        writeAcPairs(list + 1, pairCount);
        return list[0];
    };

    const int halfWidth = m_paddedWidth / 2;
    const int macroblocksPerRow = m_paddedWidth / 16;
    // A cache line holds 32 samples: the rows of two macroblocks of luma, four of chrominance.
    constexpr int kLumaAhead = 2, kChromaAhead = 4;
    for (int m = 0; m < m_paddedHeight / 16; ++m) {
        for (int n = 0; n < macroblocksPerRow; ++n) {
            const bool firstInRow = n == 0;
            if (n + kLumaAhead < macroblocksPerRow) {
                prefetchRows(m_y, m_paddedWidth, 16 * (n + kLumaAhead), 16 * m, 16);
            }
            if (n + kChromaAhead < macroblocksPerRow) {
                prefetchRows(m_i, halfWidth, 8 * (n + kChromaAhead), 8 * m, 8);
                prefetchRows(m_q, halfWidth, 8 * (n + kChromaAhead), 8 * m, 8);
            }
            gatherBlock(m_y, m_paddedWidth, 16 * n, 16 * m, -128, samples);
            const int16_t topLeft = codeBlock(luminance, yPredictor.predict(firstInRow));
            yPredictor.update(topLeft, firstInRow);
            const int quarters[3][2] = {{8, 0}, {0, 8}, {8, 8}};
            for (const auto& quarter : quarters) {
                gatherBlock(m_y, m_paddedWidth, 16 * n + quarter[0], 16 * m + quarter[1], -128,
                            samples);
                codeBlock(luminance, topLeft);
            }
            gatherBlock(m_i, halfWidth, 8 * n, 8 * m, 0, samples);
            iPredictor.update(codeBlock(chrominance, iPredictor.predict(firstInRow)), firstInRow);
            gatherBlock(m_q, halfWidth, 8 * n, 8 * m, 0, samples);
            qPredictor.update(codeBlock(chrominance, qPredictor.predict(firstInRow)), firstInRow);
        }
    }
}
