// The lossless operations of the device image decoder: "UCL" and "LOL" images of tag 570.

#include "CxImageDecoder.h"

#include "lossless_compression.h"
#include "lossless_format.h"
#include "media/images/converter/image_converter_planes.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace halvane::images;
using namespace halvane::images::lossless;

namespace {

// How stored colours become the premultiplied samples of the planes. Formats 1 and 2 of
// "UCL" images scale by (alpha + 1), the palette entries of format 3 and "LOL" images by
// alpha; every rule then keeps each colour at or below its alpha.
enum class Premultiply { kNone, kByAlphaPlusOne, kByAlphaBelowOpaque, kByAlphaAboveZero };

uint8_t premultiplied(uint8_t colour, uint8_t alpha, Premultiply rule) {
    unsigned c = colour;
    switch (rule) {
    case Premultiply::kNone:
        return colour;
    case Premultiply::kByAlphaPlusOne:
        if (alpha == 255)
            return colour;
        c = (c * (alpha + 1u)) >> 8;
        break;
    case Premultiply::kByAlphaBelowOpaque:
        if (alpha < 255)
            c = (c * alpha) >> 8;
        break;
    case Premultiply::kByAlphaAboveZero:
        if (alpha > 0)
            c = (c * alpha) >> 8;
        break;
    }
    return static_cast<uint8_t>(std::min<unsigned>(c, alpha));
}

void premultiplyPlanes(PlaneSet& planes, size_t pixels, Premultiply rule) {
    if (rule == Premultiply::kNone || !planes.alpha)
        return;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t a = planes.alpha[i];
        planes.red[i] = premultiplied(planes.red[i], a, rule);
        planes.green[i] = premultiplied(planes.green[i], a, rule);
        planes.blue[i] = premultiplied(planes.blue[i], a, rule);
    }
}

struct Colour {
    uint8_t red, green, blue, alpha;
};

Colour colourFrom565(uint16_t value, uint8_t alpha) {
    return {red565(value), green565(value), blue565(value), alpha};
}

void storePixel(PlaneSet& planes, size_t i, const Colour& colour) {
    planes.red[i] = colour.red;
    planes.green[i] = colour.green;
    planes.blue[i] = colour.blue;
}

void unpackDirect(const uint8_t* payload, const ImageHeader& header, bool littleEndian565,
                  PlaneSet& planes) {
    const size_t pixels = header.pixelCount();
    for (size_t i = 0; i < pixels; ++i) {
        if (header.format == 1) {
            storePixel(planes, i, {payload[3 * i], payload[3 * i + 1], payload[3 * i + 2], 255});
            continue;
        }
        const uint8_t* p = payload + 2 * i;
        storePixel(planes, i, colourFrom565(littleEndian565 ? readLE16(p) : readBE16(p), 255));
    }
}

std::vector<Colour> readPalette(const uint8_t* payload, const ImageHeader& header) {
    std::vector<Colour> entries(header.paletteEntries);
    const uint8_t* p = payload;
    for (Colour& entry : entries) {
        if (header.format == 1) {
            entry = {p[0], p[1], p[2], 255};
        } else {
            const uint8_t alpha = header.format == 2 ? 255 : p[2];
            entry = colourFrom565(readBE16(p), alpha);
        }
        p += bytesPerPaletteEntry(header.format);
    }
    return entries;
}

unsigned paletteIndex(const uint8_t* indices, size_t i, bool nibbles) {
    if (!nibbles)
        return indices[i];
    const uint8_t pair = indices[i / 2];
    return i % 2 == 0 ? pair >> 4 : pair & 0x0F;
}

// False when an index lies past the palette.
bool unpackPalette(const uint8_t* payload, const ImageHeader& header, PlaneSet& planes) {
    const std::vector<Colour> entries = readPalette(payload, header);
    const uint8_t* indices = payload + size_t(bytesPerPaletteEntry(header.format)) * entries.size();
    const bool nibbles = usesNibbleIndices(header.format, header.paletteEntries);
    const bool entryAlpha = header.format >= 3;
    const size_t pixels = header.pixelCount();
    for (size_t i = 0; i < pixels; ++i) {
        const unsigned index = paletteIndex(indices, i, nibbles);
        if (index >= entries.size())
            return false;
        storePixel(planes, i, entries[index]);
        if (entryAlpha)
            planes.alpha[i] = entries[index].alpha;
    }
    return true;
}

// Blue, green, red, alpha for every pixel; opaque images get alpha 255.
MallocBlock interleaveBGRA(const PlaneSet& planes, size_t pixels) {
    MallocBlock buffer = allocateZeroed(4 * pixels);
    if (!buffer)
        return nullptr;
    for (size_t i = 0; i < pixels; ++i) {
        uint8_t* p = &buffer[4 * i];
        p[0] = planes.blue[i];
        p[1] = planes.green[i];
        p[2] = planes.red[i];
        p[3] = planes.alpha ? planes.alpha[i] : 255;
    }
    return buffer;
}

enum class Compression { kUCL, kLZO };

struct Outputs {
    uint8_t** pixels;
    uint8_t** r;
    uint8_t** g;
    uint8_t** b;
    uint8_t** a;

    void clear() const {
        clearPlanePointers(r, g, b, a);
        if (pixels)
            *pixels = nullptr;
    }
};

// LZO1X spends at least one input byte on every 255 bytes of a match length, so it cannot
// expand past 255:1 and the first buffer always holds an honest stream. NRV2E codes match
// lengths in gamma code, which no ratio bounds; a stream that fills its buffer is decompressed
// again into one four times larger, up to the size the header declares. Either way the buffer
// follows what the bytes decompress to, not what the header alone declares.
constexpr uint64_t kFirstExpansion = 256;
constexpr uint64_t kExpansionSlack = 4096;
constexpr uint64_t kGrowth = 4;

bool decompressInto(Compression compression, const uint8_t* src, size_t srcLength, uint8_t* dst,
                    size_t capacity, size_t* produced, bool* outputFull) {
    return compression == Compression::kUCL
               ? DecompressUCL(src, srcLength, dst, capacity, produced, outputFull)
               : DecompressLZO(src, srcLength, dst, capacity, produced, outputFull);
}

// The payload in a zeroed buffer of at least *produced bytes, or null when the stream is broken
// or decompresses to more than the header declares.
MallocBlock decompressPayload(const uint8_t* compressed, size_t compressedLength, uint64_t expected,
                              Compression compression, size_t* produced) {
    uint64_t capacity = std::min(expected, compressedLength * kFirstExpansion + kExpansionSlack);
    for (;;) {
        MallocBlock buffer = allocateZeroed(size_t(capacity));
        if (!buffer)
            return nullptr;
        bool outputFull = false;
        if (decompressInto(compression, compressed, compressedLength, buffer.get(),
                           size_t(capacity), produced, &outputFull))
            return buffer;
        if (!outputFull || capacity == expected)
            return nullptr;
        capacity = std::min(expected, capacity * kGrowth);
    }
}

// Decompresses, unpacks and hands over one image whose header has been accepted.
bool decodePayload(const uint8_t* data, size_t length, const ImageHeader& header,
                   Compression compression, const Outputs& outputs) {
    const uint64_t pixels = header.pixelCount();
    if (pixels == 0 || pixels > kMaxImagePixels)
        return false;
    const uint64_t expected = fullPayloadSize(header);
    size_t produced = 0;
    MallocBlock payload = decompressPayload(data + kHeaderSize, length - kHeaderSize, expected,
                                            compression, &produced);
    if (!payload || produced < colourDataSize(header))
        return false;
    // The payload tells an alpha plane by its length alone.
    const bool hasAlpha = produced == expected;
    PlaneSet planes;
    if (!planes.allocate(pixels, hasAlpha))
        return false;
    if (header.direct) {
        const bool littleEndian565 = header.format == 4 && !hasAlpha;
        unpackDirect(payload.get(), header, littleEndian565, planes);
    } else if (!unpackPalette(payload.get(), header, planes)) {
        return false;
    }
    if (hasAlpha && carriesAlphaPlane(header.format, header.direct))
        std::memcpy(planes.alpha.get(), payload.get() + colourDataSize(header), pixels);

    Premultiply rule = Premultiply::kNone;
    if (compression == Compression::kLZO)
        rule = Premultiply::kByAlphaAboveZero;
    else if (header.format == 1 || header.format == 2)
        rule = Premultiply::kByAlphaPlusOne;
    else if (header.format == 3)
        rule = Premultiply::kByAlphaBelowOpaque;
    premultiplyPlanes(planes, pixels, rule);

    MallocBlock interleaved;
    if (outputs.pixels && !(interleaved = interleaveBGRA(planes, pixels)))
        return false;
    if (outputs.pixels)
        *outputs.pixels = interleaved.release();
    planes.handOver(outputs.r, outputs.g, outputs.b, outputs.a);
    return true;
}

void reportSize(const ImageHeader& header, uint16_t* w, uint16_t* h) {
    if (w)
        *w = header.width;
    if (h)
        *h = header.height;
}

} // namespace

uint8_t CxImageDecoder::DecodeKXLosslessImage(const uint8_t* data, unsigned length,
                                              unsigned* imageType, uint16_t* w, uint16_t* h,
                                              uint8_t** pixels, uint8_t** r, uint8_t** g,
                                              uint8_t** b, uint8_t** a, uint8_t headerOnly) {
    if (data && length >= 3 && std::memcmp(data, "UCL", 3) == 0) {
        if (imageType)
            *imageType = 3;
        return DecodeUCL(data, length, imageType, w, h, pixels, r, g, b, a, headerOnly);
    }
    // Any third byte after "LO" is taken as an LZO image.
    if (data && length >= 2 && data[0] == 'L' && data[1] == 'O') {
        if (imageType)
            *imageType = 11;
        return DecodeLZO(data, length, w, h, pixels, r, g, b, a, headerOnly);
    }
    Outputs{pixels, r, g, b, a}.clear();
    return 0;
}

uint8_t CxImageDecoder::DecodeUCL(const uint8_t* data, unsigned length, unsigned* imageType,
                                  uint16_t* w, uint16_t* h, uint8_t** pixels, uint8_t** r,
                                  uint8_t** g, uint8_t** b, uint8_t** a, uint8_t headerOnly) {
    const Outputs outputs{pixels, r, g, b, a};
    outputs.clear();
    if (!data || length < kHeaderSize || data[2] != 'L')
        return 0;
    const ImageHeader header = readHeader(data);
    if (header.format < 1 || header.format > 4 || (header.direct && header.format == 3))
        return 0;
    if (imageType)
        *imageType = header.format;
    reportSize(header, w, h);
    if (headerOnly)
        return 1;
    return decodePayload(data, length, header, Compression::kUCL, outputs) ? 1 : 0;
}

uint8_t CxImageDecoder::DecodeLZO(const uint8_t* data, unsigned length, uint16_t* w, uint16_t* h,
                                  uint8_t** pixels, uint8_t** r, uint8_t** g, uint8_t** b,
                                  uint8_t** a, uint8_t headerOnly) {
    const Outputs outputs{pixels, r, g, b, a};
    outputs.clear();
    if (!data || length < kHeaderSize)
        return 0;
    ImageHeader header = readHeader(data);
    // "LOL" payloads are RGB888 whatever the format byte says.
    header.format = 1;
    reportSize(header, w, h);
    if (headerOnly)
        return 1;
    return decodePayload(data, length, header, Compression::kLZO, outputs) ? 1 : 0;
}
