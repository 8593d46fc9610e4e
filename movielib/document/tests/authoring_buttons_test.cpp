// Button authoring: DefineButton2 bodies, where the button and its placement are filed, the
// depths they take and the placement matrix of the user-unit forms.

#include "CHalvane.h"
#include "SWFPlacementRecords.h"
#include "document_fixtures.h"
#include "swf_builder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using tarvo::test::Bytes;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::u16le;

// A null tag or null body gives empty bytes, so a comparison fails rather than dereferencing null.
Bytes BodyOf(const tag_data_s* tag) {
    return tag && tag->body ? Bytes(tag->body, tag->body + tag->length) : Bytes{};
}

// Tag codes in list order, compared whole to pin down the order of definitions and placements.
std::vector<uint16_t> Codes(const CHalvane::TagVector& list) {
    std::vector<uint16_t> codes;
    for (const tag_data_s* t : list)
        codes.push_back(t->code);
    return codes;
}

// DefineShape characters of these ids at the start of the main movie, for buttons to show.
void DefineShapes(CHalvane& doc, std::initializer_list<uint16_t> ids) {
    for (uint16_t id : ids) {
        const Bytes record = document_test::shapeTag(id);
        // The tag is rebuilt with AllocTag as code 2 and filed in the main list (null list) under
        // its category.
        Bytes body(record.begin() + 2, record.end()); // after the short header
        doc.AddTagToList(static_cast<CHalvane::TagVector*>(nullptr), nullptr,
                         CHalvane::AllocTag(2, id, 0, body.data(),
                                            static_cast<unsigned>(body.size()), 0, nullptr, 0),
                         CSWFInput::GetTagCategory(2));
    }
}

// The main movie's tags after its first `skipped` ones.
CHalvane::TagVector TagsAfter(CHalvane& doc, size_t skipped) {
    // Clamps the skip to the list size, so a list shorter than the skip gives an empty result.
    const CHalvane::TagVector& tags = *doc.GetTagsPtr();
    return CHalvane::TagVector(
        tags.begin() + static_cast<std::ptrdiff_t>(std::min(skipped, tags.size())), tags.end());
}

// The bytes the document writes for a PlaceObject2 of these arguments.
Bytes PlacementBody(uint16_t id, uint16_t depth, _VyMatrix* matrix, char* name) {
    // A fresh document writes the reference placement, so its bytes cannot depend on the document
    // under test. The PlaceObject2 is the last tag of its list.
    CHalvane reference;
    reference.WritePlaceObjectTag(id, depth, 0, matrix, nullptr, name, nullptr, nullptr, -1, -1);
    return BodyOf(reference.GetTagsPtr()->back());
}

TEST(AuthoringButtons, AnEmptyButtonIsItsIdAndTheEndFlags) {
    CHalvane doc;
    // With the maximum id at 0x0120, the button takes 0x0121.
    doc.SetMaxId(0x0120);
    SWFButton_s* button = doc.AddButton(nullptr, static_cast<unsigned short>(0), 0, nullptr,
                                        nullptr, nullptr, nullptr, 0, 1);
    ASSERT_NE(button, nullptr) << "no character: the button is handed back to be filled";
    EXPECT_EQ(button->id, 0x0121);
    // EndButton files the DefineButton2 (34) and then its PlaceObject2 (26), and returns the
    // placement's depth.
    const unsigned short depth = doc.EndButton(nullptr, button, nullptr, nullptr, nullptr);
    ASSERT_NE(depth, 0);
    ASSERT_EQ(Codes(*doc.GetTagsPtr()), (std::vector<uint16_t>{34, 26}));
    // ButtonId, TrackAsMenu, ActionOffset 0 (no conditions), CharacterEndFlag.
    EXPECT_EQ(BodyOf(doc.GetTagsPtr()->front()), bytes({0x21, 0x01, 0, 0, 0, 0}));
    EXPECT_EQ(doc.GetButtonTag(0x0121), doc.GetTagsPtr()->front());
    EXPECT_EQ(doc.GetTagsPtr()->back()->depth, depth);
}

TEST(AuthoringButtons, FinishedButtonsArePlacedAtConsecutiveDepths) {
    CHalvane doc;
    DefineShapes(doc, {3});
    char name[] = "play";
    // When given a character, AddButton finishes the button at once and returns nullptr. Flags
    // 0x09 are the up and hit-test states.
    EXPECT_EQ(doc.AddButton(nullptr, static_cast<unsigned short>(3), 0x09, nullptr, nullptr, name,
                            nullptr, 0, 1),
              nullptr);
    EXPECT_EQ(doc.AddButton(nullptr, static_cast<unsigned short>(3), 0x01, nullptr, nullptr,
                            nullptr, nullptr, 0, 1),
              nullptr);
    const CHalvane::TagVector tags = TagsAfter(doc, 1);
    ASSERT_EQ(Codes(tags), (std::vector<uint16_t>{34, 26, 34, 26}));
    EXPECT_EQ(tags[3]->depth, tags[1]->depth + 1);
    EXPECT_EQ(tags[1]->characterId, tags[0]->characterId);
    EXPECT_EQ(tags[3]->characterId, tags[2]->characterId);
    EXPECT_EQ(tags[2]->characterId, tags[0]->characterId + 1);

    // The first record, after ButtonId, TrackAsMenu and ActionOffset: up and hit test states,
    // character 3.
    const Bytes body = BodyOf(tags[0]);
    ASSERT_GE(body.size(), 8u);
    // Bytes 5..7 of the body are the record's flags 0x09 and then character 3.
    EXPECT_EQ(Bytes(body.begin() + 5, body.begin() + 8), concat({bytes({0x09}), u16le(3)}));
    _VyMatrix identity{1.0f, 0.0f, 0.0f, 1.0f, 0, 0};
    // The placement uses the identity matrix and the name passed to AddButton.
    EXPECT_EQ(BodyOf(tags[1]),
              PlacementBody(tags[0]->characterId, tags[1]->depth, &identity, name));
}

TEST(AuthoringButtons, UserUnitFormsPlaceAtTwipsOfTheFactor) {
    CHalvane doc;
    DefineShapes(doc, {3, 8});
    // Factor 20 turns 1.5 into 30 twips and -2.26 into -45.2, and the third float 2.0 fills both
    // scale terms.
    doc.SetTwipsFactor(20.0);
    ASSERT_EQ(doc.AddButton(nullptr, static_cast<unsigned short>(3), 1.5f, -2.26f, 2.0f, 45.0f,
                            0x01, nullptr, nullptr, 0, 1),
              nullptr);
    // Skipping 2 passes the two DefineShape tags DefineShapes filed.
    ASSERT_EQ(Codes(TagsAfter(doc, 2)), (std::vector<uint16_t>{34, 26}));
    _VyMatrix expected{2.0f, 0.0f, 0.0f, 2.0f, 30, -45}; // -45.2 truncated toward zero
    const CHalvane::TagVector first = TagsAfter(doc, 2);
    EXPECT_EQ(BodyOf(first[1]),
              PlacementBody(first[0]->characterId, first[1]->depth, &expected, nullptr));

    SWFShape_s shape{};
    shape.id = 8;
    // 1e30 × 20 lies outside int range, and the placement clamps x to INT32_MAX.
    ASSERT_EQ(doc.AddButton(nullptr, &shape, 1e30f, 0.0f, 1.0f, 0.0f, 0x01, nullptr, nullptr, 0, 1),
              nullptr);
    _VyMatrix farRight{1.0f, 0.0f, 0.0f, 1.0f, INT32_MAX, 0};
    const CHalvane::TagVector tags = TagsAfter(doc, 2);
    ASSERT_EQ(tags.size(), 4u);
    EXPECT_EQ(BodyOf(tags[3]),
              PlacementBody(tags[2]->characterId, tags[3]->depth, &farRight, nullptr));
}

TEST(AuthoringButtons, AButtonInAClipIsDefinedOutsideItsTimeline) {
    CHalvane doc;
    DefineShapes(doc, {3, 4});
    sprite_tag_s* clip = doc.StartMovieClip(0, 0);
    ASSERT_NE(clip, nullptr);
    SWFButton_s* button = doc.AddButton(clip, static_cast<unsigned short>(0), 0, nullptr, nullptr,
                                        nullptr, nullptr, 0, 0);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(doc.DefineButtonShape(button, 3, 0x01), nullptr);
    ASSERT_NE(doc.DefineButtonShape(button, 4, 0x08), nullptr);
    const uint16_t buttonId = button->id;
    ASSERT_NE(doc.EndButton(clip, button, nullptr, nullptr, nullptr), 0);
    // Inside a clip, the definition goes to the clip's defineList and the placement to its
    // displayList.
    EXPECT_EQ(Codes(*clip->defineList), std::vector<uint16_t>{34});
    EXPECT_EQ(Codes(*clip->displayList), std::vector<uint16_t>{26});
    EXPECT_EQ(clip->displayList->front()->characterId, buttonId);
    EXPECT_EQ(doc.GetButtonTagsPtr()->size(), 1u);

    tag_data_s* sprite = doc.EndMovieClip(clip, nullptr, 0, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(sprite, nullptr);
    // After EndMovieClip, the button's definition stands in the main movie ahead of the sprite
    // (39).
    EXPECT_EQ(Codes(TagsAfter(doc, 2)), (std::vector<uint16_t>{34, 39}));
    EXPECT_EQ(doc.GetButtonTagsPtr()->size(), 1u) << "classified once";
}

TEST(AuthoringButtons, NullButtonsAreRefused) {
    CHalvane doc;
    // Both calls refuse a null button, giving nullptr and depth 0.
    EXPECT_EQ(doc.DefineButtonShape(nullptr, 3, 1), nullptr);
    EXPECT_EQ(doc.EndButton(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    // A null shape is character 0: the empty button comes back to be filled.
    SWFButton_s* button = doc.AddButton(nullptr, static_cast<SWFShape_s*>(nullptr), 1, nullptr,
                                        nullptr, nullptr, nullptr, 0, 1);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->records->empty());
    EXPECT_TRUE(doc.GetTagsPtr()->empty());
    EXPECT_NE(doc.EndButton(nullptr, button, nullptr, nullptr, nullptr), 0);
}

} // namespace
