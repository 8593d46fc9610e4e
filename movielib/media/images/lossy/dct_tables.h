#pragma once

// Tables of the two lossy device image codings: zigzag order, quantiser shifts, Huffman codes.

#include <cstdint>

// Tables shared by the two lossy device image codings: the T.81 zigzag order, the quantiser
// shift tables of both codings and the Huffman codes of T.81 Annex K (luminance DC, Table K.3;
// luminance AC, Table K.5), which both codings use for every component.
namespace halvane::images {

// Zigzag index -> natural position (row * 8 + column).
extern const uint8_t kZigzagToNatural[64];

// Shift per natural position, indexed [quality][position].
extern const uint8_t kDctLuminanceShift[8][64];
extern const uint8_t kDctChrominanceShift[8][64];
extern const uint8_t kBinDctShift[8][64];

struct HuffmanCode {
    uint16_t bits;
    uint8_t length; // 0: no code
};

// Encoder side: the DC code of each size 0..11 and the AC code of each (run << 4 | size).
const HuffmanCode& dcCode(unsigned size);
const HuffmanCode& acCode(unsigned run, unsigned size);
constexpr uint8_t kEndOfBlock = 0x00;
constexpr uint8_t kZeroRunLength = 0xF0;

// Decoder side: a canonical code looked up from a 16-bit window of the next bits, most
// significant first.
struct HuffmanMatch {
    uint8_t value;  // the DC size, or run << 4 | size for AC
    uint8_t length; // bits of the code; 0 when the window starts with no code
};
HuffmanMatch matchDcCode(uint16_t window);
HuffmanMatch matchAcCode(uint16_t window);

// Number of bits of |value| (the JPEG size category); 0 for 0.
inline unsigned magnitudeSize(int value) {
    const auto magnitude = static_cast<unsigned>(value < 0 ? -value : value);
    return magnitude ? 32 - static_cast<unsigned>(__builtin_clz(magnitude)) : 0;
}

// Index of the lowest set bit of a non-zero mask.
inline int lowestSetBit(uint64_t mask) {
    return __builtin_ctzll(mask);
}

// The extra bits that follow a code of `size`: the value itself when positive, the value minus 1
// in `size` low bits when negative.
inline uint32_t extraBits(int value, unsigned size) {
    return static_cast<uint32_t>(value < 0 ? value - 1 : value) & ((1u << size) - 1);
}

// Extends `size` extra bits to a signed value as JPEG does.
inline int extendExtraBits(unsigned bits, unsigned size) {
    return bits >= (1u << (size - 1)) ? static_cast<int>(bits)
                                      : static_cast<int>(bits) - static_cast<int>((1u << size) - 1);
}

// DC predictors of one component: the previous macroblock of the row, or at a row start the
// first macroblock of the row above.
struct DcPredictor {
    int16_t previous = 0;
    int16_t rowStart = 0;

    int16_t predict(bool firstInRow) const { return firstInRow ? rowStart : previous; }
    void update(int16_t dc, bool firstInRow) {
        previous = dc;
        if (firstInRow) {
            rowStart = dc;
        }
    }
};

} // namespace halvane::images
