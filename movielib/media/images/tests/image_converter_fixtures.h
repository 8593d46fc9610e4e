/*
 * Builds the records and bodies the converter tests feed in and collects what Decode hands back.
 * record wraps a body copy in a zeroed tag_data_s that the Tag pointer releases through
 * CSWFInput::FreeTag; cat, le16 and le32 assemble little-endian fields. zlibOf, losslessBody,
 * jpegOf, jpeg3Body and uclImage make compressed, JPEG and encoder bodies from the gradient that
 * picture draws. Planes receives Decode's outputs and frees each plane with std::free, and decode
 * fills one through the record-based Decode.
 */
#pragma once

// Bitmap records and bodies for the image converter's tests.

#include "CImageConverter.h"
#include "CSWFInput.h"
#include "media/images/jpeg/jpeg_glue.h"
#include "media/images/lossless/lossless_encoder.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace image_converter_test {

using Bytes = std::vector<uint8_t>;

struct TagDeleter {
    void operator()(tag_data_s* tag) const { CSWFInput::FreeTag(tag); }
};
using Tag = std::unique_ptr<tag_data_s, TagDeleter>;

// A loaded record owning a copy of body (which begins with the character id).
inline Tag record(uint16_t code, const Bytes& body) {
    // calloc leaves every field not set below at zero.
    auto* tag = static_cast<tag_data_s*>(std::calloc(1, sizeof(tag_data_s)));
    // One spare byte keeps the buffer non-null for an empty body; the copy goes to TagTakeBody and
    // is not freed here.
    auto* copy = static_cast<uint8_t*>(std::calloc(body.size() + 1, 1));
    if (!body.empty())
        std::memcpy(copy, body.data(), body.size());
    tag->code = code;
    tag->convertedQuality = 255;
    TagTakeBody(tag, copy, uint32_t(body.size()));
    return Tag(tag);
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline Bytes le16(unsigned v) {
    // Low byte first; only the low 16 bits of v are kept, so le16(570) gives 0x3A, 0x02.
    return {uint8_t(v), uint8_t(v >> 8)};
}
inline Bytes le32(uint32_t v) {
    // For 0x12345678 this yields 78 56 34 12.
    return cat({le16(v & 0xFFFF), le16(v >> 16)});
}

inline Bytes zlibOf(const Bytes& data) {
    uLongf size = compressBound(uLong(data.size()));
    Bytes out(size);
    // compress writes the real length back into size, and the buffer is trimmed to it.
    compress(out.data(), &size, data.data(), uLong(data.size()));
    out.resize(size);
    return out;
}

// A DefineBitsLossless(2) body: id, format, width, height, [colours - 1], zlib data.
inline Bytes losslessBody(uint16_t id, uint8_t format, uint16_t w, uint16_t h, int colours,
                          const Bytes& raw) {
    Bytes head = cat({le16(id), {format}, le16(w), le16(h)});
    // Only palette format 3 carries the count byte, stored as colours - 1, so 2 colours give 1.
    if (format == 3)
        head.push_back(uint8_t(colours - 1));
    return cat({head, zlibOf(raw)});
}

// Packed RGB of a smooth test picture.
inline Bytes picture(int w, int h) {
    Bytes rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c : {x * 255 / w, y * 255 / h, (x + y) * 127 / (w + h) + 60})
                rgb.push_back(uint8_t(c));
    return rgb;
}

inline Bytes jpegOf(int w, int h, int quality = 85) {
    Bytes rgb = picture(w, h);
    uint8_t* jpeg = nullptr;
    uint32_t size = 0;
    EncodeJpegToMemory(rgb.data(), w, h, quality, &jpeg, &size);
    Bytes out(jpeg, jpeg + size);
    // The encoder's buffer is released with std::free once copied.
    std::free(jpeg);
    return out;
}

// DefineBitsJPEG3: id, u32 JPEG size, JPEG, zlib alpha.
inline Bytes jpeg3Body(uint16_t id, const Bytes& jpeg, const Bytes& alphaStream) {
    return cat({le16(id), le32(uint32_t(jpeg.size())), jpeg, alphaStream});
}

// A "UCL" device image of an opaque picture.
inline Bytes uclImage(int w, int h, int format) {
    Bytes rgb = picture(w, h);
    Bytes r, g, b;
    for (size_t i = 0; i < rgb.size(); i += 3) {
        r.push_back(rgb[i]);
        g.push_back(rgb[i + 1]);
        b.push_back(rgb[i + 2]);
    }
    // The null alpha plane makes the image opaque.
    VyLosslessEncoder encoder(r.data(), g.data(), b.data(), nullptr, w, h, 2, format);
    encoder.Encode();
    return Bytes(encoder.output(), encoder.output() + encoder.outputSize());
}

struct Planes {
    uint8_t result = 0;
    uint16_t w = 0, h = 0;
    uint8_t *r = nullptr, *g = nullptr, *b = nullptr, *a = nullptr;
    Planes() = default;
    // Copying is deleted so each plane is freed once, by one owner.
    Planes(const Planes&) = delete;
    ~Planes() {
        for (uint8_t* p : {r, g, b, a})
            std::free(p);
    }
};

// Decodes the record as loaded (fromLoaded) or its converted body.
inline void decode(CImageConverter& converter, tag_data_s* rec, Planes& out,
                   uint8_t fromLoaded = 1) {
    uint8_t lossless = 0;
    // The lossless flag is read into a local and dropped.
    out.result = converter.Decode(rec, fromLoaded, &lossless, &out.w, &out.h, &out.r, &out.g,
                                  &out.b, &out.a, 0, 0);
}

} // namespace image_converter_test
