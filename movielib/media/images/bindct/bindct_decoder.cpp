// Decoding of the BinDCT device image "VYI" (image type 22): plain DC bytes, one AC stream for
// all blocks, an integer inverse BinDCT and BT.601 YCbCr to RGB.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "CxImageDecoder.h"
#include "bindct_transform.h"
#include "media/images/alpha/alpha_plane.h"
#include "media/images/lossy/dct_tables.h"
#include "media/images/lossy/device_image_limits.h"

using namespace halvane::images;

namespace {

constexpr size_t kDcAreaOffset = 13;
constexpr uint64_t kDcBytesPerMacroblock = 6;
// Every block's AC codes end with the 4-bit end-of-block.
constexpr uint64_t kMinAcBitsPerMacroblock = 6 * 4;
constexpr uint8_t kHighestQuality = 7;

uint32_t readBigEndian(const uint8_t* at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = value << 8 | at[i];
    }
    return value;
}

// The AC stream read in place, most significant bit of each byte first; reading never passes
// its end. A window of the next bits comes from the three bytes that hold it, so that a code is
// looked up without taking its bits one at a time.
class AcBits {
public:
    void start(const uint8_t* stream, size_t bytes) {
        m_stream = stream;
        m_bytes = bytes;
        m_count = bytes * 8;
        m_cursor = 0;
    }

    size_t remaining() const { return m_count - m_cursor; }
    // The next n bits (at most 16); bits past the end read as 0 without moving past it.
    uint16_t peek(unsigned n) const {
        if (n == 0) {
            return 0;
        }
        const size_t first = m_cursor / 8;
        uint32_t window = 0;
        for (size_t i = first; i < first + 3; ++i) {
            window = window << 8 | (i < m_bytes ? m_stream[i] : 0u);
        }
        // The bit at the cursor becomes bit 23 of the 24-bit window.
        window = (window << (m_cursor % 8)) & 0xFFFFFFu;
        return static_cast<uint16_t>(window >> (24 - n));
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
    const uint8_t* m_stream = nullptr;
    size_t m_bytes = 0;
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
    const uint8_t* shifts = kBinDctShift[state.quality];
    std::fill(coefficients, coefficients + 64, int16_t(0));
    coefficients[0] = static_cast<int16_t>(*state.dcCursor++ << shifts[0]);
    unsigned position = 1;
    for (;;) {
        const HuffmanMatch code = matchAcCode(state.acBits.peek(16));
        uint16_t bits = 0;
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
        if (code.value == kZeroRunLength) {
            position += 16;
            if (position > 64) {
                return false;
            }
            continue;
        }
        const unsigned size = code.value & 15;
        position += code.value >> 4;
        if (position > 63 || !state.acBits.take(size, bits)) {
            return false;
        }
        const unsigned natural = kZigzagToNatural[position++];
        coefficients[natural] =
            static_cast<int16_t>(extendExtraBits(bits, size) * (1 << shifts[natural]));
    }
}

uint8_t limit(int value) {
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

void putMacroblock(const int16_t (*blocks)[64], int column, int row, unsigned width,
                   unsigned height, uint8_t* red, uint8_t* green, uint8_t* blue) {
    const unsigned left = 16u * column;
    const unsigned top = 16u * row;
    const unsigned rows = std::min(16u, height - top);
    const unsigned columns = std::min(16u, width - left);
    for (unsigned y = 0; y < rows; ++y) {
        const size_t target = static_cast<size_t>(top + y) * width + left;
        for (unsigned x = 0; x < columns; ++x) {
            const int luma = blocks[(y / 8) * 2 + x / 8][(y % 8) * 8 + x % 8];
            const int chroma = (y / 2) * 8 + x / 2;
            const int scaledLuma = (luma - 16) * 1192;
            const int cb = blocks[4][chroma] - 128;
            const int cr = blocks[5][chroma] - 128;
            red[target + x] = limit((scaledLuma + 1634 * cr) >> 10);
            green[target + x] = limit((scaledLuma - 400 * cb - 832 * cr) >> 10);
            blue[target + x] = limit((scaledLuma + 2066 * cb) >> 10);
        }
    }
}

// Where the parts of a "VYI" blob lie, every size checked against the bytes present.
struct VyiLayout {
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t quality = 0;
    uint64_t acStart = 0;
    uint64_t acLength = 0;
    uint32_t alphaOffset = 0;
    bool hasAlpha = false;
};

bool hasVyiSize(const uint8_t* data, unsigned size) {
    return data && size >= 8 && std::memcmp(data, "VYI", 3) == 0;
}

bool readVyiLayout(const uint8_t* data, unsigned size, VyiLayout& layout) {
    layout.width = static_cast<uint16_t>(readBigEndian(data + 4, 2));
    layout.height = static_cast<uint16_t>(readBigEndian(data + 6, 2));
    if (size < kDcAreaOffset) {
        return false;
    }
    layout.quality = data[12];
    if (layout.quality > kHighestQuality) {
        return false;
    }
    const uint64_t macroblocks = macroblockCount(layout.width, layout.height);
    const uint64_t lengthOffset = kDcAreaOffset + kDcBytesPerMacroblock * macroblocks;
    // Version 2 stores the AC length in 4 bytes, every other version in 2.
    const int lengthBytes = data[3] == 2 ? 4 : 2;
    if (macroblocks * 256 > kMaxImagePixels || lengthOffset + lengthBytes > size) {
        return false;
    }
    layout.acLength = readBigEndian(data + lengthOffset, lengthBytes);
    layout.acStart = lengthOffset + lengthBytes;
    if (layout.acStart + layout.acLength > size ||
        layout.acLength * 8 < kMinAcBitsPerMacroblock * macroblocks) {
        return false;
    }
    layout.hasAlpha = layout.acStart + layout.acLength < size;
    layout.alphaOffset = readBigEndian(data + 8, 4);
    return true;
}

bool decodeMacroblocks(BinDctState& state, const VyiLayout& layout, uint8_t* red, uint8_t* green,
                       uint8_t* blue) {
    const int columns = static_cast<int>(paddedTo16(layout.width) / 16);
    const int rows = static_cast<int>(paddedTo16(layout.height) / 16);
    int16_t blocks[6][64];
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            for (auto& block : blocks) {
                if (!decodeBlock(state, block)) {
                    return false;
                }
                inverseBinDct(block);
            }
            putMacroblock(blocks, column, row, layout.width, layout.height, red, green, blue);
        }
    }
    return true;
}

void releasePlanes(uint8_t** planes[3]) {
    for (int p = 0; p < 3; ++p) {
        std::free(*planes[p]);
        *planes[p] = nullptr;
    }
}

uint8_t decodeBinDCTImage(const uint8_t* data, unsigned size, uint16_t* width, uint16_t* height,
                          uint8_t* quality, uint8_t** red, uint8_t** green, uint8_t** blue,
                          uint8_t** alpha, uint8_t headerOnly) {
    uint8_t** planes[3] = {red, green, blue};
    for (uint8_t** output : {red, green, blue, alpha}) {
        if (output) {
            *output = nullptr;
        }
    }
    if (!hasVyiSize(data, size)) {
        return 0;
    }
    VyiLayout layout;
    const bool complete = readVyiLayout(data, size, layout);
    if (width) {
        *width = layout.width;
    }
    if (height) {
        *height = layout.height;
    }
    if (headerOnly) {
        return 1;
    }
    if (quality && size >= kDcAreaOffset) {
        *quality = layout.quality;
    }
    if (!complete || !red || !green || !blue || !alpha) {
        return 0;
    }

    BinDctState state;
    state.quality = layout.quality;
    state.dcCursor = data + kDcAreaOffset;
    state.acBits.start(data + layout.acStart, static_cast<size_t>(layout.acLength));
    const size_t samples = std::max<size_t>(static_cast<size_t>(layout.width) * layout.height, 1);
    for (uint8_t** plane : planes) {
        *plane = static_cast<uint8_t*>(std::calloc(samples, 1));
        if (!*plane) {
            releasePlanes(planes);
            return 0;
        }
    }
    if (!decodeMacroblocks(state, layout, *red, *green, *blue)) {
        releasePlanes(planes);
        return 0;
    }
    if (layout.hasAlpha) {
        *alpha = decodeAlphaPlane(data, size, layout.alphaOffset, layout.width, layout.height);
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
    return decodeBinDCTImage(data, size, width, height, quality, red, green, blue, alpha,
                             headerOnly);
}
