/*
 * Drives CFlashParser one hand-built tag at a time and checks what it reports to the installed
 * TestOwner and how it rewrites ids in the bytes. The fixture installs the owner after ResetParse
 * and keeps a frame counter that ParseTag advances. Each parse call keeps its TagRecord alive, so
 * the rewritten body and parsed fields can be read afterwards. The tests cover frame numbering, id
 * offsets and their limits, sprite nesting and its cap, actions, button sounds, export entries and
 * reading sprite records in place.
 */
#include "parser_test_owner.h"

#include "CFlashParser.h"
#include "swf_builder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace parser_test;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::cstring;
using tarvo::test::tag;
using tarvo::test::u16le;

// A PlaceObject2 body placing id at depth 1.
Bytes placeBody(uint16_t id) {
    // Flags 0x02, depth 1, then the id, which lands at bytes 3 and 4 of the body.
    return concat({bytes({0x02}), u16le(1), u16le(id)});
}

// A sprite body: id, frame count, then each child record as given, with no End added.
Bytes spriteBody(uint16_t id, uint16_t frames, std::initializer_list<Bytes> children) {
    Bytes body = concat({u16le(id), u16le(frames)});
    for (const Bytes& child : children)
        body.insert(body.end(), child.begin(), child.end());
    return body;
}

struct ParserFixture : ::testing::Test {
    CFlashParser parser{nullptr};
    TestOwner owner;
    // Top-level frame counter, passed by pointer to every ParseTag call.
    uint16_t frame = 0;

    void SetUp() override {
        parser.ResetParse(3);
        owner.Install(parser);
    }

    // Parses one top-level record over body.
    std::unique_ptr<TagRecord> parse(uint16_t code, Bytes body) {
        // Returned so the body stays alive for reads after the parse; the 10 comes back as every
        // report's frameCount.
        auto record = std::make_unique<TagRecord>(code, std::move(body));
        parser.ParseTag(record->get(), &frame, 10, 0);
        return record;
    }
};

TEST_F(ParserFixture, NumbersFramesOfReportedTags) {
    parse(26, placeBody(1));
    parse(1, {});
    parse(26, placeBody(2));
    parse(1, {});
    ASSERT_EQ(owner.reports.size(), 4u);
    // Trace: the first place at counter 0 reports frame 1 and tag frame 0. The ShowFrame moves the
    // counter to 1 and reports 2, still at tag frame 0. The second place reports 2 at tag frame 1,
    // and the second ShowFrame leaves the counter at 2 and reports 3.
    const uint16_t reportedFrames[] = {1, 2, 2, 3};
    const uint16_t tagFrames[] = {0, 0, 1, 1};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(owner.reports[i].frame, reportedFrames[i]) << i;
        EXPECT_EQ(owner.reports[i].tagFrame, tagFrames[i]) << i;
        EXPECT_EQ(owner.reports[i].frameCount, 10) << i;
    }
    EXPECT_EQ(frame, 2);
}

struct RemapCase {
    uint16_t offset;
    uint16_t replaceShifted; // 0: no replacement
    uint16_t replaceWith;
    uint16_t idInBody;
    uint16_t expectedBodyId;
    uint16_t expectedCharacterId;
    // The id after shifting and before any replacement.
    uint16_t expectedSourceId;
    // Stays 0 when the id is left unshifted.
    uint16_t expectedMaxId;
    // Nonzero when the shift would pass 0xFFFE.
    uint8_t expectedRefused;
};

void PrintTo(const RemapCase& c, std::ostream* os) {
    *os << "offset " << c.offset << ", replace " << c.replaceShifted << " with " << c.replaceWith
        << ", id " << c.idInBody << " in the body";
}

class RemapTest : public ParserFixture, public ::testing::WithParamInterface<RemapCase> {};

TEST_P(RemapTest, RewritesThePlacedId) {
    const RemapCase& c = GetParam();
    parser.SetOffsetId(c.offset);
    // The replacement is keyed by the shifted id. The body and character id take the replacement,
    // while the source id keeps the shifted value.
    if (c.replaceShifted)
        owner.replacements[c.replaceShifted] = c.replaceWith;
    auto record = parse(26, placeBody(c.idInBody));
    const Bytes body = record->body();
    // The placed id sits at body bytes 3 and 4.
    EXPECT_EQ(body[3] | (body[4] << 8), c.expectedBodyId);
    EXPECT_EQ((*record)->characterId, c.expectedCharacterId);
    EXPECT_EQ((*record)->sourceId, c.expectedSourceId);
    EXPECT_EQ(parser.GetMaxId(), c.expectedMaxId);
    EXPECT_EQ(parser.IsMergeRefused(), c.expectedRefused);
    ASSERT_EQ(owner.reports.size(), 1u);
    EXPECT_EQ(owner.reports[0].ids, std::vector<uint16_t>{c.expectedCharacterId});
}

// Cases in order: a plain shift of 5 to 105; 105 replaced by 7; no offset; id 0 never shifts;
// 0xFFFF stays in the body but reads as 0; and 0xFF00 + 0xFE = 0xFFFE, the largest that fits.
// 0xFF00 + 0xFF reaches 0xFFFF and 0xFF00 + 0x1234 wraps, so both leave the body alone, report the
// unshifted id and refuse the merge.
INSTANTIATE_TEST_SUITE_P(
    Ids, RemapTest,
    ::testing::Values(RemapCase{100, 0, 0, 5, 105, 105, 105, 105, 0},
                      RemapCase{100, 105, 7, 5, 7, 7, 105, 7, 0},
                      RemapCase{0, 0, 0, 5, 5, 5, 5, 5, 0}, RemapCase{100, 0, 0, 0, 0, 0, 0, 0, 0},
                      RemapCase{100, 0, 0, 0xFFFF, 0xFFFF, 0, 0, 0, 0},
                      // The highest id that still fits.
                      RemapCase{0xFF00, 0, 0, 0xFE, 0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE, 0},
                      // Shifts onto 0xFFFF or past it would wrap onto other ids.
                      RemapCase{0xFF00, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1},
                      RemapCase{0xFF00, 0, 0, 0x1234, 0x1234, 0x1234, 0x1234, 0, 1}));

TEST_F(ParserFixture, ResourceCheckIsAskedOnlyWithAnOffset) {
    parse(26, placeBody(5));
    EXPECT_TRUE(owner.checkedIds.empty());
    parser.SetOffsetId(10);
    parse(26, placeBody(5));
    // Asked with the shifted id, 5 + 10.
    EXPECT_EQ(owner.checkedIds, std::vector<uint16_t>{15});
}

TEST_F(ParserFixture, NewOffsetClearsARefusedMerge) {
    parser.SetOffsetId(0xFFF0);
    // 0xFFF0 + 0x20 = 0x10010 does not fit in 16 bits, so the merge is refused.
    parse(26, placeBody(0x20));
    EXPECT_EQ(parser.IsMergeRefused(), 1);
    // Setting any offset clears the refusal.
    parser.SetOffsetId(1);
    EXPECT_EQ(parser.IsMergeRefused(), 0);
}

TEST_F(ParserFixture, ReportsASpriteThenItsChildren) {
    parse(39, spriteBody(9, 3, {tag(26, placeBody(4)), tag(1, {}), tag(0, {})}));
    parse(26, placeBody(2));
    // The sprite, its place and ShowFrame, and the top-level place; the sprite's End is not
    // reported.
    ASSERT_EQ(owner.reports.size(), 4u);
    const Report& sprite = owner.reports[0];
    EXPECT_EQ(sprite.code, 39);
    // The sprite tag itself is at frame 0 and nesting 1, with its own frame count of 3.
    EXPECT_EQ(sprite.frame, 0);
    EXPECT_EQ(sprite.frameCount, 3);
    EXPECT_EQ(sprite.nesting, 1);
    EXPECT_EQ(sprite.spriteId, 0);
    const Report& place = owner.reports[1];
    EXPECT_EQ(place.code, 26);
    EXPECT_EQ(place.spriteId, 9);
    EXPECT_EQ(place.frame, 1);
    EXPECT_EQ(place.frameCount, 3);
    EXPECT_EQ(place.ids, std::vector<uint16_t>{4});
    EXPECT_EQ(owner.reports[2].code, 1);
    EXPECT_EQ(owner.reports[2].frame, 2);
    EXPECT_EQ(owner.reports[3].nesting, 0); // back at top level after the sprite
    EXPECT_EQ(frame, 0);                    // the sprite's frames are its own
}

// A child is read within its own body: a PlaceObject2 cut short after its depth reads no id from
// the sibling that follows, and that sibling is shifted once.
TEST_F(ParserFixture, BoundsEachSpriteChildToItsBody) {
    parser.SetOffsetId(100);
    const Bytes shortPlace = tag(26, concat({bytes({0x02}), u16le(1)}));
    auto record = parse(39, spriteBody(9, 1, {shortPlace, tag(26, placeBody(6)), tag(0, {})}));
    ASSERT_EQ(owner.reports.size(), 3u);
    // The cut-short place reports no id and its bytes stay as they were.
    EXPECT_EQ(owner.reports[1].characterId, 0);
    EXPECT_EQ(owner.reports[2].characterId, 106);
    const Bytes body = record->body();
    // Sprite id 9 and the second place's 6 each gain 100 exactly once.
    const Bytes expected = spriteBody(109, 1, {shortPlace, tag(26, placeBody(106)), tag(0, {})});
    EXPECT_EQ(body, expected);
}

// A nested sprite without an End tag ends with its own body; the outer sprite's later children
// are parsed, and shifted, once.
TEST_F(ParserFixture, NestedSpriteWithoutEndEndsWithItsBody) {
    parser.SetOffsetId(100);
    const Bytes inner = tag(39, spriteBody(11, 1, {tag(26, placeBody(5))}));
    auto record = parse(39, spriteBody(10, 1, {inner, tag(26, placeBody(6)), tag(0, {})}));
    ASSERT_EQ(owner.reports.size(), 4u);
    const uint16_t codes[] = {39, 39, 26, 26};
    // Trace: outer sprite 10 becomes 110 at top level, and inner 11 becomes 111 inside 110. Its
    // place 5 becomes 105 inside 111, and once the inner body ends, the outer place 6 becomes 106
    // back in 110 at nesting 1.
    const uint16_t sprites[] = {0, 110, 111, 110};
    const uint16_t ids[] = {110, 111, 105, 106};
    const uint16_t nestings[] = {1, 2, 2, 1};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(owner.reports[i].code, codes[i]) << i;
        EXPECT_EQ(owner.reports[i].spriteId, sprites[i]) << i;
        EXPECT_EQ(owner.reports[i].ids, std::vector<uint16_t>{ids[i]}) << i;
        EXPECT_EQ(owner.reports[i].nesting, nestings[i]) << i;
    }
    const Bytes expectedInner = tag(39, spriteBody(111, 1, {tag(26, placeBody(105))}));
    EXPECT_EQ(record->body(),
              spriteBody(110, 1, {expectedInner, tag(26, placeBody(106)), tag(0, {})}));
}

// Sprites nested level in level: each level a 6-byte long header and the sprite's id and frame
// count, the innermost level holding one PlaceObject2.
Bytes deeplyNestedSprite(size_t levels) {
    const Bytes innermost = tag(26, placeBody(5));
    std::vector<uint32_t> lengths(levels);
    uint32_t length = static_cast<uint32_t>(innermost.size());
    // Lengths are built innermost first. The deepest sprite's length is the innermost record's
    // size plus 4 for its id and frame count, and each outer level adds 10: its child's 6-byte
    // header and its own 4 bytes.
    for (size_t level = levels; level-- > 0;) {
        length += 4;
        lengths[level] = length;
        length += 6;
    }
    Bytes out;
    out.reserve(length);
    for (size_t level = 0; level < levels; ++level) {
        // Level 0 is the body handed to parse, so it gets no header.
        if (level > 0) {
            const Bytes header =
                concat({u16le((39 << 6) | 63), tarvo::test::u32le(lengths[level])});
            out.insert(out.end(), header.begin(), header.end());
        }
        // Ids run from 1 to levels, so the innermost sprite's id is levels, each with one frame.
        const Bytes fields = concat({u16le(static_cast<uint16_t>(level + 1)), u16le(1)});
        out.insert(out.end(), fields.begin(), fields.end());
    }
    out.insert(out.end(), innermost.begin(), innermost.end());
    return out;
}

TEST_F(ParserFixture, CapsSpriteNesting) {
    // At 100000 levels the walk stops descending before 100 reports, with a sprite last; with no
    // offset nothing is refused.
    parse(39, deeplyNestedSprite(100000));
    EXPECT_LT(owner.reports.size(), 100u);
    EXPECT_EQ(owner.reports.back().code, 39);
    EXPECT_EQ(parser.IsMergeRefused(), 0);

    owner.reports.clear();
    parser.SetOffsetId(1000);
    // With an offset, reaching the cap refuses the merge. Each report is one sprite a level
    // deeper, so the last nesting equals the count.
    parse(39, deeplyNestedSprite(200));
    EXPECT_EQ(parser.IsMergeRefused(), 1);
    EXPECT_EQ(owner.reports.back().nesting, owner.reports.size());
}

TEST_F(ParserFixture, ShallowNestingIsWalked) {
    parse(39, deeplyNestedSprite(8));
    // Eight sprites and the PlaceObject2, which sits in sprite 8.
    ASSERT_EQ(owner.reports.size(), 9u);
    EXPECT_EQ(owner.reports.back().code, 26);
    EXPECT_EQ(owner.reports.back().spriteId, 8);
}

Bytes getUrlAction(const std::string& url, const std::string& target) {
    // Action 0x83 with the 16-bit length of both zero-terminated strings, followed by a 0x00 that
    // ends the actions.
    const Bytes strings = concat({cstring(url), cstring(target)});
    return concat(
        {bytes({0x83}), u16le(static_cast<uint16_t>(strings.size())), strings, bytes({0x00})});
}

TEST_F(ParserFixture, ReportsTheHighQualityActionAndPlainActionsInSprites) {
    const Bytes highQuality = getUrlAction("FSCommand:SetHighQuality", "2");
    parse(39, spriteBody(9, 1, {tag(12, highQuality), tag(12, bytes({0x07, 0x00})), tag(0, {})}));
    ASSERT_EQ(owner.reports.size(), 3u);
    // The high-quality command reports category 0x00110000 and info1 2, with inSprite 0 even
    // though it sits inside the sprite; the plain action reports 0x00010000 with inSprite 1.
    EXPECT_EQ(owner.reports[1].category, 0x00110000u);
    EXPECT_EQ(owner.reports[1].info1, 2);
    EXPECT_EQ(owner.reports[1].inSprite, 0);
    EXPECT_EQ(owner.reports[2].category, 0x00010000u);
    EXPECT_EQ(owner.reports[2].inSprite, 1);
    parse(12, bytes({0x07, 0x00}));
    EXPECT_EQ(owner.reports.back().inSprite, 0); // top level
}

TEST_F(ParserFixture, ReportsTheFourButtonSounds) {
    parser.SetOffsetId(10);
    // Button 3, then four sound ids, each followed by a flags byte except id 0, which has none.
    // The 2 after flags 0x04 is not an id and stays 2.
    const Bytes body = concat({u16le(3), u16le(1), bytes({0x00}), u16le(0), u16le(4), bytes({0x04}),
                               u16le(2), u16le(5), bytes({0x00})});
    auto record = parse(17, body);
    ASSERT_EQ(owner.reports.size(), 1u);
    // The four sound ids in order, with 0 left as 0; the button's own id 13 goes to characterId
    // instead.
    EXPECT_EQ(owner.reports[0].ids, (std::vector<uint16_t>{11, 0, 14, 15}));
    EXPECT_EQ((*record)->characterId, 13);
    EXPECT_EQ(record->body(), concat({u16le(13), u16le(11), bytes({0x00}), u16le(0), u16le(14),
                                      bytes({0x04}), u16le(2), u16le(15), bytes({0x00})}));
}

TEST_F(ParserFixture, RemapsWithoutACallback) {
    // With no callback, ids are still rewritten, but nothing is reported.
    parser.SetTagParseCallback(nullptr, nullptr, nullptr);
    parser.SetOffsetId(100);
    auto record = parse(26, placeBody(5));
    EXPECT_EQ((*record)->characterId, 105);
    EXPECT_EQ(record->body(), placeBody(105));
    EXPECT_TRUE(owner.reports.empty());
}

TEST_F(ParserFixture, ExportEntriesReportThemselvesAtTheCurrentFrame) {
    frame = 4;
    // Count 2, then an id and a zero-terminated name for each entry.
    auto record =
        parse(56, concat({u16le(2), u16le(3), cstring("hero"), u16le(4), cstring("villain")}));
    ASSERT_EQ(owner.reports.size(), 2u);
    EXPECT_EQ(owner.reports[0].ids, std::vector<uint16_t>{3});
    EXPECT_EQ(owner.reports[0].text, "hero");
    // Entries report at the counter's value as it stands, where a placed object reports one past
    // it.
    EXPECT_EQ(owner.reports[0].frame, 4);
    EXPECT_EQ(owner.reports[1].text, "villain");
    // The record keeps the last entry's name and its length without the terminator.
    EXPECT_STREQ((*record)->name, "villain");
    EXPECT_EQ((*record)->nameLength, 7u);
}

TEST_F(ParserFixture, ReturnsWhetherTheTagBelongsToTheDisplayList) {
    auto place = std::make_unique<TagRecord>(26, placeBody(1));
    // A placement returns 1 and a sprite returns 0.
    EXPECT_EQ(parser.ParseTag(place->get(), &frame, 1, 0), 1);
    auto sprite = std::make_unique<TagRecord>(39, spriteBody(2, 1, {}));
    EXPECT_EQ(parser.ParseTag(sprite->get(), &frame, 1, 0), 0);
}

TEST_F(ParserFixture, ReadSpriteTagReadsRecordsInPlace) {
    Bytes stream = concat({tag(26, placeBody(1)), tag(1, {})});
    // ReadSpriteTag reads records from the buffer set here.
    parser.SetInputBufferPtr(stream.data(), stream.data() + stream.size());
    tag_data_s* place = parser.ReadSpriteTag();
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->code, 26);
    // The body points into the stream just past the 2-byte header, not into a copy.
    EXPECT_EQ(place->body, stream.data() + 2);
    tag_data_s* show = parser.ReadSpriteTag();
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->code, 1);
    // Past the last record it returns null.
    EXPECT_EQ(parser.ReadSpriteTag(), nullptr);
    // Each record it returned is released with FreeTag.
    CSWFInput::FreeTag(place);
    CSWFInput::FreeTag(show);
}

} // namespace
