// Timeline authoring: the bodies of frames, labels, sound starts and stops, removals, actions
// and export names, the control records that make authored sounds play, and the refusals for
// null pointers and exhausted id and depth counters.

#include "CHalvane.h"
#include "ObjectControl.h"
#include "movie_tags.h"
#include "swf_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using tarvo::test::Bytes;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::tag;
using tarvo::test::u16le;

// Character id of every sound in this file; each expected sound body opens with it little-endian
// as 7, 0.
constexpr uint16_t kSound = 7;

// Copies a tag's body bytes so they compare against an expected vector; a null tag or a tag
// without a body yields an empty vector rather than a dereference.
Bytes BodyOf(const tag_data_s* tag) {
    return tag && tag->body ? Bytes(tag->body, tag->body + tag->length) : Bytes{};
}

// The tag most recently appended to the main list, or null when that list is empty; the tests read
// it right after an add call to see what that call appended.
tag_data_s* LastTag(CHalvane& doc) {
    return doc.GetTagsPtr()->empty() ? nullptr : doc.GetTagsPtr()->back();
}

// A DefineSound record of no samples, so that the writer finds the sound of a control.
void AddSound(CHalvane& doc, uint16_t id) {
    // The first two bytes carry the id little-endian, matching the id passed to AddTag; the
    // aggregate initialiser zero-fills the four bytes after the third.
    uint8_t body[7] = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 0x3E};
    doc.AddTag(14, id, 0, body, sizeof body, 0);
}

// One case of a sound-body test: name feeds SCOPED_TRACE, add makes exactly one authoring call and
// returns its result, and body is the bytes that call must produce.
struct SoundBodyCase {
    const char* name;
    std::function<unsigned char(CHalvane&)> add;
    Bytes body;
};

// The colour authored before the first frame is the one the movie starts with: the write puts
// no colour of the document ahead of it. One authored later follows the document's.
TEST(AuthoringTimeline, BackgroundAuthoredBeforeTheFirstFrameIsTheMoviesOwn) {
    // Both orders are tried so that the colour written ahead of the authored one can be told apart
    // from the one the document supplies.
    for (bool beforeFirstFrame : {true, false}) {
        SCOPED_TRACE(beforeFirstFrame ? "before the first frame" : "in the second frame");
        CHalvane doc;
        // One ShowFrame first moves the authored colour into the second frame.
        if (!beforeFirstFrame)
            doc.AddShowFrameTag(nullptr, 1);
        tagRGB colour{0x10, 0x20, 0x30};
        ASSERT_EQ(doc.AddSetBgColorTag(&colour), 1);
        doc.AddShowFrameTag(nullptr, 1);
        unsigned char* out = nullptr;
        _VyRect frame{0, 0, 100, 80};
        // The write allocates the buffer and returns its size; it is copied into Bytes before
        // std::free releases it.
        const unsigned size = doc.WriteToBuffer(&out, 0, 0, 0, 8, frame, 12.0f, 2);
        ASSERT_GT(size, 0u);
        std::vector<Bytes> backgrounds;
        // Collects the body of every SetBackgroundColor tag (code 9) in file order.
        for (const tarvo::test::MovieTag& t : tarvo::test::movieTags(Bytes(out, out + size)))
            if (t.code == 9)
                backgrounds.push_back(t.body);
        std::free(out);
        if (beforeFirstFrame) {
            EXPECT_EQ(backgrounds, std::vector<Bytes>{bytes({0x10, 0x20, 0x30})});
        } else {
            // White comes first, ahead of the first frame, and the authored colour follows it in
            // the second frame.
            EXPECT_EQ(backgrounds,
                      (std::vector<Bytes>{bytes({0xFF, 0xFF, 0xFF}), bytes({0x10, 0x20, 0x30})}));
        }
    }
}

// The size argument never decides the body: the flags do.
TEST(AuthoringTimeline, SoundStartAndStopBodiesFollowTheirFlags) {
    // Every byte in these points differs from the others, so the expected body shows each field
    // little-endian: 0x01020304 is written as 04 03 02 01 and 0x0506 as 06 05.
    envPoint envelope[2] = {{0x01020304, 0x0506, 0x0708}, {0x11121314, 0x1516, 0x1718}};
    // The third byte of each body is the SWF SOUNDINFO flag byte: 0x20 stop, 0x10 no multiple,
    // 0x08 envelope, 0x04 loops, 0x02 out point, 0x01 in point. For example, loops 2 with
    // no-multiple set gives 0x10 | 0x04 = 0x14 followed by 2, 0. In and out points are 32 bits
    // each, so 0x100 is written as 0, 1, 0, 0. Size 3 still writes all thirteen bytes that flags
    // 0x07 call for, and 0xE0 keeps only the stop bit.
    const SoundBodyCase cases[] = {
        {"Stop", [](CHalvane& d) { return d.AddStopSoundTag(kSound); }, bytes({7, 0, 0x20})},
        {"StartLoopsNoMultiple",
         [](CHalvane& d) { return d.AddStartSoundTag(kSound, 2, 0, 0, 1, 0, nullptr); },
         bytes({7, 0, 0x14, 2, 0})},
        {"StartInAndOutPoints",
         [](CHalvane& d) { return d.AddStartSoundTag(kSound, 0, 0x100, 0x200, 0, 0, nullptr); },
         bytes({7, 0, 0x03, 0, 1, 0, 0, 0, 2, 0, 0})},
        {"StartEnvelope",
         [&](CHalvane& d) { return d.AddStartSoundTag(kSound, 0, 0, 0, 0, 2, envelope); },
         bytes({7,    0,    0x08, 2,    0x04, 0x03, 0x02, 0x01, 0x06, 0x05,
                0x08, 0x07, 0x14, 0x13, 0x12, 0x11, 0x16, 0x15, 0x18, 0x17})},
        {"ShortSizeEveryField",
         [](CHalvane& d) { return d.AddSoundControlTag(kSound, 3, 0x07, 2, 100, 200, 0, nullptr); },
         bytes({7, 0, 0x07, 100, 0, 0, 0, 200, 0, 0, 0, 2, 0})},
        {"EnvelopeFlagWithoutPoints",
         [](CHalvane& d) { return d.AddSoundControlTag(kSound, 3, 0x08, 0, 0, 0, 0, nullptr); },
         bytes({7, 0, 0x08, 0})},
        {"ReservedBitsDropped",
         [](CHalvane& d) { return d.AddSoundControlTag(kSound, 3, 0xE0, 0, 0, 0, 0, nullptr); },
         bytes({7, 0, 0x20})},
    };
    // Each case uses a new document, so LastTag and the control count see only that case's one
    // call.
    for (const SoundBodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        CHalvane doc;
        ASSERT_EQ(c.add(doc), 1);
        tag_data_s* sound = LastTag(doc);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->code, 15);
        EXPECT_EQ(sound->characterId, kSound);
        EXPECT_EQ(BodyOf(sound), c.body);
        // Every accepted start or stop also files one control record; this count is how the test
        // checks that.
        EXPECT_EQ(doc.GetObjectCtrlTagsCount(0, 1), 1);
        // Frees the control records before the document goes out of scope.
        doc.FreeAllObjectCtrlTags();
    }
}

// An envelope count of 2 with null points makes both calls fail before they touch anything:
// neither the tag list nor the control records grow.
TEST(AuthoringTimeline, AnEnvelopeCountWithoutPointsIsRefused) {
    CHalvane doc;
    EXPECT_EQ(doc.AddSoundControlTag(kSound, 19, 0x08, 0, 0, 0, 2, nullptr), 0);
    EXPECT_EQ(doc.AddStartSoundTag(kSound, 0, 0, 0, 0, 2, nullptr), 0);
    EXPECT_TRUE(doc.GetTagsPtr()->empty());
    EXPECT_EQ(doc.GetObjectCtrlTagsCount(0, 1), 0);
}

// StartSound records in the lists are never written: the start and the stop reach the movie
// through the control records filed for the frame in which they were authored.
TEST(AuthoringTimeline, AuthoredSoundsPlayInTheirFrames) {
    CHalvane doc;
    AddSound(doc, kSound);
    // The start with two loops and no-multiple goes in frame one, and the stop goes in frame two.
    ASSERT_EQ(doc.AddStartSoundTag(kSound, 2, 0, 0, 1, 0, nullptr), 1);
    doc.AddShowFrameTag(nullptr, 1);
    ASSERT_EQ(doc.AddStopSoundTag(kSound), 1);
    doc.AddShowFrameTag(nullptr, 1);

    unsigned char* out = nullptr;
    _VyRect rect{0, 0, 100, 80};
    const unsigned size = doc.WriteToBuffer(&out, 0, 0, 0, 8, rect, 12.0f, 2);
    ASSERT_NE(size, 0u);
    const Bytes written(out, out + size);
    std::free(out);

    // Keeps only ShowFrame (1) and StartSound (15), so the definition and header tags do not
    // affect the comparison.
    std::vector<std::pair<uint16_t, Bytes>> timeline;
    for (const tarvo::test::MovieTag& t : tarvo::test::movieTags(written))
        if (t.code == 1 || t.code == 15)
            timeline.emplace_back(t.code, t.body);
    // Each sound body must appear immediately before the ShowFrame of the frame it was authored
    // in.
    const std::vector<std::pair<uint16_t, Bytes>> expected = {
        {15, bytes({7, 0, 0x14, 2, 0})}, {1, {}}, {15, bytes({7, 0, 0x20})}, {1, {}}};
    EXPECT_EQ(timeline, expected);
    doc.FreeAllObjectCtrlTags();
}

// Version 5 writes the label and its NUL terminator only; from version 6 on, one more byte, 1,
// follows.
TEST(AuthoringTimeline, FrameLabelsCarryTheAnchorFlagFromVersionSix) {
    for (unsigned char version : {5, 6}) {
        SCOPED_TRACE(static_cast<int>(version));
        CHalvane doc;
        doc.SetOutputVersion(version);
        ASSERT_EQ(doc.AddFrameLabelTag(nullptr, "intro"), 1);
        Bytes expected = {'i', 'n', 't', 'r', 'o', 0};
        if (version >= 6)
            expected.push_back(1);
        EXPECT_EQ(LastTag(doc)->code, 43);
        EXPECT_EQ(BodyOf(LastTag(doc)), expected);
    }
}

TEST(AuthoringTimeline, ShowFramesCountOnlyOnTheMainTimeline) {
    CHalvane doc;
    // Reads the starting count instead of assuming zero, because a new document may already count
    // frames.
    const unsigned short before = doc.GetFrameCount();
    // A count of 3 appends three separate ShowFrame tags to the main list, not one tag.
    doc.AddShowFrameTag(nullptr, 3);
    EXPECT_EQ(doc.GetFrameCount(), before + 3);
    EXPECT_EQ(doc.GetTagsPtr()->size(), 3u);

    sprite_tag_s* clip = doc.StartMovieClip(0, 0);
    ASSERT_NE(clip, nullptr);
    // ShowFrames of a clip go into the clip's displayList and leave the document's frame count
    // unchanged.
    doc.AddShowFrameTag(clip, 2);
    EXPECT_EQ(clip->displayList->size(), 2u);
    EXPECT_EQ(doc.GetFrameCount(), before + 3);
    unsigned short frames = 0;
    // Ending the clip reports the two ShowFrames it received as its frame count.
    ASSERT_NE(doc.EndMovieClip(clip, &frames, 0, 0, 0, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(frames, 2);

    // The frame count is 16 bits: frames beyond it are not added.
    doc.AddShowFrameTag(nullptr, 70000);
    // The count saturates at 65535, no matter how far before + 3 + 70000 goes past it.
    EXPECT_EQ(doc.GetFrameCount(), 65535);
}

TEST(AuthoringTimeline, BackgroundActionsAndExportNames) {
    CHalvane doc;
    tagRGB colour{0x10, 0x20, 0x30};
    ASSERT_EQ(doc.AddSetBgColorTag(&colour), 1);
    EXPECT_EQ(LastTag(doc)->code, 9);
    EXPECT_EQ(BodyOf(LastTag(doc)), bytes({0x10, 0x20, 0x30}));

    // With id 0 the call makes a DoAction (code 12) whose body is exactly the bytecode.
    unsigned char code[] = {0x07, 0x00}; // Stop, End
    tag_data_s* action = doc.AddCompiledActionScript(nullptr, 0, code, sizeof code);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->code, 12);
    EXPECT_EQ(BodyOf(action), bytes({0x07, 0x00}));
    // A nonzero id makes a DoInitAction (code 59) instead, whose body puts that id little-endian
    // ahead of the bytecode.
    tag_data_s* init = doc.AddCompiledActionScript(nullptr, 9, code, sizeof code);
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init->code, 59);
    EXPECT_EQ(init->characterId, 9);
    EXPECT_EQ(BodyOf(init), bytes({9, 0, 0x07, 0x00}));

    char hero[] = "hero";
    char door[] = "door";
    SWFExport_s entries[] = {{3, hero}, {4, door}};
    // The body is the entry count as 16 bits, then for each entry its id as 16 bits and its
    // NUL-terminated name.
    ASSERT_EQ(doc.AddExportAssets(entries, 2), 1);
    EXPECT_EQ(LastTag(doc)->code, 56);
    EXPECT_EQ(BodyOf(LastTag(doc)), concat({u16le(2), u16le(3), tarvo::test::cstring("hero"),
                                            u16le(4), tarvo::test::cstring("door")}));
    // The lookup goes by id and returns the name stored for that id.
    EXPECT_STREQ(doc.IsExistExportAsset(3), "hero");
    EXPECT_STREQ(doc.IsExistExportAsset(4), "door");

    // The tag form of the call gets 0 for a DoAction. In the id form, no tag in this document has
    // id 3, which is only an export entry, so it gets null.
    EXPECT_EQ(doc.UpdateSpritesName(action, hero), 0);
    EXPECT_EQ(doc.UpdateSpritesName(3, hero), nullptr);
}

// Every call here is given a null or empty input and must return 0 or null.
TEST(AuthoringTimeline, NullPointersAreRefusedAndAddNothing) {
    CHalvane doc;
    SWFExport_s unnamed[] = {{3, nullptr}};
    unsigned char code[] = {0};
    EXPECT_EQ(doc.AddFrameLabelTag(nullptr, nullptr), 0);
    EXPECT_EQ(doc.AddSetBgColorTag(nullptr), 0);
    EXPECT_EQ(doc.AddCompiledActionScript(nullptr, 0, nullptr, 4), nullptr);
    EXPECT_EQ(doc.AddExportAssets(nullptr, 1), 0);
    EXPECT_EQ(doc.AddExportAssets(unnamed, 1), 0);
    // A count of zero is refused as well, even though no entry would then be read.
    EXPECT_EQ(doc.AddExportAssets(unnamed, 0), 0);
    EXPECT_EQ(doc.EndMovieClip(nullptr, nullptr, 1, 0, 0, 0, nullptr, nullptr), nullptr);
    // Bytecode of zero length is accepted and makes a tag with an empty body, the only tag this
    // test adds.
    EXPECT_EQ(doc.AddCompiledActionScript(nullptr, 0, code, 0)->length, 0u);
    EXPECT_EQ(doc.GetTagsPtr()->size(), 1u);
}

// --- Removals ---

std::vector<Bytes> RemovalBodies(const CHalvane::TagVector& list, uint16_t code) {
    // Bodies of the tags with the given code, in list order, so the tests can check which removals
    // were made and their order.
    std::vector<Bytes> bodies;
    for (const tag_data_s* t : list)
        if (t->code == code)
            bodies.push_back(BodyOf(t));
    return bodies;
}

TEST(AuthoringRemovals, RangesOfMainPlacementsAreMarkedOrErased) {
    CHalvane doc;
    // Places characters 3, 4 and 5 at depths 30, 40 and 50, which are placement indexes 0, 1 and
    // 2.
    for (uint16_t id : {3, 4, 5})
        doc.WritePlaceObjectTag(id, static_cast<uint16_t>(id * 10), 0, nullptr, nullptr, nullptr,
                                nullptr, nullptr, -1, -1);
    // Code 4 is neither RemoveObject (5) nor RemoveObject2 (28), so no removal is made. A first
    // index of 3 is past the list and a first index of -1 is before it, so those calls make none
    // either.
    EXPECT_EQ(doc.AddRemoveTags(nullptr, 4, 0, -1, 0), 0);
    EXPECT_EQ(doc.AddRemoveTags(nullptr, 28, 3, -1, 0), 0);
    EXPECT_EQ(doc.AddRemoveTags(nullptr, 28, -1, 1, 0), 0);

    // A last index past the list is the last placement; a second call skips what the first
    // marked.
    EXPECT_EQ(doc.AddRemoveTags(nullptr, 28, 1, 99, 0), 2);
    // The first call already marked indexes 1 and 2, so only depth 30 at index 0 is left to
    // remove.
    EXPECT_EQ(doc.AddRemoveTags(nullptr, 28, 0, 2, 0), 1);
    EXPECT_EQ(RemovalBodies(*doc.GetTagsPtr(), 28),
              (std::vector<Bytes>{u16le(40), u16le(50), u16le(30)}));

    // Erasing makes removals whatever the marks, for the depths still occupied: depth 40 again,
    // where character 6 now stands, and not the emptied depth 50. It takes the entries out of
    // the list.
    doc.WritePlaceObjectTag(6, 40, 0, nullptr, nullptr, nullptr, nullptr, nullptr, -1, -1);
    // A last argument of 1 selects erasing. Range 1 to 3 covers depth 40, depth 50 and the new
    // placement at 40; only depth 40 is still occupied, now by character 6, so one RemoveObject
    // names character 6 and depth 40.
    EXPECT_EQ(doc.AddRemoveTags(nullptr, 5, 1, 3, 1), 1);
    EXPECT_EQ(RemovalBodies(*doc.GetTagsPtr(), 5),
              (std::vector<Bytes>{concat({u16le(6), u16le(40)})}));
    // Only index 0, outside the range, remains in the display list.
    EXPECT_EQ(doc.GetDisplayItemTagsPtr()->size(), 1u);
    EXPECT_EQ(doc.GetDisplayItemTagsPtr()->front()->characterId, 3);
}

// A loaded placement of a character has HasCharacter (0x02) among its PlaceObject flags; that is
// no mark of a removal already made.
TEST(AuthoringRemovals, HasCharacterInALoadedPlacementIsNoRemovalMade) {
    CHalvane doc;
    doc.WritePlaceObjectTag(3, 1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, -1, -1);
    // The flag is set by hand so the placement looks as a loaded one would.
    doc.GetDisplayItemTagsPtr()->front()->placeFlags = 0x02;
    EXPECT_EQ(doc.AddRemoveTags(nullptr, 5, 0, -1, 0), 1);
    EXPECT_EQ(RemovalBodies(*doc.GetTagsPtr(), 5),
              (std::vector<Bytes>{concat({u16le(3), u16le(1)})}));
    // The first removal marked the placement, so a second pass over the same range finds nothing
    // left.
    EXPECT_EQ(doc.AddRemoveTags(nullptr, 5, 0, -1, 0), 0);
}

// A move-only placement stands on a depth that a character already occupies: the depth gets one
// removal, naming that character.
TEST(AuthoringRemovals, ADepthWithAMoveIsRemovedOnceWithItsCharacter) {
    // The same steps run once on the main timeline (clip null) and once inside a clip.
    for (bool inClip : {false, true}) {
        SCOPED_TRACE(inClip ? "clip" : "main movie");
        CHalvane doc;
        sprite_tag_s* clip = inClip ? doc.StartMovieClip(0, 0) : nullptr;
        doc.WritePlaceObjectTagToMovieClip(clip, 3, 7, 0, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, -1, -1);
        doc.AddShowFrameTag(clip, 1);
        _VyMatrix moved{1.0f, 0.0f, 0.0f, 1.0f, 200, 100};
        // Id 0 makes a move-only placement at depth 7 in the second frame.
        doc.UpdateMatrix(clip, 0, &moved, 7);
        doc.WritePlaceObjectTagToMovieClip(clip, 4, 8, 0, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, -1, -1);
        // The range starts at the move: the character placed before it still stands there.
        EXPECT_EQ(doc.AddRemoveTags(clip, 5, 1, -1, 0), 2);
        // A clip's timeline tags are in its displayList; the main movie's are in the document's
        // tag list.
        const CHalvane::TagVector& timeline = clip ? *clip->displayList : *doc.GetTagsPtr();
        EXPECT_EQ(RemovalBodies(timeline, 5),
                  (std::vector<Bytes>{concat({u16le(3), u16le(7)}), concat({u16le(4), u16le(8)})}));
        // Every depth already has its removal, so a RemoveObject2 pass over the whole range adds
        // none.
        EXPECT_EQ(doc.AddRemoveTags(clip, 28, 0, -1, 0), 0) << "every depth has had its removal";
        if (clip) {
            EXPECT_NE(doc.EndMovieClip(clip, nullptr, 0, 0, 0, 0, nullptr, nullptr), nullptr);
        }
    }
}

// A clip's placements are in its own timeline, among its other timeline tags.
TEST(AuthoringRemovals, AClipRemovesItsOwnPlacementsByDepth) {
    CHalvane doc;
    sprite_tag_s* clip = doc.StartMovieClip(0, 0);
    ASSERT_NE(clip, nullptr);
    doc.WritePlaceObjectTagToMovieClip(clip, 3, 7, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       -1, -1);
    doc.AddShowFrameTag(clip, 1);
    doc.WritePlaceObjectTagToMovieClip(clip, 4, 8, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       -1, -1);
    // Depths 7 and 8 each get one RemoveObject2, whose body is the depth alone.
    EXPECT_EQ(doc.AddRemoveTags(clip, 28, 0, -1, 0), 2);
    EXPECT_EQ(RemovalBodies(*clip->displayList, 28), (std::vector<Bytes>{u16le(7), u16le(8)}));
    // Character 6 now stands at depth 8, which was just marked removed; the erase over indexes 1
    // to 2 then makes one removal, naming character 6 at depth 8.
    doc.WritePlaceObjectTagToMovieClip(clip, 6, 8, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       -1, -1);
    EXPECT_EQ(doc.AddRemoveTags(clip, 5, 1, 2, 1), 1);
    EXPECT_EQ(RemovalBodies(*clip->displayList, 5),
              (std::vector<Bytes>{concat({u16le(6), u16le(8)})}));
    // Nothing was filed as a definition in the clip, and the main list stays empty until the clip
    // ends.
    EXPECT_TRUE(clip->defineList->empty());
    EXPECT_TRUE(doc.GetTagsPtr()->empty());
    ASSERT_NE(doc.EndMovieClip(clip, nullptr, 0, 0, 0, 0, nullptr, nullptr), nullptr);
}

// A removal that updates the display closes the item it ends as a load would: the item's last
// frame is the one before the removal. (Items of a movie that declares no frame count are left
// open for the removals.) RemoveObject2 finds it by depth, RemoveObject by
// character.
TEST(AuthoringRemovals, UpdatingTheDisplayClosesTheRemovedItem) {
    struct Case {
        const char* name;
        uint16_t code;
        uint16_t id;
        uint16_t depth;
    } cases[] = {{"ByDepth", 28, 0, 4}, {"ByCharacter", 5, 2, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A sprite of id 2 with one frame, placed at depth 4 by a PlaceObject2 whose only flag is
        // HasCharacter, and then one frame.
        Bytes file =
            tarvo::test::movie(8,
                               {tag(39, concat({u16le(2), u16le(1), tag(1, {}), tag(0, {})})),
                                tag(26, concat({bytes({0x02}), u16le(4), u16le(2)})), tag(1, {})},
                               0);
        CHalvane doc;
        unsigned int result = 0;
        ASSERT_NE(doc.OpenBuffer(file.data(), static_cast<unsigned>(file.size()), nullptr, nullptr,
                                 &result, nullptr, 0, 0),
                  0u);
        // After the load, the sprite's item at depth 4 is on the display.
        ASSERT_NE(doc.GetImageDisplayTag(0, 0, 4), nullptr);
        object_ctrl_s* item = doc.GetImageDisplayTag(0, 0, 4);
        // The removal goes into a new frame, so the frame before it is the item's last.
        doc.AddShowFrameTag(nullptr, 1);
        // A last argument of 1 updates the display, which closes the item and takes it off depth
        // 4.
        ASSERT_EQ(doc.AddRemoveTag(nullptr, c.code, c.id, c.depth, 1), 1);
        EXPECT_EQ(doc.GetImageDisplayTag(0, 0, 4), nullptr);
        EXPECT_EQ(item->endFrame, doc.GetFrameCount());
        EXPECT_EQ(item->paired, 1);
    }
}

// --- Counters ---

TEST(AuthoringCounters, ExhaustedIdsAndDepthsAreRefusedNotWrapped) {
    CHalvane doc;
    // With the counter at 65535 there is no next id, so every call below that must draw one
    // returns null or 0.
    doc.SetMaxId(65535);
    EXPECT_EQ(doc.StartMovieClip(0, 5), nullptr);
    EXPECT_EQ(doc.AddButton(nullptr, static_cast<unsigned short>(3), 1, nullptr, nullptr, nullptr,
                            nullptr, 0, 1),
              nullptr);
    char fontName[] = "Verdana";
    EXPECT_EQ(doc.AddBrowserFont(fontName), 0);
    EXPECT_EQ(doc.AddTextField(nullptr, fontName, 10, nullptr, _VyRect{0, 0, 1, 1}, 0, nullptr,
                               nullptr, nullptr, nullptr, nullptr, 0),
              0);
    CHalvane::TagVector timeline;
    EXPECT_EQ(doc.AddSpriteTag(&timeline, nullptr, 0, 0, nullptr, 1, 0, 0, 0, nullptr, nullptr,
                               nullptr, nullptr),
              nullptr);
    // An exhausted counter reports 0 and does not wrap to 1.
    EXPECT_EQ(doc.GetNextId(), 0) << "the counter stayed at 65535";
    // Lowering the limit frees ids again, so the button below can get one.
    doc.SetMaxId(10);

    SWFButton_s* button = doc.AddButton(nullptr, static_cast<unsigned short>(0), 0, nullptr,
                                        nullptr, nullptr, nullptr, 0, 0);
    ASSERT_NE(button, nullptr);
    // Draws depths until the depth counter reaches its last value.
    while (doc.GetLastDepth() != 65535)
        doc.GetNextDepth();
    // Id 20 is given but depth 0 asks for a new depth, which is exhausted. The matrix update and
    // the button end fail the same way, and nothing reaches the main list.
    EXPECT_EQ(doc.StartMovieClip(20, 0), nullptr);
    EXPECT_EQ(doc.UpdateMatrix(nullptr, 3, nullptr, 0), 0);
    EXPECT_EQ(doc.EndButton(nullptr, button, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(doc.GetTagsPtr()->empty());
    EXPECT_EQ(doc.GetLastDepth(), 65535);

    // Given ids and depths need no counter.
    sprite_tag_s* clip = doc.StartMovieClip(20, 9);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->id, 20);
    EXPECT_EQ(clip->depth, 9);
    EXPECT_EQ(doc.UpdateMatrix(clip, 0, nullptr, 9), 9);
    ASSERT_NE(doc.EndMovieClip(clip, nullptr, 0, 0, 0, 0, nullptr, nullptr), nullptr);
}

TEST(AuthoringCounters, AClipTakesItsIdAndDepthWhenItStarts) {
    CHalvane doc;
    // With the counter at 40 the clip gets id 41, and the next id drawn after it is 42.
    doc.SetMaxId(40);
    sprite_tag_s* clip = doc.StartMovieClip(0, 0);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->code, 39);
    EXPECT_EQ(clip->id, 41);
    EXPECT_EQ(clip->depth, doc.GetLastDepth());
    EXPECT_EQ(doc.GetNextId(), 42);
    // With this third argument, ending the clip also appends a PlaceObject2 (code 26) at the
    // clip's depth after the sprite.
    tag_data_s* sprite = doc.EndMovieClip(clip, nullptr, 1, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->characterId, 41);
    EXPECT_EQ(LastTag(doc)->code, 26) << "placed at the clip's depth";
    EXPECT_EQ(LastTag(doc)->depth, sprite->depth);
}

// A definition filed into a clip is classified once and joins the main list ahead of the
// sprite when the clip ends; the clip's body holds only its timeline.
TEST(AuthoringClips, DefinitionsAreFiledOnceAheadOfTheSprite) {
    CHalvane doc;
    sprite_tag_s* clip = doc.StartMovieClip(0, 0);
    ASSERT_NE(clip, nullptr);
    // A shape body whose first two bytes give id 3 little-endian.
    const Bytes shapeBody = bytes({3, 0, 0, 0, 0x10, 0});
    tag_data_s* shape = CHalvane::AllocTag(2, 3, 0, const_cast<uint8_t*>(shapeBody.data()),
                                           static_cast<unsigned>(shapeBody.size()), 0, nullptr, 0);
    // Filed into the clip, the shape is held back from the main list until EndMovieClip.
    doc.AddTagToList(clip, shape, CSWFInput::GetTagCategory(2));
    doc.WritePlaceObjectTagToMovieClip(clip, 3, 1, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       -1, -1);
    doc.AddShowFrameTag(clip, 1);
    tag_data_s* sprite = doc.EndMovieClip(clip, nullptr, 0, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(sprite, nullptr);

    // After the end, the main list holds the shape ahead of the sprite that uses it.
    EXPECT_EQ(*doc.GetTagsPtr(), (CHalvane::TagVector{shape, sprite}));
    EXPECT_EQ(*doc.GetShapeTagsPtr(), CHalvane::TagVector{shape});
    // The shape is classified into the define list exactly once, not once when filed and again
    // when the clip ends.
    EXPECT_EQ(std::count(doc.GetDefineTagsPtr()->begin(), doc.GetDefineTagsPtr()->end(), shape), 1);
    EXPECT_EQ(doc.GetTag(3), shape);
    // A minimal SWF header, version 8, lets movieTags walk the sprite's body as a nested tag and
    // list the children it holds.
    for (const tarvo::test::MovieTag& child : tarvo::test::movieTags(concat(
             {bytes({'F', 'W', 'S', 8, 0, 0, 0, 0, 0, 0, 0, 0, 0}), tag(39, BodyOf(sprite))})))
        if (child.code != 39) {
            EXPECT_FALSE(CSWFInput::IsDefineTag(static_cast<int16_t>(child.code))) << child.code;
        }
}

} // namespace
