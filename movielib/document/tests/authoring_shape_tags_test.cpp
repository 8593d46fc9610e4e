// Shape tags: drawn shapes written into the main movie, a movie clip or a caller's lists,
// placed or not; the bitmap-filled shapes and their rebuild; mask shapes; and authored movies
// that reopen with the shapes they were written with.

#include "CFlashParser.h"
#include "CHalvane.h"
#include "authoring_shape_records.h"
#include "authoring_written_tags.h"
#include "movie_tags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

using authoring_shape_test::Bytes;
using authoring_shape_test::decodeDefineShape3;
using authoring_shape_test::DecodedShape;
using authoring_shape_test::decodePlaceObject2;
using Placement = authoring_shape_test::DecodedPlacement;
using authoring_shape_test::RecordKind;
using authoring_written::bodiesWithCode;
using authoring_written::kWrittenForms;
using authoring_written::writtenTags;

// SWF tag code of DefineShape3, the code every shape definition in these tests is written with and
// searched by.
constexpr uint16_t kDefineShape3 = 32;
// SWF tag code of PlaceObject2, the code of every placement these tests look for.
constexpr uint16_t kPlaceObject2 = 26;
// Passed where the builder takes a line argument; a shape built with it carries no line style, as
// the bitmap test checks through lineStyleCount 0.
constexpr int kNoLine = 5;

// Copies length bytes starting at body, so the decoders get their own buffer; a tag of length 0
// gives an empty Bytes, which the decoders read as all zero bits.
Bytes bodyOf(const tag_data_s* tag) {
    return Bytes(tag->body, tag->body + tag->length);
}

// A movie clip under construction whose lists, and the records in them, the test owns; it
// outlives the document that fills it.
struct OwnedClip {
    // Code 39 is the SWF DefineSprite tag; the clip's two list pointers name this object's own
    // vectors, so a copy of OwnedClip would still point into the lists of the one it was copied
    // from.
    OwnedClip() {
        clip.code = 39;
        clip.displayList = &displayList;
        clip.defineList = &defineList;
    }
    // Frees every tag the document put into either list, and any tag a test moved into them
    // afterwards.
    ~OwnedClip() {
        for (tag_data_s* tag : displayList)
            CSWFInput::FreeTag(tag);
        for (tag_data_s* tag : defineList)
            CSWFInput::FreeTag(tag);
    }
    std::vector<tag_data_s*> displayList;
    std::vector<tag_data_s*> defineList;
    // Value-initialised so every field the constructor does not set starts at zero.
    sprite_tag_s clip{};
};

class ShapeTags : public testing::Test {
protected:
    // The line and fill colours are fixed; width and height go to AddRectX unscaled, so
    // rectangle(3000, 2000) is written with bounds xmax 3000 and ymax 2000.
    SWFShape_s* rectangle(int width, int height) {
        SWFShape_s* shape = doc.StartShapeX(0, 20, 0, 0, 0, 255, 0, 0, 0);
        doc.SetFillStyleLeft(shape, 200, 100, 50, 255);
        doc.AddRectX(shape, 0, 0, width, height);
        return shape;
    }

    // The document's main tag list, where WriteShape appends a definition and then, for a nonzero
    // depth, its placement.
    std::vector<tag_data_s*>& mainList() { return *doc.GetTagsPtr(); }

    // Declared before doc, so doc is destroyed first and the clip frees its tags only after the
    // document is gone.
    OwnedClip clip;
    CHalvane doc;
};

TEST_F(ShapeTags, WriteFilesTheDefinitionAndPlacesIt) {
    SWFShape_s* shape = rectangle(100, 50);
    const uint16_t id = shape->id;
    // Passing a matrix at all makes the placement carry one, which the flag check below looks for.
    _VyMatrix moved{1.0f, 0.0f, 0.0f, 1.0f, 40, 60};
    // The return value is the depth used; the definition record itself keeps that depth and a
    // two-byte header for its character id.
    EXPECT_EQ(doc.WriteShape(shape, 1, &moved, nullptr, nullptr, nullptr, 0, -1, -1), 1);
    ASSERT_EQ(mainList().size(), 2u);
    tag_data_s* definition = mainList()[0];
    EXPECT_EQ(definition->code, kDefineShape3);
    EXPECT_EQ(definition->characterId, id);
    EXPECT_EQ(definition->depth, 1);
    EXPECT_EQ(definition->headerSize, 2);
    EXPECT_EQ(doc.GetShapeTag(id), definition);
    EXPECT_EQ(doc.GetTag(id), definition);
    EXPECT_EQ(mainList()[1]->code, kPlaceObject2);
    const Placement placement = decodePlaceObject2(bodyOf(mainList()[1]));
    EXPECT_EQ(placement.id, id);
    EXPECT_EQ(placement.depth, 1);
    EXPECT_EQ(placement.flags & 0x04, 0x04);
}

// With 0 in place of a depth nothing is placed; calls that give no depth of their own take 1, then
// 2, while the call giving 9 returns 9 without drawing on the counter, so the last depth stays 2
// and the list holds three definitions.
TEST_F(ShapeTags, DepthZeroTakesTheNextDepthWithoutPlacing) {
    EXPECT_EQ(doc.EndShape(rectangle(10, 10), 0, nullptr, nullptr, nullptr, nullptr, 0, -1, -1), 1);
    EXPECT_EQ(doc.EndShape(rectangle(10, 10), 0, nullptr, nullptr, nullptr, nullptr, 0, -1, -1), 2);
    EXPECT_EQ(doc.EndShape(rectangle(10, 10), 0, nullptr, nullptr, nullptr, nullptr, 9, -1, -1), 9);
    EXPECT_EQ(mainList().size(), 3u);
    EXPECT_EQ(doc.GetLastDepth(), 2);
}

TEST_F(ShapeTags, WriteRefusesWhenTheDepthsAreUsedUp) {
    // Draws depths until the counter sits at 65535, the last 16-bit depth.
    while (doc.GetLastDepth() != 65535)
        doc.GetNextDepth();
    // A refused write returns 0 and appends neither the definition nor its placement.
    EXPECT_EQ(doc.WriteShape(rectangle(10, 10), 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1),
              0);
    EXPECT_TRUE(mainList().empty());
}

TEST_F(ShapeTags, TrailingStyleChangeIsNotWritten) {
    // A shape that was started but never drawn holds only its opening style change.
    SWFShape_s* shape = doc.StartShapeX(0, 20, 0, 0, 0, 255, 0, 0, 0);
    doc.EndShape(shape, 0, nullptr, nullptr, nullptr, nullptr, 0, -1, -1);
    // That lone style change is dropped: the body goes straight from the styles to the end record
    // with nothing after its padding.
    const DecodedShape decoded = decodeDefineShape3(bodyOf(mainList().at(0)));
    EXPECT_TRUE(decoded.records.empty());
    EXPECT_TRUE(decoded.ended);
    EXPECT_EQ(decoded.unreadBytes, 0u);
}

TEST_F(ShapeTags, ClipTakesTheDefinitionApartFromItsTimeline) {
    SWFShape_s* shape = rectangle(100, 50);
    const uint16_t id = shape->id;
    // The clip form splits its output: the DefineShape3 goes to the clip's definition list, the
    // PlaceObject2 to its display list, and the main list stays empty.
    EXPECT_EQ(doc.EndShapeToMovieClip(&clip.clip, shape, 1, nullptr, nullptr, nullptr, nullptr, 0,
                                      -1, -1),
              1);
    ASSERT_EQ(clip.defineList.size(), 1u);
    EXPECT_EQ(clip.defineList[0]->code, kDefineShape3);
    ASSERT_EQ(clip.displayList.size(), 1u);
    EXPECT_EQ(clip.displayList[0]->code, kPlaceObject2);
    EXPECT_EQ(decodePlaceObject2(bodyOf(clip.displayList[0])).id, id);
    EXPECT_TRUE(mainList().empty());
}

TEST_F(ShapeTags, ListPairKeepsDefinitionsOutOfTheTimeline) {
    std::vector<tag_data_s*> timeline;
    // With a definition list the definition goes there; only the placement goes to the caller's
    // timeline.
    doc.WriteShapeToMovieClip(&timeline, &clip.defineList, rectangle(10, 10), 1, nullptr, nullptr,
                              nullptr, nullptr, 0, -1, -1);
    // Without a definition list, the definition goes to the main movie.
    doc.WriteShapeToMovieClip(&timeline, nullptr, rectangle(10, 10), 1, nullptr, nullptr, nullptr,
                              nullptr, 0, -1, -1);
    ASSERT_EQ(timeline.size(), 2u);
    for (tag_data_s* tag : timeline)
        EXPECT_EQ(tag->code, kPlaceObject2);
    ASSERT_EQ(clip.defineList.size(), 1u);
    ASSERT_EQ(mainList().size(), 1u);
    EXPECT_EQ(mainList()[0]->code, kDefineShape3);
    // Hands the caller-owned placements to OwnedClip so its destructor frees them.
    clip.displayList.insert(clip.displayList.end(), timeline.begin(), timeline.end());
}

TEST_F(ShapeTags, MaskShapeInAClipStaysOutOfItsTimeline) {
    // Starts at 99 so the test can see that AddMaskShape writes the depth it took back through the
    // pointer.
    unsigned short depth = 99;
    EXPECT_NE(doc.AddMaskShape(&clip.clip, &depth, 100, 50, nullptr, 0, 0, 0, 255), nullptr);
    EXPECT_EQ(depth, 1);
    ASSERT_EQ(clip.defineList.size(), 1u);
    ASSERT_EQ(clip.displayList.size(), 1u);
    const DecodedShape mask = decodeDefineShape3(bodyOf(clip.defineList[0]));
    // The mask's width and height are scaled by 20, so 100 by 50 gives bounds of 2000 by 1000.
    EXPECT_EQ(mask.xmax, 2000);
    EXPECT_EQ(mask.ymax, 1000);
    ASSERT_EQ(clip.displayList[0]->code, kPlaceObject2);
    const Placement placement = decodePlaceObject2(bodyOf(clip.displayList[0]));
    EXPECT_EQ(placement.id, mask.id);
    EXPECT_EQ(placement.depth, 1);
    // A mask placement carries ratio 1 and a clip depth; at depth 1 that clip depth is 12, as the
    // case table of MaskClipDepthLiesAboveTheMask traces.
    EXPECT_EQ(placement.ratio, 1);
    EXPECT_EQ(placement.clipDepth, 12);
    EXPECT_TRUE(mainList().empty());
}

TEST_F(ShapeTags, MaskShapeResultIsRefusedByTheBuilder) {
    unsigned short depth = 0;
    // With no lists the mask goes to the main movie as a definition and a placement, two tags.
    SWFShape_s* written = doc.AddMaskShape(nullptr, nullptr, &depth, 10, 10, nullptr, 1, 2, 3, 4);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(mainList().size(), 2u);
    // Once written, the returned mask shape takes no more drawing and no second write; both calls
    // return 0 and leave the list as it was.
    EXPECT_EQ(doc.AddLineX(written, 10, 10), 0);
    EXPECT_EQ(doc.WriteShape(written, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1), 0);
    EXPECT_EQ(mainList().size(), 2u);
}

TEST_F(ShapeTags, BitmapFilledShapeIsARectangleOfTheBitmap) {
    tagRGBA line{1, 2, 3, 255};
    // Bitmap 7 at 10 by 5 gives bounds of 200 by 100, again a factor of 20, drawn with a repeating
    // bitmap fill in a single record.
    SWFShape_s* outline = doc.AddNonRectShapeWithImageFilled(7, 10, 5, 0, 0, 20, &line);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->bitmapId, 7);
    ASSERT_EQ(outline->records->size(), 1u);
    EXPECT_EQ(outline->bounds.xmax, 200);
    EXPECT_EQ(outline->bounds.ymax, 100);
    EXPECT_EQ(outline->fillStyles->at(0)->type, kFillRepeatingBitmap);
    doc.WriteShape(outline, 0, nullptr, nullptr, nullptr, nullptr, 0, -1, -1);
    // The clipped-bitmap form scales its fill matrix by 20 and opens with a style change that
    // moves the pen and selects fill style 1 for the right-hand side.
    SWFShape_s* filled = doc.AddShapeWithImageFilled(7, 1, 10, 5, 65, kNoLine, 0, nullptr);
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->lineStyleCount, 0);
    EXPECT_EQ(filled->fillStyles->at(0)->type, kFillClippedBitmap);
    EXPECT_EQ(filled->fillStyles->at(0)->matrix.scaleX, 20.0f);
    const auto* style = static_cast<SWFStyleChangeRecord_s*>(filled->records->at(0)->data);
    EXPECT_EQ(style->flags, kStyleChangeMoveTo | kStyleChangeFillStyle1);
    EXPECT_EQ(style->fillStyle1, 1u);
    // Both writes pass depth 0, so the main list holds the two definitions and no placements.
    doc.WriteShape(filled, 0, nullptr, nullptr, nullptr, nullptr, 0, -1, -1);
    ASSERT_EQ(mainList().size(), 2u);
    // The written outline's record names the bitmap its fill shows.
    EXPECT_EQ(mainList()[0]->bitmapId1, 7);
    const DecodedShape decoded = decodeDefineShape3(bodyOf(mainList()[1]));
    // Five records: the opening style change and four straight edges, the first running 200 along
    // x and the second 100 along y.
    ASSERT_EQ(decoded.records.size(), 5u);
    EXPECT_EQ(decoded.records[1].values[0], 200);
    EXPECT_EQ(decoded.records[2].values[1], 100);
}

// A DefineShape3 gradient holds one to eight entries and no focal point: a gradient it cannot
// hold is refused when it is added, and the shape is written without it.
TEST_F(ShapeTags, GradientsThatDefineShape3CannotHoldAreRefused) {
    // allocated says whether a gradient is made at all; entries is how many are added to it; index
    // is what AddGradientFillStyle should return, the new one-based style index or 0 when refused.
    struct Case {
        const char* name;
        uint8_t type;
        bool allocated;
        int entries;
        int index;
    } const cases[] = {
        {"eight entries", kFillLinearGradient, true, 8, 1},
        {"nine entries", kFillLinearGradient, true, 9, 0},
        {"fifteen entries", kFillRadialGradient, true, 15, 0},
        {"no entries", kFillLinearGradient, true, 0, 0},
        {"no gradient", kFillRadialGradient, false, 0, 0},
        {"focal point", kFillFocalGradient, true, 2, 0},
    };
    // A fresh document per case, so ids and depths start over and each case writes exactly one
    // definition.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHalvane document;
        SWFShape_s* shape = document.StartShapeX(kNoLine, 0, 0, 0, 0, 0, 0, 0, 0);
        // The "no gradient" case passes a null gradient; its entry count is 0, so no entry is ever
        // added through that null pointer.
        SWFGradient_s* gradient = c.allocated ? document.AllocGradientFill() : nullptr;
        for (int i = 0; i < c.entries; ++i)
            document.AddGradientEntry(gradient, i / 15.0f, static_cast<uint8_t>(16 * i), 0, 0, 255);
        EXPECT_EQ(document.AddGradientFillStyle(shape, c.type, gradient, nullptr), c.index);
        EXPECT_EQ(shape->fillStyleCount, c.index);
        // The refused cases select style 0, which SWF reads as no fill, so the rectangle is still
        // written without the gradient.
        document.SetShapeStyle(shape, 0, 0, c.index, 0, 0, 0);
        document.AddRectX(shape, 0, 0, 2000, 1000);
        ASSERT_EQ(document.WriteShape(shape, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1), 1);
        // Each written form must hold the same single definition.
        for (const auto& form : kWrittenForms) {
            SCOPED_TRACE(form.name);
            const std::vector<Bytes> bodies =
                bodiesWithCode(writtenTags(document, form.toQXF), kDefineShape3);
            ASSERT_EQ(bodies.size(), 1u);
            const DecodedShape written = decodeDefineShape3(bodies[0]);
            EXPECT_EQ(written.fillCount, static_cast<unsigned>(c.index));
            // Only the eight-entry case is accepted, so only it writes a gradient, with eight
            // entries.
            const std::vector<unsigned> counts =
                c.index ? std::vector<unsigned>{8} : std::vector<unsigned>{};
            EXPECT_EQ(written.gradientCounts, counts);
            EXPECT_EQ(written.records.size(), 5u);
            EXPECT_TRUE(written.ended);
            EXPECT_EQ(written.unreadBytes, 0u);
        }
    }
}

// Entries added through the pointer after the shape took the gradient over: the shape is not
// written with a gradient cut short, and the depth is not taken.
TEST_F(ShapeTags, GradientGrownPastDefineShape3KeepsTheShapeUnwritten) {
    SWFShape_s* shape = doc.StartShapeX(kNoLine, 0, 0, 0, 0, 0, 0, 0, 0);
    SWFGradient_s* gradient = doc.AllocGradientFill();
    for (int i = 0; i < 8; ++i)
        doc.AddGradientEntry(gradient, i / 8.0f, 0, 0, 0, 255);
    // Eight entries is the most DefineShape3 holds, so the gradient is accepted as style 1.
    ASSERT_EQ(doc.AddGradientFillStyle(shape, kFillLinearGradient, gradient, nullptr), 1);
    doc.SetShapeStyle(shape, 0, 1, 0, 0, 0, 0);
    doc.AddRectX(shape, 0, 0, 100, 100);
    // The gradient still takes a ninth entry through the caller's pointer after the shape took it
    // over.
    EXPECT_EQ(doc.AddGradientEntry(gradient, 1.0f, 255, 255, 255, 255), 1);
    // The shape is refused when written, and before a depth is taken: the counter stays at 0.
    EXPECT_EQ(doc.WriteShape(shape, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1), 0);
    EXPECT_TRUE(mainList().empty());
    EXPECT_EQ(doc.GetLastDepth(), 0);
}

// A style change that a caller set on the shape's records to a style the shape does not have
// would be written as another style: the shape is not written, and the depth is not taken.
TEST_F(ShapeTags, AStyleIndexPastTheShapesStylesKeepsTheShapeUnwritten) {
    // SWF style indices count from 1 with 0 meaning none, so the count plus 1 or plus 3 lies past
    // the shape's styles; only the flagged index is set past them.
    for (const uint8_t flag :
         {kStyleChangeFillStyle0, kStyleChangeFillStyle1, kStyleChangeLineStyle}) {
        SCOPED_TRACE(int{flag});
        SWFShape_s* shape = rectangle(100, 50);
        auto* change = static_cast<SWFStyleChangeRecord_s*>(shape->records->front()->data);
        change->flags |= flag;
        // The indices not under test are set to 0 or 1.
        change->fillStyle0 = flag == kStyleChangeFillStyle0 ? shape->fillStyleCount + 1u : 0u;
        change->fillStyle1 = flag == kStyleChangeFillStyle1 ? shape->fillStyleCount + 3u : 1u;
        change->lineStyle = flag == kStyleChangeLineStyle ? shape->lineStyleCount + 1u : 1u;
        EXPECT_EQ(doc.WriteShape(shape, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1), 0);
        EXPECT_TRUE(mainList().empty());
        EXPECT_EQ(doc.GetLastDepth(), 0);
    }
}

// A fill whose type a caller set by hand to one SWF does not define would be written as a bare
// type byte: the shape is not written.
TEST_F(ShapeTags, AFillTypeTheTagCannotHoldKeepsTheShapeUnwritten) {
    // None of these values is a fill type SWF defines.
    for (const uint8_t type : {0x01, 0x20, 0x44, 0x80}) {
        SCOPED_TRACE(int{type});
        SWFShape_s* shape = rectangle(100, 50);
        shape->fillStyles->front()->type = type;
        EXPECT_EQ(doc.WriteShape(shape, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1), 0);
        EXPECT_TRUE(mainList().empty());
    }
}

// One shape's drawing put into another shape's tag defines the tag's character: the record and
// its body name the same id, once in the movie, and the placement of that id finds it.
TEST_F(ShapeTags, UpdatedTagDefinesItsOwnCharacter) {
    // The first shape is written, giving it a definition tag that the second shape's drawing then
    // replaces.
    SWFShape_s* first = rectangle(100, 50);
    const uint16_t firstId = first->id;
    ASSERT_EQ(doc.WriteShape(first, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1), 1);
    SWFShape_s* second = rectangle(3000, 2000);
    tag_data_s* tag = doc.GetShapeTag(firstId);
    ASSERT_NE(tag, nullptr);
    // The tag keeps the first shape's character id while its body takes the second shape's bounds
    // of 3000 by 2000.
    EXPECT_GT(doc.UpdateShapeTagData(tag, second), 0u);
    EXPECT_EQ(tag->characterId, firstId);
    // The second shape was never written, so the test frees its members and then the struct
    // itself.
    doc.FreeShapesMemberVars(second, true);
    std::free(second);
    for (const auto& form : kWrittenForms) {
        SCOPED_TRACE(form.name);
        const std::vector<writer_test::Record> tags = writtenTags(doc, form.toQXF);
        const std::vector<Bytes> shapes = bodiesWithCode(tags, kDefineShape3);
        ASSERT_EQ(shapes.size(), 1u);
        // One definition in the movie, carrying the first id with the second drawing, and the one
        // placement of that id.
        const DecodedShape written = decodeDefineShape3(shapes[0]);
        EXPECT_EQ(written.id, firstId);
        EXPECT_EQ(written.xmax, 3000);
        EXPECT_EQ(written.ymax, 2000);
        const std::vector<Bytes> placements = bodiesWithCode(tags, kPlaceObject2);
        ASSERT_EQ(placements.size(), 1u);
        EXPECT_EQ(decodePlaceObject2(placements[0]).id, firstId);
    }
}

// A tag that is no shape tag does not take a shape's body.
TEST_F(ShapeTags, UpdateRefusesATagThatIsNoShape) {
    SWFShape_s* shape = rectangle(10, 10);
    // A PlaceObject2 record with an empty body stands in the place of a shape tag.
    tag_data_s* placement = CHalvane::AllocTag(kPlaceObject2, 0, 1, nullptr, 0, 0, nullptr, 0);
    // Refused with 0, and the tag's code and length are left as they were.
    EXPECT_EQ(doc.UpdateShapeTagData(placement, shape), 0u);
    EXPECT_EQ(placement->code, kPlaceObject2);
    EXPECT_EQ(placement->length, 0u);
    CSWFInput::FreeTag(placement);
    doc.FreeShapesMemberVars(shape, true);
    std::free(shape);
}

// The mask clips the depths above its own: clip depth 12 while that lies above the mask, and
// from depth 12 on the eleven depths above it, as a mask at depth 1 reaches. The last depth has
// none above it, and a mask is refused there.
TEST_F(ShapeTags, MaskClipDepthLiesAboveTheMask) {
    // depthsTaken is how many depths are drawn before the mask; depth and clipDepth are what the
    // mask should get.
    struct Case {
        const char* name;
        int depthsTaken;
        int depth;
        int clipDepth;
    } const cases[] = {
        {"first depth", 0, 1, 12},    {"depth 11", 10, 11, 12},
        {"depth 12", 11, 12, 23},     {"depth 13", 12, 13, 24},
        {"depth 20", 19, 20, 31},     {"depth 65534", 65533, 65534, 65535},
        {"last depth", 65534, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHalvane document;
        for (int i = 0; i < c.depthsTaken; ++i)
            document.GetNextDepth();
        unsigned short depth = 99;
        SWFShape_s* mask =
            document.AddMaskShape(nullptr, nullptr, &depth, 100, 50, nullptr, 0, 0, 0, 255);
        // A null mask comes back exactly in the refused case.
        EXPECT_EQ(mask != nullptr, c.depth != 0);
        EXPECT_EQ(depth, c.depth);
        for (const auto& form : kWrittenForms) {
            SCOPED_TRACE(form.name);
            const std::vector<writer_test::Record> tags = writtenTags(document, form.toQXF);
            const std::vector<Bytes> placements = bodiesWithCode(tags, kPlaceObject2);
            if (c.depth == 0) {
                EXPECT_TRUE(placements.empty());
                EXPECT_TRUE(bodiesWithCode(tags, kDefineShape3).empty());
                continue;
            }
            ASSERT_EQ(placements.size(), 1u);
            const Placement placement = decodePlaceObject2(placements[0]);
            EXPECT_EQ(placement.depth, c.depth);
            EXPECT_EQ(placement.clipDepth, c.clipDepth);
            EXPECT_EQ(placement.ratio, 1);
        }
    }
}

// The caller owns the lists of the list-pair forms and the records in them: once it has freed
// them, the document holds no pointer to any of them (AddressSanitizer reads each one the
// rebuild and the writes would touch).
TEST_F(ShapeTags, ListPairFormsLeaveTheDocumentNoPointerIntoTheCallersLists) {
    // Runs once with a definition list, where all three definitions go to the caller, and once
    // without, where they go to the document.
    for (bool withDefinitions : {true, false}) {
        SCOPED_TRACE(withDefinitions ? "timeline and definitions" : "timeline only");
        CHalvane document;
        {
            std::vector<tag_data_s*> timeline;
            std::vector<tag_data_s*> definitions;
            std::vector<tag_data_s*>* defineList = withDefinitions ? &definitions : nullptr;
            unsigned short depth = 0;
            ASSERT_NE(document.AddMaskShape(&timeline, defineList, &depth, 100, 50, nullptr, 0, 0,
                                            0, 255),
                      nullptr);
            SWFShape_s* shape = document.StartShapeX(0, 20, 0, 0, 0, 255, 0, 0, 0);
            // The bitmap-filled shape for bitmap 7 gives the rebuild below a shape to look for.
            SWFShape_s* filled =
                document.AddShapeWithImageFilled(7, 1, 10, 5, 65, kNoLine, 0, nullptr);
            document.AddRectX(shape, 0, 0, 100, 100);
            document.WriteShapeToMovieClip(&timeline, defineList, shape, 1, nullptr, nullptr,
                                           nullptr, nullptr, 0, -1, -1);
            document.WriteShapeToMovieClip(&timeline, defineList, filled, 1, nullptr, nullptr,
                                           nullptr, nullptr, 0, -1, -1);
            // Three placements: the mask, the drawn rectangle and the bitmap shape.
            EXPECT_EQ(timeline.size(), 3u);
            EXPECT_EQ(definitions.size(), withDefinitions ? 3u : 0u);
            for (tag_data_s* tag : timeline)
                CSWFInput::FreeTag(tag);
            for (tag_data_s* tag : definitions)
                CSWFInput::FreeTag(tag);
        }
        // The document keeps a definition only when no definition list was given, and it keeps no
        // placement in either case.
        const size_t documentShapes = withDefinitions ? 0u : 3u;
        EXPECT_EQ(document.GetShapeTagsPtr()->size(), documentShapes);
        EXPECT_EQ(document.GetDefineTagsPtr()->size(), documentShapes);
        EXPECT_TRUE(document.GetDisplayItemTagsPtr()->empty());
        // Rebuilds the shapes found by bitmap 7.
        EXPECT_EQ(document.UpdateShapeRect(7, 30, 40), 0);
        for (const auto& form : kWrittenForms) {
            SCOPED_TRACE(form.name);
            const std::vector<writer_test::Record> tags = writtenTags(document, form.toQXF);
            EXPECT_EQ(bodiesWithCode(tags, kDefineShape3).size(), documentShapes);
            EXPECT_TRUE(bodiesWithCode(tags, kPlaceObject2).empty());
        }
    }
}

// A bitmap fill first, then a solid fill: the rebuild keeps the bitmap the shape was found by.
TEST_F(ShapeTags, RebuildForANewBitmapSizeKeepsItsBitmapFill) {
    // The bitmap fill is style 1; the solid fill set after it becomes style 2.
    SWFShape_s* shape = doc.AddShapeWithImageFilled(7, 1, 10, 5, 65, 0, 20, nullptr);
    doc.SetFillStyleLeft(shape, 9, 9, 9, 255);
    doc.WriteShape(shape, 0, nullptr, nullptr, nullptr, nullptr, 0, -1, -1);
    tag_data_s* tag = mainList().at(0);
    const Bytes before = bodyOf(tag);
    // Bitmap 8 is shown by no shape, so the tag's body stays byte for byte the same.
    EXPECT_EQ(doc.UpdateShapeRect(8, 30, 40), 0);
    EXPECT_EQ(bodyOf(tag), before);
    // Bitmap 7 at 30 by 40 rebuilds the bounds as 600 by 800, the same factor of 20.
    EXPECT_EQ(doc.UpdateShapeRect(7, 30, 40), 0);
    const DecodedShape rebuilt = decodeDefineShape3(bodyOf(tag));
    EXPECT_EQ(rebuilt.xmax, 600);
    EXPECT_EQ(rebuilt.ymax, 800);
    EXPECT_EQ(rebuilt.fillCount, 2u);
    ASSERT_EQ(rebuilt.records.size(), 5u);
    EXPECT_EQ(rebuilt.records[0].kind, RecordKind::StyleChange);
    EXPECT_EQ(rebuilt.records[0].flags & kStyleChangeFillStyle1, kStyleChangeFillStyle1);
    // The rebuilt drawing still fills with style 1, the bitmap, and not with the solid fill added
    // after it.
    EXPECT_EQ(rebuilt.records[0].fill1, 1u);
    EXPECT_EQ(rebuilt.records[1].values[0], 600);
    EXPECT_EQ(rebuilt.records[2].values[1], 800);
}

// Shapes of every kind, written as a movie and opened again: the library reads back each
// DefineShape with the bounds and records it was built with, and every placement follows the
// definition of its character.
TEST_F(ShapeTags, AuthoredMovieReopensWithItsShapes) {
    // A solid rectangle, a radial-gradient circle, a path of cubic, quadratic and straight
    // segments, and a bitmap fill with no line.
    std::vector<SWFShape_s*> shapes;
    shapes.push_back(rectangle(3000, 2000));
    SWFShape_s* circle = doc.StartShapeX(0, 40, 0, 0, 255, 255, 0, 0, 0);
    tagRGBA red{255, 0, 0, 255};
    tagRGBA blue{0, 0, 255, 128};
    doc.SetShapeFillWithRadialGradient(circle, 0.0f, red, 1.0f, blue, 0.5f, 0.5f, 10.0f, 10.0f, 0);
    doc.DrawCircle(circle, 50.0f, 50.0f, 40.0f);
    shapes.push_back(circle);
    SWFShape_s* curves = doc.StartShapeX(0, 20, 0, 0, 0, 255, 0, 0, 0);
    doc.MovePenTo(curves, 5.0f, 5.0f);
    doc.DrawCubicTo(curves, 100.0f, 0.0f, -50.0f, 150.0f, 50.0f, 150.0f);
    doc.DrawCurveTo(curves, 0.0f, 200.0f, 5.0f, 5.0f);
    doc.AddLine(curves, 5000.0f, 0.0f);
    shapes.push_back(curves);
    SWFShape_s* bitmap = doc.AddShapeWithImageFilled(40, 1, 16, 16, 65, kNoLine, 0, nullptr);
    shapes.push_back(bitmap);
    const uint16_t bitmapShapeId = bitmap->id;

    std::map<uint16_t, Bytes> written;
    // Each shape's body is first rendered into a scratch tag, kept by id as the bytes the reopened
    // movie must hold, and only then written to the movie at depth 1.
    for (SWFShape_s* shape : shapes) {
        tag_data_s* tag =
            CHalvane::AllocTag(kDefineShape3, shape->id, 0, nullptr, 0, 0, nullptr, 0);
        doc.UpdateShapeTagData(tag, shape);
        written[shape->id] = bodyOf(tag);
        CSWFInput::FreeTag(tag);
        doc.WriteShape(shape, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1);
    }
    // Tag code 1 is the SWF ShowFrame tag, closing the frame that holds the placements.
    doc.AddTag(1, 0, 0, nullptr, 0, 0);

    unsigned char* out = nullptr;
    _VyRect frame{0, 0, 400, 300};
    // Returns the movie's size and a buffer in out, which the test releases with std::free.
    const unsigned size = doc.WriteToBuffer(&out, 0, 0, 0, 8, frame, 12.0f, 1);
    ASSERT_GT(size, 0u);
    Bytes movie(out, out + size);
    std::free(out);

    // An independent walk: every placement refers to a shape defined before it.
    std::vector<uint16_t> defined;
    // Walks the raw movie with the test's own tag reader, so this check leans on neither the
    // library's writer nor its parser.
    for (const tarvo::test::MovieTag& tag : tarvo::test::movieTags(movie)) {
        if (tag.code == kDefineShape3)
            defined.push_back(decodeDefineShape3(tag.body).id);
        if (tag.code == kPlaceObject2) {
            const uint16_t id = decodePlaceObject2(tag.body).id;
            EXPECT_NE(std::find(defined.begin(), defined.end(), id), defined.end()) << id;
        }
    }
    // One DefineShape3 per built shape.
    EXPECT_EQ(defined.size(), shapes.size());

    CHalvane reopened;
    ASSERT_NE(reopened.OpenBuffer(movie.data(), size, nullptr, nullptr, nullptr, nullptr, 0, 0),
              0u);
    // The reopened document finds as many shape tags as were captured, one per id.
    ASSERT_EQ(reopened.GetShapeTagsPtr()->size(), written.size());
    CFlashParser parser(&reopened);
    for (tag_data_s* tag : *reopened.GetShapeTagsPtr()) {
        SCOPED_TRACE(tag->characterId);
        ASSERT_EQ(written.count(tag->characterId), 1u);
        const Bytes& original = written[tag->characterId];
        // The reopened body must match the captured one byte for byte.
        EXPECT_EQ(bodyOf(tag), original);
        SWFShape_s parsed{};
        parser.InitShapesMemberVars(&parsed);
        parser.SetInputBufferPtr(tag->body, tag->body + tag->length);
        // The library's own parser reads the body as a version 3 shape, and its bounds are held
        // against the header's independent decode of the same bytes.
        parser.ParseDefineShape(tag, 3, &parsed, 0);
        const DecodedShape decoded = decodeDefineShape3(original);
        EXPECT_EQ(parsed.bounds.xmin, decoded.xmin);
        EXPECT_EQ(parsed.bounds.xmax, decoded.xmax);
        EXPECT_EQ(parsed.bounds.ymin, decoded.ymin);
        EXPECT_EQ(parsed.bounds.ymax, decoded.ymax);
        EXPECT_TRUE(decoded.ended);
        EXPECT_EQ(decoded.unreadBytes, 0u);
        parser.FreeShapesMemberVars(&parsed, true);
    }
    // Reopening records the bitmap id of the bitmap shape's fill in its tag, as writing did in the
    // bitmap test.
    EXPECT_EQ(reopened.GetShapeTag(bitmapShapeId)->bitmapId1, 40);
}

} // namespace
