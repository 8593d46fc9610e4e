#pragma once

// The header of the DCT device image: its length and the size it declares.

#include "records/byte_order.h"

#include <cstddef>
#include <cstdint>

// A DCT image begins with 13 bytes: four zero bytes, the width and the height (16 bits each,
// big-endian), the alpha offset (32 bits) and the quality byte; the colour data follows.
namespace halvane::images {

constexpr size_t kDctHeaderBytes = 13;

// The width and height the header declares, without touching the colour data; 0 x 0 and false
// for a blob cut inside its header.
inline bool ReadDctImageSize(const uint8_t* blob, size_t size, uint16_t* width, uint16_t* height) {
    const bool whole = blob && size >= kDctHeaderBytes;
    *width = whole ? uint16_t(byte_order::loadBigEndian(blob + 4, 2)) : 0;
    *height = whole ? uint16_t(byte_order::loadBigEndian(blob + 6, 2)) : 0;
    return whole;
}

} // namespace halvane::images
