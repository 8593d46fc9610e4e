#pragma once

// The clip actions of a written PlaceObject2, read apart from the library as a player of the
// movie's version reads them: 16-bit event flags and end flag before SWF 6, 32-bit from 6 on.

#include "writer_test_support.h"

#include <optional>
#include <vector>

namespace clip_events {

using writer_test::Bytes;

// MSB-first bits of a record body, reading zeros past its end.
class BodyBits {
public:
    explicit BodyBits(const Bytes& body, size_t at) : body_(body), bit_(at * 8) {}
    uint32_t Bits(unsigned n) {
        uint32_t value = 0;
        for (unsigned i = 0; i < n; ++i, ++bit_)
            value = value << 1 |
                    (bit_ / 8 < body_.size() ? (body_[bit_ / 8] >> (7 - bit_ % 8)) & 1 : 0);
        return value;
    }
    size_t NextByte() const { return (bit_ + 7) / 8; }

private:
    const Bytes& body_;
    size_t bit_;
};

inline size_t AfterMatrix(const Bytes& body, size_t at) {
    BodyBits bits(body, at);
    for (int part = 0; part < 2; ++part)
        if (bits.Bits(1))
            bits.Bits(2 * bits.Bits(5));
    bits.Bits(2 * bits.Bits(5));
    return bits.NextByte();
}

inline size_t AfterCxformWithAlpha(const Bytes& body, size_t at) {
    BodyBits bits(body, at);
    const unsigned terms = bits.Bits(1) * 4 + bits.Bits(1) * 4;
    bits.Bits(terms * bits.Bits(4));
    return bits.NextByte();
}

struct ClipEvent {
    uint32_t flags;
    Bytes actions; // without the key code of a key-press event
    bool operator==(const ClipEvent& other) const {
        return flags == other.flags && actions == other.actions;
    }
};

struct ClipActions {
    std::vector<ClipEvent> events;
    bool whole = false; // the end flag read, and the body's last byte with it
};

// The clip actions of a PlaceObject2 body read at the version; nothing for a body without.
inline std::optional<ClipActions> ReadClipActions(const Bytes& body, unsigned version) {
    if (body.empty() || !(body[0] & 0x80))
        return std::nullopt;
    const uint8_t flags = body[0];
    size_t at = 3;
    if (flags & 0x02)
        at += 2;
    if (flags & 0x04)
        at = AfterMatrix(body, at);
    if (flags & 0x08)
        at = AfterCxformWithAlpha(body, at);
    if (flags & 0x10)
        at += 2;
    if (flags & 0x20) {
        while (at < body.size() && body[at] != 0)
            ++at;
        ++at;
    }
    if (flags & 0x40)
        at += 2;
    const size_t width = version >= 6 ? 4 : 2;
    auto read = [&](size_t bytes, uint32_t* value) {
        if (at + bytes > body.size())
            return false;
        *value = bytes == 2 ? writer_test::ReadU16(&body[at]) : writer_test::ReadU32(&body[at]);
        at += bytes;
        return true;
    };
    ClipActions actions;
    uint32_t reserved = 0, all = 0;
    if (!read(2, &reserved) || !read(width, &all))
        return actions;
    for (;;) {
        uint32_t eventFlags = 0, size = 0;
        if (!read(width, &eventFlags))
            break;
        if (eventFlags == 0) {
            actions.whole = at == body.size();
            break;
        }
        if (!read(4, &size) || at + size > body.size())
            break;
        const size_t keyCode = (width == 4 && (eventFlags & 0x20000) && size > 0) ? 1 : 0;
        actions.events.push_back(
            {eventFlags, Bytes(body.begin() + at + keyCode, body.begin() + at + size)});
        at += size;
    }
    return actions;
}

// The events of a PlaceObject2 with clip actions; nothing for one without, and those read
// before the clip actions stop for a body that does not read whole at the version.
inline std::optional<std::vector<ClipEvent>> ClipEvents(const Bytes& body, unsigned version) {
    if (auto actions = ReadClipActions(body, version))
        return actions->events;
    return std::nullopt;
}

} // namespace clip_events
