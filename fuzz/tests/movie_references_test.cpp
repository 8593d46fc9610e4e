// The document call target's check of written movies: a tag that names a character which the
// movie defines only after it is found, in the main timeline, in sprites, in button records and in
// the bitmap fills of shapes, in every output form; a name of a character that is never defined is
// not.

#include "movie_references.h"
#include "swf_builder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <zlib.h>

namespace {

using tarvo::fuzz::EarlyReference;
using tarvo::fuzz::FindEarlyReference;
using tarvo::test::Bytes;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::movie;
using tarvo::test::tag;
using tarvo::test::u16le;

constexpr uint16_t kPlaceObject2 = 26, kDefineShape3 = 32, kDefineButton2 = 34, kDefineSprite = 39,
                   kDefineBitsLossless2 = 36, kDefineVideoStream = 60, kShowFrame = 1;

// An empty RECT or MATRIX (no fields, zero-bit translation), and CXFORMWITHALPHA without terms.
const Bytes kEmptyRecord = bytes({0x00});

Bytes shape(uint16_t id, uint16_t bitmap) {
    // One clipped bitmap fill, no line styles, then the end record.
    return tag(kDefineShape3, concat({u16le(id), kEmptyRecord, bytes({1, 0x41}), u16le(bitmap),
                                      kEmptyRecord, bytes({0, 0x10, 0})}));
}

Bytes placement(uint16_t id, uint16_t depth) {
    return tag(kPlaceObject2, concat({bytes({0x02}), u16le(depth), u16le(id)}));
}

Bytes button(uint16_t id, uint16_t shown) {
    return tag(kDefineButton2, concat({u16le(id), bytes({0}), u16le(0), bytes({0x01}), u16le(shown),
                                       u16le(1), kEmptyRecord, kEmptyRecord, bytes({0})}));
}

Bytes bitmap(uint16_t id) {
    return tag(kDefineBitsLossless2, concat({u16le(id), bytes({5, 1, 0, 1, 0, 0x78, 0x9C})}), true);
}

Bytes video(uint16_t id) {
    return tag(kDefineVideoStream,
               concat({u16le(id), u16le(4), u16le(8), u16le(8), bytes({0, 2})}));
}

Bytes sprite(uint16_t id, const Bytes& children) {
    return tag(kDefineSprite,
               concat({u16le(id), u16le(1), children, tag(kShowFrame, {}), tag(0, {})}));
}

// The movie as QXF: the 45 device bytes after the frame count.
Bytes asQxf(Bytes swf) {
    const size_t firstTag = 8 + (5 + 4 * (swf[8] >> 3) + 7) / 8 + 4;
    swf.insert(swf.begin() + static_cast<long>(firstTag), 45, 0);
    swf[0] = 'Q', swf[1] = 'X', swf[2] = 'F';
    const uint32_t length = static_cast<uint32_t>(swf.size());
    for (int i = 0; i < 4; ++i)
        swf[4 + i] = static_cast<uint8_t>(length >> (8 * i));
    return swf;
}

// The movie with everything after its first 8 bytes deflated.
Bytes compressed(const Bytes& plain) {
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    Bytes out(8 + size);
    std::copy(plain.begin(), plain.begin() + 8, out.begin());
    compress(out.data() + 8, &size, plain.data() + 8, static_cast<uLong>(plain.size() - 8));
    out.resize(8 + size);
    out[0] = out[0] == 'Q' ? 'Q' : 'C';
    if (out[0] == 'Q')
        out[2] = 'C';
    return out;
}

struct Case {
    const char* name;
    Bytes movie;
    std::optional<EarlyReference> early;
};

TEST(MovieReferences, FindsANameBeforeItsDefinition) {
    const Case cases[] = {
        {"placements after their definitions", movie(8, {shape(1, 0xFFFF), placement(1, 1)}), {}},
        {"a placement before the definition",
         movie(8, {placement(1, 1), tag(kShowFrame, {}), shape(1, 0xFFFF)}),
         EarlyReference{kPlaceObject2, 1}},
        {"a placement of a character never defined", movie(8, {placement(7, 1)}), {}},
        {"a sprite that places a video defined after it",
         movie(8, {sprite(2, placement(1, 1)), video(1), placement(2, 1)}),
         EarlyReference{kPlaceObject2, 1}},
        {"a button that shows a shape defined after it", movie(8, {button(2, 1), shape(1, 0xFFFF)}),
         EarlyReference{kDefineButton2, 1}},
        {"a shape filled with a bitmap defined after it", movie(8, {shape(2, 1), bitmap(1)}),
         EarlyReference{kDefineShape3, 1}},
        {"a shape filled with a bitmap defined before it", movie(8, {bitmap(1), shape(2, 1)}), {}},
    };
    for (const Case& c : cases) {
        for (const auto& [form, written] : {std::pair<std::string, Bytes>{"SWF", c.movie},
                                            {"compressed SWF", compressed(c.movie)},
                                            {"QXF", asQxf(c.movie)},
                                            {"compressed QXF", compressed(asQxf(c.movie))}}) {
            SCOPED_TRACE(std::string(c.name) + ", " + form);
            const auto early = FindEarlyReference(written.data(), written.size());
            EXPECT_EQ(early.has_value(), c.early.has_value());
            if (early && c.early) {
                EXPECT_EQ(early->code, c.early->code);
                EXPECT_EQ(early->characterId, c.early->characterId);
            }
        }
    }
}

TEST(MovieReferences, FindsNothingInWhatIsNoMovie) {
    const Bytes cut = movie(8, {placement(1, 1), shape(1, 0xFFFF)});
    for (const Bytes& input :
         {Bytes{}, bytes({'F', 'W', 'S', 8}), Bytes(cut.begin(), cut.begin() + 20),
          bytes({'G', 'I', 'F', '8', '9', 'a', 0, 0, 0})})
        EXPECT_FALSE(FindEarlyReference(input.data(), input.size()));
}

} // namespace
