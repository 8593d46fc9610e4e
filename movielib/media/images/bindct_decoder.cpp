// Decoding of the BinDCT device image "VYI" (image type 22): plain DC bytes, one AC stream for
// all blocks, an integer inverse BinDCT and BT.601 YCbCr to RGB.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "CxImageDecoder.h"
#include "alpha_plane.h"
#include "bindct_transform.h"
#include "dct_tables.h"
#include "device_image_limits.h"

using namespace halvane::images;

namespace {

// The header length. DC bytes start here, and quality is the header's last byte, at 12.
constexpr size_t kDcAreaOffset = 13;
// One DC byte per block, six blocks per macroblock.
constexpr uint64_t kDcBytesPerMacroblock = 6;
// Every block's AC codes end with the 4-bit end-of-block.
constexpr uint64_t kMinAcBitsPerMacroblock = 6 * 4;
// Quality selects a row of kBinDctShift; larger values are refused.
constexpr uint8_t kHighestQuality = 7;

uint32_t readBigEndian(const uint8_t* at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = value << 8 | at[i];
    }
    return value;
}

// The AC stream expanded to one byte (0 or 1) per bit; reading never passes its end.
class AcBits {
public:
    // One byte per bit costs eight times the stream in memory, but it lets peek read bits without
    // shifting. At least 1 byte is allocated, so an empty stream still succeeds.
    bool expand(const uint8_t* stream, size_t bytes) {
        m_bits = static_cast<uint8_t*>(std::malloc(std::max<size_t>(bytes * 8, 1)));
        if (!m_bits) {
            return false;
        }
        for (size_t i = 0; i < bytes; ++i) {
            for (int bit = 0; bit < 8; ++bit) {
                m_bits[8 * i + bit] = (stream[i] >> (7 - bit)) & 1;
            }
        }
        m_count = bytes * 8;
        return true;
    }
    // The bits are freed with the state, so every return from DecodeBinDCTImage releases them.
    ~AcBits() { std::free(m_bits); }

    size_t remaining() const { return m_count - m_cursor; }
    // The next n bits (at most 16); bits past the end read as 0 without moving past it.
    uint16_t peek(unsigned n) const {
        uint16_t value = 0;
        for (unsigned i = 0; i < n; ++i) {
            const size_t at = m_cursor + i;
            value = static_cast<uint16_t>(value << 1 | (at < m_count ? m_bits[at] : 0));
        }
        return value;
    }
    bool take(unsigned n, uint16_t& value) {
        if (n > remaining()) {
            return false;
        }
        value = peek(n);
        m_cursor += n;
        return true;
    }

private:
    uint8_t* m_bits = nullptr;
    size_t m_count = 0;
    size_t m_cursor = 0;
};

struct BinDctState {
    uint16_t quality = 0;
    const uint8_t* dcCursor = nullptr;
    AcBits acBits;
};

// One block's DC byte and AC codes, dequantised into natural order. Fails when the AC bits end
// before the end-of-block or the coefficients would pass position 63.
bool decodeBlock(BinDctState& state, int16_t* coefficients) {
    // The quality was checked against kHighestQuality, which keeps this row inside the table.
    const uint8_t* shifts = kBinDctShift[state.quality];
    std::fill(coefficients, coefficients + 64, int16_t(0));
    // The DC area, 6 bytes per macroblock, was checked to lie inside the blob before decoding
    // starts.
    coefficients[0] = static_cast<int16_t>(*state.dcCursor++ << shifts[0]);
    unsigned position = 1;
    for (;;) {
        const HuffmanMatch code = matchAcCode(state.acBits.peek(16));
        uint16_t bits = 0;
        // A match length of 0 means the window matched no code.
        if (code.length == 0) {
            // Sixteen 1 bits form no code and are skipped.
            if (!state.acBits.take(16, bits)) {
                return false;
            }
            continue;
        }
        if (!state.acBits.take(code.length, bits)) {
            return false;
        }
        if (code.value == kEndOfBlock) {
            return true;
        }
        // A zero-run code skips 16 positions. Reaching exactly 64 is allowed, but then only
        // end-of-block can follow, since any coefficient fails the check below.
        if (code.value == kZeroRunLength) {
            position += 16;
            if (position > 64) {
                return false;
            }
            continue;
        }
        // The low nibble is the number of extra bits and the high nibble the zeros before the
        // coefficient. Value 0x23 at position 1 skips 2 zeros, places 3 bits at zigzag position 3
        // and leaves position at 4.
        const unsigned size = code.value & 15;
        position += code.value >> 4;
        if (position > 63 || !state.acBits.take(size, bits)) {
            return false;
        }
        const unsigned natural = kZigzagToNatural[position++];
        // Scales by the shift for the natural position, which undoes the encoder's right shift.
        coefficients[natural] =
            static_cast<int16_t>(extendExtraBits(bits, size) * (1 << shifts[natural]));
    }
}

uint8_t limit(int value) {
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// Edge macroblocks are cut to the image, so padding samples are decoded but never stored.
void putMacroblock(const int16_t (*blocks)[64], int column, int row, unsigned width,
                   unsigned height, uint8_t* red, uint8_t* green, uint8_t* blue) {
    const unsigned left = 16u * column;
    const unsigned top = 16u * row;
    const unsigned rows = std::min(16u, height - top);
    const unsigned columns = std::min(16u, width - left);
    for (unsigned y = 0; y < rows; ++y) {
        const size_t target = static_cast<size_t>(top + y) * width + left;
        for (unsigned x = 0; x < columns; ++x) {
            // Luma comes from whichever of the four luma blocks holds (x, y); chroma has one
            // sample per 2 x 2 square.
            const int luma = blocks[(y / 8) * 2 + x / 8][(y % 8) * 8 + x % 8];
            const int chroma = (y / 2) * 8 + x / 2;
            // BT.601 in fixed point with a scale of 1024, where 1192 / 1024 is about 1.164. Y 235
            // with neutral chroma gives (219 × 1192) >> 10 = 254.
            const int scaledLuma = (luma - 16) * 1192;
            const int cb = blocks[4][chroma] - 128;
            const int cr = blocks[5][chroma] - 128;
            red[target + x] = limit((scaledLuma + 1634 * cr) >> 10);
            green[target + x] = limit((scaledLuma - 400 * cb - 832 * cr) >> 10);
            blue[target + x] = limit((scaledLuma + 2066 * cb) >> 10);
        }
    }
}

// Frees and nulls each plane, so after a failure the caller sees null planes. Planes not yet
// allocated were nulled at the start, and freeing null does nothing.
void releasePlanes(uint8_t** planes[3]) {
    for (int p = 0; p < 3; ++p) {
        std::free(*planes[p]);
        *planes[p] = nullptr;
    }
}

uint8_t DecodeBinDCTImage(const uint8_t* data, unsigned size, uint16_t* width, uint16_t* height,
                          uint8_t* quality, uint8_t** red, uint8_t** green, uint8_t** blue,
                          uint8_t** alpha, uint8_t headerOnly) {
    // Every output is nulled first, so each failure path leaves nulls behind.
    uint8_t** outputs[4] = {red, green, blue, alpha};
    for (uint8_t** output : outputs) {
        if (output) {
            *output = nullptr;
        }
    }
    // Eight bytes cover the magic, version, width and height.
    if (!data || size < 8 || std::memcmp(data, "VYI", 3) != 0) {
        return 0;
    }
    const uint8_t version = data[3];
    const uint16_t imageWidth = static_cast<uint16_t>(readBigEndian(data + 4, 2));
    const uint16_t imageHeight = static_cast<uint16_t>(readBigEndian(data + 6, 2));
    if (width) {
        *width = imageWidth;
    }
    if (height) {
        *height = imageHeight;
    }
    // A header-only call stops here, before quality and the sizes are checked.
    if (headerOnly) {
        return 1;
    }
    // All four outputs are required even for an image without alpha, and 13 bytes are needed to
    // reach the quality byte.
    if (!red || !green || !blue || !alpha || size < kDcAreaOffset) {
        return 0;
    }
    BinDctState state;
    state.quality = data[12];
    if (state.quality > kHighestQuality) {
        return 0;
    }
    if (quality) {
        *quality = static_cast<uint8_t>(state.quality);
    }

    // Every size below comes from the header: check it against the bytes present before
    // anything is allocated.
    const uint64_t macroblocks = macroblockCount(imageWidth, imageHeight);
    // With one macroblock, the length starts at 13 + 6 = 19. With version 2 it takes bytes 19..22,
    // and the AC stream starts at 23.
    const uint64_t lengthOffset = kDcAreaOffset + kDcBytesPerMacroblock * macroblocks;
    const int lengthBytes = version == 2 ? 4 : 2;
    // macroblocks × 256 is the padded pixel count, capped before anything is allocated.
    if (macroblocks * 256 > kMaxLossyPaddedPixels || lengthOffset + lengthBytes > size) {
        return 0;
    }
    const uint64_t acLength = readBigEndian(data + lengthOffset, lengthBytes);
    const uint64_t acStart = lengthOffset + lengthBytes;
    // The AC stream must fit in the blob and hold at least the 4-bit end-of-block of every block.
    if (acStart + acLength > size || acLength * 8 < kMinAcBitsPerMacroblock * macroblocks) {
        return 0;
    }
    // Any bytes after the AC stream mean an alpha plane, found at the offset held in bytes 8..11.
    const bool hasAlpha = acStart + acLength < size;
    const uint32_t alphaOffset = readBigEndian(data + 8, 4);

    state.dcCursor = data + kDcAreaOffset;
    if (!state.acBits.expand(data + acStart, static_cast<size_t>(acLength))) {
        return 0;
    }
    uint8_t** planes[3] = {red, green, blue};
    const size_t samples = static_cast<size_t>(imageWidth) * imageHeight;
    for (uint8_t** plane : planes) {
        *plane = static_cast<uint8_t*>(std::calloc(std::max<size_t>(samples, 1), 1));
        if (!*plane) {
            releasePlanes(planes);
            return 0;
        }
    }

    // The macroblock grid covers the image size padded up to a multiple of 16.
    const int columns = static_cast<int>(paddedTo16(imageWidth) / 16);
    const int rows = static_cast<int>(paddedTo16(imageHeight) / 16);
    // Four luma blocks, then Cb and Cr, in stream order.
    int16_t blocks[6][64];
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            for (auto& block : blocks) {
                if (!decodeBlock(state, block)) {
                    releasePlanes(planes);
                    return 0;
                }
                inverseBinDct(block);
            }
            putMacroblock(blocks, column, row, imageWidth, imageHeight, *red, *green, *blue);
        }
    }
    // With no trailing bytes, *alpha stays null and the image still succeeds.
    if (hasAlpha) {
        *alpha = decodeAlphaPlane(data, size, alphaOffset, imageWidth, imageHeight);
        if (!*alpha) {
            releasePlanes(planes);
            return 0;
        }
    }
    return 1;
}

} // namespace

uint8_t CxImageDecoder::DecodePixelsOfBinDCT(const uint8_t* data, unsigned size, uint16_t* width,
                                             uint16_t* height, uint8_t* quality, uint8_t** red,
                                             uint8_t** green, uint8_t** blue, uint8_t** alpha,
                                             uint8_t headerOnly) {
    return DecodeBinDCTImage(data, size, width, height, quality, red, green, blue, alpha,
                             headerOnly);
}
