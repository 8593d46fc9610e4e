// Encoder of the DCT device image, and the padding and quality that the BinDCT encoder shares.

#include "lossy_encoder.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dct_tables.h"
#include "device_image_limits.h"
#include "media/images/alpha/alpha_plane.h"

using namespace halvane::images;

namespace {

// Higher qualities are lowered to this value, the last row of the [8][64] shift tables.
constexpr unsigned kHighestQuality = 7;

// Negative sizes and sizes above 65535 give 0, which allocateOutput treats as an unknown size when
// the dimension itself is non-zero. Otherwise the size is rounded up to a multiple of 16, so 100
// gives 112 and 65535 gives 65536.
int paddedSize(int size) {
    if (size < 0 || static_cast<uint64_t>(size) > std::numeric_limits<uint16_t>::max()) {
        return 0;
    }
    return static_cast<int>(paddedTo16(static_cast<uint64_t>(size)));
}

// Bit i set when values[i] is not 0, for 64 values.
uint64_t nonZeroMask(const int16_t* values) {
#if defined(__SSE2__)
    uint64_t mask = 0;
    const __m128i zero = _mm_setzero_si128();
    // For each group of 16 values, the compare makes 0xFFFF in every zero lane, and the saturating
    // pack turns each of those into a 0xFF byte. movemask then gives 16 bits, and their inverse
    // marks the non-zero values, the same mask the plain loop builds.
    for (int group = 0; group < 4; ++group) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + 16 * group));
        const __m128i high =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + 16 * group + 8));
        // Each 16-bit lane becomes one byte, 0xFF where the value is 0.
        const __m128i zeros =
            _mm_packs_epi16(_mm_cmpeq_epi16(low, zero), _mm_cmpeq_epi16(high, zero));
        const auto isZero = static_cast<uint32_t>(_mm_movemask_epi8(zeros));
        mask |= uint64_t{~isZero & 0xFFFFu} << (16 * group);
    }
    return mask;
#else
    uint64_t mask = 0;
    for (int index = 0; index < 64; ++index) {
        mask |= uint64_t{values[index] != 0} << index;
    }
    return mask;
#endif
}

// Natural position -> zigzag index.
struct NaturalToZigzag {
    uint8_t index[64];
    NaturalToZigzag() {
        for (int zigzag = 0; zigzag < 64; ++zigzag) {
            index[kZigzagToNatural[zigzag]] = static_cast<uint8_t>(zigzag);
        }
    }
};
const NaturalToZigzag kNaturalToZigzag;

// The mask of the non-zero values in zigzag order: one step per non-zero value, of which a
// quantised block has few.
uint64_t zigzagOrder(uint64_t naturalMask) {
    uint64_t zigzagMask = 0;
    // Each pass clears the lowest set bit. With the T.81 order, natural bits 0 and 8 (row 1,
    // column 0) become zigzag bits 0 and 2.
    for (; naturalMask; naturalMask &= naturalMask - 1) {
        zigzagMask |= uint64_t{1} << kNaturalToZigzag.index[lowestSetBit(naturalMask)];
    }
    return zigzagMask;
}

} // namespace

// The padded sizes are fixed here from the given width and height. They are 0 when a dimension is
// out of range, and allocateOutput later refuses the image on that basis.
VyLossyEncoder::VyLossyEncoder(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                               int width, int height, unsigned quality)
    : m_red(red), m_green(green), m_blue(blue), m_width(width), m_height(height),
      m_paddedWidth(paddedSize(width)), m_paddedHeight(paddedSize(height)),
      m_quality(std::min(quality, kHighestQuality)) {}

// Each pointer is freed with the call that allocated it. m_paddedCopies stays null when the source
// planes are used directly, and m_output is null after releaseOutput or discardOutput.
VyLossyEncoder::~VyLossyEncoder() {
    delete[] m_paddedCopies;
    delete[] m_y;
    delete[] m_i;
    delete[] m_q;
    std::free(m_output);
}

void VyLossyEncoder::SetRegion(int x, int y) {
    m_regionX = x;
    m_regionY = y;
    m_regionFlag = 1;
}

// If realloc fails, the larger block is handed over instead, and it is still valid.
uint8_t* VyLossyEncoder::releaseOutput() {
    // The block was sized for the worst case; the caller keeps only what was written.
    if (m_output && m_outputSize > 0) {
        if (void* fitted = std::realloc(m_output, static_cast<size_t>(m_outputSize))) {
            m_output = static_cast<uint8_t*>(fitted);
        }
    }
    uint8_t* output = m_output;
    m_output = nullptr;
    m_writePosition = nullptr;
    return output;
}

void VyLossyEncoder::Encode() {
    // Each 8 x 8 block codes to at most 1662 bits: a 20-bit DC, 63 AC codes of at most 26 bits
    // and the end-of-block.
    const uint64_t colourBytes = 13 + (9972 * macroblocks() + 7) / 8;
    if (!allocateOutput(colourBytes) || !allocatePlanes()) {
        discardOutput();
        return;
    }
    // The steps must run in this order. The conversion reads the padded planes, and the flush must
    // come before the size is stored at byte 8, so that the count includes the last partial word.
    padSourcePlanes();
    ConvertColorSpace();
    WriteHeader();
    EncodeImage();
    FlushBits();
    writeBigEndian32(m_output + 8, static_cast<uint32_t>(m_outputSize));
}

// The product is taken in 64 bits; two padded sides of 65536 would overflow an int.
uint64_t VyLossyEncoder::paddedPixels() const {
    return static_cast<uint64_t>(m_paddedWidth) * static_cast<uint64_t>(m_paddedHeight);
}

// Each sum lies in 0 to 1020. The pixels p, p + 1 and the same two one padded row down must all
// lie inside the padded planes.
VyLossyEncoder::QuadSums VyLossyEncoder::quadSums(size_t p) const {
    const size_t width = static_cast<size_t>(m_paddedWidth);
    auto sum = [p, width](const uint8_t* plane) {
        return plane[p] + plane[p + 1] + plane[p + width] + plane[p + width + 1];
    };
    return {sum(m_paddedRed), sum(m_paddedGreen), sum(m_paddedBlue)};
}

uint64_t VyLossyEncoder::macroblocks() const {
    return paddedPixels() / 256;
}

bool VyLossyEncoder::allocateOutput(uint64_t colourBytes) {
    // An image with a zero dimension is accepted and needs no planes. A non-zero dimension whose
    // padded size is 0 was out of range.
    const bool sizeKnown = m_width >= 0 && m_height >= 0 && (m_width == 0 || m_paddedWidth) &&
                           (m_height == 0 || m_paddedHeight);
    const bool hasPixels = m_width > 0 && m_height > 0;
    if (!sizeKnown || paddedPixels() > kMaxImagePixels ||
        (hasPixels && (!m_red || !m_green || !m_blue))) {
        return false;
    }
    const uint64_t samples = static_cast<uint64_t>(m_width) * static_cast<uint64_t>(m_height);
    // Slack for the last partial word of each flushed stream.
    const uint64_t total = colourBytes + alphaPlaneMaxBytes(samples) + 8;
    // The limit is INT32_MAX because m_outputSize and the size field are 32-bit.
    if (total > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        return false;
    }
    m_output = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(total)));
    m_writePosition = m_output;
    m_outputSize = 0;
    m_bitAccumulator = 0;
    m_freeBits = 32;
    return m_output != nullptr;
}

bool VyLossyEncoder::sourceIsPadded() const {
    return m_width > 0 && m_height > 0 && m_width == m_paddedWidth && m_height == m_paddedHeight;
}

bool VyLossyEncoder::allocatePlanes() {
    const size_t pixels = static_cast<size_t>(paddedPixels());
    if (sourceIsPadded()) {
        m_paddedRed = m_red;
        m_paddedGreen = m_green;
        m_paddedBlue = m_blue;
    } else {
        m_paddedCopies = new (std::nothrow) uint8_t[3 * pixels];
        if (m_paddedCopies) {
            m_paddedRed = m_paddedCopies;
            m_paddedGreen = m_paddedCopies + pixels;
            m_paddedBlue = m_paddedCopies + 2 * pixels;
        }
    }
    m_y = new (std::nothrow) int16_t[pixels];
    m_i = new (std::nothrow) int16_t[pixels / 4];
    m_q = new (std::nothrow) int16_t[pixels / 4];
    return m_paddedRed && m_paddedGreen && m_paddedBlue && m_y && m_i && m_q;
}

void VyLossyEncoder::discardOutput() {
    std::free(m_output);
    m_output = nullptr;
    m_writePosition = nullptr;
    m_outputSize = 0;
}

// Rows below the image repeat its last row, columns right of it each row's last sample.
void VyLossyEncoder::padSourcePlanes() {
    // For example, with width 20 the padded width is 32, so columns 20 to 31 repeat column 19, and
    // rows from m_height down repeat row m_height - 1.
    if (m_width == 0 || m_height == 0 || sourceIsPadded()) {
        return;
    }
    const uint8_t* sources[3] = {m_red, m_green, m_blue};
    const size_t pixels = static_cast<size_t>(paddedPixels());
    uint8_t* padded[3] = {m_paddedCopies, m_paddedCopies + pixels, m_paddedCopies + 2 * pixels};
    const size_t width = static_cast<size_t>(m_width);
    const size_t paddedWidth = static_cast<size_t>(m_paddedWidth);
    for (int plane = 0; plane < 3; ++plane) {
        for (int y = 0; y < m_paddedHeight; ++y) {
            const uint8_t* sourceRow = sources[plane] + std::min(y, m_height - 1) * width;
            uint8_t* row = padded[plane] + y * paddedWidth;
            std::copy(sourceRow, sourceRow + width, row);
            std::fill(row + width, row + paddedWidth, sourceRow[width - 1]);
        }
    }
}

void VyLossyEncoder::writeBigEndian32(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

void VyLossyEncoder::PutBits(int n, uint32_t value) {
    if (!m_writePosition || n <= 0 || n > 32) {
        return;
    }
    // The value is held in 64 bits so that the mask is correct for n = 32. Bits fill the
    // accumulator from the top.
    uint64_t bits = value & ((uint64_t(1) << n) - 1);
    // When the bits reach or pass the free room, their top m_freeBits bits complete the word,
    // which is written big-endian, and the rest carry over. For example, with 5 bits free and n =
    // 12, 5 bits finish the word and the other 7 sit at the top of a fresh word, leaving 25 bits
    // free.
    while (n >= m_freeBits) {
        const int rest = n - m_freeBits;
        m_bitAccumulator |= static_cast<uint32_t>(bits >> rest);
        writeBigEndian32(m_writePosition, m_bitAccumulator);
        m_writePosition += 4;
        m_outputSize += 4;
        m_bitAccumulator = 0;
        m_freeBits = 32;
        n = rest;
        bits &= (uint64_t(1) << n) - 1;
        if (n == 0) {
            return;
        }
    }
    m_freeBits -= n;
    m_bitAccumulator |= static_cast<uint32_t>(bits << m_freeBits);
}

void VyLossyEncoder::FlushBits() {
    if (!m_writePosition) {
        return;
    }
    // The used bits are rounded up to whole bytes, and the unused low bits of the last byte are 0.
    // For example, 13 used bits give 2 bytes.
    const int pendingBytes = (32 - m_freeBits + 7) / 8;
    for (int i = 0; i < pendingBytes; ++i) {
        *m_writePosition++ = static_cast<uint8_t>(m_bitAccumulator >> (24 - 8 * i));
    }
    m_outputSize += pendingBytes;
    m_bitAccumulator = 0;
    m_freeBits = 32;
}

// The AC values are found through a mask of the non-zero ones, so that the scan costs one step per
// value that is coded rather than one (and a hard-to-predict branch) per position.
int VyLossyEncoder::buildRunLevelList(const int16_t* block, int16_t* list) {
    list[0] = block[0];
    // Bit 0 is cleared because the DC is stored apart, in list[0].
    uint64_t nonZero = zigzagOrder(nonZeroMask(block)) & ~uint64_t{1};
    int pairs = 0;
    auto append = [&](int run, int level) {
        list[1 + 2 * pairs] = static_cast<int16_t>(run);
        list[2 + 2 * pairs] = static_cast<int16_t>(level);
        ++pairs;
    };
    int previous = 0;
    // For example, with non-zero zigzag indices 3 and 25, the first gives (2, v). The second has
    // 21 zeros before it and gives (15, 0), which stands for 16 zeros, then (5, v). The closing
    // (0, 0) makes 4 pairs. Zeros after the last non-zero value produce no pairs.
    while (nonZero) {
        const int index = lowestSetBit(nonZero);
        int zeros = index - previous - 1;
        for (; zeros >= 16; zeros -= 16) {
            append(15, 0);
        }
        append(zeros, block[kZigzagToNatural[index]]);
        previous = index;
        nonZero &= nonZero - 1;
    }
    append(0, 0);
    return pairs;
}

void VyLossyEncoder::writeAcPairs(const int16_t* pairs, int pairCount) {
    for (int p = 0; p < pairCount; ++p) {
        const unsigned run = static_cast<unsigned>(pairs[2 * p]);
        // Clamping to ±1023 keeps the size at 10 or below. The (15, 0) and (0, 0) pairs have size
        // 0, so acCode gives the zero-run-length and end-of-block codes with no extra bits. For
        // example, a level of -3 has size 2 and extra bits 00, and 3 has 11.
        const int level = std::clamp<int>(pairs[2 * p + 1], -1023, 1023);
        const unsigned size = magnitudeSize(level);
        // A code and its extra bits take at most 16 + 10 bits: one write.
        const HuffmanCode& code = acCode(run, size);
        PutBits(code.length + static_cast<int>(size),
                uint32_t{code.bits} << size | extraBits(level, size));
    }
}
