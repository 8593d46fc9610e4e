// Decoding of the DCT device image (image type 21): Huffman-coded 16 x 16 macroblocks in YIQ
// with 4:2:0 subsampling, dequantised by left shifts and inverse transformed in integers.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "CxImageDecoder.h"
#include "dct_bit_window.h"
#include "dct_header.h"
#include "media/images/alpha/alpha_plane.h"
#include "media/images/lossy/dct_tables.h"
#include "media/images/lossy/device_image_limits.h"

using namespace halvane::images;

namespace {

// The shortest macroblock: six blocks of a 2-bit DC code and the 4-bit end-of-block.
constexpr uint64_t kMinMacroblockBits = 6 * (2 + 4);
// Room for the DC and at most 63 run-level pairs with the end-of-block; the list is reused in
// place for the 64 values of the block.
constexpr int kListLength = 1 + 2 * 64;

constexpr int64_t W1 = 2841, W2 = 2676, W3 = 2408, W5 = 1609, W6 = 1108, W7 = 565;

// The rounding of the first butterflies of one pass: a column pass rounds their products and
// drops three bits, a row pass keeps them whole.
struct IdctStages {
    int64_t round;
    int shift;
};
constexpr IdctStages kRowStages{0, 0};
constexpr IdctStages kColumnStages{4, 3};

// The butterflies of the integer inverse DCT over the eight prepared inputs of a row or column
// (x0 to x7 in butterfly order); out receives the eight outputs in natural order, unscaled.
void idctButterflies(const int64_t (&in)[8], IdctStages stages, int64_t (&out)[8]) {
    int64_t x0 = in[0], x1 = in[1], x2 = in[2], x3 = in[3], x4 = in[4], x5 = in[5], x6 = in[6],
            x7 = in[7], x8;
    x8 = W7 * (x4 + x5) + stages.round;
    x4 = (x8 + (W1 - W7) * x4) >> stages.shift;
    x5 = (x8 - (W1 + W7) * x5) >> stages.shift;
    x8 = W3 * (x6 + x7) + stages.round;
    x6 = (x8 - (W3 - W5) * x6) >> stages.shift;
    x7 = (x8 - (W3 + W5) * x7) >> stages.shift;

    x8 = x0 + x1;
    x0 -= x1;
    x1 = W6 * (x3 + x2) + stages.round;
    x2 = (x1 - (W2 + W6) * x2) >> stages.shift;
    x3 = (x1 + (W2 - W6) * x3) >> stages.shift;
    x1 = x4 + x6;
    x4 -= x6;
    x6 = x5 + x7;
    x5 -= x7;

    x7 = x8 + x3;
    x8 -= x3;
    x3 = x0 + x2;
    x0 -= x2;
    x2 = (181 * (x4 + x5) + 128) >> 8;
    x4 = (181 * (x4 - x5) + 128) >> 8;

    out[0] = x7 + x1;
    out[1] = x3 + x2;
    out[2] = x0 + x4;
    out[3] = x8 + x6;
    out[4] = x8 - x6;
    out[5] = x0 - x4;
    out[6] = x3 - x2;
    out[7] = x7 - x1;
}

// clip_0_255 for the 768 samples of every macroblock, inline where the colours are formed.
inline uint8_t limitSample(int16_t value) {
    return static_cast<uint8_t>(std::clamp<int16_t>(value, 0, 255));
}

// The colours of one macroblock from its 16 x 16 Y block (128 already added) and its 8 x 8 I and Q
// blocks. Every term fits in 16 bits (Y -128..383, I and Q -256..255 after the inverse
// transform), so a row's 16 pixels are formed side by side in 16-bit vector lanes; the blocks
// never overlap.
void yiqToRgb(const int16_t* __restrict y, const int16_t* __restrict i, const int16_t* __restrict q,
              uint8_t* __restrict red, uint8_t* __restrict green, uint8_t* __restrict blue) {
    for (int row = 0; row < 16; ++row) {
        // The row's chrominance at full width first.
        int16_t inPhase[16], quadrature[16];
        for (int column = 0; column < 16; ++column) {
            inPhase[column] = i[(row / 2) * 8 + column / 2];
            quadrature[column] = q[(row / 2) * 8 + column / 2];
        }
        for (int column = 0; column < 16; ++column) {
            const int p = row * 16 + column;
            const int16_t luma = y[p];
            const int16_t i16 = inPhase[column];
            const int16_t q16 = quadrature[column];
            red[p] = limitSample(int16_t(luma + int16_t(int16_t(31 * i16 + 20 * q16) >> 5)));
            green[p] = limitSample(int16_t(luma - int16_t(int16_t(9 * i16 + 21 * q16) >> 5)));
            blue[p] = limitSample(int16_t(luma + int16_t(int16_t(55 * q16 - 35 * i16) >> 5)));
        }
    }
}

// A left shift by s is a product with 2^s; as products, the 64 values of a block are dequantised
// side by side in vector registers.
struct DequantiserFactors {
    int16_t luminance[8][64];
    int16_t chrominance[8][64];
    DequantiserFactors() {
        for (int quality = 0; quality < 8; ++quality) {
            for (int position = 0; position < 64; ++position) {
                luminance[quality][position] =
                    static_cast<int16_t>(1 << kDctLuminanceShift[quality][position]);
                chrominance[quality][position] =
                    static_cast<int16_t>(1 << kDctChrominanceShift[quality][position]);
            }
        }
    }
};

// The byte reader's members, advanced past the bits a DctBitWindow consumed so that it stands
// where GetBits would after reading them: after the last byte with consumed bits, that byte's
// unconsumed low bits pending.
struct ReaderState {
    const uint8_t*& position;
    const uint8_t* end;
    uint32_t& accumulator;
    uint16_t& bitCount;
    uint32_t& paddingBytes;

    void advance(uint64_t consumedBits) {
        if (consumedBits <= bitCount) {
            bitCount = static_cast<uint16_t>(bitCount - consumedBits);
            return;
        }
        const uint64_t bitsBeyond = consumedBits - bitCount;
        const uint64_t bytes = (bitsBeyond + 7) / 8;
        const uint64_t realBytes = std::min(bytes, static_cast<uint64_t>(end - position));
        position += realBytes;
        paddingBytes = static_cast<uint32_t>(
            std::min<uint64_t>(uint64_t{paddingBytes} + bytes - realBytes, UINT32_MAX));
        bitCount = static_cast<uint16_t>(bytes * 8 - bitsBeyond);
        accumulator = bytes == realBytes ? position[-1] : 0;
    }
};

// One block's codes, dequantised straight into natural order: the DC (predictor plus the coded
// difference, in 16 bits) and the AC levels at the zigzag positions their runs reach; `acBits`
// receives the union of the AC values' bits, 0 when they are all 0. False on a code of no table
// entry or coefficients that would pass position 63.
bool decodeDctBlock(DctBitWindow& bits, int16_t predictor, const int16_t* factors, int16_t* block,
                    int16_t& dc, int& acBits) {
    std::fill(block, block + 64, int16_t(0));
    bits.refill();
    const HuffmanMatch dcMatch = matchDcCode(bits.peek16());
    if (dcMatch.length == 0) {
        return false;
    }
    const unsigned dcSize = dcMatch.value;
    const uint32_t dcBits = bits.take(dcMatch.length, dcSize);
    const int difference = dcSize ? extendExtraBits(dcBits, dcSize) : 0;
    dc = static_cast<int16_t>(predictor + difference);
    block[0] = static_cast<int16_t>(dc * factors[0]);
    acBits = 0;
    unsigned position = 1;
    for (;;) {
        bits.refill();
        const HuffmanMatch code = matchAcCode(bits.peek16());
        if (code.length == 0) {
            return false;
        }
        if (code.value == kEndOfBlock) {
            bits.take(code.length, 0);
            return true;
        }
        if (code.value == kZeroRunLength) {
            position += 16;
            if (position > 64) {
                return false;
            }
            bits.take(code.length, 0);
            continue;
        }
        const unsigned size = code.value & 15;
        position += code.value >> 4;
        if (position > 63) {
            return false;
        }
        const int level = extendExtraBits(bits.take(code.length, size), size);
        const unsigned natural = kZigzagToNatural[position++];
        block[natural] = static_cast<int16_t>(level * factors[natural]);
        acBits |= block[natural];
    }
}

// The inverse transform of a block whose AC values are all 0, as idctrow and idctcol shortcut it:
// the DC times 8 in 16 bits, then clip((value + 32) >> 6) everywhere.
void fillFromDc(int16_t* block, const int16_t* clipCentre) {
    const int rowValue = static_cast<int16_t>(block[0] * 8);
    std::fill(block, block + 64, clipCentre[std::clamp((rowValue + 32) >> 6, -512, 511)]);
}

bool startsWithVyi(const uint8_t* data, unsigned size) {
    return size >= 3 && data[0] == 'V' && data[1] == 'Y' && data[2] == 'I';
}

struct Planes {
    uint8_t* red = nullptr;
    uint8_t* green = nullptr;
    uint8_t* blue = nullptr;

    bool allocate(size_t samples) {
        const size_t bytes = std::max<size_t>(samples, 1);
        // Every sample is written by its macroblock before the planes are handed out.
        red = static_cast<uint8_t*>(std::malloc(bytes));
        green = static_cast<uint8_t*>(std::malloc(bytes));
        blue = static_cast<uint8_t*>(std::malloc(bytes));
        return red && green && blue;
    }
    void release() {
        std::free(red);
        std::free(green);
        std::free(blue);
        red = green = blue = nullptr;
    }
};

} // namespace

uint8_t CxImageDecoder::DecodePixelsOfDCT(const uint8_t* data, unsigned size, uint16_t* width,
                                          uint16_t* height, uint8_t* quality, uint8_t** red,
                                          uint8_t** green, uint8_t** blue, uint8_t** alpha,
                                          uint8_t headerOnly) {
    if (data && startsWithVyi(data, size)) {
        return DecodePixelsOfBinDCT(data, size, width, height, quality, red, green, blue, alpha,
                                    headerOnly);
    }
    if (!data || !width || !height || !quality || !red || !green || !blue || !alpha) {
        return 0;
    }
    *red = *green = *blue = *alpha = nullptr;

    startReading(data, data + size);
    GetBits(16);
    GetBits(16);
    *width = GetBits(16);
    *height = GetBits(16);
    const uint32_t alphaOffset = static_cast<uint32_t>(GetBits(16)) << 16 | GetBits(16);
    GetBits(1);
    m_quality = GetBits(3);
    *quality = static_cast<uint8_t>(m_quality);
    GetBits(4);
    if (readPastEnd()) {
        return 0;
    }

    // The header alone must not decide how much is allocated: every macroblock needs at least
    // a few bits of the data that is actually present.
    const uint64_t macroblocks = macroblockCount(*width, *height);
    const uint64_t availableBits = (static_cast<uint64_t>(size) - kDctHeaderBytes) * 8;
    if (macroblocks * 256 > kMaxImagePixels || macroblocks * kMinMacroblockBits > availableBits) {
        return 0;
    }

    Planes planes;
    if (!planes.allocate(static_cast<size_t>(*width) * *height) ||
        !decodeDctMacroblocks(*width, *height, planes.red, planes.green, planes.blue)) {
        planes.release();
        return 0;
    }

    // Bytes follow the colour data exactly when the image has an alpha plane.
    const uint64_t bytesTaken = static_cast<uint64_t>(m_readPosition - data) + m_paddingBytes;
    const uint64_t colourEnd = (bytesTaken * 8 - m_bitCount + 7) / 8;
    if (colourEnd < size) {
        *alpha = decodeAlphaPlane(data, size, alphaOffset, *width, *height);
        if (!*alpha) {
            planes.release();
            return 0;
        }
    }
    *red = planes.red;
    *green = planes.green;
    *blue = planes.blue;
    return 1;
}

bool CxImageDecoder::decodeDctMacroblocks(uint16_t width, uint16_t height, uint8_t* red,
                                          uint8_t* green, uint8_t* blue) {
    Initialize_Fast_IDCT();
    static const DequantiserFactors factors;
    const int16_t* luminance = factors.luminance[m_quality & 7];
    const int16_t* chrominance = factors.chrominance[m_quality & 7];
    DctBitWindow bits(m_readPosition, m_readEnd);
    bits.preload(m_bitAccumulator, m_bitCount);
    // Pending bits that the reader supplied past the end are not data.
    const uint64_t availableBits = static_cast<uint64_t>(m_readEnd - m_readPosition) * 8 +
                                   m_bitCount - uint64_t{m_paddingBytes} * 8;

    DcPredictor predictors[3];
    int16_t block[64];
    int16_t macroblock[256];
    int16_t chroma[2][64];
    uint8_t blockRed[256], blockGreen[256], blockBlue[256];

    const int columns = static_cast<int>(paddedTo16(width) / 16);
    const int rows = static_cast<int>(paddedTo16(height) / 16);
    bool decoded = true;
    for (int row = 0; row < rows && decoded; ++row) {
        for (int column = 0; column < columns && decoded; ++column) {
            const bool firstInRow = column == 0;
            int16_t topLeftDc = 0;
            // Blocks 1 to 4 are Y, 5 is I and 6 is Q.
            for (int position = 1; position <= 6 && decoded; ++position) {
                const int component = position <= 4 ? 0 : position - 4;
                // The three later Y blocks are predicted from the top-left one.
                const bool predicted = position == 1 || component > 0;
                DcPredictor& predictor = predictors[component];
                int16_t dc = 0;
                int acBits = 0;
                decoded =
                    decodeDctBlock(bits, predicted ? predictor.predict(firstInRow) : topLeftDc,
                                   component ? chrominance : luminance, block, dc, acBits);
                if (predicted) {
                    predictor.update(dc, firstInRow);
                }
                if (position == 1) {
                    topLeftDc = dc;
                }
                if (acBits) {
                    IDCT(block);
                } else {
                    fillFromDc(block, m_clipCentre);
                }
                putBlockDataToMacroBlock(position <= 4 ? macroblock : chroma[position - 5], block,
                                         position);
            }
            decoded = decoded && bits.consumed() <= availableBits;
            if (!decoded) {
                break;
            }
            for (int16_t& sample : macroblock) {
                sample = static_cast<int16_t>(sample + 128);
            }
            convertYUVToRGBBlock(macroblock, chroma[0], chroma[1], blockRed, blockGreen, blockBlue);
            putRGBBlock(red, green, blue, blockRed, blockGreen, blockBlue, column, row, width,
                        height);
        }
    }
    ReaderState reader{m_readPosition, m_readEnd, m_bitAccumulator, m_bitCount, m_paddingBytes};
    reader.advance(bits.consumed());
    return decoded;
}

int CxImageDecoder::decodingForOneBlock(int16_t* list) {
    if (DCDecoding(list) < 0) {
        return -1;
    }
    m_listIndex = 1;
    m_scanPosition = 1;
    for (;;) {
        const int16_t result = ACDecoding(list);
        if (result != 0) {
            return result < 0 ? -1 : 0;
        }
    }
}

int CxImageDecoder::DCDecoding(int16_t* list) {
    const uint16_t window = GetBits(16);
    RestoreBits();
    const HuffmanMatch code = matchDcCode(window);
    if (code.length == 0) {
        return -1;
    }
    GetBits(code.length);
    list[0] = static_cast<int16_t>(code.value ? getDCACValue(code.value) : 0);
    return 0;
}

// Appends one run-level pair. A pair that would pass position 63 is refused here, while the
// codes are read, so that the list never grows past its room.
int16_t CxImageDecoder::ACDecoding(int16_t* list) {
    const uint16_t window = GetBits(16);
    RestoreBits();
    const HuffmanMatch code = matchAcCode(window);
    if (code.length == 0) {
        return -1;
    }
    GetBits(code.length);
    const unsigned run = code.value >> 4;
    const unsigned size = code.value & 15;
    int level = 0;
    if (code.value == kZeroRunLength) {
        if (m_scanPosition + 16 > 64) {
            return -1;
        }
        m_scanPosition = static_cast<uint16_t>(m_scanPosition + 16);
    } else if (code.value != kEndOfBlock) {
        if (m_scanPosition + run > 63) {
            return -1;
        }
        level = getDCACValue(static_cast<uint16_t>(size));
        m_scanPosition = static_cast<uint16_t>(m_scanPosition + run + 1);
    }
    list[m_listIndex] = static_cast<int16_t>(run);
    list[m_listIndex + 1] = static_cast<int16_t>(level);
    m_listIndex = static_cast<uint16_t>(m_listIndex + 2);
    return code.value == kEndOfBlock ? 1 : 0;
}

int CxImageDecoder::iScanning(int16_t* list) {
    int16_t zigzag[64] = {};
    zigzag[0] = list[0];
    int position = 1;
    for (int index = 1; index + 1 < kListLength; index += 2) {
        const int run = list[index];
        const int level = list[index + 1];
        if (run == 0 && level == 0) {
            break;
        }
        if (level == 0) {
            position += 16;
            if (position > 64) {
                return -1;
            }
            continue;
        }
        position += run;
        if (position > 63) {
            return -1;
        }
        zigzag[position++] = static_cast<int16_t>(level);
    }
    for (int index = 0; index < 64; ++index) {
        list[kZigzagToNatural[index]] = zigzag[index];
    }
    return 0;
}

void CxImageDecoder::iQuant(int16_t* block, int component) {
    static const DequantiserFactors factors;
    const int16_t* factor =
        component <= 4 ? factors.luminance[m_quality & 7] : factors.chrominance[m_quality & 7];
    for (int position = 0; position < 64; ++position) {
        block[position] = static_cast<int16_t>(block[position] * factor[position]);
    }
}

// The integer inverse DCT below keeps 64-bit intermediates: valid streams stay far inside 32
// bits, and crafted ones must not overflow.
void CxImageDecoder::idctrow(int16_t* b) {
    if (!(b[1] | b[2] | b[3] | b[4] | b[5] | b[6] | b[7])) {
        const int16_t value = static_cast<int16_t>(b[0] * 8);
        std::fill(b, b + 8, value);
        return;
    }
    int64_t out[8];
    idctButterflies(
        {b[0] * int64_t(2048) + 128, b[4] * int64_t(2048), b[6], b[2], b[1], b[7], b[5], b[3]},
        kRowStages, out);
    for (int i = 0; i < 8; ++i) {
        b[i] = static_cast<int16_t>(out[i] >> 8);
    }
}

void CxImageDecoder::idctcol(int16_t* b) {
    // The clip table spans -512..511; a value beyond it is limited like its nearest entry.
    auto clip = [this](int64_t value) {
        return m_clipCentre[std::clamp<int64_t>(value, -512, 511)];
    };
    if (!(b[8] | b[16] | b[24] | b[32] | b[40] | b[48] | b[56])) {
        const int16_t value = clip((b[0] + 32) >> 6);
        for (int row = 0; row < 8; ++row) {
            b[8 * row] = value;
        }
        return;
    }
    int64_t out[8];
    idctButterflies(
        {b[0] * int64_t(256) + 8192, b[32] * int64_t(256), b[48], b[16], b[8], b[56], b[40], b[24]},
        kColumnStages, out);
    for (int i = 0; i < 8; ++i) {
        b[8 * i] = clip(out[i] >> 14);
    }
}

void CxImageDecoder::IDCT(int16_t* block) {
    for (int row = 0; row < 8; ++row) {
        idctrow(block + 8 * row);
    }
    for (int column = 0; column < 8; ++column) {
        idctcol(block + column);
    }
}

void CxImageDecoder::putBlockDataToMacroBlock(int16_t* macroblock, int16_t* block, int position) {
    if (position >= 5 && position <= 6) {
        std::copy(block, block + 64, macroblock);
        return;
    }
    if (position < 1 || position > 4) {
        return;
    }
    const int left = (position - 1) % 2 * 8;
    const int top = (position - 1) / 2 * 8;
    for (int row = 0; row < 8; ++row) {
        std::copy(block + 8 * row, block + 8 * row + 8, macroblock + (top + row) * 16 + left);
    }
}

void CxImageDecoder::convertYUVToRGBBlock(int16_t* y, int16_t* i, int16_t* q, uint8_t* red,
                                          uint8_t* green, uint8_t* blue) {
    yiqToRgb(y, i, q, red, green, blue);
}

void CxImageDecoder::putRGBBlock(uint8_t* red, uint8_t* green, uint8_t* blue, uint8_t* blockRed,
                                 uint8_t* blockGreen, uint8_t* blockBlue, int column, int row,
                                 int width, int height) {
    const int top = 16 * row;
    const int left = 16 * column;
    const int rows = std::min(16, height - top);
    const int columns = std::min(16, width - left);
    for (int y = 0; y < rows; ++y) {
        const size_t target = static_cast<size_t>(top + y) * static_cast<size_t>(width) + left;
        if (columns == 16) {
            // Whole rows, the case of every macroblock but those of the right edge: copies of a
            // fixed length that the compiler makes plain moves.
            std::memcpy(red + target, blockRed + 16 * y, 16);
            std::memcpy(green + target, blockGreen + 16 * y, 16);
            std::memcpy(blue + target, blockBlue + 16 * y, 16);
            continue;
        }
        std::copy(blockRed + 16 * y, blockRed + 16 * y + columns, red + target);
        std::copy(blockGreen + 16 * y, blockGreen + 16 * y + columns, green + target);
        std::copy(blockBlue + 16 * y, blockBlue + 16 * y + columns, blue + target);
    }
}
