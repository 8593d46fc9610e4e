// PlaceObject2 bodies whose clip actions change between the 16-bit event flags before SWF 6 and
// the 32-bit flags from 6 on.

#include "records/clip_action_forms.h"
#include "swf_builder.h"

#include <gtest/gtest.h>

namespace {

using tarvo::test::bytes;
using tarvo::test::Bytes;
using tarvo::test::concat;
using tarvo::test::u16le;
using tarvo::test::u32le;

// Flags 0x82 (clip actions, character), depth 1, character 5.
const Bytes kPlacementHead = bytes({0x82, 1, 0, 5, 0});

// A load handler and, in the wide form only, a key-press handler with its key code.
const Bytes kWide =
    concat({kPlacementHead, u16le(0), u32le(0x20001), u32le(0x00001), u32le(2), bytes({7, 0}),
            u32le(0x20000), u32le(3), bytes({0x41, 6, 0}), u32le(0)});
const Bytes kNarrow = concat(
    {kPlacementHead, u16le(0), u16le(0x0001), u16le(0x0001), u32le(2), bytes({7, 0}), u16le(0)});
const Bytes kNarrowWidened = concat(
    {kPlacementHead, u16le(0), u32le(0x00001), u32le(0x00001), u32le(2), bytes({7, 0}), u32le(0)});

Bytes Converted(const Bytes& body, int from, int to) {
    const uint32_t length = clip_action_forms::ConvertedLength(
        body.data(), static_cast<uint32_t>(body.size()), from, to);
    Bytes out(length);
    if (length) {
        uint8_t* end = clip_action_forms::WriteConverted(
            body.data(), static_cast<uint32_t>(body.size()), from, to, out.data());
        EXPECT_EQ(end, out.data() + length);
    }
    return out;
}

TEST(ClipActionForms, EventFlagsTakeTheWidthOfTheOutputVersion) {
    struct Case {
        const char* name;
        Bytes body;
        int from, to;
        Bytes expected; // empty: the body keeps its bytes
    } cases[] = {
        {"5 to 8 widens", kNarrow, 5, 8, kNarrowWidened},
        {"8 to 5 narrows and drops what 16 bits cannot hold", kWide, 8, 5, kNarrow},
        {"6 to 5 narrows", kWide, 6, 5, kNarrow},
        {"5 to 6 widens", kNarrow, 5, 6, kNarrowWidened},
        {"same side", kWide, 6, 9, {}},
        {"no clip actions", bytes({0x02, 1, 0, 5, 0}), 5, 8, {}},
        {"a handler longer than the body",
         concat({kPlacementHead, u16le(0), u16le(1), u16le(1), u32le(40), bytes({7, 0}), u16le(0)}),
         5,
         8,
         {}},
        {"no end flag",
         concat({kPlacementHead, u16le(0), u16le(1), u16le(1), u32le(2), bytes({7, 0})}),
         5,
         8,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Converted(c.body, c.from, c.to), c.expected);
    }
}

} // namespace
