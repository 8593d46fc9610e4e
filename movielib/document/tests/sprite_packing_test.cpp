// Packing timeline tags into a new DefineSprite: the body holds exactly what was written, ids
// and depths come from the document's counters, and packing keeps every record for the output
// settings of the write that comes later.

#include "CHalvane.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace writer_test;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::cstring;
using tarvo::test::tag;
using tarvo::test::u16le;

tag_data_s* NewRecord(uint16_t code, const Bytes& body) {
    return CHalvane::AllocTag(code, 0, 0, const_cast<uint8_t*>(body.data()),
                              static_cast<unsigned>(body.size()), 0, nullptr, 0);
}

Bytes BodyOf(const tag_data_s* tag) {
    return Bytes(tag->body, tag->body + tag->length);
}

TEST(SpritePacking, AnEmptyTimelineGivesIdFrameCountAndEnd) {
    CHalvane document;
    CHalvane::TagVector timeline;
    unsigned short frames = 99;
    tag_data_s* sprite = document.AddSpriteTag(&timeline, nullptr, 4, 1, &frames, 0, 0, 0, 0,
                                               nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(BodyOf(sprite), bytes({4, 0, 0, 0, 0, 0}));
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(document.GetTagsPtr()->back(), sprite);
}

TEST(SpritePacking, IdAndDepthComeFromTheCountersAndThePlacementFollows) {
    CHalvane document;
    document.SetMaxId(9);
    for (int i = 0; i < 2; ++i)
        document.GetNextDepth();
    const unsigned short depthBefore = document.GetLastDepth();
    CHalvane::TagVector timeline{NewRecord(1, {})};
    tag_data_s* sprite = document.AddSpriteTag(&timeline, nullptr, 0, 0, nullptr, 1, 0, 0, 0,
                                               nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->characterId, 10);
    EXPECT_EQ(sprite->depth, depthBefore + 1);
    EXPECT_TRUE(timeline.empty());
    CHalvane::TagVector& tags = *document.GetTagsPtr();
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0], sprite);
    EXPECT_EQ(tags[1]->code, 26);
    EXPECT_EQ(tags[1]->depth, depthBefore + 1);
    EXPECT_EQ(tags[1]->characterId, 10);
}

// Thirty records make a body above 62 bytes: the long header, and a body that holds exactly the
// written bytes.
TEST(SpritePacking, ALongTimelineTakesTheLongHeaderAndExactBody) {
    CHalvane document;
    CHalvane::TagVector timeline;
    Bytes expected = concat({u16le(3), u16le(30)});
    for (int i = 0; i < 30; ++i) {
        timeline.push_back(NewRecord(1, {}));
        expected = concat({expected, tag(1, {})});
    }
    expected = concat({expected, tag(0, {})});
    unsigned short frames = 0;
    tag_data_s* sprite = document.AddSpriteTag(&timeline, nullptr, 3, 1, &frames, 0, 0, 0, 0,
                                               nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(frames, 30);
    EXPECT_EQ(BodyOf(sprite), expected);
    EXPECT_EQ(sprite->headerSize, 6);
}

// A sprite's frame count is 16 bits: a timeline of more ShowFrames is not packed under a
// wrapped count, and stays the caller's.
TEST(SpritePacking, ATimelineOfMoreFramesThanTheCountHoldsIsRefused) {
    CHalvane document;
    CHalvane::TagVector timeline;
    for (int i = 0; i < 65536; ++i)
        timeline.push_back(NewRecord(1, {}));
    EXPECT_EQ(document.AddSpriteTag(&timeline, nullptr, 2, 1, nullptr, 1, 0, 0, 0, nullptr, nullptr,
                                    nullptr, nullptr),
              nullptr);
    EXPECT_EQ(timeline.size(), 65536u);
    EXPECT_TRUE(document.GetTagsPtr()->empty());
    document.FreeTagsList(&timeline);
}

// Writes the document (SWF or QXF, 10 x 10 pixels, one frame) and reads the children of the
// last DefineSprite of the output; false when the write or the sprite is missing.
bool WrittenSpriteChildren(CHalvane& document, signed char toQXF,
                           std::vector<writer_test::Record>* children) {
    _VyRect rect{0, 0, 10, 10};
    unsigned char* out = nullptr;
    const unsigned size = document.WriteToBuffer(&out, toQXF, 0, 0, 8, rect, 12.0f, 1);
    if (size == 0)
        return false;
    const Movie written = ParseMovie(Bytes(out, out + size));
    std::free(out);
    const writer_test::Record* packed = nullptr;
    for (const writer_test::Record& record : written.records)
        if (record.code == 39)
            packed = &record;
    if (!written.valid || !packed)
        return false;
    ReadRecords(packed->body.data() + 4, packed->body.data() + packed->body.size(), children);
    return true;
}

// Packed under QXF output settings, a record that QXF cannot hold stays in the body: a later SWF
// write keeps it, and a later QXF write leaves it out when it rewrites the sprite.
TEST(SpritePacking, PackingDropsNothingForTheOutputInForce) {
    CHalvane document;
    document.SetOutputFileSetting(0x02, 0, 8);
    // A stream sound head, which a QXF movie holds only for an engine that keeps stream sounds.
    const Bytes streamHead{0x0E, 0x0E, 0x40, 0x05};
    document.SetOutputEngineFeatures(0);
    CHalvane::TagVector timeline{NewRecord(18, streamHead), NewRecord(1, {})};
    tag_data_s* sprite = document.AddSpriteTag(&timeline, nullptr, 2, 1, nullptr, 0, 0, 0, 0,
                                               nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(BodyOf(sprite),
              concat({u16le(2), u16le(1), tag(18, streamHead), tag(1, {}), tag(0, {})}));
    for (signed char toQXF : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(toQXF));
        std::vector<writer_test::Record> children;
        ASSERT_TRUE(WrittenSpriteChildren(document, toQXF, &children));
        ASSERT_FALSE(children.empty());
        EXPECT_EQ(children[0].code, toQXF ? 1 : 18);
    }
}

// The body is sized by measuring what packing writes, and holds the timeline's sprite children
// only: the document's initial and first-frame tags belong to the main timeline, and a
// definition filed with the timeline joins the main list.
struct PackedBodyCase {
    const char* name;
    std::function<void(CHalvane&, CHalvane::TagVector&)> build;
    Bytes expectedChildren;
};

std::vector<PackedBodyCase> PackedBodyCases() {
    return {
        {"a definition with its export name stays out",
         [](CHalvane& document, CHalvane::TagVector& timeline) {
             timeline.push_back(CHalvane::AllocTag(2, 3, 0, nullptr, 4, 0, nullptr, 0));
             document.AddExportAsset(3, const_cast<char*>("clip"), timeline.back());
             timeline.push_back(NewRecord(1, {}));
         },
         tag(1, {})},
        {"initial and first-frame tags stay out",
         [](CHalvane& document, CHalvane::TagVector& timeline) {
             document.GetInitialTagsPtr()->push_back(NewRecord(9, {1, 2, 3}));
             document.GetFirstFrameTagsPtr()->push_back(NewRecord(43, {'a', 0}));
             timeline.push_back(NewRecord(1, {}));
         },
         tag(1, {})},
        {"records without their bytes keep their length",
         [](CHalvane&, CHalvane::TagVector& timeline) {
             timeline.push_back(CHalvane::AllocTag(12, 0, 0, nullptr, 70, 0, nullptr, 0));
         },
         concat({bytes({0x3F, 0x03, 70, 0, 0, 0}), Bytes(70, 0)})},
        {"End tags of the timeline are left to the body's own",
         [](CHalvane&, CHalvane::TagVector& timeline) {
             timeline.push_back(NewRecord(1, {}));
             timeline.push_back(NewRecord(0, {}));
         },
         tag(1, {})},
    };
}

TEST(SpritePacking, BodiesHoldExactlyWhatPackingWrites) {
    for (const PackedBodyCase& c : PackedBodyCases()) {
        SCOPED_TRACE(c.name);
        CHalvane document;
        CHalvane::TagVector timeline;
        c.build(document, timeline);
        unsigned short frames = 0;
        tag_data_s* sprite = document.AddSpriteTag(&timeline, nullptr, 7, 1, &frames, 0, 0, 0, 0,
                                                   nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(sprite, nullptr);
        const Bytes expected = concat({u16le(7), u16le(frames), c.expectedChildren, tag(0, {})});
        EXPECT_EQ(BodyOf(sprite), expected);
        EXPECT_EQ(sprite->headerSize, expected.size() > 62 ? 6 : 2);
        EXPECT_TRUE(timeline.empty());
    }
}

// Packing spends no once-only mark of the control records: each write of the movie carries the
// new sprite's sound start and vibration, once, before the frame's ShowFrame.
TEST(SpritePacking, ControlRecordsOfTheSpriteReachEveryWrite) {
    CHalvane document;
    document.AddSoundPlayStart(nullptr, 4, 9, 1, 0, 0, 0);
    document.AddVibrationStart(nullptr, 4, 1, 100, 0);
    CHalvane::TagVector timeline{NewRecord(1, {})};
    ASSERT_NE(document.AddSpriteTag(&timeline, nullptr, 4, 1, nullptr, 0, 0, 0, 0, nullptr, nullptr,
                                    nullptr, nullptr),
              nullptr);
    for (int write = 0; write < 2; ++write) {
        SCOPED_TRACE(write);
        std::vector<writer_test::Record> children;
        ASSERT_TRUE(WrittenSpriteChildren(document, 1, &children));
        std::vector<uint16_t> codes;
        for (const writer_test::Record& child : children)
            codes.push_back(child.code);
        EXPECT_EQ(codes, (std::vector<uint16_t>{15, 562, 1, 0}));
    }
}

} // namespace
