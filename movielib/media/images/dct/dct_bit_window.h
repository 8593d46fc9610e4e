#pragma once

// The 64-bit bit window the DCT image decoder reads colour data through.

#include <cstdint>
#include <cstring>

// The colour data of a DCT image read through a 64-bit window: a refill takes as many whole
// bytes as fit, eight at a time away from the end of the blob, so that a code and its extra bits
// come out of one look-up and one shift. Past the end the window fills with zero bits; they are
// counted as consumed only when a code actually takes them, as with CxImageDecoder::GetBits.
namespace halvane::images {

class DctBitWindow {
public:
    DctBitWindow(const uint8_t* position, const uint8_t* end) : m_position(position), m_end(end) {}

    // Bits that an earlier reader took from the blob but did not consume: the `count` low bits of
    // `bits`.
    void preload(uint32_t bits, unsigned count) {
        if (count) {
            m_window = static_cast<uint64_t>(bits & ((uint64_t(1) << count) - 1)) << (64 - count);
            m_bits = count;
        }
    }

    // At least 57 bits in the window afterwards: a DC or AC code of at most 16 bits and its
    // extra bits of at most 11.
    void refill() {
        if (m_bits > 56) {
            return;
        }
        if (m_end - m_position >= 8) {
            uint64_t next;
            std::memcpy(&next, m_position, 8);
            next = bigEndian(next);
            // Bits of a partly taken byte below the window's valid bits are that byte's own bits,
            // so the next refill lays the same values over them.
            m_window |= next >> m_bits;
            const unsigned bytes = (64 - m_bits) / 8;
            m_position += bytes;
            m_bits += 8 * bytes;
            return;
        }
        while (m_bits <= 56) {
            const uint64_t byte = m_position < m_end ? *m_position++ : 0;
            m_window |= byte << (56 - m_bits);
            m_bits += 8;
        }
    }

    // The next 16 bits, most significant first; call after refill().
    uint16_t peek16() const { return static_cast<uint16_t>(m_window >> 48); }

    // Consumes `length` code bits and returns the `extra` bits that follow them.
    uint32_t take(unsigned length, unsigned extra) {
        const unsigned total = length + extra;
        const uint32_t value =
            extra ? static_cast<uint32_t>(m_window >> (64 - total)) & ((1u << extra) - 1) : 0;
        m_window <<= total;
        m_bits -= total;
        m_consumed += total;
        return value;
    }

    // Bits consumed since the window started, preloaded bits included.
    uint64_t consumed() const { return m_consumed; }

private:
    static uint64_t bigEndian(uint64_t loaded) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        return __builtin_bswap64(loaded);
#else
        return loaded;
#endif
    }

    const uint8_t* m_position;
    const uint8_t* m_end;
    uint64_t m_window = 0;
    unsigned m_bits = 0;
    uint64_t m_consumed = 0;
};

} // namespace halvane::images
