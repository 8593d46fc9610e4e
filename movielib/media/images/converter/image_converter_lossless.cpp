// The zlib-compressed bodies of DefineBitsLossless (20) and DefineBitsLossless2 (36):
// format 3 (colour table and 8-bit indices, rows padded to 4 bytes), format 4 (15-bit colours,
// rows padded to an even pixel count) and format 5 (32-bit alpha, red, green, blue).

#include "CImageConverter.h"

#include "image_converter_planes.h"
#include "media/images/image_limits.h"
#include "records/deflate_bound.h"
#include "records/tag_codes.h"

#include <cstring>

using namespace halvane::images;

namespace {

// Room for the stream header, the block headers and the last partial byte.
constexpr uint64_t kDeflateSlack = 1024;

// The most a stream of that many bytes can inflate to: a header that declares more cannot be
// honest, however truncated, and is refused before anything is allocated.
uint64_t maxInflatedSize(uint64_t compressedLength) {
    return compressedLength * deflate_bound::kMostExpansion + kDeflateSlack;
}

uint64_t roundUp(uint64_t value, uint64_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

uint64_t inflatedSize(uint8_t format, uint64_t width, uint64_t height, bool hasAlpha,
                      unsigned colourCount) {
    switch (format) {
    case 3:
        return uint64_t{colourCount} * (hasAlpha ? 4 : 3) + height * roundUp(width, 4);
    case 4:
        return height * roundUp(width, 2) * 2;
    case 5:
        return width * height * 4;
    default:
        return 0;
    }
}

// An index at or past the colour count has no entry; such pixels stay zero (transparent
// black), as do pixels the stream did not reach.
void unpackColourMapped(const uint8_t* data, size_t width, size_t height, bool hasAlpha,
                        unsigned colourCount, PlaneSet& planes) {
    const size_t entrySize = hasAlpha ? 4 : 3;
    const uint8_t* indices = data + colourCount * entrySize;
    const size_t stride = size_t(roundUp(width, 4));
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) {
            const unsigned index = indices[y * stride + x];
            if (index >= colourCount)
                continue;
            const uint8_t* entry = data + index * entrySize;
            const size_t i = y * width + x;
            planes.red[i] = entry[0];
            planes.green[i] = entry[1];
            planes.blue[i] = entry[2];
            if (hasAlpha)
                planes.alpha[i] = entry[3];
        }
    }
}

// Two bytes per pixel: 0rrrrrgg gggbbbbb; an odd width is followed by two padding bytes.
void unpack15Bit(const uint8_t* data, size_t width, size_t height, PlaneSet& planes) {
    const size_t stride = size_t(roundUp(width, 2)) * 2;
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) {
            const uint8_t* p = data + y * stride + 2 * x;
            const size_t i = y * width + x;
            planes.red[i] = uint8_t((p[0] >> 2 & 0x1F) << 3);
            planes.green[i] = uint8_t(((p[0] & 0x03) << 3 | p[1] >> 5) << 3);
            planes.blue[i] = uint8_t((p[1] & 0x1F) << 3);
        }
    }
    if (planes.alpha)
        std::memset(planes.alpha.get(), 255, width * height);
}

void unpack32Bit(const uint8_t* data, size_t pixels, PlaneSet& planes) {
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = data + 4 * i;
        if (planes.alpha)
            planes.alpha[i] = p[0];
        planes.red[i] = p[1];
        planes.green[i] = p[2];
        planes.blue[i] = p[3];
    }
}

} // namespace

uint8_t CImageConverter::DecodeLossless(uint16_t w, uint16_t h, uint8_t* data, uint32_t length,
                                        uint8_t** r, uint8_t** g, uint8_t** b, uint8_t** a,
                                        uint8_t format, uint8_t hasAlpha, unsigned colourCount) {
    m_width = w;
    m_height = h;
    const uint64_t pixels = uint64_t{w} * h;
    const uint64_t expected = inflatedSize(format, w, h, hasAlpha != 0, colourCount);
    if (!data || pixels == 0 || pixels > kMaxImagePixels || expected == 0 ||
        expected > maxInflatedSize(length))
        return 0;
    // A stream that ends early leaves the rest of the buffer zero, never uninitialised.
    MallocBlock inflated = allocateZeroed(size_t(expected));
    if (!inflated)
        return 0;
    if (!inflateIntoPlane(data, length, inflated.get(), unsigned(expected)))
        return 0;
    PlaneSet planes;
    if (!planes.allocate(size_t(pixels), hasAlpha != 0))
        return 0;
    if (format == 3)
        unpackColourMapped(inflated.get(), w, h, hasAlpha != 0, colourCount, planes);
    else if (format == 4)
        unpack15Bit(inflated.get(), w, h, planes);
    else
        unpack32Bit(inflated.get(), size_t(pixels), planes);
    if (r) {
        planes.handOver(r, g, b, a);
    } else {
        FreeImagePixels();
        planes.handOver(&m_red, &m_green, &m_blue, &m_alpha);
        notePlaneSize();
    }
    return 1;
}

uint8_t CImageConverter::DecodeLossless(short code, uint8_t hasId, uint8_t* data, uint32_t length,
                                        uint16_t* w, uint16_t* h, uint8_t** r, uint8_t** g,
                                        uint8_t** b, uint8_t** a, uint8_t headerOnly) {
    clearPlanePointers(r, g, b, a);
    if (!data)
        return 0;
    SetInputBufferPtr(data, data + length);
    if (hasId)
        m_id = GetWord();
    const uint8_t format = GetByte();
    const uint16_t width = GetWord();
    const uint16_t height = GetWord();
    const unsigned colourCount = format == 3 ? GetByte() + 1u : 0;
    if (w)
        *w = width;
    if (h)
        *h = height;
    if (headerOnly || format < 3 || format > 5)
        return 0;
    return DecodeLossless(width, height, GetInputBufferCurPtr(), unsigned(GetRemainBytes()), r, g,
                          b, a, format, code == tag_code::DefineBitsLossless2, colourCount);
}

uint8_t CImageConverter::DecodeLossless(tag_data_s* rec, uint16_t* w, uint16_t* h, uint8_t** r,
                                        uint8_t** g, uint8_t** b, uint8_t** a, uint8_t headerOnly) {
    return DecodeLossless(short(rec->code), 1, rec->body, rec->length, w, h, r, g, b, a,
                          headerOnly);
}
