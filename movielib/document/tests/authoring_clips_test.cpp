// Clips, buttons, removals and new placements authored through the exported interface, on new
// and on opened movies, written as SWF and as QXF and read back apart from the library: every
// character is defined once, on the main timeline, before anything refers to it; sprite bodies
// hold sprite tags only; frame counts, removals and depths are what the movie holds.

#include "CHalvane.h"
#include "authoring_shape_records.h"
#include "corpus.h"
#include "document_fixtures.h"
#include "movie_tags.h"
#include "writer_test_support.h"
#include "written_movie_checks.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using document_test::Square;
using tarvo::test::Bytes;
using tarvo::test::concat;
using tarvo::test::tag;
using tarvo::test::u16le;
using written_movie::ExpectWellFormed;
using written_movie::ReadWritten;
using written_movie::U16At;
using written_movie::WrittenMovie;
using written_movie::WrittenTag;

constexpr uint16_t kShowFrame = 1;
constexpr uint16_t kRemoveObject = 5;
constexpr uint16_t kPlaceObject2 = 26;
constexpr uint16_t kDefineButton2 = 34;
constexpr uint16_t kDefineSprite = 39;
constexpr uint16_t kContentIdentifier = 700;
constexpr _VyRect kStage{0, 0, 200, 100};

// A clip of one frame that defines and places its own square.
void AddClip(CHalvane& doc) {
    sprite_tag_s* clip = doc.StartMovieClip(0, 0);
    ASSERT_NE(clip, nullptr);
    EXPECT_NE(doc.WriteShapeToMovieClip(clip, Square(doc), 1, nullptr, nullptr, nullptr, nullptr, 0,
                                        -1, -1),
              0);
    doc.AddShowFrameTag(clip, 1);
    EXPECT_NE(doc.EndMovieClip(clip, nullptr, 1, 0, 0, 0, nullptr, nullptr), nullptr);
}

std::vector<WrittenTag> ChildrenOf(const WrittenMovie& movie, uint16_t timeline) {
    std::vector<WrittenTag> children;
    for (const WrittenTag& t : movie.tags)
        if (t.timeline == timeline)
            children.push_back(t);
    return children;
}

// --- A clip on a frame that already holds definitions ---

TEST(AuthoringClips, AClipKeepsTheFirstFramesDefinitionsOutOfItsBody) {
    struct Case {
        const char* name;
        void (*before)(CHalvane&);
    };
    const Case cases[] = {
        {"a sound on frame 1",
         [](CHalvane& doc) {
             Bytes samples(40, 0x11);
             ASSERT_NE(doc.AddSound(samples.data(), 40, nullptr, 0, nullptr, 8, 20, 0x3A, 0, 0, 100,
                                    0, 1),
                       nullptr);
         }},
        {"a QXF write first",
         [](CHalvane& doc) {
             EXPECT_NE(doc.EndShape(Square(doc), 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1),
                       0);
             EXPECT_FALSE(writer_test::WriteAuthored(doc, 1, kStage).empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHalvane doc;
        doc.SetOutputVersion(8);
        c.before(doc);
        AddClip(doc);
        doc.AddShowFrameTag(nullptr, 1);
        for (signed char toQXF : {0, 1}) {
            SCOPED_TRACE(toQXF ? "QXF" : "SWF");
            const WrittenMovie movie = ReadWritten(writer_test::WriteAuthored(doc, toQXF, kStage));
            const std::map<uint16_t, uint16_t> defined = ExpectWellFormed(movie);
            uint16_t clipId = 0;
            for (const auto& character : defined)
                if (character.second == kDefineSprite)
                    clipId = character.first;
            ASSERT_NE(clipId, 0);
            std::vector<uint16_t> codes;
            for (const WrittenTag& t : ChildrenOf(movie, clipId))
                codes.push_back(t.code);
            EXPECT_EQ(codes, (std::vector<uint16_t>{kPlaceObject2, kShowFrame, 0}));
        }
        doc.FreeAllObjectCtrlTags();
    }
}

// --- Frame counts of a clip ---

TEST(AuthoringClips, AClipStopsAtTheLastFrameItsCountCanHold) {
    CHalvane doc;
    sprite_tag_s* clip = doc.StartMovieClip(0, 0);
    ASSERT_NE(clip, nullptr);
    const uint16_t clipId = clip->id;
    doc.AddShowFrameTag(clip, 65535);
    doc.AddShowFrameTag(clip, 10);
    unsigned short frames = 0;
    ASSERT_NE(doc.EndMovieClip(clip, &frames, 1, 0, 0, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(frames, 65535);
    for (signed char toQXF : {0, 1}) {
        SCOPED_TRACE(toQXF ? "QXF" : "SWF");
        const WrittenMovie movie = ReadWritten(writer_test::WriteAuthored(doc, toQXF, kStage));
        ExpectWellFormed(movie);
        unsigned shown = 0;
        for (const WrittenTag& t : ChildrenOf(movie, clipId))
            shown += t.code == kShowFrame ? 1 : 0;
        EXPECT_EQ(shown, 65535u);
        for (const WrittenTag& t : movie.tags)
            if (t.code == kDefineSprite) {
                EXPECT_EQ(U16At(t.body, 2), shown) << "the header counts every frame";
            }
    }
}

// --- Button records ---

// A square defined and placed on the main timeline; its id.
uint16_t DefinedSquare(CHalvane& doc) {
    SWFShape_s* shape = Square(doc);
    const uint16_t id = shape->id;
    EXPECT_NE(doc.EndShape(shape, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1), 0);
    return id;
}

std::vector<std::vector<std::pair<uint16_t, uint8_t>>> WrittenButtons(const WrittenMovie& movie) {
    std::vector<std::vector<std::pair<uint16_t, uint8_t>>> buttons;
    for (const WrittenTag& t : movie.tags)
        if (t.code == kDefineButton2)
            buttons.push_back(authoring_shape_test::decodeButtonRecords(t.body));
    return buttons;
}

// A flags byte of 0 would end the records: the hit record after it would be lost.
TEST(AuthoringClips, AButtonRecordWithoutAStateIsRefused) {
    CHalvane doc;
    const uint16_t up = DefinedSquare(doc);
    const uint16_t hit = DefinedSquare(doc);
    const size_t tagsBefore = doc.GetTagsPtr()->size();
    // The id counter, read by taking an id and giving it back.
    const unsigned short idBefore = doc.GetNextId() - 1;
    doc.SetMaxId(idBefore);
    EXPECT_EQ(doc.AddButton(nullptr, up, 0x00, nullptr, nullptr, nullptr, nullptr, 0, 1), nullptr);
    EXPECT_EQ(doc.GetTagsPtr()->size(), tagsBefore) << "nothing added";
    EXPECT_EQ(doc.GetNextId(), idBefore + 1) << "no id taken";

    SWFButton_s* button = doc.AddButton(nullptr, static_cast<unsigned short>(0), 0, nullptr,
                                        nullptr, nullptr, nullptr, 0, 0);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(doc.DefineButtonShape(button, up, 0x00), nullptr);
    EXPECT_EQ(doc.DefineButtonShape(button, up, 0x10), nullptr) << "a filter flag is no state";
    ASSERT_NE(doc.DefineButtonShape(button, hit, 0x08), nullptr);
    EXPECT_NE(doc.EndButton(nullptr, button, nullptr, nullptr, nullptr), 0);
    for (signed char toQXF : {0, 1}) {
        SCOPED_TRACE(toQXF ? "QXF" : "SWF");
        const WrittenMovie movie = ReadWritten(writer_test::WriteAuthored(doc, toQXF, kStage));
        ExpectWellFormed(movie);
        EXPECT_EQ(WrittenButtons(movie),
                  (std::vector<std::vector<std::pair<uint16_t, uint8_t>>>{{{hit, 0x08}}}));
    }
}

// The definitions of a character among the written tags.
std::vector<authoring_shape_test::DecodedShape> ShapesDefining(const WrittenMovie& movie,
                                                               uint16_t id) {
    std::vector<authoring_shape_test::DecodedShape> shapes;
    for (const WrittenTag& t : movie.tags)
        if (t.code == 32 && t.body.size() >= 2 && U16At(t.body, 0) == id)
            shapes.push_back(authoring_shape_test::decodeDefineShape3(t.body));
    return shapes;
}

// Written as SWF and as QXF: one button showing the shape in every state, and one finished
// definition of the shape, with the outline drawn after the button.
void ExpectTheButtonsShapeDefinedOnce(CHalvane& doc, uint16_t shapeId) {
    for (signed char toQXF : {0, 1}) {
        SCOPED_TRACE(toQXF ? "QXF" : "SWF");
        const WrittenMovie movie = ReadWritten(writer_test::WriteAuthored(doc, toQXF, kStage));
        ExpectWellFormed(movie);
        EXPECT_EQ(WrittenButtons(movie),
                  (std::vector<std::vector<std::pair<uint16_t, uint8_t>>>{{{shapeId, 0x0F}}}));
        const auto shapes = ShapesDefining(movie, shapeId);
        ASSERT_EQ(shapes.size(), 1u);
        EXPECT_GE(shapes[0].xmax, 80 * 20) << "the outline drawn after the button";
        EXPECT_TRUE(shapes[0].ended);
    }
}

// A button may show only a character defined before it: one that is never defined is refused.
// A button of the shape still being drawn files the shape's definition ahead of itself, and the
// shape's write gives that one definition the outline finished after the button, in the main
// movie and in a clip alike.
TEST(AuthoringClips, AButtonShowsOnlyCharactersDefinedBeforeIt) {
    for (bool inClip : {false, true}) {
        SCOPED_TRACE(inClip ? "in a clip" : "in the main movie");
        CHalvane doc;
        sprite_tag_s* clip = inClip ? doc.StartMovieClip(0, 0) : nullptr;
        SWFShape_s* shape = Square(doc);
        const uint16_t shapeId = shape->id;
        const uint16_t undefined = static_cast<uint16_t>(shapeId + 100);
        EXPECT_EQ(doc.AddButton(clip, undefined, 0x0F, nullptr, nullptr, nullptr, nullptr, 0, 1),
                  nullptr);
        EXPECT_TRUE(doc.GetButtonTagsPtr()->empty()) << "a character never defined";
        EXPECT_EQ(doc.AddButton(clip, shape, 0x0F, nullptr, nullptr, nullptr, nullptr, 0, 1),
                  nullptr);
        EXPECT_EQ(doc.GetButtonTagsPtr()->size(), 1u);
        doc.AddRect(shape, 0.0f, 0.0f, 80.0f, 60.0f);
        EXPECT_NE(doc.WriteShapeToMovieClip(clip, shape, 1, nullptr, nullptr, nullptr, nullptr, 0,
                                            -1, -1),
                  0);
        if (clip) {
            doc.AddShowFrameTag(clip, 1);
            ASSERT_NE(doc.EndMovieClip(clip, nullptr, 1, 0, 0, 0, nullptr, nullptr), nullptr);
        }
        ExpectTheButtonsShapeDefinedOnce(doc, shapeId);
    }
}

// The list-pair form of the shape's write finishes that one early definition too, wherever the
// button asked for it: in the main movie or in a clip, the shape written into the main movie's
// lists or into the clip's.
TEST(AuthoringClips, TheListPairWriteFinishesTheEarlyDefinitionOfAButtonsShape) {
    struct Case {
        const char* name;
        bool buttonInClip;
        bool shapeInClip;
    };
    for (const Case& c : {Case{"main movie", false, false}, Case{"clip", true, true},
                          Case{"button in the main movie, shape in a clip", false, true}}) {
        SCOPED_TRACE(c.name);
        CHalvane doc;
        sprite_tag_s* clip = doc.StartMovieClip(0, 0);
        SWFShape_s* shape = Square(doc);
        const uint16_t shapeId = shape->id;
        EXPECT_EQ(doc.AddButton(c.buttonInClip ? clip : nullptr, shape, 0x0F, nullptr, nullptr,
                                nullptr, nullptr, 0, 1),
                  nullptr);
        doc.AddRect(shape, 0.0f, 0.0f, 80.0f, 60.0f);
        EXPECT_NE(doc.WriteShapeToMovieClip(c.shapeInClip ? clip->displayList : nullptr,
                                            c.shapeInClip ? clip->defineList : nullptr, shape, 1,
                                            nullptr, nullptr, nullptr, nullptr, 0, -1, -1),
                  0);
        doc.AddShowFrameTag(clip, 1);
        ASSERT_NE(doc.EndMovieClip(clip, nullptr, 1, 0, 0, 0, nullptr, nullptr), nullptr);
        ExpectTheButtonsShapeDefinedOnce(doc, shapeId);
    }
}

// A removal takes the early definition of a shape that a button shows while it is drawn. The
// button shows the removed character; the shape's write, in either form, and another button of
// the shape would define it again after that button, and are refused.
TEST(AuthoringClips, AShapeWhoseEarlyDefinitionWasRemovedIsNotDefinedAgain) {
    for (bool listPair : {false, true}) {
        SCOPED_TRACE(listPair ? "list-pair write" : "clip write");
        CHalvane doc;
        SWFShape_s* shape = Square(doc);
        const uint16_t shapeId = shape->id;
        doc.AddButton(nullptr, shape, 0x0F, nullptr, nullptr, nullptr, nullptr, 0, 1);
        ASSERT_EQ(doc.RemoveRealTag(shapeId, 1, 1), 1);
        EXPECT_EQ(doc.AddButton(nullptr, shape, 0x0F, nullptr, nullptr, nullptr, nullptr, 0, 1),
                  nullptr);
        EXPECT_EQ(doc.GetButtonTagsPtr()->size(), 1u) << "the second button is refused";
        const unsigned short depth =
            listPair
                ? doc.WriteShapeToMovieClip(static_cast<CHalvane::TagVector*>(nullptr), nullptr,
                                            shape, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1)
                : doc.WriteShapeToMovieClip(static_cast<sprite_tag_s*>(nullptr), shape, 1, nullptr,
                                            nullptr, nullptr, nullptr, 0, -1, -1);
        EXPECT_EQ(depth, 0);
        SWFShape_s* next = Square(doc);
        EXPECT_NE(next->id, shapeId) << "the button still names the id";
        EXPECT_NE(doc.EndShape(next, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1), 0);
        doc.AddShowFrameTag(nullptr, 1);
        for (signed char toQXF : {0, 1}) {
            SCOPED_TRACE(toQXF ? "QXF" : "SWF");
            const WrittenMovie movie = ReadWritten(writer_test::WriteAuthored(doc, toQXF, kStage));
            written_movie::ExpectNoUseBeforeDefinition(movie);
            EXPECT_TRUE(ShapesDefining(movie, shapeId).empty());
        }
    }
}

// --- Removals by range ---

std::vector<Bytes> WrittenRemovals(const WrittenMovie& movie) {
    std::vector<Bytes> removals;
    for (const WrittenTag& t : movie.tags)
        if (t.code == kRemoveObject)
            removals.push_back(t.body);
    return removals;
}

// A square placed at depth 1 in the first frame and moved there in the second, authored or
// opened: the range of both placements removes depth 1 once, naming the square.
TEST(AuthoringClips, RemovalsByRangeRemoveEachOccupiedDepthOnce) {
    // PlaceObject2 that moves the character at depth 1: flags move and matrix, an empty matrix.
    const Bytes moveOnly = tag(
        kPlaceObject2, concat({tarvo::test::bytes({0x05}), u16le(1), tarvo::test::bytes({0x00})}));
    const Bytes opened =
        tarvo::test::movie(8,
                           {document_test::shapeTag(1), document_test::placeTag(1, 1),
                            tag(kShowFrame, {}), moveOnly, tag(kShowFrame, {}), tag(0, {})},
                           2);
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "opened" : "authored");
        writer_test::OpenedMovie source(open ? opened : Bytes{});
        CHalvane& doc = source.document;
        uint16_t square = 1;
        if (open) {
            ASSERT_NE(source.opened, 0u);
        } else {
            square = DefinedSquare(doc);
            doc.AddShowFrameTag(nullptr, 1);
            _VyMatrix moved{1.0f, 0.0f, 0.0f, 1.0f, 200, 100};
            doc.UpdateMatrix(nullptr, 0, &moved, 1);
            doc.AddShowFrameTag(nullptr, 1);
        }
        EXPECT_EQ(doc.AddRemoveTags(nullptr, kRemoveObject, 0, -1, 0), 1);
        EXPECT_EQ(doc.AddRemoveTags(nullptr, kRemoveObject, 0, -1, 0), 0);
        doc.AddShowFrameTag(nullptr, 1);
        for (signed char toQXF : {0, 1}) {
            SCOPED_TRACE(toQXF ? "QXF" : "SWF");
            const WrittenMovie movie = ReadWritten(writer_test::WriteAuthored(doc, toQXF, kStage));
            ExpectWellFormed(movie);
            EXPECT_EQ(WrittenRemovals(movie),
                      (std::vector<Bytes>{concat({u16le(square), u16le(1)})}));
        }
    }
}

// The movie empties depth 1 itself in its second frame; the caller then places its own square
// there. Removals for the movie's first placement find the depth no longer holding its
// character and make none, so the caller's square shows; a range that takes in the caller's
// placement removes the square.
TEST(AuthoringClips, RemovalsByRangeLeaveADepthTheMovieAlreadyEmptied) {
    const Bytes opened =
        tarvo::test::movie(8,
                           {document_test::shapeTag(1), document_test::placeTag(1, 1),
                            tag(kShowFrame, {}), tag(28, u16le(1)), tag(kShowFrame, {})},
                           2);
    struct Case {
        const char* name;
        int last;
        size_t removals;
    };
    for (const Case& c : {Case{"the movie's placement", 0, 0}, Case{"every placement", -1, 1}}) {
        SCOPED_TRACE(c.name);
        writer_test::OpenedMovie source(opened);
        ASSERT_NE(source.opened, 0u);
        CHalvane& doc = source.document;
        SWFShape_s* square = Square(doc);
        const uint16_t squareId = square->id;
        EXPECT_EQ(doc.EndShape(square, 1, nullptr, nullptr, nullptr, nullptr, 1, -1, -1), 1);
        EXPECT_EQ(doc.AddRemoveTags(nullptr, kRemoveObject, 0, c.last, 0),
                  static_cast<int>(c.removals));
        doc.AddShowFrameTag(nullptr, 1);
        for (signed char toQXF : {0, 1}) {
            SCOPED_TRACE(toQXF ? "QXF" : "SWF");
            const WrittenMovie movie = ReadWritten(writer_test::Write(doc, toQXF, 0, 0, 8));
            ExpectWellFormed(movie);
            const std::vector<Bytes> removals = WrittenRemovals(movie);
            ASSERT_EQ(removals.size(), c.removals);
            if (c.removals) {
                EXPECT_EQ(removals[0], concat({u16le(squareId), u16le(1)}));
            }
        }
    }
}

// --- New placements on an opened movie ---

Bytes SpriteTag(uint16_t id, std::initializer_list<Bytes> children) {
    Bytes body = concat({u16le(id), u16le(1)});
    for (const Bytes& child : children)
        body.insert(body.end(), child.begin(), child.end());
    const Bytes end = tag(0, {});
    body.insert(body.end(), end.begin(), end.end());
    return tag(kDefineSprite, body);
}

// The movie's highest depth is inside a sprite, its highest id a shape that only the sprite
// places; a shape added after opening takes an id and a depth above both.
TEST(AuthoringClips, ShapesAddedToAnOpenedMovieGoAboveItsDepthsAndIds) {
    const Bytes source =
        tarvo::test::movie(8, {document_test::shapeTag(1), document_test::shapeTag(30),
                               SpriteTag(2, {document_test::placeTag(30, 9), tag(kShowFrame, {})}),
                               document_test::placeTag(1, 3), document_test::placeTag(2, 4),
                               tag(kShowFrame, {}), tag(0, {})});
    writer_test::OpenedMovie opened(source);
    ASSERT_NE(opened.opened, 0u);
    CHalvane& doc = opened.document;
    SWFShape_s* shape = Square(doc);
    ASSERT_NE(shape, nullptr);
    const uint16_t id = shape->id;
    EXPECT_EQ(id, 31);
    EXPECT_EQ(doc.EndShape(shape, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1), 10);
    for (signed char toQXF : {0, 1}) {
        SCOPED_TRACE(toQXF ? "QXF" : "SWF");
        const WrittenMovie movie = ReadWritten(writer_test::WriteAuthored(doc, toQXF, kStage));
        ExpectWellFormed(movie);
        std::map<uint16_t, uint16_t> placedAt; // depth, character; the main timeline's
        for (const WrittenTag& t : movie.tags)
            if (t.timeline == 0 && t.code == kPlaceObject2) {
                const auto placed = authoring_shape_test::decodePlaceObject2(t.body);
                placedAt[placed.depth] = placed.id;
            }
        EXPECT_EQ(placedAt, (std::map<uint16_t, uint16_t>{{3, 1}, {4, 2}, {10, id}}));
    }
}

// --- Writing twice ---

Bytes AuthoredSquareMovie(const std::vector<signed char>& earlierWrites, signed char last) {
    CHalvane doc;
    doc.SetOutputVersion(8);
    doc.SetRequiredLibVersionWrite(1);
    DefinedSquare(doc);
    doc.AddShowFrameTag(nullptr, 1);
    for (signed char toQXF : earlierWrites)
        EXPECT_FALSE(writer_test::WriteAuthored(doc, toQXF, kStage).empty());
    return writer_test::WriteAuthored(doc, last, kStage);
}

// A write leaves the document as it found it: whatever was written before, each write gives
// the bytes of a first write, and an SWF movie carries no device tag.
TEST(AuthoringClips, EveryWriteGivesWhatAFirstWriteWould) {
    for (signed char last : {0, 1}) {
        SCOPED_TRACE(last ? "QXF" : "SWF");
        const Bytes first = AuthoredSquareMovie({}, last);
        ASSERT_FALSE(first.empty());
        for (const std::vector<signed char>& earlier :
             {std::vector<signed char>{1}, std::vector<signed char>{0, 1},
              std::vector<signed char>{1, 1}}) {
            SCOPED_TRACE(testing::Message() << earlier.size() << " earlier writes");
            EXPECT_EQ(AuthoredSquareMovie(earlier, last), first);
        }
        std::set<uint16_t> codes;
        for (const WrittenTag& t : ReadWritten(first).tags)
            codes.insert(t.code);
        EXPECT_EQ(codes.count(kContentIdentifier), last ? 1u : 0u);
    }
}

// Opened movies too: a QXF write before an SWF write, or an SWF and a QXF write before a QXF
// write, leave the bytes of the last write as those of a first write, also where the writes
// complete a declared frame count that the movie's ShowFrames fall short of.
TEST(AuthoringClips, EveryWriteOfAnOpenedCorpusMovieGivesWhatAFirstWriteWould) {
    TARVO_REQUIRE_CORPUS();
    size_t compared = 0;
    for (const char* folder : {"swf-tags", "avm1"}) {
        for (const auto& path : tarvo::test::corpusMovies(folder)) {
            SCOPED_TRACE(path.filename().string());
            const Bytes bytes = tarvo::test::readFile(path);
            for (signed char last : {0, 1}) {
                SCOPED_TRACE(last ? "QXF" : "SWF");
                writer_test::OpenedMovie alone(bytes);
                writer_test::OpenedMovie again(bytes);
                if (!alone.opened || !again.opened)
                    continue;
                const Bytes first = writer_test::Write(alone.document, last, 0, 0, 8);
                if (!last)
                    writer_test::Write(again.document, 0, 0, 0, 8);
                writer_test::Write(again.document, 1, 0, 0, 8);
                EXPECT_EQ(writer_test::Write(again.document, last, 0, 0, 8), first);
                alone.document.FreeAllObjectCtrlTags();
                again.document.FreeAllObjectCtrlTags();
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 800u);
}

} // namespace
