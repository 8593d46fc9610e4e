// Packing of four planes into the uncompressed payload of a lossless device image.

#include "lossless_packing.h"

#include "lossless_format.h"
#include "media/images/converter/image_converter_planes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

using namespace halvane::images;
using namespace halvane::images::lossless;

namespace {

// Formats 1 to 3 store colours divided by alpha, so that a device can blend them directly.
// Pixels of alpha 0 keep their colours.
uint8_t divideByAlpha(uint8_t colour, uint8_t alpha) {
    if (alpha == 0)
        return colour;
    // A colour of 100 with alpha 128 gives 25600 / 128 = 200; a colour of 200 gives 400, capped to
    // 255.
    return static_cast<uint8_t>(std::min(255, colour * 256 / alpha));
}

// divide is set only when an alpha plane exists and the format is below 4, so alpha is read for
// division only when it is non-null.
struct SourcePlanes {
    const uint8_t* red;
    const uint8_t* green;
    const uint8_t* blue;
    const uint8_t* alpha; // null for an opaque image
    size_t pixels;
    bool divide;

    // Colour as stored, packed as 0xRRGGBBAA; the alpha byte is kept only when asked for.
    uint32_t colourKey(size_t i, bool withAlpha) const {
        uint8_t r = red[i], g = green[i], b = blue[i];
        if (divide) {
            r = divideByAlpha(r, alpha[i]);
            g = divideByAlpha(g, alpha[i]);
            b = divideByAlpha(b, alpha[i]);
        }
        // Without alpha in the key, colours that differ only in alpha share one palette entry.
        const uint32_t a = withAlpha ? alpha[i] : 0;
        return uint32_t{r} << 24 | uint32_t{g} << 16 | uint32_t{b} << 8 | a;
    }
};

uint8_t keyRed(uint32_t key) {
    return static_cast<uint8_t>(key >> 24);
}
uint8_t keyGreen(uint32_t key) {
    return static_cast<uint8_t>(key >> 16);
}
uint8_t keyBlue(uint32_t key) {
    return static_cast<uint8_t>(key >> 8);
}
uint8_t keyAlpha(uint32_t key) {
    return static_cast<uint8_t>(key);
}
uint16_t key565(uint32_t key) {
    return packRGB565(keyRed(key), keyGreen(key), keyBlue(key));
}

// Collects the distinct colours in order of first appearance and each pixel's palette index,
// through a small open-addressed table, and gives up at the 257th colour.
class PaletteCollector {
public:
    // Only slots_ is reset; entries_ keeps what earlier calls added, so each collector serves one
    // collect call. On false, indices_ is only partly filled.
    bool collect(const SourcePlanes& source, bool withAlpha) {
        slots_.fill(kEmptySlot);
        indices_.resize(source.pixels);
        for (size_t i = 0; i < source.pixels; ++i) {
            const int index = indexOf(source.colourKey(i, withAlpha));
            if (index < 0)
                return false;
            indices_[i] = static_cast<uint8_t>(index);
        }
        return true;
    }

    const std::vector<uint32_t>& entries() const { return entries_; }
    const std::vector<uint8_t>& indices() const { return indices_; }

private:
    static constexpr size_t kSlotCount = 1024; // more than four slots per possible entry
    static constexpr int16_t kEmptySlot = -1;

    int indexOf(uint32_t key) {
        // The product wraps in 32 bits and the shift keeps its top 10 bits, a slot 0..1023
        // matching kSlotCount.
        size_t slot = (key * 2654435761u) >> 22;
        // Linear probing with wrap-around; at most 256 of the 1024 slots are ever filled, so an
        // empty slot always ends the search.
        while (slots_[slot] != kEmptySlot) {
            if (entries_[size_t(slots_[slot])] == key)
                return slots_[slot];
            slot = (slot + 1) % kSlotCount;
        }
        // The limit is checked only after the search, so colours already present are still found
        // once the palette is full.
        if (entries_.size() == size_t(kMaxPaletteEntries))
            return -1;
        slots_[slot] = static_cast<int16_t>(entries_.size());
        entries_.push_back(key);
        return slots_[slot];
    }

    std::array<int16_t, kSlotCount> slots_;
    std::vector<uint32_t> entries_;
    std::vector<uint8_t> indices_;
};

// Format 1 writes 3 RGB bytes per entry, format 2 a big-endian RGB565 word, formats 3 and 4 that
// word plus the alpha byte, matching bytesPerPaletteEntry.
uint8_t* writePalette(uint8_t* out, uint8_t format, const std::vector<uint32_t>& entries) {
    for (uint32_t key : entries) {
        if (format == 1) {
            *out++ = keyRed(key);
            *out++ = keyGreen(key);
            *out++ = keyBlue(key);
            continue;
        }
        writeBE16(out, key565(key));
        out += 2;
        if (format != 2)
            *out++ = keyAlpha(key);
    }
    return out;
}

// The first pixel goes in the high nibble; the nibbles run on across row ends.
uint8_t* writeNibbleIndices(uint8_t* out, const std::vector<uint8_t>& indices) {
    // An odd count leaves the last low nibble 0: indices 3, 10, 5 give bytes 0x3A and 0x50.
    // Indices fit 4 bits because this path needs at most 16 entries.
    for (size_t i = 0; i < indices.size(); i += 2) {
        const uint8_t low = i + 1 < indices.size() ? indices[i + 1] : 0;
        *out++ = static_cast<uint8_t>(indices[i] << 4 | low);
    }
    return out;
}

uint8_t* writeDirectColours(uint8_t* out, uint8_t format, const SourcePlanes& source) {
    for (size_t i = 0; i < source.pixels; ++i) {
        // colourKey divides by alpha when source.divide is set; format 1 gives 3 bytes per pixel,
        // any other format a big-endian RGB565 word.
        const uint32_t key = source.colourKey(i, false);
        if (format == 1) {
            *out++ = keyRed(key);
            *out++ = keyGreen(key);
            *out++ = keyBlue(key);
        } else {
            writeBE16(out, key565(key));
            out += 2;
        }
    }
    return out;
}

MallocBlock packLittleEndian565(const SourcePlanes& source, int* packedSize) {
    // Two bytes per pixel with no palette and no alpha plane, and the colours are not divided.
    MallocBlock buffer = allocateZeroed(2 * source.pixels);
    if (!buffer)
        return nullptr;
    for (size_t i = 0; i < source.pixels; ++i)
        writeLE16(&buffer[2 * i], packRGB565(source.red[i], source.green[i], source.blue[i]));
    *packedSize = static_cast<int>(2 * source.pixels);
    return buffer;
}

MallocBlock packPayload(const SourcePlanes& source, const ImageHeader& layout,
                        const PaletteCollector& palette, int* packedSize) {
    // A format 1 or 2 image without alpha gets no plane. Example: a 4x4 format-1 image with alpha
    // and 5 colours packs 15 palette bytes, 16 index bytes and a 16-byte alpha plane, 47 in all.
    const bool withAlphaPlane = source.alpha && carriesAlphaPlane(layout.format, layout.direct);
    const uint64_t size = colourDataSize(layout) + (withAlphaPlane ? source.pixels : 0);
    if (size > uint64_t(std::numeric_limits<int>::max()))
        return nullptr;
    MallocBlock buffer = allocateZeroed(size);
    if (!buffer)
        return nullptr;
    uint8_t* out = buffer.get();
    if (layout.direct) {
        out = writeDirectColours(out, layout.format, source);
    } else {
        out = writePalette(out, layout.format, palette.entries());
        if (usesNibbleIndices(layout.format, layout.paletteEntries)) {
            out = writeNibbleIndices(out, palette.indices());
        } else {
            // Over 16 entries, or for formats 1 and 2, each index takes a whole byte.
            std::memcpy(out, palette.indices().data(), source.pixels);
            out += source.pixels;
        }
    }
    if (withAlphaPlane)
        std::memcpy(out, source.alpha, source.pixels);
    *packedSize = static_cast<int>(size);
    return buffer;
}

} // namespace

void PackLosslessPixels(int width, int height, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a,
                        uint8_t** packed, int* packedSize, int* paletteSize,
                        uint8_t littleEndian565, int* format) {
    *packed = nullptr;
    *packedSize = 0;
    *paletteSize = 0;
    // Outputs are cleared first so every early return reports nothing; the 0xFFFF bound lets width
    // and height fit the 16-bit header fields.
    if (!r || !g || !b || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF)
        return;
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    if (pixels > kMaxImagePixels)
        return;
    int chosen = *format;
    SourcePlanes source{r, g, b, a, size_t(pixels), a && chosen < 4};
    // An opaque format-4 image either takes the little-endian form, which returns without setting
    // paletteSize or format, or falls back to format 2.
    if (chosen == 4 && !a) {
        if (littleEndian565) {
            *packed = packLittleEndian565(source, packedSize).release();
            return;
        }
        chosen = 2;
    }
    if (chosen < 1 || chosen > 4)
        return;
    PaletteCollector palette;
    // Any format is packed as a palette when the image has at most 256 distinct colours; alpha
    // joins the key only for formats 3 and 4 with an alpha plane.
    const bool paletted = palette.collect(source, a && chosen >= 3);
    // Example: a 100x100 format-3 image with alpha and 300 colours fails collection, becomes
    // direct format 2, and packs 20000 colour bytes plus a 10000-byte alpha plane.
    if (chosen == 3 && (!a || !paletted))
        chosen = 2;
    const ImageHeader layout{static_cast<uint8_t>(chosen), !paletted, uint16_t(width),
                             uint16_t(height), paletted ? uint32_t(palette.entries().size()) : 0};
    *packed = packPayload(source, layout, palette, packedSize).release();
    // format and paletteSize are written only when a buffer was produced; an unknown format leaves
    // *format unchanged.
    if (*packed) {
        *paletteSize = int(layout.paletteEntries);
        *format = chosen;
    }
}
