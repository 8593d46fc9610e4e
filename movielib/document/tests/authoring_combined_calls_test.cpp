// Exported calls combined as a caller combines them: removals while a clip is being built, ids
// given back by a removal, images shared between a clip and the main movie. Every written movie
// is read back apart from the library and must refer only to characters defined before.

#include "CHalvane.h"
#include "document_fixtures.h"
#include "writer_test_support.h"
#include "written_movie_checks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using document_test::Square;
using tarvo::test::Bytes;
using written_movie::ExpectWellFormed;
using written_movie::ReadWritten;
using written_movie::U16At;
using written_movie::WrittenMovie;
using written_movie::WrittenTag;

constexpr uint16_t kShowFrame = 1;
constexpr uint16_t kDefineShape3 = 32;
constexpr uint16_t kPlaceObject2 = 26;
constexpr uint16_t kDefineSprite = 39;
constexpr _VyRect kStage{0, 0, 200, 100};
constexpr char kPngFile[] = "rgb-8.png";

unsigned short WriteSquare(CHalvane& doc, sprite_tag_s* clip) {
    return doc.WriteShapeToMovieClip(clip, Square(doc), 1, nullptr, nullptr, nullptr, nullptr, 0,
                                     -1, -1);
}

FILE* OpenPng() {
    return std::fopen(document_test::imageFixture(kPngFile).c_str(), "rb");
}

// The id of the bitmap shown by an image placed into the clip (the main movie when null).
uint16_t AddPlacedImage(CHalvane& doc, sprite_tag_s* clip, uint16_t* shapeId = nullptr) {
    unsigned short shape = 0;
    unsigned short bitmap = 0;
    doc.AddImage(OpenPng(), clip, 0, &shape, &bitmap, nullptr, nullptr, nullptr, nullptr, 1, 0,
                 1.0f, 1.0f, 0, 0);
    if (shapeId)
        *shapeId = shape;
    return bitmap;
}

std::vector<uint16_t> CodesOf(const WrittenMovie& movie) {
    std::vector<uint16_t> codes;
    for (const WrittenTag& t : movie.tags)
        codes.push_back(t.code);
    return codes;
}

size_t CountCode(const WrittenMovie& movie, uint16_t code) {
    size_t count = 0;
    for (const WrittenTag& t : movie.tags)
        count += t.code == code;
    return count;
}

// Writes as SWF and as QXF; each write reads back as a movie, and opens again in a document.
std::vector<WrittenMovie> WriteBothForms(CHalvane& doc) {
    std::vector<WrittenMovie> movies;
    for (signed char toQXF : {0, 1}) {
        SCOPED_TRACE(toQXF ? "QXF" : "SWF");
        Bytes file = writer_test::WriteAuthored(doc, toQXF, kStage);
        EXPECT_FALSE(file.empty());
        CHalvane reopened;
        EXPECT_NE(reopened.OpenBuffer(file.data(), static_cast<unsigned>(file.size()), nullptr,
                                      nullptr, nullptr, nullptr, 0, 0),
                  0u);
        movies.push_back(ReadWritten(file));
    }
    return movies;
}

// --- Removals while a clip is being built ---

struct ClipRemovalCase {
    const char* name;
    // Fills the open clip, removes records it holds and goes on using it.
    std::function<void(CHalvane&, sprite_tag_s*)> steps;
};

// Each removal frees records that the open clip holds: the clip lets them go, so that its later
// calls, its end and the write read none of them, and nothing is freed twice.
TEST(CombinedCalls, RemovalsLetGoOfWhatAClipUnderConstructionHolds) {
    const ClipRemovalCase cases[] = {
        {"shapes removed by type, then the clip ends",
         [](CHalvane& doc, sprite_tag_s* clip) {
             EXPECT_NE(WriteSquare(doc, clip), 0);
             EXPECT_EQ(doc.RemoveRealTagByType(doc.GetShapeTagsPtr(), kDefineShape3, nullptr), 1);
         }},
        {"shapes removed by type, then another shape written into the clip",
         [](CHalvane& doc, sprite_tag_s* clip) {
             EXPECT_NE(WriteSquare(doc, clip), 0);
             EXPECT_EQ(doc.RemoveRealTagByType(doc.GetShapeTagsPtr(), kDefineShape3, nullptr), 1);
             EXPECT_NE(WriteSquare(doc, clip), 0);
         }},
        {"the clip's shape removed from the shape list and freed",
         [](CHalvane& doc, sprite_tag_s* clip) {
             SWFShape_s* shape = Square(doc);
             const uint16_t id = shape->id;
             EXPECT_NE(doc.WriteShapeToMovieClip(clip, shape, 1, nullptr, nullptr, nullptr, nullptr,
                                                 0, -1, -1),
                       0);
             tag_data_s* found = nullptr;
             EXPECT_EQ(doc.RemoveRealTag(doc.GetShapeTagsPtr(), id, &found, nullptr, 1), 1);
             EXPECT_NE(found, nullptr);
         }},
        {"images removed by type, then a button of the image's shape",
         [](CHalvane& doc, sprite_tag_s* clip) {
             uint16_t shapeId = 0;
             ASSERT_NE(AddPlacedImage(doc, clip, &shapeId), 0);
             for (uint16_t code : {20, 36})
                 doc.RemoveRealTagByType(doc.GetImageTagsPtr(), code, nullptr);
             EXPECT_TRUE(doc.GetImageTagsPtr()->empty());
             doc.AddButton(clip, shapeId, 0x0F, nullptr, nullptr, nullptr, nullptr, 0, 1);
         }},
        {"the clip's timeline removed by type",
         [](CHalvane& doc, sprite_tag_s* clip) {
             EXPECT_NE(WriteSquare(doc, clip), 0);
             EXPECT_EQ(doc.RemoveRealTagByType(clip->displayList, kPlaceObject2, nullptr), 1);
         }},
    };
    for (const ClipRemovalCase& c : cases) {
        SCOPED_TRACE(c.name);
        CHalvane doc;
        sprite_tag_s* clip = doc.StartMovieClip(0, 0);
        ASSERT_NE(clip, nullptr);
        c.steps(doc, clip);
        doc.AddShowFrameTag(clip, 1);
        ASSERT_NE(doc.EndMovieClip(clip, nullptr, 1, 0, 0, 0, nullptr, nullptr), nullptr);
        for (const WrittenMovie& movie : WriteBothForms(doc)) {
            EXPECT_TRUE(movie.valid);
            EXPECT_EQ(CountCode(movie, kDefineSprite), 1u);
            for (uint16_t code : CodesOf(movie))
                EXPECT_TRUE(code < 100 || code == 700) << "a tag no write makes: " << code;
        }
    }
}

// A clip never ended goes with its document, the records it holds with it; one ended twice, or
// after an open let it go, is refused without being read.
TEST(CombinedCalls, AClipIsEndedOnceAndOnlyWhileItsDocumentHoldsIt) {
    {
        CHalvane doc;
        sprite_tag_s* clip = doc.StartMovieClip(0, 0);
        EXPECT_NE(WriteSquare(doc, clip), 0);
        AddPlacedImage(doc, clip);
    }
    CHalvane doc;
    sprite_tag_s* ended = doc.StartMovieClip(0, 0);
    EXPECT_NE(WriteSquare(doc, ended), 0);
    ASSERT_NE(doc.EndMovieClip(ended, nullptr, 1, 0, 0, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(doc.EndMovieClip(ended, nullptr, 1, 0, 0, 0, nullptr, nullptr), nullptr);

    sprite_tag_s* open = doc.StartMovieClip(0, 0);
    EXPECT_NE(WriteSquare(doc, open), 0);
    Bytes movie = tarvo::test::movie(
        8, {document_test::shapeTag(1), document_test::placeTag(1, 1), tarvo::test::tag(1, {})});
    ASSERT_NE(doc.OpenBuffer(movie.data(), static_cast<unsigned>(movie.size()), nullptr, nullptr,
                             nullptr, nullptr, 0, 0),
              0u);
    EXPECT_EQ(doc.EndMovieClip(open, nullptr, 1, 0, 0, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(doc.GetShapeTagsPtr()->size(), 1u) << "the opened movie's shape alone";
}

// --- Ids given back by a removal ---

using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::tag;
using tarvo::test::u16le;

Bytes TextFieldTag(uint16_t id) {
    return tag(37, concat({u16le(id), document_test::rectRecord(0, 200, 0, 100),
                           bytes({0x00, 0x00, 0x00})}));
}

// A DefineButton2 whose one record shows the character in every state.
Bytes ButtonTag(uint16_t id, uint16_t shown) {
    return tag(34, concat({u16le(id), bytes({0x00}), u16le(0), bytes({0x0F}), u16le(shown),
                           u16le(1), bytes({0x00, 0x00, 0x00})}));
}

Bytes SpriteTag(uint16_t id, uint16_t placed) {
    return tag(kDefineSprite, concat({u16le(id), u16le(1), document_test::placeTag(placed, 1),
                                      tag(kShowFrame, {}), tag(0, {})}));
}

// Two definitions and a placement of the second one's character in one frame.
Bytes LoadedMovie(const Bytes& first, const Bytes& second, uint16_t placed) {
    return tarvo::test::movie(
        8, {first, second, document_test::placeTag(placed, 1), tag(kShowFrame, {})});
}

// The highest id, removed: the next character takes it only when nothing left names it.
struct IdReuseCase {
    const char* name;
    Bytes opened; // empty for a document authored by the steps
    std::function<void(CHalvane&)> steps;
    uint16_t removed;
    uint16_t nextId;
};

TEST(CombinedCalls, ARemovedIdIsGivenOutAgainOnlyWhenNothingNamesIt) {
    auto squareAt = [](uint8_t place) {
        return [place](CHalvane& doc) {
            EXPECT_NE(
                doc.EndShape(Square(doc), place, nullptr, nullptr, nullptr, nullptr, 0, -1, -1), 0);
        };
    };
    const IdReuseCase cases[] = {
        {"placed on the main timeline", {}, squareAt(1), 1, 2},
        {"never placed", {}, squareAt(0), 1, 1},
        {"placed in a clip under construction",
         {},
         [squareAt](CHalvane& doc) {
             squareAt(0)(doc);
             sprite_tag_s* clip = doc.StartMovieClip(100, 100);
             EXPECT_NE(doc.WritePlaceObjectTagToMovieClip(clip, 1, 0, 0, nullptr, nullptr, nullptr,
                                                          nullptr, nullptr, -1, -1),
                       0);
         },
         1,
         2},
        {"placed in a loaded sprite", LoadedMovie(TextFieldTag(3), SpriteTag(2, 3), 2),
         [](CHalvane&) {}, 3, 4},
        {"shown by a loaded button", LoadedMovie(document_test::shapeTag(2), ButtonTag(1, 2), 1),
         [](CHalvane&) {}, 2, 3},
    };
    for (const IdReuseCase& c : cases) {
        SCOPED_TRACE(c.name);
        writer_test::OpenedMovie source(c.opened);
        CHalvane& doc = source.document;
        c.steps(doc);
        doc.AddShowFrameTag(nullptr, 1);
        ASSERT_EQ(doc.RemoveRealTag(c.removed, 1, 1), 1);
        SWFShape_s* next = Square(doc);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->id, c.nextId);
        EXPECT_NE(doc.EndShape(next, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1), 0);
        doc.AddShowFrameTag(nullptr, 1);
        if (c.opened.empty())
            for (const WrittenMovie& movie : WriteBothForms(doc))
                written_movie::ExpectNoUseBeforeDefinition(movie);
    }
}

// --- Images shared between a clip under construction and the main movie ---

// A movie whose main timeline shows the test image, written by the library.
Bytes MovieShowingTheImage() {
    CHalvane doc;
    EXPECT_NE(AddPlacedImage(doc, nullptr), 0);
    doc.AddShowFrameTag(nullptr, 1);
    return writer_test::WriteAuthored(doc, 0, kStage);
}

// The bitmaps that the movie's shapes fill with.
size_t CountBitmaps(const WrittenMovie& movie) {
    std::set<uint16_t> bitmaps;
    for (const WrittenTag& t : movie.tags)
        if (t.code == kDefineShape3)
            for (uint16_t id : written_movie::ReferencesOf(t))
                bitmaps.insert(id);
    return bitmaps.size();
}

struct SharedImageCase {
    const char* name;
    bool firstInClip;
    bool secondInClip;
    bool secondMerged; // a movie holding the same image, merged while the clip is open
    size_t bitmaps;
};

// A clip's definitions are written when the clip ends, after what the main movie holds by then:
// the main movie shares only an image defined outside open clips, a clip its own images too.
TEST(CombinedCalls, AnImageIsSharedOnlyWhereItsDefinitionIsWrittenFirst) {
    const Bytes merged = MovieShowingTheImage();
    const SharedImageCase cases[] = {
        {"in a clip, then in the main movie", true, false, false, 2},
        {"in the main movie, then in a clip", false, true, false, 1},
        {"twice in one clip", true, true, false, 1},
        {"in a clip, then merged with a movie", true, false, true, 2},
    };
    for (const SharedImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        CHalvane doc;
        sprite_tag_s* clip = doc.StartMovieClip(0, 0);
        ASSERT_NE(AddPlacedImage(doc, c.firstInClip ? clip : nullptr), 0);
        if (c.secondMerged) {
            FILE* file = document_test::FileOf(merged);
            ASSERT_NE(doc.AddFile(file), 0u);
            std::fclose(file);
        } else {
            ASSERT_NE(AddPlacedImage(doc, c.secondInClip ? clip : nullptr), 0);
        }
        doc.AddShowFrameTag(clip, 1);
        ASSERT_NE(doc.EndMovieClip(clip, nullptr, 1, 0, 0, 0, nullptr, nullptr), nullptr);
        doc.AddShowFrameTag(nullptr, 1);
        for (const WrittenMovie& movie : WriteBothForms(doc)) {
            ExpectWellFormed(movie);
            EXPECT_EQ(CountBitmaps(movie), c.bitmaps);
        }
    }
}

} // namespace
