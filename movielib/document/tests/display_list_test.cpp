// Display-list and sprite bookkeeping: display items of shown bitmaps and placed movie clips,
// their closing by removals, sprite levels and the two tag-list queries.

#include "CHalvane.h"
#include "ObjectControl.h"
#include "swf_builder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Removal codes given to RemoveDisplayItemAtList. The removal cases below show that code 28 finds
// the item by the depth it names and code 5 by the character id it names.
constexpr uint16_t kRemoveObject = 5;
constexpr uint16_t kRemoveObject2 = 28;

class DisplayList : public ::testing::Test {
protected:
    // Each test leaves display items and sprite levels in the document, so both are freed here
    // before the document is destroyed.
    void TearDown() override {
        doc.FreeAllImageDisplayTags();
        doc.ClearSpritesLevel();
    }

    tag_data_s* AddBitmap(uint16_t id) {
        // The body starts with the id in little-endian order. The third AddTag argument is the
        // depth, which LastDepthOfItems reads back.
        uint8_t body[2] = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)};
        return doc.AddTag(6, id, 0, body, sizeof body, 2);
    }

    tag_data_s* AddShape(uint16_t id, uint16_t bitmap1, uint16_t bitmap2) {
        uint8_t body[2] = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)};
        tag_data_s* shape = doc.AddTag(2, id, 0, body, sizeof body, 0);
        // AddImageShownInfoInSprite reads these two ids. Each one that names a known bitmap gives
        // one item, bitmap1 first; an id of 0 or an unknown id gives none.
        shape->bitmapId1 = bitmap1;
        shape->bitmapId2 = bitmap2;
        return shape;
    }

    tag_data_s* AddSprite(uint16_t id) {
        // The id comes first, then a frame count of 1 as a little-endian 16-bit value.
        uint8_t body[4] = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 1, 0};
        return doc.AddTag(39, id, 0, body, sizeof body, 0);
    }

    // Looks up the timeline and then the frame in the two-level map and returns a copy of that
    // frame's items. The result is empty when either level is missing, so callers check the size
    // before indexing.
    std::vector<object_ctrl_s*> Items(uint16_t timelineId, uint16_t frame) {
        CHalvane::ObjCtrlMap* map = doc.GetImageDispList();
        auto timeline = map->find(timelineId);
        if (timeline == map->end())
            return {};
        auto records = timeline->second->find(frame);
        return records == timeline->second->end() ? std::vector<object_ctrl_s*>{}
                                                  : *records->second;
    }

    CHalvane doc;
};

TEST_F(DisplayList, ShapeShowsEachBitmapItReferences) {
    tag_data_s* first = AddBitmap(1);
    tag_data_s* second = AddBitmap(2);
    tag_data_s* shape = AddShape(3, 1, 2);
    // The arguments are timeline 0, depth 4, the shape, start frame 2, frame count 0 and fromFile
    // 1. The return value 1 means items were added, here one for each of the two bitmaps.
    EXPECT_EQ(doc.AddImageShownInfoInSprite(0, 4, shape, 2, 0, 1), 1);

    std::vector<object_ctrl_s*> items = Items(0, 2);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->characterId, 1);
    EXPECT_EQ(items[0]->tag, first);
    EXPECT_EQ(items[1]->characterId, 2);
    EXPECT_EQ(items[1]->tag, second);
    for (const object_ctrl_s* item : items) {
        EXPECT_EQ(item->ctrlClass, kCtrlClassImage);
        EXPECT_EQ(item->kind, kCtrlStart);
        EXPECT_EQ(item->depth, 4);
        EXPECT_EQ(item->startFrame, 2);
        EXPECT_EQ(item->fromFile, 1);
        EXPECT_EQ(item->paired, 0);
    }
    // Placing the items also stamps each referenced bitmap tag with the start frame of its item.
    EXPECT_EQ(first->frame, 2);
    EXPECT_EQ(second->frame, 2);
    std::vector<object_ctrl_s*> listed;
    // Counts only the bitmap items of timeline 0. Sprite items are left out, as the movie clip
    // test shows.
    EXPECT_EQ(doc.GetBitmapDisplayList(&listed, 0), 2);
}

TEST_F(DisplayList, ShapeWithoutKnownBitmapsShowsNothing) {
    // A shape with no bitmap ids, a shape naming the unknown id 77 and a null shape each return 0
    // without creating a timeline.
    EXPECT_EQ(doc.AddImageShownInfoInSprite(0, 1, AddShape(3, 0, 0), 1, 0, 1), 0);
    EXPECT_EQ(doc.AddImageShownInfoInSprite(0, 1, AddShape(4, 77, 0), 1, 0, 1), 0);
    EXPECT_EQ(doc.AddImageShownInfoInSprite(0, 1, nullptr, 1, 0, 1), 0);
    EXPECT_TRUE(doc.GetImageDispList()->empty());
}

TEST_F(DisplayList, PlacedMovieClipIsASpriteItem) {
    tag_data_s* sprite = AddSprite(9);
    EXPECT_EQ(doc.AddDisplayListInSprite(0, 3, sprite, 5, 0, 1), 1);
    ASSERT_EQ(Items(0, 5).size(), 1u);
    EXPECT_EQ(Items(0, 5)[0]->ctrlClass, kCtrlClassSprite);
    EXPECT_EQ(Items(0, 5)[0]->characterId, 9);
    EXPECT_EQ(sprite->frame, 5);
    std::vector<object_ctrl_s*> bitmaps;
    EXPECT_EQ(doc.GetBitmapDisplayList(&bitmaps, 0), 0) << "only bitmaps are listed";
}

// One removal to try against the item of bitmap 1 placed at depth 4. The case gives the removal
// code, the character and depth it names, and whether it should close that item.
struct RemovalCase {
    const char* name;
    uint16_t code;
    uint16_t characterId;
    uint16_t depth;
    bool closes;
};

// Makes gtest print only the case name for a failing parameter.
void PrintTo(const RemovalCase& c, std::ostream* os) {
    *os << c.name;
}

class DisplayRemoval : public DisplayList, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(DisplayRemoval, FindsTheItemByWhatTheRemovalNames) {
    const RemovalCase& c = GetParam();
    tag_data_s* bitmap = AddBitmap(1);
    doc.AddImageShownInfoInSprite(0, 4, AddShape(3, 1, 0), 2, 0, 1);
    // The removal comes in frame 6 with a span of 10, so a closed item ends in frame 5 (6 - 1) and
    // takes the span 10.
    EXPECT_EQ(doc.RemoveDisplayItemAtList(c.code, 0, c.characterId, c.depth, 6, 10, 0),
              c.closes ? 1 : 0);
    const object_ctrl_s* item = Items(0, 2)[0];
    if (!c.closes) {
        EXPECT_EQ(item->endFrame, 0);
        // GetImageDisplayTag finds bitmap 1 only while an item showing it is still open.
        EXPECT_NE(doc.GetImageDisplayTag(0, 1, 0), nullptr);
        return;
    }
    EXPECT_EQ(item->endFrame, 5) << "the last frame that shows it";
    EXPECT_EQ(item->frameSpan, 10);
    EXPECT_EQ(bitmap->lastUseFrame, 5);
    EXPECT_EQ(doc.GetImageDisplayTag(0, 1, 0), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, DisplayRemoval,
    ::testing::Values(RemovalCase{"Remove2ByDepth", kRemoveObject2, 99, 4, true},
                      RemovalCase{"Remove2OtherDepth", kRemoveObject2, 1, 5, false},
                      RemovalCase{"RemoveByCharacter", kRemoveObject, 1, 99, true},
                      RemovalCase{"RemoveOtherCharacter", kRemoveObject, 2, 4, false}),
    [](const ::testing::TestParamInfo<RemovalCase>& info) { return info.param.name; });

// A removal in frame 1 gives endFrame 0 (1 - 1), the same value an open item has. The item must
// still count as closed, and the rest of this test checks that.
TEST_F(DisplayList, RemovalInTheFirstFrameClosesItsItem) {
    AddBitmap(1);
    AddBitmap(2);
    doc.AddImageShownInfoInSprite(0, 4, AddShape(3, 1, 0), 1, 0, 1);
    EXPECT_EQ(doc.RemoveDisplayItemAtList(kRemoveObject2, 0, 0, 4, 1, 0, 0), 1);
    const object_ctrl_s* shownInFrameOne = Items(0, 1)[0];
    EXPECT_EQ(shownInFrameOne->endFrame, 0);
    EXPECT_EQ(doc.GetImageDisplayTag(0, 1, 0), nullptr) << "closed although it ends in 0";

    // The next removal at that depth ends the item placed there afterwards.
    doc.AddImageShownInfoInSprite(0, 4, AddShape(5, 2, 0), 2, 0, 1);
    EXPECT_EQ(doc.RemoveDisplayItemAtList(kRemoveObject2, 0, 0, 4, 6, 0, 0), 1);
    EXPECT_EQ(Items(0, 2)[0]->endFrame, 5);
    EXPECT_EQ(shownInFrameOne->endFrame, 0);
    // Both items at depth 4 are closed now, so this removal finds nothing and returns 0.
    EXPECT_EQ(doc.RemoveDisplayItemAtList(kRemoveObject2, 0, 0, 4, 8, 0, 0), 0);
}

TEST_F(DisplayList, ItemWithAFrameCountIsNotClosedByARemoval) {
    AddBitmap(1);
    // A frame count of 3 from start frame 2 fixes endFrame at 4 (2 + 3 - 1) and marks the item
    // paired. A paired item is one that removals skip.
    doc.AddImageShownInfoInSprite(0, 4, AddShape(3, 1, 0), 2, 3, 1);
    const object_ctrl_s* item = Items(0, 2)[0];
    EXPECT_EQ(item->endFrame, 4);
    EXPECT_EQ(item->paired, 1);
    EXPECT_EQ(doc.RemoveDisplayItemAtList(kRemoveObject2, 0, 0, 4, 9, 0, 0), 0);
    EXPECT_EQ(item->endFrame, 4);
}

TEST_F(DisplayList, SpriteLevelsFileEachClipOncePerPlacingTimeline) {
    tag_data_s* clip = AddSprite(9);
    // Starting at 7 shows that a miss writes 0 through the pointer.
    unsigned char found = 7;
    EXPECT_EQ(doc.IsAlreadyAddedThisSprite(clip, 0, &found), nullptr);
    EXPECT_EQ(found, 0);

    // The third argument forces a repeat. Without it, a second filing under the same timeline
    // returns 0, while timeline 12 gets its own level, which makes two levels in all.
    EXPECT_EQ(doc.AddSpriteByLevel(clip, 0, 0), 1);
    EXPECT_EQ(doc.AddSpriteByLevel(clip, 0, 0), 0);
    EXPECT_EQ(doc.AddSpriteByLevel(clip, 12, 0), 1) << "placed by another timeline";
    CHalvane::TagVector* main = doc.IsAlreadyAddedThisSprite(clip, 0, &found);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(main->size(), 1u);

    EXPECT_EQ(doc.AddSpriteByLevel(clip, 0, 1), 1);
    EXPECT_EQ(main->size(), 2u) << "forced a second time";
    EXPECT_EQ(doc.GetSpritesLevel()->size(), 2u);
    doc.ClearSpritesLevel();
    EXPECT_TRUE(doc.GetSpritesLevel()->empty());
}

TEST_F(DisplayList, ImageShownInformationIsOnlySearchedAndEmptied) {
    unsigned char found = 7;
    // Starting at 7 shows that the search writes 0 when the bitmap is not shown in any sprite.
    EXPECT_EQ(doc.IsAlreadyShownInSprite(AddBitmap(1), 0, &found), nullptr);
    EXPECT_EQ(found, 0);
    doc.ClearImageShownInfo();
    EXPECT_TRUE(doc.GetImageTagsShownInfo()->empty());
}

TEST_F(DisplayList, FramePositionsCountShowFrames) {
    CHalvane::TagVector::iterator position = doc.GetTagsPtr()->end();
    // With no ShowFrame tags the search returns 0.
    EXPECT_EQ(doc.GetPosOfFrameAtMainTagsList(1, &position), 0);

    AddBitmap(1);
    tag_data_s* first = doc.AddTag(1, 0, 0, nullptr, 0, 0);
    AddShape(3, 0, 0);
    tag_data_s* second = doc.AddTag(1, 0, 0, nullptr, 0, 0);
    // Frames 0 and 1 both resolve to the first ShowFrame tag, and frame 2 resolves to the second.
    // Frame 3 lies past the last one, so the call returns 0 and leaves the iterator as it was.
    for (unsigned short n : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "frame " << +n);
        ASSERT_EQ(doc.GetPosOfFrameAtMainTagsList(n, &position), 1);
        EXPECT_EQ(*position, first) << n;
    }
    ASSERT_EQ(doc.GetPosOfFrameAtMainTagsList(2, &position), 1);
    EXPECT_EQ(*position, second);
    EXPECT_EQ(doc.GetPosOfFrameAtMainTagsList(3, &position), 0);
    EXPECT_EQ(*position, second) << "left unchanged";
}

TEST_F(DisplayList, LastDepthIsThatOfTheLastDefiningTag) {
    // An empty tag list gives depth 0. Later, only the ShowFrame tag, which defines nothing, is
    // skipped.
    EXPECT_EQ(doc.GetLastDepthOfItems(), 0);
    doc.AddTag(2, 3, 7, nullptr, 0, 0);
    doc.AddTag(1, 0, 9, nullptr, 0, 0); // ShowFrame defines nothing
    EXPECT_EQ(doc.GetLastDepthOfItems(), 7);
}

// --- Bookkeeping of loaded movies ---

namespace swf = tarvo::test;

const swf::Bytes kShowFrame = swf::tag(1, {});

swf::Bytes Lossless(uint16_t id) {
    // A lossless bitmap tag (code 20): the id followed by fixed bytes that the shape below fills
    // with.
    return swf::tag(20, swf::concat({swf::u16le(id), swf::bytes({5, 1, 0, 1, 0, 0x78, 0x9C})}));
}

// A DefineShape whose one fill style is a clipped bitmap fill of bitmapId.
swf::Bytes BitmapShape(uint16_t id, uint16_t bitmapId) {
    return swf::tag(2, swf::concat({swf::u16le(id), swf::bytes({0x00, 0x01, 0x41}),
                                    swf::u16le(bitmapId), swf::bytes({0x00, 0x00, 0x10, 0x00})}));
}

swf::Bytes Place(uint16_t id, uint16_t depth) {
    // A flags byte, then the depth, then the id. In this record the depth comes before the id.
    return swf::tag(26, swf::concat({swf::bytes({0x02}), swf::u16le(depth), swf::u16le(id)}));
}

swf::Bytes Remove2(uint16_t depth) {
    return swf::tag(28, swf::u16le(depth));
}

swf::Bytes DefineSprite(uint16_t id, std::initializer_list<swf::Bytes> tags) {
    // The sprite id and a frame count of 1, then the nested tags, closed by an End tag (code 0).
    swf::Bytes body = swf::concat({swf::u16le(id), swf::u16le(1)});
    for (const swf::Bytes& t : tags)
        body = swf::concat({body, t});
    return swf::tag(39, swf::concat({body, swf::tag(0, {})}));
}

class LoadedDisplayList : public DisplayList {
protected:
    void Open(swf::Bytes movie) {
        data = std::move(movie);
        doc.SetParseMode(2); // read the bitmap fills of shapes
        // The open has to read something. OpenBuffer returns 0 when it fails.
        ASSERT_NE(doc.OpenBuffer(data.data(), static_cast<unsigned>(data.size()), nullptr, nullptr,
                                 nullptr, nullptr, 0, 0),
                  0u);
    }

    swf::Bytes data;
};

// The loader gives each item the frame count of its timeline, which closes it at once; only a
// timeline without a declared frame count leaves its items to the removals.
TEST_F(LoadedDisplayList, ItemsOfACountedTimelineEndWithIt) {
    // The movie declares 4 frames. The item placed in frame 2 gets span 4 and ends in frame 5 (2 +
    // 4 - 1), which marks it paired when it is filed.
    Open(swf::movie(8, {Lossless(1), BitmapShape(2, 1), kShowFrame, Place(2, 1), kShowFrame}, 4));
    ASSERT_EQ(Items(0, 2).size(), 1u);
    EXPECT_EQ(Items(0, 2)[0]->endFrame, 5);
    EXPECT_EQ(Items(0, 2)[0]->frameSpan, 4);
    EXPECT_EQ(Items(0, 2)[0]->paired, 1);
}

TEST_F(LoadedDisplayList, RemovalInTheFirstFrameLeavesNoStaleItem) {
    // A frame count of 0 leaves items to the removals. The first placement is removed inside frame
    // 1, the second is placed in frame 2 and removed in frame 3, and the removal in frame 4 finds
    // nothing open.
    Open(swf::movie(8,
                    {Lossless(1), BitmapShape(2, 1), Place(2, 1), Remove2(1), kShowFrame,
                     Place(2, 1), kShowFrame, Remove2(1), kShowFrame, Remove2(1), kShowFrame},
                    0));
    ASSERT_EQ(Items(0, 1).size(), 1u);
    ASSERT_EQ(Items(0, 2).size(), 1u);
    const object_ctrl_s* first = Items(0, 1)[0];
    const object_ctrl_s* second = Items(0, 2)[0];
    // The item names the bitmap (id 1), not the shape (id 2) that was placed.
    EXPECT_EQ(first->characterId, 1);
    EXPECT_EQ(first->endFrame, 0);
    EXPECT_EQ(first->paired, 1);
    // Removed in frame 3, so it ends in frame 2 (3 - 1).
    EXPECT_EQ(second->endFrame, 2) << "closed by the removal in frame 3";
    EXPECT_EQ(doc.GetImageDisplayTag(0, 1, 0), nullptr);
}

// Movie clips are filed under every timeline that places them (the defining record's parent
// sprite id names only the first).
TEST_F(LoadedDisplayList, SpritesAreFiledByThePlacingTimeline) {
    // Sprite 3 is placed both by the main timeline and inside sprite 4. So level 0 holds both
    // clips in tag order, and level 4 holds sprite 3 once, as a sprite item in frame 1 of timeline
    // 4.
    Open(swf::movie(8, {DefineSprite(3, {kShowFrame}), DefineSprite(4, {Place(3, 1), kShowFrame}),
                        Place(3, 2), Place(4, 3), kShowFrame}));
    unsigned char found = 0;
    tag_data_s* inner = doc.GetTag(3);
    tag_data_s* outer = doc.GetTag(4);
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(outer, nullptr);
    CHalvane::TagVector* main = doc.IsAlreadyAddedThisSprite(inner, 0, &found);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(*main, (CHalvane::TagVector{inner, outer}));
    CHalvane::TagVector* inSprite = doc.IsAlreadyAddedThisSprite(inner, 4, &found);
    EXPECT_EQ(found, 1);
    ASSERT_NE(inSprite, nullptr);
    EXPECT_EQ(inSprite->size(), 1u);
    std::vector<object_ctrl_s*> items = Items(4, 1);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->ctrlClass, kCtrlClassSprite);
}

} // namespace
