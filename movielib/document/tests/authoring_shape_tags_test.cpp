// Shape tags: drawn shapes written into the main movie, a movie clip or a caller's lists,
// placed or not; the bitmap-filled shapes and their rebuild; mask shapes; and authored movies
// that reopen with the shapes they were written with.

#include "CFlashParser.h"
#include "CHalvane.h"
#include "authoring_shape_records.h"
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

constexpr uint16_t kDefineShape3 = 32;
constexpr uint16_t kPlaceObject2 = 26;
constexpr int kNoLine = 5;

Bytes bodyOf(const tag_data_s* tag) {
    return Bytes(tag->body, tag->body + tag->length);
}

// A movie clip under construction whose lists, and the records in them, the test owns; it
// outlives the document that fills it.
struct OwnedClip {
    OwnedClip() {
        clip.code = 39;
        clip.displayList = &displayList;
        clip.defineList = &defineList;
    }
    ~OwnedClip() {
        for (tag_data_s* tag : displayList)
            CSWFInput::FreeTag(tag);
        for (tag_data_s* tag : defineList)
            CSWFInput::FreeTag(tag);
    }
    std::vector<tag_data_s*> displayList;
    std::vector<tag_data_s*> defineList;
    sprite_tag_s clip{};
};

class ShapeTags : public testing::Test {
protected:
    SWFShape_s* rectangle(int width, int height) {
        SWFShape_s* shape = doc.StartShapeX(0, 20, 0, 0, 0, 255, 0, 0, 0);
        doc.SetFillStyleLeft(shape, 200, 100, 50, 255);
        doc.AddRectX(shape, 0, 0, width, height);
        return shape;
    }

    std::vector<tag_data_s*>& mainList() { return *doc.GetTagsPtr(); }

    OwnedClip clip;
    CHalvane doc;
};

TEST_F(ShapeTags, WriteFilesTheDefinitionAndPlacesIt) {
    SWFShape_s* shape = rectangle(100, 50);
    const uint16_t id = shape->id;
    _VyMatrix moved{1.0f, 0.0f, 0.0f, 1.0f, 40, 60};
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

TEST_F(ShapeTags, DepthZeroTakesTheNextDepthWithoutPlacing) {
    EXPECT_EQ(doc.EndShape(rectangle(10, 10), 0, nullptr, nullptr, nullptr, nullptr, 0, -1, -1), 1);
    EXPECT_EQ(doc.EndShape(rectangle(10, 10), 0, nullptr, nullptr, nullptr, nullptr, 0, -1, -1), 2);
    EXPECT_EQ(doc.EndShape(rectangle(10, 10), 0, nullptr, nullptr, nullptr, nullptr, 9, -1, -1), 9);
    EXPECT_EQ(mainList().size(), 3u);
    EXPECT_EQ(doc.GetLastDepth(), 2);
}

TEST_F(ShapeTags, WriteRefusesWhenTheDepthsAreUsedUp) {
    while (doc.GetLastDepth() != 65535)
        doc.GetNextDepth();
    EXPECT_EQ(doc.WriteShape(rectangle(10, 10), 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1),
              0);
    EXPECT_TRUE(mainList().empty());
}

TEST_F(ShapeTags, TrailingStyleChangeIsNotWritten) {
    SWFShape_s* shape = doc.StartShapeX(0, 20, 0, 0, 0, 255, 0, 0, 0);
    doc.EndShape(shape, 0, nullptr, nullptr, nullptr, nullptr, 0, -1, -1);
    const DecodedShape decoded = decodeDefineShape3(bodyOf(mainList().at(0)));
    EXPECT_TRUE(decoded.records.empty());
    EXPECT_TRUE(decoded.ended);
    EXPECT_EQ(decoded.unreadBytes, 0u);
}

TEST_F(ShapeTags, ClipTakesTheDefinitionApartFromItsTimeline) {
    SWFShape_s* shape = rectangle(100, 50);
    const uint16_t id = shape->id;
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
    clip.displayList.insert(clip.displayList.end(), timeline.begin(), timeline.end());
}

TEST_F(ShapeTags, MaskShapeInAClipStaysOutOfItsTimeline) {
    unsigned short depth = 99;
    EXPECT_NE(doc.AddMaskShape(&clip.clip, &depth, 100, 50, nullptr, 0, 0, 0, 255), nullptr);
    EXPECT_EQ(depth, 1);
    ASSERT_EQ(clip.defineList.size(), 1u);
    ASSERT_EQ(clip.displayList.size(), 1u);
    const DecodedShape mask = decodeDefineShape3(bodyOf(clip.defineList[0]));
    EXPECT_EQ(mask.xmax, 2000);
    EXPECT_EQ(mask.ymax, 1000);
    ASSERT_EQ(clip.displayList[0]->code, kPlaceObject2);
    const Placement placement = decodePlaceObject2(bodyOf(clip.displayList[0]));
    EXPECT_EQ(placement.id, mask.id);
    EXPECT_EQ(placement.depth, 1);
    EXPECT_EQ(placement.ratio, 1);
    EXPECT_EQ(placement.clipDepth, 12);
    EXPECT_TRUE(mainList().empty());
}

TEST_F(ShapeTags, MaskShapeResultIsRefusedByTheBuilder) {
    unsigned short depth = 0;
    SWFShape_s* written = doc.AddMaskShape(nullptr, nullptr, &depth, 10, 10, nullptr, 1, 2, 3, 4);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(mainList().size(), 2u);
    EXPECT_EQ(doc.AddLineX(written, 10, 10), 0);
    EXPECT_EQ(doc.WriteShape(written, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1), 0);
    EXPECT_EQ(mainList().size(), 2u);
}

TEST_F(ShapeTags, BitmapFilledShapeIsARectangleOfTheBitmap) {
    tagRGBA line{1, 2, 3, 255};
    SWFShape_s* outline = doc.AddNonRectShapeWithImageFilled(7, 10, 5, 0, 0, 20, &line);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->bitmapId, 7);
    ASSERT_EQ(outline->records->size(), 1u);
    EXPECT_EQ(outline->bounds.xmax, 200);
    EXPECT_EQ(outline->bounds.ymax, 100);
    EXPECT_EQ(outline->fillStyles->at(0)->type, kFillRepeatingBitmap);
    doc.WriteShape(outline, 0, nullptr, nullptr, nullptr, nullptr, 0, -1, -1);
    SWFShape_s* filled = doc.AddShapeWithImageFilled(7, 1, 10, 5, 65, kNoLine, 0, nullptr);
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->lineStyleCount, 0);
    EXPECT_EQ(filled->fillStyles->at(0)->type, kFillClippedBitmap);
    EXPECT_EQ(filled->fillStyles->at(0)->matrix.scaleX, 20.0f);
    const auto* style = static_cast<SWFStyleChangeRecord_s*>(filled->records->at(0)->data);
    EXPECT_EQ(style->flags, kStyleChangeMoveTo | kStyleChangeFillStyle1);
    EXPECT_EQ(style->fillStyle1, 1u);
    doc.WriteShape(filled, 0, nullptr, nullptr, nullptr, nullptr, 0, -1, -1);
    ASSERT_EQ(mainList().size(), 2u);
    EXPECT_EQ(mainList()[0]->bitmapId1, 7);
    const DecodedShape decoded = decodeDefineShape3(bodyOf(mainList()[1]));
    ASSERT_EQ(decoded.records.size(), 5u);
    EXPECT_EQ(decoded.records[1].values[0], 200);
    EXPECT_EQ(decoded.records[2].values[1], 100);
}

// A bitmap fill first, then a solid fill: the rebuild keeps the bitmap the shape was found by.
TEST_F(ShapeTags, RebuildForANewBitmapSizeKeepsItsBitmapFill) {
    SWFShape_s* shape = doc.AddShapeWithImageFilled(7, 1, 10, 5, 65, 0, 20, nullptr);
    doc.SetFillStyleLeft(shape, 9, 9, 9, 255);
    doc.WriteShape(shape, 0, nullptr, nullptr, nullptr, nullptr, 0, -1, -1);
    tag_data_s* tag = mainList().at(0);
    const Bytes before = bodyOf(tag);
    EXPECT_EQ(doc.UpdateShapeRect(8, 30, 40), 0);
    EXPECT_EQ(bodyOf(tag), before);
    EXPECT_EQ(doc.UpdateShapeRect(7, 30, 40), 0);
    const DecodedShape rebuilt = decodeDefineShape3(bodyOf(tag));
    EXPECT_EQ(rebuilt.xmax, 600);
    EXPECT_EQ(rebuilt.ymax, 800);
    EXPECT_EQ(rebuilt.fillCount, 2u);
    ASSERT_EQ(rebuilt.records.size(), 5u);
    EXPECT_EQ(rebuilt.records[0].kind, RecordKind::StyleChange);
    EXPECT_EQ(rebuilt.records[0].flags & kStyleChangeFillStyle1, kStyleChangeFillStyle1);
    EXPECT_EQ(rebuilt.records[0].fill1, 1u);
    EXPECT_EQ(rebuilt.records[1].values[0], 600);
    EXPECT_EQ(rebuilt.records[2].values[1], 800);
}

// Shapes of every kind, written as a movie and opened again: the library reads back each
// DefineShape with the bounds and records it was built with, and every placement follows the
// definition of its character.
TEST_F(ShapeTags, AuthoredMovieReopensWithItsShapes) {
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
    for (SWFShape_s* shape : shapes) {
        tag_data_s* tag =
            CHalvane::AllocTag(kDefineShape3, shape->id, 0, nullptr, 0, 0, nullptr, 0);
        doc.UpdateShapeTagData(tag, shape);
        written[shape->id] = bodyOf(tag);
        CSWFInput::FreeTag(tag);
        doc.WriteShape(shape, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1);
    }
    doc.AddTag(1, 0, 0, nullptr, 0, 0);

    unsigned char* out = nullptr;
    _VyRect frame{0, 0, 400, 300};
    const unsigned size = doc.WriteToBuffer(&out, 0, 0, 0, 8, frame, 12.0f, 1);
    ASSERT_GT(size, 0u);
    Bytes movie(out, out + size);
    std::free(out);

    // An independent walk: every placement refers to a shape defined before it.
    std::vector<uint16_t> defined;
    for (const tarvo::test::MovieTag& tag : tarvo::test::movieTags(movie)) {
        if (tag.code == kDefineShape3)
            defined.push_back(decodeDefineShape3(tag.body).id);
        if (tag.code == kPlaceObject2) {
            const uint16_t id = decodePlaceObject2(tag.body).id;
            EXPECT_NE(std::find(defined.begin(), defined.end(), id), defined.end()) << id;
        }
    }
    EXPECT_EQ(defined.size(), shapes.size());

    CHalvane reopened;
    ASSERT_NE(reopened.OpenBuffer(movie.data(), size, nullptr, nullptr, nullptr, nullptr, 0, 0),
              0u);
    ASSERT_EQ(reopened.GetShapeTagsPtr()->size(), written.size());
    CFlashParser parser(&reopened);
    for (tag_data_s* tag : *reopened.GetShapeTagsPtr()) {
        SCOPED_TRACE(tag->characterId);
        ASSERT_EQ(written.count(tag->characterId), 1u);
        const Bytes& original = written[tag->characterId];
        EXPECT_EQ(bodyOf(tag), original);
        SWFShape_s parsed{};
        parser.InitShapesMemberVars(&parsed);
        parser.SetInputBufferPtr(tag->body, tag->body + tag->length);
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
    EXPECT_EQ(reopened.GetShapeTag(bitmapShapeId)->bitmapId1, 40);
}

} // namespace
