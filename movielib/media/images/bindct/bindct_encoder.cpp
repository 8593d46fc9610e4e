// Encoder of the BinDCT device image ("VYI", "VYR").

#include "bindct_encoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "bindct_transform.h"
#include "media/images/lossy/dct_tables.h"

using namespace halvane::images;

namespace {

// One DC byte for each of a macroblock's six blocks: four luma, then Cb and Cr.
constexpr int kDcBytesPerMacroblock = 6;
// The AC length field is 4 bytes wide, the width the decoder reads for version 2.
constexpr int kAcLengthBytes = 4;
// This replaces the version byte that the header writes, so that decoders read a 4-byte AC length.
constexpr uint8_t kWrittenVersion = 2;

// Copies the 8 x 8 block whose top-left sample is (x, y), with stride samples per row; EncodeImage
// only asks for blocks inside the padded planes.
void gatherBlock(const int16_t* plane, int stride, int x, int y, int16_t* block) {
    for (int row = 0; row < 8; ++row) {
        const int16_t* source = plane + static_cast<size_t>(y + row) * stride + x;
        std::copy(source, source + 8, block + 8 * row);
    }
}

} // namespace

VyLossyEncoderBinDCT::VyLossyEncoderBinDCT(const uint8_t* red, const uint8_t* green,
                                           const uint8_t* blue, int width, int height,
                                           unsigned quality)
    : VyLossyEncoder(red, green, blue, width, height, quality) {}

VyLossyEncoderBinDCT::~VyLossyEncoderBinDCT() = default;

// Calling it twice restores both pairs, so each AC write is bracketed by two calls.
void VyLossyEncoderBinDCT::swapWriterWithAcStream() {
    std::swap(m_writePosition, m_acWritePosition);
    std::swap(m_outputSize, m_acSize);
}

void VyLossyEncoderBinDCT::Encode() {
    const uint64_t macroblockCount = macroblocks();
    // The 13 header bytes are the magic, version, width, height, a 4-byte alpha offset and
    // quality; a region adds its 16-bit x and y.
    const size_t headerSize = m_regionFlag ? 17 : 13;
    const size_t dcAreaSize = static_cast<size_t>(kDcBytesPerMacroblock * macroblockCount);
    // A block's AC codes take at most 1642 bits: 63 codes of at most 26 bits and the
    // end-of-block.
    const uint64_t colourBytes =
        headerSize + dcAreaSize + kAcLengthBytes + (9852 * macroblockCount + 7) / 8;
    if (!allocateOutput(colourBytes) || !allocatePlanes()) {
        discardOutput();
        return;
    }
    // DC bytes are produced while the AC stream is written, before the header exists, so they
    // gather here and are copied into place afterwards.
    uint8_t* dcArea = static_cast<uint8_t*>(std::malloc(std::max<size_t>(dcAreaSize, 1)));
    if (!dcArea) {
        discardOutput();
        return;
    }
    // The AC stream is written straight to its final place, behind the header, the DC area and the
    // length field.
    m_acStreamStart = m_output + headerSize + dcAreaSize + kAcLengthBytes;
    m_dcWritePosition = dcArea;
    // The colour conversion reads the padded source planes, so padding must come first.
    padSourcePlanes();
    ConvertColorSpace();

    m_acWritePosition = m_acStreamStart;
    m_acSize = 0;
    // While the writer is swapped, PutBits writes into the AC stream. FlushBits must run before
    // swapping back so the last bits land there, and m_acSize then holds the stream's byte count.
    swapWriterWithAcStream();
    EncodeImage();
    FlushBits();
    swapWriterWithAcStream();

    // The accumulator is reset to empty so the header starts on a fresh byte at the start of the
    // output.
    m_bitAccumulator = 0;
    m_freeBits = 32;
    m_writePosition = m_output;
    m_outputSize = 0;
    WriteHeader();
    FlushBits();

    // Fills the gap between the header and the AC length with the gathered DC bytes.
    std::memcpy(m_output + headerSize, dcArea, dcAreaSize);
    std::free(dcArea);
    m_dcWritePosition = nullptr;
    // The header wrote version 1; the 4-byte AC length needs version 2.
    m_output[3] = kWrittenVersion;
    writeBigEndian32(m_output + headerSize + dcAreaSize, static_cast<uint32_t>(m_acSize));
    const size_t total = headerSize + dcAreaSize + kAcLengthBytes + static_cast<size_t>(m_acSize);
    m_outputSize = static_cast<int32_t>(total);
    // The 4 bytes that end one byte before quality are the alpha offset. It is set to the total
    // size, so an alpha plane appended afterwards starts right behind the AC stream.
    writeBigEndian32(m_output + headerSize - 5, static_cast<uint32_t>(total));
    // Leaves the writer at the end, where a following write such as an alpha plane goes.
    m_writePosition = m_output + total;
}

void VyLossyEncoderBinDCT::WriteHeader() {
    PutBits(8, 'V');
    PutBits(8, 'Y');
    if (m_regionFlag) {
        PutBits(8, 'R');
        PutBits(8, 1);
        PutBits(16, static_cast<uint32_t>(m_regionX));
        PutBits(16, static_cast<uint32_t>(m_regionY));
    } else {
        PutBits(8, 'I');
        PutBits(8, 1);
    }
    PutBits(16, static_cast<uint32_t>(m_width));
    PutBits(16, static_cast<uint32_t>(m_height));
    // The alpha offset, filled in once the AC stream is written.
    PutBits(16, 0);
    PutBits(16, 0);
    PutBits(8, m_quality);
}

// BT.601 luma from each padded pixel, offset by 16: white (255, 255, 255) gives 219 + 16 = 235.
void VyLossyEncoderBinDCT::ConvertColorSpace() {
    const size_t width = static_cast<size_t>(m_paddedWidth);
    const size_t pixels = width * static_cast<size_t>(m_paddedHeight);
    for (size_t p = 0; p < pixels; ++p) {
        const int luma = static_cast<int>(m_paddedRed[p] * 0.257 + m_paddedGreen[p] * 0.504 +
                                          m_paddedBlue[p] * 0.098);
        m_y[p] = static_cast<int16_t>(std::clamp(luma + 16, 0, 255));
    }
    const size_t halfWidth = width / 2;
    // Chroma is taken once per 2 x 2 square, at half resolution. The sums from quadSums are scaled
    // by a quarter, and equal red, green and blue give 128 for both Cb and Cr.
    for (int y = 0; y < m_paddedHeight; y += 2) {
        for (size_t x = 0; x < width; x += 2) {
            const size_t p = static_cast<size_t>(y) * width + x;
            const QuadSums sums = quadSums(p);
            const int cb =
                128 - static_cast<int>(sums.green * 0.291 * 0.25 + sums.red * 0.148 * 0.25 +
                                       sums.blue * -0.439 * 0.25);
            const int cr =
                128 - static_cast<int>(sums.red * -0.439 * 0.25 + sums.green * 0.368 * 0.25 +
                                       sums.blue * 0.071 * 0.25);
            const size_t half = static_cast<size_t>(y / 2) * halfWidth + x / 2;
            m_i[half] = static_cast<int16_t>(std::clamp(cb, 0, 255));
            m_q[half] = static_cast<int16_t>(std::clamp(cr, 0, 255));
        }
    }
}

// Forward transform, then quantisation by a right shift of shifts[position] in all. The first 3
// bits go first, then the rest is shifted off the magnitude, so negatives round toward zero as
// positives do. A coefficient of 640 with a shift of 5 becomes 80, then 20, which the decoder
// scales back to 640.
void VyLossyEncoderBinDCT::codeBlock(int16_t* block, const uint8_t* shifts) {
    forwardBinDct(block);
    for (int position = 0; position < 64; ++position) {
        const int value = static_cast<int16_t>(block[position] >> 3);
        const int magnitude = (value < 0 ? -value : value) >> (shifts[position] - 3);
        block[position] = static_cast<int16_t>(value < 0 ? -magnitude : magnitude);
    }
    int16_t list[kRunLevelListLength];
    const int pairCount = buildRunLevelList(block, list);
    *m_dcWritePosition++ = static_cast<uint8_t>(std::clamp<int>(list[0], 0, 255));
    writeAcPairs(list + 1, pairCount);
}

// For each macroblock, four luma blocks go left to right and top to bottom, then Cb, then Cr, the
// order in which the decoder fills its six blocks.
void VyLossyEncoderBinDCT::EncodeImage() {
    const uint8_t* shifts = kBinDctShift[m_quality];
    const int halfWidth = m_paddedWidth / 2;
    int16_t block[64];
    for (int m = 0; m < m_paddedHeight / 16; ++m) {
        for (int n = 0; n < m_paddedWidth / 16; ++n) {
            const int quarters[4][2] = {{0, 0}, {8, 0}, {0, 8}, {8, 8}};
            for (const auto& quarter : quarters) {
                gatherBlock(m_y, m_paddedWidth, 16 * n + quarter[0], 16 * m + quarter[1], block);
                codeBlock(block, shifts);
            }
            gatherBlock(m_i, halfWidth, 8 * n, 8 * m, block);
            codeBlock(block, shifts);
            gatherBlock(m_q, halfWidth, 8 * n, 8 * m, block);
            codeBlock(block, shifts);
        }
    }
}
