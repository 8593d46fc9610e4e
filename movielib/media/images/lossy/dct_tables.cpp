// Tables of the two lossy device image codings: zigzag order, quantiser shifts, Huffman codes.

#include "dct_tables.h"

#include <array>
#include <cstddef>

namespace halvane::images {

const uint8_t kZigzagToNatural[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Rows r = 0..7 of each table, columns 0..7 within a row.
const uint8_t kDctLuminanceShift[8][64] = {
    // quality 0
    {3, 2, 2, 3, 3, 4, 4, 5, 2, 2, 2, 3, 3, 4, 5, 4, 2, 2, 3, 3, 4, 4,
     5, 4, 2, 3, 3, 4, 5, 5, 5, 5, 3, 3, 4, 4, 5, 6, 6, 5, 3, 4, 4, 5,
     5, 6, 6, 6, 4, 5, 5, 5, 6, 6, 6, 6, 5, 5, 5, 5, 6, 6, 6, 6},
    // quality 1
    {4, 3, 3, 4, 4, 5, 5, 6, 3, 3, 3, 4, 4, 5, 6, 5, 3, 3, 4, 4, 5, 5,
     6, 5, 3, 4, 4, 5, 6, 6, 6, 6, 4, 4, 5, 5, 6, 7, 7, 6, 4, 5, 5, 6,
     6, 7, 7, 7, 5, 6, 6, 6, 7, 7, 7, 7, 6, 6, 6, 6, 7, 7, 7, 7},
    // quality 2
    {4, 4, 4, 5, 5, 6, 6, 7, 4, 4, 4, 5, 5, 6, 7, 6, 4, 4, 5, 5, 6, 6,
     7, 7, 4, 5, 5, 6, 7, 7, 7, 7, 5, 5, 6, 6, 7, 8, 8, 7, 5, 6, 6, 7,
     7, 8, 8, 8, 6, 7, 7, 7, 8, 8, 8, 8, 7, 7, 7, 7, 8, 8, 8, 8},
    // quality 3
    {4, 5, 5, 6, 6, 7, 7, 7, 5, 5, 5, 6, 6, 7, 7, 7, 5, 5, 6, 6, 7, 7,
     7, 7, 5, 6, 6, 7, 8, 8, 8, 8, 6, 6, 7, 7, 8, 8, 8, 8, 6, 7, 7, 8,
     8, 8, 8, 8, 7, 7, 8, 8, 8, 8, 8, 8, 7, 8, 8, 8, 8, 8, 8, 8},
    // quality 4
    {5, 6, 6, 7, 7, 8, 8, 8, 6, 6, 6, 7, 7, 8, 8, 8, 6, 6, 7, 7, 8, 8,
     8, 8, 6, 7, 7, 8, 9, 9, 9, 9, 7, 7, 8, 8, 9, 9, 9, 9, 7, 8, 8, 9,
     9, 9, 9, 9, 8, 8, 9, 9, 9, 9, 9, 9, 8, 9, 9, 9, 9, 9, 9, 9},
    // quality 5
    {2, 1, 1, 2, 2, 3, 3, 4, 1, 1, 2, 2, 3, 3, 4, 4, 1, 2, 2, 3, 3, 4,
     4, 5, 2, 2, 3, 3, 4, 5, 5, 5, 2, 3, 3, 4, 5, 5, 5, 5, 3, 3, 4, 5,
     5, 5, 5, 5, 3, 4, 5, 5, 5, 5, 5, 5, 4, 4, 5, 5, 5, 5, 5, 5},
    // quality 6
    {2, 1, 1, 1, 1, 2, 2, 3, 1, 1, 1, 2, 2, 2, 3, 3, 1, 1, 2, 2, 2, 3,
     3, 4, 1, 2, 2, 2, 3, 3, 4, 4, 1, 2, 2, 3, 3, 4, 4, 4, 2, 2, 3, 3,
     4, 4, 4, 4, 2, 3, 3, 4, 4, 4, 4, 4, 3, 3, 4, 4, 4, 4, 4, 4},
    // quality 7
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
     1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
     1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
};

const uint8_t kDctChrominanceShift[8][64] = {
    // quality 0
    {3, 3, 3, 3, 4, 5, 5, 5, 3, 3, 3, 5, 5, 5, 5, 5, 3, 4, 5, 5, 5, 5,
     5, 5, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
     5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    // quality 1
    {4, 4, 4, 4, 5, 6, 6, 6, 4, 4, 4, 6, 6, 6, 6, 6, 4, 5, 6, 6, 6, 6,
     6, 6, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
     6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6},
    // quality 2
    {4, 5, 5, 5, 6, 7, 7, 7, 5, 5, 5, 7, 7, 7, 7, 7, 5, 6, 7, 7, 7, 7,
     7, 7, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
     7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7},
    // quality 3
    {4, 6, 6, 6, 7, 8, 8, 8, 6, 6, 6, 8, 8, 8, 8, 8, 6, 7, 8, 8, 8, 8,
     8, 8, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
     8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
    // quality 4
    {5, 6, 7, 7, 8, 9, 9, 9, 6, 7, 7, 8, 9, 9, 9, 9, 7, 7, 8, 9, 9, 9,
     9, 9, 8, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9,
     9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9},
    // quality 5
    {2, 2, 2, 3, 3, 4, 4, 4, 2, 2, 3, 3, 4, 4, 4, 5, 2, 3, 3, 4, 4, 4,
     5, 5, 3, 3, 4, 4, 4, 5, 5, 5, 3, 4, 4, 4, 5, 5, 5, 5, 4, 4, 4, 5,
     5, 5, 5, 5, 4, 4, 5, 5, 5, 5, 5, 5, 4, 5, 5, 5, 5, 5, 5, 5},
    // quality 6
    {2, 2, 2, 2, 2, 2, 3, 3, 2, 2, 2, 2, 3, 3, 4, 4, 2, 2, 2, 3, 3, 4,
     4, 4, 2, 2, 3, 3, 4, 4, 4, 4, 2, 3, 3, 4, 4, 4, 4, 5, 2, 3, 4, 4,
     4, 4, 5, 5, 3, 4, 4, 4, 4, 5, 5, 5, 3, 4, 4, 4, 5, 5, 5, 5},
    // quality 7
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
     1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
     1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
};

const uint8_t kBinDctShift[8][64] = {
    // quality 0
    {6, 5, 5, 6, 6, 7, 7, 8, 5, 5, 5, 6, 6, 7, 8, 7, 5, 5, 6, 6, 7, 7,
     8, 7, 5, 6, 6, 7, 8, 8, 8, 8, 6, 6, 7, 7, 8, 9, 9, 8, 6, 7, 7, 8,
     8, 9, 9, 9, 7, 8, 8, 8, 9, 9, 9, 9, 8, 8, 8, 8, 9, 9, 9, 9},
    // quality 1
    {6, 5, 5, 5, 6, 6, 6, 7, 5, 5, 5, 6, 6, 6, 7, 7, 5, 5, 6, 6, 6, 7,
     7, 7, 5, 6, 6, 6, 7, 7, 7, 8, 6, 6, 6, 7, 7, 7, 8, 8, 6, 6, 7, 7,
     7, 8, 8, 8, 6, 7, 7, 7, 8, 8, 8, 8, 7, 7, 7, 8, 8, 8, 8, 8},
    // quality 2
    {6, 4, 4, 5, 5, 5, 6, 7, 4, 4, 5, 5, 5, 6, 7, 7, 4, 5, 5, 5, 6, 7,
     7, 7, 5, 5, 5, 6, 7, 7, 7, 8, 5, 5, 6, 7, 7, 7, 8, 8, 5, 6, 7, 7,
     7, 8, 8, 8, 6, 7, 7, 7, 8, 8, 8, 8, 7, 7, 7, 8, 8, 8, 8, 8},
    // quality 3
    {6, 4, 4, 4, 4, 4, 5, 6, 4, 4, 4, 4, 4, 5, 6, 6, 4, 4, 4, 4, 5, 6,
     6, 6, 4, 4, 4, 5, 6, 6, 6, 7, 4, 4, 5, 6, 6, 6, 7, 7, 4, 5, 6, 6,
     6, 7, 7, 7, 5, 6, 6, 6, 7, 7, 7, 7, 6, 6, 6, 7, 7, 7, 7, 7},
    // quality 4
    {6, 4, 4, 4, 4, 4, 4, 5, 4, 4, 4, 4, 4, 4, 5, 5, 4, 4, 4, 4, 4, 5,
     5, 5, 4, 4, 4, 4, 5, 5, 5, 6, 4, 4, 4, 5, 5, 5, 6, 6, 4, 4, 5, 5,
     5, 6, 6, 6, 4, 5, 5, 5, 6, 6, 6, 6, 5, 5, 5, 6, 6, 6, 6, 6},
    // quality 5
    {6, 3, 4, 4, 4, 4, 4, 4, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
     4, 5, 4, 4, 4, 4, 4, 4, 5, 5, 4, 4, 4, 4, 4, 5, 5, 5, 4, 4, 4, 4,
     5, 5, 5, 5, 4, 4, 4, 5, 5, 5, 5, 6, 4, 4, 5, 5, 5, 5, 6, 6},
    // quality 6
    {6, 3, 3, 3, 4, 4, 4, 4, 3, 3, 3, 4, 4, 4, 4, 4, 3, 3, 4, 4, 4, 4,
     4, 4, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 4, 4, 4, 4,
     4, 4, 5, 5, 4, 4, 4, 4, 4, 5, 5, 5, 4, 4, 4, 4, 5, 5, 5, 5},
    // quality 7
    {6, 3, 3, 3, 3, 3, 4, 4, 3, 3, 3, 3, 3, 4, 4, 4, 3, 3, 3, 3, 4, 4,
     4, 4, 3, 3, 3, 4, 4, 4, 4, 4, 3, 3, 4, 4, 4, 4, 4, 4, 3, 4, 4, 4,
     4, 4, 4, 5, 4, 4, 4, 4, 4, 4, 5, 5, 4, 4, 4, 4, 4, 5, 5, 5},
};

namespace {

// A Huffman table as T.81 lists it: the number of codes of each length 1..16 and the values in
// code order.
struct HuffmanDefinition {
    // Entry i is the number of codes of length i + 1; together they must not exceed the 162
    // values.
    uint8_t counts[16];
    // Values in order of increasing code; slots past the listed ones are zero from aggregate
    // initialisation.
    uint8_t values[162];
};

constexpr HuffmanDefinition kLuminanceDc = {{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
                                            {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};

constexpr HuffmanDefinition kLuminanceAc = {
    {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
    {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
     0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
     0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
     0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
     0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
     0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
     0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
     0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
     0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
     0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
     0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};

// Canonical code assignment of T.81 Annex C, indexed by value.
template <std::size_t N>
constexpr std::array<HuffmanCode, N> encoderCodes(const HuffmanDefinition& definition) {
    // Codes of one length are consecutive numbers and each new length doubles the next free code:
    // with one code of length 2 and three of length 3, the first value gets 00 and the others 010,
    // 011 and 100.
    std::array<HuffmanCode, N> codes{};
    unsigned code = 0;
    unsigned index = 0;
    for (unsigned length = 1; length <= 16; ++length) {
        for (unsigned i = 0; i < definition.counts[length - 1]; ++i) {
            // The array is indexed by the value itself, so N must exceed every listed value;
            // values not in the table keep length 0.
            codes[definition.values[index++]] = {static_cast<uint16_t>(code),
                                                 static_cast<uint8_t>(length)};
            ++code;
        }
        // The shift runs after every length, also one without codes, keeping the code's bit count
        // in step with length.
        code <<= 1;
    }
    return codes;
}

// Decoding tables of T.81 F.2.2.3: the largest code of each length (-1 when none) and where
// that length's values start.
struct DecoderTable {
    // Indices 1..16 are code lengths; index 0 is unused.
    int32_t maxCode[17];
    // Added to a code of that length it gives the position in values, so it may be negative.
    int32_t valueOffset[17];
    // Points into the definition, which must outlive the table; both are static constants here.
    const uint8_t* values;
};

constexpr DecoderTable decoderTable(const HuffmanDefinition& definition) {
    DecoderTable table{};
    int32_t code = 0;
    int32_t index = 0;
    for (unsigned length = 1; length <= 16; ++length) {
        const int32_t count = definition.counts[length - 1];
        // With the example above, length 2 gets offset 0 and maxCode 0; length 3 starts at code 2
        // with index 1, so its offset is -1, maxCode is 4, and code 3 reads values[2], the value
        // encoderCodes gave 011.
        table.valueOffset[length] = index - code;
        table.maxCode[length] = count ? code + count - 1 : -1;
        index += count;
        // Same step as in encoderCodes: move past this length's codes, then append a bit.
        code = (code + count) << 1;
    }
    table.values = definition.values;
    return table;
}

// Built at compile time; kDcCodes is indexed by DC size 0..11 and kAcCodes by the byte run << 4 |
// size that acCode forms.
constexpr auto kDcCodes = encoderCodes<12>(kLuminanceDc);
constexpr auto kAcCodes = encoderCodes<256>(kLuminanceAc);
constexpr DecoderTable kDcDecoder = decoderTable(kLuminanceDc);
constexpr DecoderTable kAcDecoder = decoderTable(kLuminanceAc);

// window holds the next 16 bits, first bit at the top; lengths are tried from shortest up, and the
// first whose top bits do not exceed maxCode wins, since canonical codes of one length lie below
// the prefixes of all longer codes. A length without codes has maxCode -1 and never matches; {0,
// 0} means no length in range matched.
constexpr HuffmanMatch match(const DecoderTable& table, uint16_t window, unsigned shortest,
                             unsigned longest) {
    for (unsigned length = shortest; length <= longest; ++length) {
        // Length 3 with window 0xA000, bits 1010 and zeros, gives code 5.
        const int32_t code = window >> (16 - length);
        if (code <= table.maxCode[length]) {
            return {table.values[table.valueOffset[length] + code], static_cast<uint8_t>(length)};
        }
    }
    return {0, 0};
}

// Codes of up to kLookaheadBits bits, which are nearly all codes of an image, are found with one
// look-up of the next kLookaheadBits bits; an entry of length 0 sends the search on to the
// longer codes.
constexpr unsigned kLookaheadBits = 9;
// Sixteen bits hold the longest code length a definition can list, so one window always contains a
// whole code.
constexpr unsigned kWindowBits = 16;

struct LookaheadTable {
    // One entry per 9-bit prefix, 512 in all.
    HuffmanMatch entries[1u << kLookaheadBits];
};

// Each prefix is matched only over lengths up to kLookaheadBits, which read only prefix bits, so
// an entry holds whatever bits follow; longer codes leave length 0. Lengths below shortest are not
// tried.
constexpr LookaheadTable lookaheadTable(const DecoderTable& table, unsigned shortest) {
    LookaheadTable lookahead{};
    for (unsigned prefix = 0; prefix < (1u << kLookaheadBits); ++prefix) {
        // Shifting by 16 - 9 = 7 puts the prefix at the top of the window with zeros below, which
        // no length tried here reads.
        const auto window = static_cast<uint16_t>(prefix << (kWindowBits - kLookaheadBits));
        lookahead.entries[prefix] = match(table, window, shortest, kLookaheadBits);
    }
    return lookahead;
}

// Both look-ups are built at compile time and start their search at length 2.
constexpr LookaheadTable kDcLookahead = lookaheadTable(kDcDecoder, 2);
constexpr LookaheadTable kAcLookahead = lookaheadTable(kAcDecoder, 2);

} // namespace

const HuffmanCode& dcCode(unsigned size) {
    // size must be below 12, the length of kDcCodes; a size without a code returns length 0.
    return kDcCodes[size];
}

const HuffmanCode& acCode(unsigned run, unsigned size) {
    // run and size must each be below 16: run 1 and size 2 give index 0x12 = 18; a pair without a
    // code returns length 0.
    return kAcCodes[(run << 4) | size];
}

// The DC codes are at most 9 bits long: the look-up finds every one of them.
HuffmanMatch matchDcCode(uint16_t window) {
    // The shift by 7 keeps the top 9 bits of the window; a result of length 0 means no code
    // matched.
    return kDcLookahead.entries[window >> (kWindowBits - kLookaheadBits)];
}

HuffmanMatch matchAcCode(uint16_t window) {
    const HuffmanMatch shortCode = kAcLookahead.entries[window >> (kWindowBits - kLookaheadBits)];
    // Only when the 9-bit look-up fails are lengths 10 to 16 searched in the full window; a {0, 0}
    // result means the bits form no code.
    return shortCode.length ? shortCode : match(kAcDecoder, window, kLookaheadBits + 1, 16);
}

} // namespace halvane::images
