// A movie authored from scratch through the whole authoring interface: shapes of every kind, a
// gradient and a bitmap fill from a PNG file, a movie clip of two frames, a button with up and
// hit states, a frame label, a background colour and masks. Written as SWF and as QXF it reopens
// with the tags and ids it was built with; an independent walk of the SWF finds every placement
// after the definition of its character and no definition inside the clip. Further cases add a
// sound and a second clip on the first frame and a button of the shape being drawn, and add a
// shape to every opened corpus movie.

#include "CHalvane.h"
#include "SWFPlacementRecords.h"
#include "authoring_shape_records.h"
#include "corpus.h"
#include "corpus_walk.h"
#include "document_fixtures.h"
#include "movie_tags.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using authoring_shape_test::BitReader;
using authoring_shape_test::decodeDefineShape3;
using authoring_shape_test::decodePlaceObject2;
using tarvo::test::Bytes;
using tarvo::test::MovieTag;

uint16_t U16At(const Bytes& body, size_t at) {
    return static_cast<uint16_t>(body[at] | body[at + 1] << 8);
}

constexpr uint16_t kEnd = 0;
constexpr uint16_t kShowFrame = 1;
constexpr uint16_t kSetBackgroundColor = 9;
constexpr uint16_t kPlaceObject2 = 26;
constexpr uint16_t kDefineShape3 = 32;
constexpr uint16_t kDefineButton2 = 34;
constexpr uint16_t kDefineBitsLossless2 = 36;
constexpr uint16_t kDefineSprite = 39;
constexpr uint16_t kFrameLabel = 43;
constexpr int kMaskClipDepth = 12;

// What the movie was built with: the code of every character by its id.
struct Built {
    std::map<uint16_t, uint16_t> codes;
    uint16_t clip = 0, clipShape = 0, button = 0, bitmap = 0, bitmapShape = 0;
    uint16_t up = 0, hit = 0;
    unsigned short clipFrames = 0;
};

class MovieFromScratch : public testing::Test {
protected:
    void SetUp() override { Author(); }
    void TearDown() override { doc.FreeAllObjectCtrlTags(); }

    SWFShape_s* Outlined() { return doc.StartShape(0, 20, 0, 0, 0, 255, 0.0f, 0.0f, 0); }

    uint16_t Write(SWFShape_s* shape) {
        const uint16_t id = shape->id;
        EXPECT_NE(doc.WriteShape(shape, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1), 0);
        built.codes[id] = kDefineShape3;
        return id;
    }

    void AuthorShapes() {
        SWFShape_s* lines = Outlined();
        doc.MovePenTo(lines, 5.0f, 5.0f);
        doc.AddLine(lines, 100.0f, 0.0f);
        doc.AddLineTo(lines, 50.0f, 80.0f);
        built.up = Write(lines);

        SWFShape_s* curves = Outlined();
        doc.drawCurve(curves, 20.0f, -20.0f, 20.0f, 20.0f);
        doc.DrawCurveTo(curves, 100.0f, 0.0f, 120.0f, 40.0f);
        doc.DrawCubicTo(curves, 200.0f, 0.0f, 150.0f, 150.0f, 250.0f, 150.0f);
        Write(curves);

        SWFShape_s* arc = Outlined();
        doc.DrawArc(arc, 50.0f, 50.0f, 40.0f, 0.0f, 90.0f);
        Write(arc);

        tagRGBA red{255, 0, 0, 255};
        tagRGBA blue{0, 0, 255, 128};
        SWFShape_s* circle = Outlined();
        doc.SetShapeFillWithRadialGradient(circle, 0.0f, red, 1.0f, blue, 0.5f, 0.5f, 50.0f, 50.0f,
                                           0);
        doc.DrawCircle(circle, 50.0f, 50.0f, 40.0f);
        Write(circle);

        SWFShape_s* rectangle = Outlined();
        doc.SetShapeFillWithLinearGradient(rectangle, 0.0f, blue, 1.0f, red, 1.0f, 1.0f, 0.0f, 0.0f,
                                           0);
        doc.AddRect(rectangle, 0.0f, 0.0f, 100.0f, 60.0f);
        built.hit = Write(rectangle);

        tagRPoint2 points[] = {{0, 0}, {50, 0}, {50, 50}, {0, 50}};
        char commands[] = {6, 2, 2, 3};
        SWFShape_s* polyLine = Outlined();
        doc.AddPolyLine(polyLine, points, commands, 4, 0, 0);
        Write(polyLine);
    }

    // The PNG's bitmap and a triangle filled with it.
    void AuthorBitmapFill() {
        unsigned short shapeId = 0, width = 0, height = 0, ok = 0;
        char type = -1;
        SWFShape_s* shape = doc.AddImage(
            std::fopen(document_test::imageFixture("rgba-8.png").c_str(), "rb"), nullptr, 0,
            &shapeId, &built.bitmap, &type, &width, &height, &ok, 0, 0, 1, 1, 0, 0);
        ASSERT_NE(shape, nullptr);
        built.codes[built.bitmap] = kDefineBitsLossless2;
        doc.AddLineX(shape, width * 20, 0);
        doc.AddLineX(shape, 0, height * 20);
        doc.AddLineToX(shape, 0, 0);
        built.bitmapShape = Write(shape);
    }

    // A clip that defines a shape, places it and a mask, and moves the shape in its second
    // frame.
    void AuthorClip() {
        sprite_tag_s* clip = doc.StartMovieClip(0, 0);
        ASSERT_NE(clip, nullptr);
        built.clip = clip->id;
        built.codes[built.clip] = kDefineSprite;
        SWFShape_s* disc = Outlined();
        doc.SetFillStyleLeft(disc, 0, 200, 0, 255);
        doc.DrawCircle(disc, 10.0f);
        built.clipShape = disc->id;
        built.codes[built.clipShape] = kDefineShape3;
        EXPECT_EQ(
            doc.WriteShapeToMovieClip(clip, disc, 0, nullptr, nullptr, nullptr, nullptr, 1, -1, -1),
            1);
        doc.WritePlaceObjectTagToMovieClip(clip, built.clipShape, 1, 0, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, -1, -1);
        char maskName[] = "clipMask";
        unsigned short maskDepth = 0;
        EXPECT_NE(doc.AddMaskShape(clip, &maskDepth, 40, 40, maskName, 0, 0, 0, 255), nullptr);
        built.codes[static_cast<uint16_t>(built.clipShape + 1)] = kDefineShape3; // the next id
        doc.AddShowFrameTag(clip, 1);
        _VyMatrix moved{1.0f, 0.0f, 0.0f, 1.0f, 200, 100};
        doc.UpdateMatrix(clip, 0, &moved, 1);
        doc.AddShowFrameTag(clip, 1);
        EXPECT_NE(doc.EndMovieClip(clip, &built.clipFrames, 1, 0, 0, 0, nullptr, nullptr), nullptr);
    }

    void Author() {
        doc.SetOutputVersion(8);
        tagRGB background{0x10, 0x20, 0x30};
        doc.AddSetBgColorTag(&background);
        AuthorShapes();
        AuthorBitmapFill();
        char maskName[] = "mask";
        unsigned short maskDepth = 0;
        EXPECT_NE(doc.AddMaskShape(nullptr, nullptr, &maskDepth, 100, 50, maskName, 0, 0, 0, 255),
                  nullptr);
        built.codes[static_cast<uint16_t>(built.bitmapShape + 1)] = kDefineShape3; // the next id
        AuthorClip();
        SWFButton_s* button =
            doc.AddButton(nullptr, built.up, 0x01, nullptr, nullptr, nullptr, nullptr, 0, 0);
        ASSERT_NE(button, nullptr);
        built.button = button->id;
        built.codes[built.button] = kDefineButton2;
        doc.DefineButtonShape(button, built.hit, 0x08);
        char name[] = "go";
        EXPECT_NE(doc.EndButton(nullptr, button, nullptr, nullptr, name), 0);
        EXPECT_EQ(doc.AddFrameLabelTag(nullptr, "start"), 1);
        doc.AddShowFrameTag(nullptr, 1);
    }

    Bytes WriteMovie(signed char toQXF) {
        return writer_test::WriteAuthored(doc, toQXF, {0, 0, 400, 300});
    }

    CHalvane doc;
    Built built;
};

// The states each character of a DefineButton2 shows in.
std::map<uint16_t, uint8_t> ButtonRecords(const Bytes& body) {
    std::map<uint16_t, uint8_t> states;
    for (const auto& [id, flags] : authoring_shape_test::decodeButtonRecords(body))
        states[id] |= flags & 0x0F;
    return states;
}

bool IsDefinition(uint16_t code) {
    return CSWFInput::IsDefineTag(static_cast<int16_t>(code));
}

TEST_F(MovieFromScratch, WritesAsSWFWithEveryPlacementAfterItsCharacter) {
    EXPECT_EQ(built.clipFrames, 2);
    const tarvo::test::MovieTagList list = tarvo::test::readMovieTags(WriteMovie(0));
    ASSERT_TRUE(list.whole);
    std::map<uint16_t, uint16_t> defined;
    std::vector<uint16_t> clipCodes;
    int masks = 0, clipMasks = 0, backgrounds = 0;
    bool inClip = false;
    for (const MovieTag& t : list.tags) {
        SCOPED_TRACE(t.code);
        if (inClip) {
            clipCodes.push_back(t.code);
            inClip = t.code != kEnd;
        }
        if (IsDefinition(t.code) && t.body.size() >= 2) {
            EXPECT_FALSE(inClip && t.code != kDefineSprite) << "a definition inside the clip";
            const uint16_t id = U16At(t.body, 0);
            EXPECT_TRUE(defined.emplace(id, t.code).second) << "defined twice: " << id;
            inClip = inClip || t.code == kDefineSprite;
        }
        if (t.code == kPlaceObject2) {
            const auto placed = decodePlaceObject2(t.body);
            EXPECT_TRUE(placed.id == 0 || defined.count(placed.id)) << "character " << placed.id;
            if (placed.clipDepth == kMaskClipDepth)
                ++(inClip ? clipMasks : masks);
        }
        if (t.code == kDefineButton2) {
            const std::map<uint16_t, uint8_t> states = ButtonRecords(t.body);
            EXPECT_EQ(states, (std::map<uint16_t, uint8_t>{{built.up, 0x01}, {built.hit, 0x08}}));
            for (const auto& state : states)
                EXPECT_TRUE(defined.count(state.first)) << "button state " << state.first;
        }
        if (t.code == kSetBackgroundColor) {
            EXPECT_EQ(t.body, (Bytes{0x10, 0x20, 0x30}));
            ++backgrounds;
        }
        if (t.code == kFrameLabel) {
            // The label, its NUL and the named-anchor flag of version 6 and later.
            EXPECT_EQ(std::string(t.body.begin(), t.body.end()), std::string("start\0\1", 7));
        }
        if (t.code == kDefineShape3 && U16At(t.body, 0) == built.bitmapShape) {
            EXPECT_EQ(decodeDefineShape3(t.body).bitmapFills, std::vector<uint16_t>{built.bitmap});
        }
    }
    EXPECT_EQ(defined, built.codes);
    EXPECT_EQ(backgrounds, 1);
    EXPECT_EQ(masks, 1);
    EXPECT_EQ(clipMasks, 1);
    // The clip holds its timeline only: two placements, a frame, a move, a frame, its end.
    EXPECT_EQ(clipCodes, (std::vector<uint16_t>{kPlaceObject2, kPlaceObject2, kShowFrame,
                                                kPlaceObject2, kShowFrame, kEnd}));
}

TEST_F(MovieFromScratch, ReopensAsSWFAndAsQXFWithTheIdsItWasBuiltWith) {
    for (signed char toQXF : {0, 1}) {
        SCOPED_TRACE(toQXF ? "QXF" : "SWF");
        Bytes written = WriteMovie(toQXF);
        ASSERT_FALSE(written.empty());
        CHalvane reopened;
        ASSERT_NE(reopened.OpenBuffer(written.data(), static_cast<unsigned>(written.size()),
                                      nullptr, nullptr, nullptr, nullptr, 0, 0),
                  0u);
        for (const auto& character : built.codes) {
            SCOPED_TRACE(character.first);
            tag_data_s* tag = reopened.GetTag(character.first);
            ASSERT_NE(tag, nullptr);
            EXPECT_EQ(tag->code, character.second);
        }
        EXPECT_EQ(reopened.GetTag(built.clip)->spriteFrameCount, 2);
        EXPECT_EQ(reopened.GetSpritesTagsPtr()->size(), 1u);
        EXPECT_EQ(reopened.GetButtonTagsPtr()->size(), 1u);
        EXPECT_EQ(reopened.GetImageTagsPtr()->size(), 1u);
        // Every character but the bitmap, the clip and the button is a shape.
        EXPECT_EQ(reopened.GetShapeTagsPtr()->size(), built.codes.size() - 3);
        reopened.FreeAllObjectCtrlTags();
    }
}

// Every written tag of an SWF or QXF movie by timeline (0 main, else the sprite's id), with
// each sprite's children right after it.
struct TimelineTag {
    uint16_t timeline;
    uint16_t code;
    Bytes body;
};

std::vector<TimelineTag> TimelineTags(const Bytes& file) {
    std::vector<TimelineTag> tags;
    const writer_test::Movie movie = writer_test::ParseMovie(file);
    EXPECT_TRUE(movie.valid);
    for (const writer_test::Record& record : movie.records) {
        tags.push_back({0, record.code, record.body});
        if (record.code != kDefineSprite || record.body.size() < 4)
            continue;
        std::vector<writer_test::Record> children;
        EXPECT_TRUE(writer_test::ReadRecords(record.body.data() + 4,
                                             record.body.data() + record.body.size(), &children));
        for (const writer_test::Record& child : children)
            tags.push_back({U16At(record.body, 0), child.code, child.body});
    }
    return tags;
}

// Definitions on the main timeline only, each once, before every placement and button record
// that names it; sprites hold sprite tags only. The number of buttons written.
int ExpectDefinitionsBeforeUse(const std::vector<TimelineTag>& tags) {
    static const std::set<uint16_t> kSpriteChildren = {0,  1,  4,  5,  12, 15, 18, 19,
                                                       26, 28, 43, 45, 61, 70, 89};
    std::set<uint16_t> defined;
    int buttons = 0;
    for (const TimelineTag& t : tags) {
        SCOPED_TRACE(testing::Message() << "tag " << t.code << " in timeline " << t.timeline);
        if (t.timeline != 0) {
            EXPECT_TRUE(kSpriteChildren.count(t.code)) << "not a sprite tag";
        } else if (IsDefinition(t.code) && t.body.size() >= 2) {
            EXPECT_TRUE(defined.insert(U16At(t.body, 0)).second) << "defined twice";
        }
        if (t.code == kPlaceObject2) {
            const auto placed = decodePlaceObject2(t.body);
            EXPECT_TRUE(placed.id == 0 || defined.count(placed.id)) << "places " << placed.id;
        }
        if (t.code == kDefineButton2) {
            ++buttons;
            for (const auto& state : ButtonRecords(t.body))
                EXPECT_TRUE(defined.count(state.first)) << "button shows " << state.first;
        }
    }
    return buttons;
}

TEST_F(MovieFromScratch, ASoundAndASecondClipOnTheFirstFrameStayApart) {
    Bytes samples(64, 0x22);
    unsigned short soundId = 0;
    ASSERT_NE(doc.AddSound(samples.data(), 64, nullptr, 0, &soundId, 8, 32, 0x3A, 0, 0, 100, 0, 1),
              nullptr);
    sprite_tag_s* clip = doc.StartMovieClip(0, 0);
    ASSERT_NE(clip, nullptr);
    const uint16_t clipId = clip->id;
    SWFShape_s* disc = Outlined();
    doc.DrawCircle(disc, 10.0f);
    EXPECT_NE(
        doc.WriteShapeToMovieClip(clip, disc, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1), 0);
    doc.AddShowFrameTag(clip, 1);
    ASSERT_NE(doc.EndMovieClip(clip, nullptr, 1, 0, 0, 0, nullptr, nullptr), nullptr);
    for (signed char toQXF : {0, 1}) {
        SCOPED_TRACE(toQXF ? "QXF" : "SWF");
        const std::vector<TimelineTag> tags = TimelineTags(WriteMovie(toQXF));
        EXPECT_EQ(ExpectDefinitionsBeforeUse(tags), 1);
        std::vector<uint16_t> clipCodes;
        int sounds = 0;
        for (const TimelineTag& t : tags) {
            if (t.timeline == clipId)
                clipCodes.push_back(t.code);
            if (t.timeline == 0 && (t.code == 14 || t.code == 514) && U16At(t.body, 0) == soundId)
                ++sounds;
        }
        EXPECT_EQ(sounds, 1);
        EXPECT_EQ(clipCodes, (std::vector<uint16_t>{kPlaceObject2, kShowFrame, kEnd}));
    }
}

// A button finished from the shape still being drawn shows it: the shape is defined once, ahead
// of the button, and placed where it is written.
TEST_F(MovieFromScratch, AButtonOfTheLiveShapeFollowsItsDefinition) {
    SWFShape_s* live = Outlined();
    doc.AddRect(live, 0.0f, 0.0f, 30.0f, 30.0f);
    const uint16_t liveId = live->id;
    EXPECT_EQ(doc.AddButton(nullptr, live, 0x0F, nullptr, nullptr, nullptr, nullptr, 0, 1),
              nullptr);
    EXPECT_NE(Write(live), 0);
    for (signed char toQXF : {0, 1}) {
        SCOPED_TRACE(toQXF ? "QXF" : "SWF");
        const std::vector<TimelineTag> tags = TimelineTags(WriteMovie(toQXF));
        EXPECT_EQ(ExpectDefinitionsBeforeUse(tags), 2) << "both buttons";
        int liveDefinitions = 0;
        for (const TimelineTag& t : tags)
            liveDefinitions += t.code == kDefineShape3 && U16At(t.body, 0) == liveId ? 1 : 0;
        EXPECT_EQ(liveDefinitions, 1);
    }
}

// The depths a movie's placements use (clip depths included) and the ids it defines or places,
// in the main timeline and in its sprites, read from its bytes.
struct UsedByMovie {
    uint16_t maxDepth = 0;
    uint16_t maxId = 0;
};

UsedByMovie ReadUsed(const std::vector<MovieTag>& tags) {
    UsedByMovie used;
    auto raise = [](uint16_t& to, uint16_t value) { to = std::max(to, value); };
    for (const MovieTag& t : tags) {
        if (document_test::CreatesCharacter(t.code) && t.body.size() >= 2)
            raise(used.maxId, U16At(t.body, 0));
        if (t.code == 4 && t.body.size() >= 4) {
            raise(used.maxId, U16At(t.body, 0));
            raise(used.maxDepth, U16At(t.body, 2));
        } else if (t.code == kPlaceObject2 && t.body.size() >= 3) {
            const auto placed = decodePlaceObject2(t.body);
            raise(used.maxId, placed.id);
            raise(used.maxDepth, std::max<int>(placed.depth, placed.clipDepth));
        } else if (t.code == 70 && t.body.size() >= 4) {
            raise(used.maxDepth, U16At(t.body, 2));
        }
    }
    return used;
}

// A shape added to an opened movie must not land on a depth of the movie's own characters,
// where it would replace one of them, nor take an id the movie uses.
TEST(MovieFromCorpus, AShapeAddedToAnOpenedMovieTakesAFreeDepthAndId) {
    TARVO_REQUIRE_CORPUS();
    size_t checked = 0;
    for (const char* folder : {"swf-tags", "avm1"}) {
        for (const auto& path : tarvo::test::corpusMovies(folder)) {
            SCOPED_TRACE(path.filename().string());
            Bytes bytes = tarvo::test::readFile(path);
            const tarvo::test::MovieTagList original = tarvo::test::readMovieTags(bytes);
            if (!original.whole)
                continue;
            writer_test::OpenedMovie opened(bytes);
            if (!opened.opened)
                continue;
            const UsedByMovie used = ReadUsed(original.tags);
            SWFShape_s* shape = opened.document.StartShape(0, 20, 0, 0, 0, 255, 0.0f, 0.0f, 0);
            ASSERT_NE(shape, nullptr);
            const uint16_t id = shape->id;
            opened.document.AddRect(shape, 0.0f, 0.0f, 10.0f, 10.0f);
            const unsigned short depth =
                opened.document.EndShape(shape, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1);
            EXPECT_GT(id, used.maxId);
            EXPECT_GT(depth, used.maxDepth);
            const std::vector<MovieTag> written =
                tarvo::test::movieTags(writer_test::Write(opened.document, 0, 0, 0, 8));
            bool placed = false;
            for (const MovieTag& t : written)
                placed =
                    placed || (t.code == kPlaceObject2 && decodePlaceObject2(t.body).id == id &&
                               decodePlaceObject2(t.body).depth == depth);
            EXPECT_TRUE(placed);
            opened.document.FreeAllObjectCtrlTags();
            ++checked;
        }
    }
    EXPECT_GT(checked, 400u);
}

} // namespace
