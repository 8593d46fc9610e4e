#pragma once

// Layout of the QXF lossless device image.

#include "media/images/image_limits.h"

#include <cstddef>
#include <cstdint>

// Layout of the QXF lossless device image (the tag 570 body after the character id):
//   0  3  magic: "UCL" (UCL NRV2E payload) or "LOL" (LZO1X payload)
//   3  1  format 1 to 4 (1 = RGB888, 2 = RGB565, 3 and 4 = palette of RGB565 and alpha)
//   4  1  1 = direct colours, 0 = palette
//   5  2  width, little-endian
//   7  2  height, little-endian
//   9  1  palette: entries - 1; direct: 0
//  10     compressed payload of packed pixels, top row first, no row padding
namespace halvane::images::lossless {

constexpr size_t kHeaderSize = 10;

// Palettes hold at most 256 entries; formats 3 and 4 pack indices in nibbles up to 16 entries.
constexpr int kMaxPaletteEntries = 256;
constexpr int kMaxNibblePaletteEntries = 16;

struct ImageHeader {
    uint8_t format;
    bool direct;
    uint16_t width;
    uint16_t height;
    uint32_t paletteEntries; // 1 to 256 for a palette image, 0 for a direct one

    uint64_t pixelCount() const { return uint64_t{width} * height; }
};

inline ImageHeader readHeader(const uint8_t* data) {
    ImageHeader header;
    header.format = data[3];
    header.direct = data[4] == 1;
    header.width = static_cast<uint16_t>(data[5] | data[6] << 8);
    header.height = static_cast<uint16_t>(data[7] | data[8] << 8);
    header.paletteEntries = header.direct ? 0 : uint32_t{data[9]} + 1;
    return header;
}

inline void writeHeader(uint8_t* out, const char* magic, const ImageHeader& header) {
    out[0] = static_cast<uint8_t>(magic[0]);
    out[1] = static_cast<uint8_t>(magic[1]);
    out[2] = static_cast<uint8_t>(magic[2]);
    out[3] = header.format;
    out[4] = header.direct ? 1 : 0;
    out[5] = static_cast<uint8_t>(header.width);
    out[6] = static_cast<uint8_t>(header.width >> 8);
    out[7] = static_cast<uint8_t>(header.height);
    out[8] = static_cast<uint8_t>(header.height >> 8);
    out[9] = header.direct ? 0 : static_cast<uint8_t>(header.paletteEntries - 1);
}

// Formats 1 and 2, and direct format 4, carry the alpha plane after their colour data;
// the palette entries of formats 3 and 4 hold the alpha themselves.
inline bool carriesAlphaPlane(uint8_t format, bool direct) {
    return format == 1 || format == 2 || (format == 4 && direct);
}

inline bool usesNibbleIndices(uint8_t format, uint32_t paletteEntries) {
    return (format == 3 || format == 4) && paletteEntries <= kMaxNibblePaletteEntries;
}

inline uint64_t indexDataSize(uint8_t format, uint32_t paletteEntries, uint64_t pixels) {
    return usesNibbleIndices(format, paletteEntries) ? (pixels + 1) / 2 : pixels;
}

inline unsigned bytesPerPaletteEntry(uint8_t format) {
    return format == 2 ? 2 : 3;
}

// Bytes of the colour data, without the alpha plane; 0 for a format the layout does not know.
inline uint64_t colourDataSize(const ImageHeader& header) {
    const uint64_t pixels = header.pixelCount();
    if (header.format < 1 || header.format > 4)
        return 0;
    if (header.direct)
        return header.format == 1 ? 3 * pixels : 2 * pixels;
    return uint64_t{bytesPerPaletteEntry(header.format)} * header.paletteEntries +
           indexDataSize(header.format, header.paletteEntries, pixels);
}

// The full payload size, alpha plane included where the layout has one.
inline uint64_t fullPayloadSize(const ImageHeader& header) {
    const uint64_t alphaPlane =
        carriesAlphaPlane(header.format, header.direct) ? header.pixelCount() : 0;
    return colourDataSize(header) + alphaPlane;
}

// RGB565 keeps the top 5, 6 and 5 bits: rrrrrggg gggbbbbb.
inline uint16_t packRGB565(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint16_t>((red >> 3) << 11 | (green >> 2) << 5 | blue >> 3);
}

inline uint8_t red565(uint16_t value) {
    return static_cast<uint8_t>((value >> 11) << 3);
}
inline uint8_t green565(uint16_t value) {
    return static_cast<uint8_t>(((value >> 5) & 0x3F) << 2);
}
inline uint8_t blue565(uint16_t value) {
    return static_cast<uint8_t>((value & 0x1F) << 3);
}

inline uint16_t readBE16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
inline uint16_t readLE16(const uint8_t* p) {
    return static_cast<uint16_t>(p[1] << 8 | p[0]);
}

inline void writeBE16(uint8_t* p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
}

inline void writeLE16(uint8_t* p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

} // namespace halvane::images::lossless
