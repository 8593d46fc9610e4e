#pragma once

// The bit reader of the lossy device images.

#include <cstdint>

// The bit reader of the lossy device images: bits most significant first, whole bytes taken only
// when needed, zero bits supplied past the end of the blob. The zero bytes it supplies are
// counted, so that a decoder can tell whether the bits it kept (not those a look-ahead gave back)
// came from past the end.
namespace halvane::images {

inline uint16_t takeBits(const uint8_t*& position, const uint8_t* end, uint32_t& accumulator,
                         uint16_t& bitCount, uint16_t& savedBitCount, uint32_t& paddingBytes,
                         uint16_t n) {
    if (n > 16) {
        n = 16;
    }
    while (bitCount < n) {
        uint8_t byte = 0;
        if (position < end) {
            byte = *position++;
        } else if (paddingBytes < UINT32_MAX) {
            ++paddingBytes;
        }
        accumulator = (accumulator << 8) | byte;
        bitCount += 8;
    }
    savedBitCount = bitCount;
    bitCount -= n;
    return static_cast<uint16_t>((accumulator >> bitCount) & ((1u << n) - 1));
}

// The newest bits of the accumulator are the padding; any padding bit not still waiting there
// has been consumed.
inline bool consumedPadding(uint32_t paddingBytes, uint16_t bitCount) {
    return static_cast<uint64_t>(paddingBytes) * 8 > bitCount;
}

class DeviceBitReader {
public:
    DeviceBitReader(const uint8_t* begin, const uint8_t* end) : m_position(begin), m_end(end) {}

    uint16_t getBits(uint16_t n) {
        return takeBits(m_position, m_end, m_accumulator, m_bitCount, m_savedBitCount,
                        m_paddingBytes, n);
    }
    bool pastEnd() const { return consumedPadding(m_paddingBytes, m_bitCount); }

private:
    const uint8_t* m_position;
    const uint8_t* m_end;
    uint32_t m_accumulator = 0;
    uint16_t m_bitCount = 0;
    uint16_t m_savedBitCount = 0;
    uint32_t m_paddingBytes = 0;
};

} // namespace halvane::images
