#pragma once

// Byte builders for movie headers, wrappers and compressed bodies, beside the shared tag and
// movie builders.

#include "CBitStreamBase.h"
#include "CHalvane.h"
#include "CSWFInput.h"
#include "swf_builder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace document_test {

using tarvo::test::Bytes;

// A RECT record in twips.
inline Bytes rectRecord(int xmin, int xmax, int ymin, int ymax) {
    CBitStreamBase writer;
    writer.WriteRect(xmin, ymin, xmax, ymax);
    return Bytes(writer.GetBuffer(), writer.GetBuffer() + writer.GetBufferSize());
}

// A DefineShape of one 1 x 1 pixel rectangle and no styles.
inline Bytes shapeTag(uint16_t id) {
    return tarvo::test::tag(2,
                            tarvo::test::concat({tarvo::test::u16le(id), rectRecord(0, 20, 0, 20),
                                                 tarvo::test::bytes({0, 0, 0x10, 0})}));
}

// A PlaceObject2 that places the character at the depth, under the name if one is given.
inline Bytes placeTag(uint16_t id, uint16_t depth, const std::string& name = "") {
    const uint8_t flags = 0x02 | (name.empty() ? 0 : 0x20);
    Bytes body = tarvo::test::concat(
        {tarvo::test::bytes({flags}), tarvo::test::u16le(depth), tarvo::test::u16le(id)});
    if (!name.empty())
        body = tarvo::test::concat({body, tarvo::test::cstring(name)});
    return tarvo::test::tag(26, body);
}

// What follows the first 8 bytes up to the first tag: RECT, 8.8 rate and frame count.
inline Bytes frameFields(const Bytes& rect, uint8_t rateFraction, uint8_t rateInteger,
                         uint16_t frames) {
    return tarvo::test::concat(
        {rect, tarvo::test::bytes({rateFraction, rateInteger}), tarvo::test::u16le(frames)});
}

// The 45 QXF bytes after the frame count.
inline Bytes qxfFields(uint8_t contentClass, uint8_t blockByte, uint8_t preview, uint8_t selectable,
                       uint8_t unicode) {
    Bytes out{contentClass};
    out.insert(out.end(), 40, blockByte);
    out.push_back(preview);
    out.push_back(selectable);
    out.push_back(static_cast<uint8_t>(unicode << 4));
    out.push_back(0);
    return out;
}

// magic, version and a length that counts the whole plain movie.
inline Bytes plainMovie(const std::string& magic, uint8_t version, const Bytes& afterHeader,
                        uint32_t declaredExtra = 0) {
    Bytes out(magic.begin(), magic.end());
    out.push_back(version);
    Bytes length =
        tarvo::test::u32le(static_cast<uint32_t>(afterHeader.size() + 8 + declaredExtra));
    out.insert(out.end(), length.begin(), length.end());
    out.insert(out.end(), afterHeader.begin(), afterHeader.end());
    return out;
}

// The compressed form of a plain movie: the same 8 bytes under another magic, then one zlib
// stream of the rest.
inline Bytes compressMovie(const Bytes& plain, const std::string& magic) {
    Bytes out(plain.begin(), plain.begin() + 8);
    std::copy(magic.begin(), magic.end(), out.begin());
    uint8_t* packed = nullptr;
    unsigned size = CSWFInput::CompressBuffer(plain.data() + 8,
                                              static_cast<unsigned>(plain.size() - 8), &packed);
    out.insert(out.end(), packed, packed + size);
    std::free(packed);
    return out;
}

// A 34-byte "QXW" wrapper in front of payload.
inline Bytes wrapPayload(uint8_t version, uint8_t flag, const Bytes& payload,
                         uint32_t declaredSize) {
    Bytes out{'Q', 'X', 'W', 0, version, 0, 0, 'S', 'W', 'F'};
    Bytes size = tarvo::test::u32le(declaredSize);
    out.insert(out.end(), size.begin(), size.end());
    out.insert(out.end(), 4, 0);
    out.push_back(flag);
    out.insert(out.end(), 15, 0);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

inline Bytes wrapPayload(uint8_t version, uint8_t flag, const Bytes& payload) {
    return wrapPayload(version, flag, payload, static_cast<uint32_t>(payload.size()));
}

// The path of one of the image files the bitmap tests keep (media/images/tests/data).
inline std::string imageFixture(const char* name) {
    return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "media" /
            "images" / "tests" / "data" / name)
        .string();
}

// A 40 x 30 pixel square being drawn, filled green, with a black outline.
inline SWFShape_s* Square(CHalvane& doc) {
    SWFShape_s* shape = doc.StartShape(0, 20, 0, 0, 0, 255, 0.0f, 0.0f, 0);
    doc.SetFillStyleLeft(shape, 0, 200, 0, 255);
    doc.AddRect(shape, 0.0f, 0.0f, 40.0f, 30.0f);
    return shape;
}

// An anonymous file holding bytes, positioned at its start.
inline FILE* FileOf(const Bytes& bytes) {
    FILE* file = std::tmpfile();
    if (file && !bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    if (file)
        std::rewind(file);
    return file;
}

// The bytes of a write at the opened movie's version, with the compression, post area, stage,
// rate and frame count of the document's output settings.
inline Bytes WrittenWithOutputSettings(CHalvane& doc, signed char toQXF) {
    unsigned char* out = nullptr;
    const unsigned size = doc.WriteToBuffer(&out, toQXF, -1, -1, 0);
    Bytes written;
    if (size && out)
        written.assign(out, out + size);
    std::free(out);
    return written;
}

} // namespace document_test
