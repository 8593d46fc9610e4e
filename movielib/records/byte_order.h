#pragma once

// Little- and big-endian loads and stores at raw pointers.

#include <cstdint>

// Multi-byte values at raw pointers. SWF and QXF records are little-endian; the QXF image
// sub-headers, JPEG and PNG data are big-endian. The caller guarantees the bytes are there.
namespace byte_order {

inline uint32_t loadLittleEndian(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

inline uint32_t loadBigEndian(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

inline uint8_t* storeLittleEndian(uint8_t* p, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
    return p + bytes;
}

} // namespace byte_order
