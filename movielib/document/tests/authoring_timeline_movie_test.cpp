// A movie authored from scratch through the timeline, clip and button operations: written as
// SWF and as QXF, read apart from the library and reopened, it holds what it was built with.

#include "CHalvane.h"
#include "ObjectControl.h"
#include "SWFPlacementRecords.h"
#include "document_fixtures.h"
#include "movie_tags.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using tarvo::test::Bytes;
using tarvo::test::MovieTag;

constexpr uint16_t kShowFrame = 1;
constexpr uint16_t kPlaceObject2 = 26;
constexpr uint16_t kDefineSprite = 39;
constexpr uint8_t kPlaceHasCharacter = 0x02;

// A DefineShape from the test builder, filed into the clip or the main movie.
void AddShape(CHalvane& doc, sprite_tag_s* clip, uint16_t id) {
    const Bytes record = document_test::shapeTag(id);
    Bytes body(record.begin() + 2, record.end()); // after the short header
    tag_data_s* shape = CHalvane::AllocTag(2, id, 0, body.data(),
                                           static_cast<unsigned>(body.size()), 0, nullptr, 0);
    doc.AddTagToList(clip, shape, CSWFInput::GetTagCategory(2));
}

void AddSound(CHalvane& doc, uint16_t id) {
    uint8_t body[7] = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 0x3E};
    doc.AddTag(14, id, 0, body, sizeof body, 0);
}

struct Authored {
    uint16_t sound, square, disc, clip, button;
};

Authored AuthorMovie(CHalvane& doc) {
    Authored ids{};
    doc.SetOutputVersion(8);
    tagRGB background{0x10, 0x20, 0x30};
    doc.AddSetBgColorTag(&background);
    ids.sound = doc.GetNextId();
    AddSound(doc, ids.sound);
    ids.square = doc.GetNextId();
    AddShape(doc, nullptr, ids.square);
    doc.WritePlaceObjectTag(ids.square, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, -1, -1);

    // A clip of two frames that defines its own shape and moves it in the second frame.
    sprite_tag_s* clip = doc.StartMovieClip(0, 0);
    ids.clip = clip->id;
    ids.disc = doc.GetNextId();
    AddShape(doc, clip, ids.disc);
    doc.WritePlaceObjectTagToMovieClip(clip, ids.disc, 1, 0, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, -1, -1);
    doc.AddShowFrameTag(clip, 1);
    _VyMatrix moved{1.0f, 0.0f, 0.0f, 1.0f, 200, 100};
    doc.UpdateMatrix(clip, 0, &moved, 1);
    doc.AddShowFrameTag(clip, 1);
    unsigned short clipFrames = 0;
    EXPECT_NE(doc.EndMovieClip(clip, &clipFrames, 1, 0, 0, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(clipFrames, 2);

    // A button shown by the square, hit through the disc.
    SWFButton_s* button =
        doc.AddButton(nullptr, ids.square, 0x01, nullptr, nullptr, nullptr, nullptr, 0, 0);
    ids.button = button->id;
    doc.DefineButtonShape(button, ids.disc, 0x08);
    char name[] = "go";
    EXPECT_NE(doc.EndButton(nullptr, button, nullptr, nullptr, name), 0);

    EXPECT_EQ(doc.AddFrameLabelTag(nullptr, "start"), 1);
    EXPECT_EQ(doc.AddStartSoundTag(ids.sound, 0, 0, 0, 1, 0, nullptr), 1);
    doc.AddShowFrameTag(nullptr, 1);
    return ids;
}

Bytes Write(CHalvane& doc, signed char toQXF) {
    return writer_test::WriteAuthored(doc, toQXF, {0, 0, 100, 80});
}

uint16_t U16(const Bytes& body, size_t at) {
    return static_cast<uint16_t>(body[at] | (body[at + 1] << 8));
}

// The character a PlaceObject2 places, 0 when it only moves one.
uint16_t PlacedCharacter(const Bytes& body) {
    return body.size() >= 5 && (body[0] & kPlaceHasCharacter) ? U16(body, 3) : 0;
}

class AuthoredMovie : public testing::Test {
protected:
    void SetUp() override { ids = AuthorMovie(doc); }
    void TearDown() override { doc.FreeAllObjectCtrlTags(); }

    CHalvane doc;
    Authored ids{};
};

TEST_F(AuthoredMovie, WritesAsSWFWithEveryCharacterDefinedBeforeItIsUsed) {
    const Bytes written = Write(doc, 0);
    ASSERT_FALSE(written.empty());
    const tarvo::test::MovieTagList list = tarvo::test::readMovieTags(written);
    ASSERT_TRUE(list.whole);

    // The walker puts a sprite's children right after it, up to the sprite's End tag.
    std::set<uint16_t> defined;
    std::vector<uint16_t> mainCodes, clipCodes;
    std::vector<Bytes> clipPlacements;
    bool inClip = false;
    for (const MovieTag& t : list.tags) {
        if (inClip) {
            clipCodes.push_back(t.code);
            inClip = t.code != 0;
            if (t.code == kPlaceObject2)
                clipPlacements.push_back(t.body);
        } else {
            mainCodes.push_back(t.code);
        }
        if (t.code == kPlaceObject2) {
            const uint16_t placed = PlacedCharacter(t.body);
            EXPECT_TRUE(placed == 0 || defined.count(placed)) << "character " << placed;
        }
        if (CSWFInput::IsDefineTag(static_cast<int16_t>(t.code)) && t.body.size() >= 2) {
            const uint16_t id = U16(t.body, 0);
            EXPECT_TRUE(defined.insert(id).second) << "defined twice: " << id;
            inClip = inClip || t.code == kDefineSprite;
        }
        if (t.code == 34) {
            // Each button record names a character already defined: flags, id, depth, ...
            EXPECT_TRUE(defined.count(U16(t.body, 6)));
        }
    }
    EXPECT_EQ(defined, (std::set<uint16_t>{ids.sound, ids.square, ids.disc, ids.clip, ids.button}));

    // The clip holds only its timeline: place, frame, move, frame, end.
    EXPECT_EQ(clipCodes, (std::vector<uint16_t>{26, 1, 26, 1, 0}));
    ASSERT_EQ(clipPlacements.size(), 2u);
    EXPECT_EQ(PlacedCharacter(clipPlacements[0]), ids.disc);
    EXPECT_EQ(clipPlacements[1][0] & 0x01, 0x01) << "the second placement moves";

    // Background, then the definitions and placements in the order they were authored and the
    // label ahead of the frame that shows them. The writer puts the frame's sound start right
    // after the sound's definition.
    std::vector<uint16_t> authored;
    for (uint16_t code : mainCodes)
        if (code != 9 || authored.empty())
            authored.push_back(code);
    EXPECT_EQ(authored, (std::vector<uint16_t>{9, 14, 15, 2, 26, 2, 39, 26, 34, 26, 43, 1, 0}));
    for (const MovieTag& t : list.tags) {
        if (t.code == 43) {
            EXPECT_EQ(std::string(t.body.begin(), t.body.end()), std::string("start\0\1", 7));
        }
        if (t.code == 15) {
            EXPECT_EQ(U16(t.body, 0), ids.sound);
        }
    }
}

TEST_F(AuthoredMovie, ReopensWithTheIdsItWasBuiltWith) {
    for (signed char toQXF : {0, 1}) {
        SCOPED_TRACE(toQXF ? "QXF" : "SWF");
        Bytes written = Write(doc, toQXF);
        ASSERT_FALSE(written.empty());
        CHalvane reopened;
        unsigned int result = 0;
        ASSERT_NE(reopened.OpenBuffer(written.data(), static_cast<unsigned>(written.size()),
                                      nullptr, nullptr, &result, nullptr, 0, 0),
                  0u);
        const struct {
            uint16_t id;
            uint16_t code;
        } expected[] = {
            {ids.sound, 14}, {ids.square, 2}, {ids.disc, 2}, {ids.clip, 39}, {ids.button, 34}};
        for (const auto& e : expected) {
            SCOPED_TRACE(e.id);
            ASSERT_NE(reopened.GetTag(e.id), nullptr);
            EXPECT_EQ(reopened.GetTag(e.id)->code, e.code);
        }
        EXPECT_EQ(reopened.GetTag(ids.clip)->spriteFrameCount, 2);
        EXPECT_EQ(reopened.GetSpritesTagsPtr()->size(), 1u);
        EXPECT_EQ(reopened.GetButtonTagsPtr()->size(), 1u);
        EXPECT_EQ(reopened.GetShapeTagsPtr()->size(), 2u);
        CHalvane::ObjCtrlVector sounds;
        EXPECT_EQ(reopened.GetSoundControlList(&sounds, 0), 1) << "the sound start was written";
        reopened.FreeAllObjectCtrlTags();
    }
}

} // namespace
