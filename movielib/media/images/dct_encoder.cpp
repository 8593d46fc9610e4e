// The DCT coding of VyLossyEncoder: YIQ colour planes, a floating-point DCT per 8 x 8 block,
// quantisation by right shifts and the Huffman codes of T.81 Annex K.
#include <algorithm>
#include <cmath>

#include "dct_tables.h"
#include "lossy_encoder.h"

using namespace halvane::images;

namespace {

// basis[u][x] = C(u) / 2 * cos((2x + 1) u pi / 16): one pass over the rows and one over the
// columns give the 1/4 C(u) C(v) scaling of the T.81 FDCT. byPosition holds the same values
// indexed [x][u].
struct DctBasis {
    float value[8][8];
    float byPosition[8][8];
    DctBasis() {
        const double pi = std::acos(-1.0);
        for (int u = 0; u < 8; ++u) {
            const double scale = u == 0 ? 1.0 / std::sqrt(2.0) : 1.0;
            for (int x = 0; x < 8; ++x) {
                value[u][x] = static_cast<float>(scale / 2 * std::cos((2 * x + 1) * u * pi / 16));
                byPosition[x][u] = value[u][x];
            }
        }
    }
};

// Every sum is accumulated in the order of its samples (x, then y, from 0 to 7); the loops keep
// the eight sums of a row or column innermost, so that they advance together in vector registers
// and give the same single-precision results as one sum after the other.
void forwardDct(const int16_t* samples, int16_t* coefficients) {
    static const DctBasis basis;
    float rows[8][8];
    for (int y = 0; y < 8; ++y) {
        float sums[8] = {};
        for (int x = 0; x < 8; ++x) {
            const float sample = samples[y * 8 + x];
            for (int u = 0; u < 8; ++u) {
                sums[u] += sample * basis.byPosition[x][u];
            }
        }
        std::copy(sums, sums + 8, rows[y]);
    }
    for (int v = 0; v < 8; ++v) {
        float sums[8] = {};
        for (int y = 0; y < 8; ++y) {
            const float weight = basis.value[v][y];
            for (int u = 0; u < 8; ++u) {
                sums[u] += rows[y][u] * weight;
            }
        }
        for (int u = 0; u < 8; ++u) {
            coefficients[v * 8 + u] =
                static_cast<int16_t>(std::clamp(sums[u], -32768.0f, 32767.0f));
        }
    }
}

// A magnitude shifted right by s is the high half of its product with 2^(16 - s) (every shift of
// the tables lies in 1..9); in that form the 64 coefficients of a block are quantised side by side
// in vector registers.
struct QuantiserMultipliers {
    uint16_t luminance[8][64];
    uint16_t chrominance[8][64];
    QuantiserMultipliers() {
        for (int quality = 0; quality < 8; ++quality) {
            for (int position = 0; position < 64; ++position) {
                luminance[quality][position] = multiplier(kDctLuminanceShift[quality][position]);
                chrominance[quality][position] =
                    multiplier(kDctChrominanceShift[quality][position]);
            }
        }
    }
    static uint16_t multiplier(uint8_t shift) { return static_cast<uint16_t>(1u << (16 - shift)); }
};

// Magnitude shifted right, sign restored: rounds toward zero.
void quantise(int16_t* block, const uint16_t* multipliers) {
    for (int position = 0; position < 64; ++position) {
        const int16_t value = block[position];
        const auto magnitude = static_cast<uint16_t>(value < 0 ? -value : value);
        const auto quotient =
            static_cast<uint16_t>((uint32_t{magnitude} * multipliers[position]) >> 16);
        block[position] = static_cast<int16_t>(value < 0 ? -quotient : quotient);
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

void VyLossyEncoder::ConvertColorSpace() {
    const size_t width = static_cast<size_t>(m_paddedWidth);
    const size_t pixels = width * static_cast<size_t>(m_paddedHeight);
    for (size_t p = 0; p < pixels; ++p) {
        m_y[p] = static_cast<int16_t>(m_paddedRed[p] * 0.299 + m_paddedGreen[p] * 0.587 +
                                      m_paddedBlue[p] * 0.114);
    }
    const size_t halfWidth = width / 2;
    for (int y = 0; y < m_paddedHeight; y += 2) {
        for (size_t x = 0; x < width; x += 2) {
            const size_t p = static_cast<size_t>(y) * width + x;
            const QuadSums sums = quadSums(p);
            const size_t half = static_cast<size_t>(y / 2) * halfWidth + x / 2;
            m_i[half] = static_cast<int16_t>(sums.red * 0.596 * 0.25 - sums.green * 0.275 * 0.25 -
                                             sums.blue * 0.321 * 0.25);
            m_q[half] = static_cast<int16_t>(sums.red * 0.212 * 0.25 - sums.green * 0.523 * 0.25 +
                                             sums.blue * 0.311 * 0.25);
        }
    }
}

void VyLossyEncoder::EncodeImage() {
    static const QuantiserMultipliers tables;
    const uint16_t* luminanceMultipliers = tables.luminance[m_quality];
    const uint16_t* chrominanceMultipliers = tables.chrominance[m_quality];
    DcPredictor yPredictor, iPredictor, qPredictor;
    int16_t samples[64];
    int16_t block[64];
    int16_t list[kRunLevelListLength];

    auto codeBlock = [&](const uint16_t* multipliers, int16_t predictor) {
        forwardDct(samples, block);
        quantise(block, multipliers);
        const int pairCount = buildRunLevelList(block, list);
        const int difference =
            std::clamp<int>(static_cast<int16_t>(list[0] - predictor), -2047, 2047);
        const unsigned size = magnitudeSize(difference);
        const HuffmanCode& code = dcCode(size);
        PutBits(code.length, code.bits);
        if (size) {
            PutBits(static_cast<int>(size), extraBits(difference, size));
        }
        writeAcPairs(list + 1, pairCount);
        return list[0];
    };

    const int halfWidth = m_paddedWidth / 2;
    for (int m = 0; m < m_paddedHeight / 16; ++m) {
        for (int n = 0; n < m_paddedWidth / 16; ++n) {
            const bool firstInRow = n == 0;
            gatherBlock(m_y, m_paddedWidth, 16 * n, 16 * m, -128, samples);
            const int16_t topLeft = codeBlock(luminanceMultipliers, yPredictor.predict(firstInRow));
            yPredictor.update(topLeft, firstInRow);
            const int quarters[3][2] = {{8, 0}, {0, 8}, {8, 8}};
            for (const auto& quarter : quarters) {
                gatherBlock(m_y, m_paddedWidth, 16 * n + quarter[0], 16 * m + quarter[1], -128,
                            samples);
                codeBlock(luminanceMultipliers, topLeft);
            }
            gatherBlock(m_i, halfWidth, 8 * n, 8 * m, 0, samples);
            iPredictor.update(codeBlock(chrominanceMultipliers, iPredictor.predict(firstInRow)),
                              firstInRow);
            gatherBlock(m_q, halfWidth, 8 * n, 8 * m, 0, samples);
            qPredictor.update(codeBlock(chrominanceMultipliers, qPredictor.predict(firstInRow)),
                              firstInRow);
        }
    }
}
