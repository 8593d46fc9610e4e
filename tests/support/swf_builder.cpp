/*
 * Builds uncompressed movie bytes for tests: small helpers turn integers and text into
 * little-endian or NUL-ended byte runs, tag wraps a body in a record header, and movie joins frame
 * rectangle, rate, count, the given records and an End record behind the signature and total
 * length.
 */
#include "swf_builder.h"

namespace tarvo::test {

Bytes bytes(std::initializer_list<int> values) {
    Bytes out;
    out.reserve(values.size());
    for (int value : values)
        out.push_back(static_cast<uint8_t>(value));
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes u16le(uint16_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
}

Bytes u32le(uint32_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

Bytes cstring(const std::string& text) {
    Bytes out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

Bytes tag(uint16_t code, const Bytes& body, bool forceLong) {
    const bool longForm = forceLong || body.size() > 62;
    // The low 6 bits hold the length, with 63 marking the long form, so short bodies reach 62
    // bytes: code 9 with a 3-byte body gives 0x0243, written 43 02.
    const uint16_t word = static_cast<uint16_t>((code << 6) | (longForm ? 63 : body.size()));
    Bytes out = u16le(word);
    if (longForm) {
        const Bytes length = u32le(static_cast<uint32_t>(body.size()));
        out.insert(out.end(), length.begin(), length.end());
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes movie(uint8_t version, std::initializer_list<Bytes> tags, uint16_t frameCount) {
    // RECT 0, 11000, 0, 8000 twips with 15-bit fields: 5 + 4 x 15 = 65 bits, 9 bytes.
    const Bytes frameRect = bytes({0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00});
    // 12 << 8 is 12.0 fps in 8.8 fixed point, written 00 0C.
    Bytes body = concat({frameRect, u16le(12 << 8), u16le(frameCount)});
    for (const Bytes& record : tags)
        body.insert(body.end(), record.begin(), record.end());
    const Bytes end = tag(0, {});
    body.insert(body.end(), end.begin(), end.end());
    Bytes out = bytes({'F', 'W', 'S', version});
    // The 8 counts the signature, version and this length field, so the length covers the whole
    // file.
    const Bytes length = u32le(static_cast<uint32_t>(body.size() + 8));
    out.insert(out.end(), length.begin(), length.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace tarvo::test
