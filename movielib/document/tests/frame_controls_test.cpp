// Frame control records: pairing of starts and stops, lookups, skip marks, the control tags
// written per frame in SWF and QXF output, and the stand-alone StartSound and vibration tags.

#include "CHalvane.h"
#include "ObjectControl.h"
#include "corpus.h"
#include "movie_tags.h"
#include "swf_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Two sound ids, so that the pairing tests can tell records apart by sound.
constexpr uint16_t kSound = 5;
constexpr uint16_t kOtherSound = 6;

class FrameControls : public ::testing::Test {
protected:
    // Releases every control record the test added or loaded, so no record outlives its fixture.
    void TearDown() override { doc.FreeAllObjectCtrlTags(); }

    // The control writer reads this file type to choose between SWF and QXF control syntax.
    void OutputAs(uint8_t fileType) { doc.GetOutputFileHeaderPtr()->fileType = fileType; }

    // A DefineSound record in the document, so that the writer finds the control's sound.
    tag_data_s* AddSound(uint16_t id) {
        // Bytes 0 and 1 hold the id little-endian and byte 2 the format flags; the other four stay
        // zero.
        uint8_t body[7] = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 0x3E};
        return doc.AddTag(14, id, 0, body, sizeof body, 0);
    }

    // Writes into a 4096-byte buffer and trims it to the end pointer returned. An empty result
    // means no record matched the filter or every match was left out.
    Bytes WriteFrame(uint16_t timelineId, uint16_t characterId, unsigned frame) {
        Bytes out(4096);
        uint8_t* end = doc.WriteCtrlTagsOnFrame(out.data(), timelineId, characterId, frame, 0);
        out.resize(static_cast<size_t>(end - out.data()));
        return out;
    }

    // Returns a copy of the frame's records, or an empty vector when the frame has no list, so
    // callers can check the size first.
    std::vector<object_ctrl_s*> Frame(uint16_t timelineId, uint16_t frame) {
        CHalvane::ObjCtrlVector* records = doc.GetObjectCtrlsListOnCurFrame(timelineId, frame);
        return records ? *records : std::vector<object_ctrl_s*>{};
    }

    CHalvane doc;
};

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// --- Byte-exact control tags ---

struct ControlTagCase {
    const char* name;
    uint32_t ctrlClass;
    uint8_t kind;
    uint16_t loops;
    uint16_t volume;
    uint8_t fileType;
    Bytes expected;
};

// Prints only the row name in gtest's failure output.
void PrintTo(const ControlTagCase& c, std::ostream* os) {
    *os << c.name;
}

class ControlTagBytes : public ::testing::TestWithParam<ControlTagCase> {};

TEST_P(ControlTagBytes, AreWrittenInTheSyntaxOfTheOutput) {
    const ControlTagCase& c = GetParam();
    CHalvane doc;
    doc.GetOutputFileHeaderPtr()->fileType = c.fileType;
    // Starts as 16 bytes of 0xEE and is then cut to the written length. So an empty row means the
    // writer returned the pointer it was given.
    Bytes out(16, 0xEE);
    uint8_t* end =
        doc.WriteObjCtrlTagToBuffer(out.data(), c.ctrlClass, 0x0105, c.kind, c.loops, c.volume);
    out.resize(static_cast<size_t>(end - out.data()));
    EXPECT_EQ(out, c.expected);
}

// StartSound with a 5-byte body: sound id, flags, then the loop field that QXF players read as
// volume (high byte) and loop count (low byte).
INSTANTIATE_TEST_SUITE_P(
    BothFormats, ControlTagBytes,
    ::testing::Values(
        ControlTagCase{"StartQXFDefaults",
                       kCtrlClassSound,
                       kCtrlStart,
                       0,
                       0,
                       kFileTypeQXF,
                       {0xC5, 0x03, 0x05, 0x01, 0x10, 0x00, 0x64}},
        ControlTagCase{"StartSWFDefaults",
                       kCtrlClassSound,
                       kCtrlStart,
                       0,
                       0,
                       kFileTypeSWF,
                       {0xC5, 0x03, 0x05, 0x01, 0x10, 0x00, 0x00}},
        ControlTagCase{"StartQXFLoops",
                       kCtrlClassSound,
                       kCtrlStart,
                       3,
                       0,
                       kFileTypeQXF,
                       {0xC5, 0x03, 0x05, 0x01, 0x14, 0x03, 0x64}},
        ControlTagCase{"StartSWFLoops",
                       kCtrlClassSound,
                       kCtrlStart,
                       3,
                       0,
                       kFileTypeSWF,
                       {0xC5, 0x03, 0x05, 0x01, 0x14, 0x03, 0x00}},
        ControlTagCase{"StartQXFVolume",
                       kCtrlClassSound,
                       kCtrlStart,
                       2,
                       80,
                       kFileTypeQXF,
                       {0xC5, 0x03, 0x05, 0x01, 0x14, 0x02, 0x50}},
        ControlTagCase{"StartSWFVolumeOnly",
                       kCtrlClassSound,
                       kCtrlStart,
                       0,
                       80,
                       kFileTypeSWF,
                       {0xC5, 0x03, 0x05, 0x01, 0x14, 0x00, 0x00}},
        ControlTagCase{"StartQXFCompressed",
                       kCtrlClassSound,
                       kCtrlStart,
                       1,
                       0,
                       kFileTypeQXF | kFileTypeCompressed,
                       {0xC5, 0x03, 0x05, 0x01, 0x14, 0x01, 0x64}},
        ControlTagCase{"StopQXF",
                       kCtrlClassSound,
                       kCtrlStop,
                       3,
                       80,
                       kFileTypeQXF,
                       {0xC3, 0x03, 0x05, 0x01, 0x20}},
        ControlTagCase{"StopSWF",
                       kCtrlClassSound,
                       kCtrlStop,
                       0,
                       0,
                       kFileTypeSWF,
                       {0xC3, 0x03, 0x05, 0x01, 0x20}},
        ControlTagCase{"VibrationStartQXF",
                       kCtrlClassVibration,
                       kCtrlStart,
                       0,
                       100,
                       kFileTypeQXF,
                       {0x80, 0x8C}},
        ControlTagCase{
            "VibrationStopQXF", kCtrlClassVibration, kCtrlStop, 0, 100, kFileTypeQXF, {0xC0, 0x8C}},
        ControlTagCase{"VibrationSWF", kCtrlClassVibration, kCtrlStart, 0, 100, kFileTypeSWF, {}},
        ControlTagCase{
            "ImageItemWritesNothing", kCtrlClassImage, kCtrlStart, 0, 0, kFileTypeQXF, {}}),
    [](const ::testing::TestParamInfo<ControlTagCase>& info) { return info.param.name; });

// --- Pairing ---

TEST_F(FrameControls, StartAndStopWithFrameCountArePairedAtOnce) {
    // Frames 3 through 7 span 5 frames, counted inclusively. The start's length 7 is a 2-byte
    // header plus a 5-byte body, and the stop's length 5 is 2 plus 3, matching the StartSound rows
    // above.
    doc.AddSoundPlayStartNStop(0, kSound, 3, 7, 0, 0);
    ASSERT_EQ(Frame(0, 3).size(), 1u);
    const object_ctrl_s* start = Frame(0, 3)[0];
    EXPECT_EQ(start->kind, kCtrlStart);
    EXPECT_EQ(start->startFrame, 3);
    EXPECT_EQ(start->frameSpan, 5);
    EXPECT_EQ(start->endFrame, 7);
    EXPECT_EQ(start->paired, 1);
    EXPECT_EQ(start->length, 7u);
    ASSERT_EQ(Frame(0, 7).size(), 1u);
    const object_ctrl_s* stop = Frame(0, 7)[0];
    EXPECT_EQ(stop->kind, kCtrlStop);
    EXPECT_EQ(stop->startFrame, 3);
    EXPECT_EQ(stop->endFrame, 7);
    EXPECT_EQ(stop->paired, 1);
    EXPECT_EQ(stop->length, 5u);
}

TEST_F(FrameControls, StartWithoutFrameCountAddsNoStop) {
    doc.AddSoundPlayStartNStop(0, kSound, 7, 3, 0, 0); // stop frame below the start frame
    // A start placed straight at frame 2 with no stop. The checks below find it at frame 2 and
    // find no record at frame 3.
    doc.AddObjectControlInfoOnFrame(0, kOtherSound, 0, nullptr, 2, 0, kCtrlClassSound, 3, 0, 0, 0,
                                    0);
    EXPECT_EQ(Frame(0, 7).size(), 1u);
    EXPECT_EQ(Frame(0, 2).size(), 1u);
    EXPECT_TRUE(Frame(0, 0).empty());
    EXPECT_TRUE(Frame(0, 3).empty());
    EXPECT_EQ(Frame(0, 7)[0]->paired, 0);
}

TEST_F(FrameControls, StopClosesTheNewestOpenStart) {
    // Two stops of kSound arrive, at 6 and then 8. The first closes the newest open start (frame
    // 4, span 4..6 = 3), the second the older one (frame 2, span 2..8 = 7). Each stop records its
    // own start's frame, and kOtherSound's start is left open.
    doc.AddSoundPlayStart(nullptr, 0, kSound, 2, 0, 0, 1);
    doc.AddSoundPlayStart(nullptr, 0, kSound, 4, 0, 0, 1);
    doc.AddSoundPlayStart(nullptr, 0, kOtherSound, 5, 0, 0, 1);
    doc.AddSoundPlayStop(nullptr, 0, kSound, 6, 0, 0, 1);
    doc.AddSoundPlayStop(nullptr, 0, kSound, 8, 0, 0, 1);

    const object_ctrl_s* early = Frame(0, 2)[0];
    const object_ctrl_s* late = Frame(0, 4)[0];
    EXPECT_EQ(late->endFrame, 6);
    EXPECT_EQ(late->frameSpan, 3);
    EXPECT_EQ(early->endFrame, 8);
    EXPECT_EQ(early->frameSpan, 7);
    EXPECT_EQ(Frame(0, 6)[0]->startFrame, 4);
    EXPECT_EQ(Frame(0, 8)[0]->startFrame, 2);
    EXPECT_EQ(Frame(0, 5)[0]->paired, 0) << "another sound's start stays open";
}

TEST_F(FrameControls, StopWithoutOpenStartChangesNothingElse) {
    // A stop with nothing open still becomes a record, marked paired with start frame 0. The
    // closed 1..2 pair keeps its end frame 2 and span 2.
    doc.AddSoundPlayStartNStop(0, kSound, 1, 2, 0, 0);
    doc.AddSoundPlayStop(nullptr, 0, kSound, 5, 0, 0, 1);
    const object_ctrl_s* stop = Frame(0, 5)[0];
    EXPECT_EQ(stop->startFrame, 0);
    EXPECT_EQ(stop->paired, 1);
    EXPECT_EQ(Frame(0, 1)[0]->endFrame, 2);
    EXPECT_EQ(Frame(0, 1)[0]->frameSpan, 2);
}

TEST_F(FrameControls, SameStartTwiceInOneFrameIsOneRecord) {
    // The same timeline, frame and sound twice give one record; timeline 7 gets a record of its
    // own.
    doc.AddSoundPlayStart(nullptr, 0, kSound, 3, 0, 2, 1);
    doc.AddSoundPlayStart(nullptr, 0, kSound, 3, 0, 2, 1);
    doc.AddSoundPlayStart(nullptr, 7, kSound, 3, 0, 2, 1); // another timeline
    EXPECT_EQ(Frame(0, 3).size(), 1u);
    EXPECT_EQ(Frame(7, 3).size(), 1u);
}

TEST_F(FrameControls, VibrationsPairAndAreDeviceOnly) {
    // Adds a start at frame 2 and a stop at frame 4. The start's length 2 matches the two-byte QXF
    // vibration start, and character id 0 is what the skip calls later use to name vibrations.
    doc.AddVibrationInfo(nullptr, 0, 2, 4, 100, 0, 1);
    const object_ctrl_s* start = Frame(0, 2)[0];
    const object_ctrl_s* stop = Frame(0, 4)[0];
    EXPECT_EQ(start->ctrlClass, kCtrlClassVibration);
    EXPECT_EQ(start->characterId, 0);
    EXPECT_EQ(start->deviceOnly, 1);
    EXPECT_EQ(start->volume, 100u);
    EXPECT_EQ(start->length, 2u);
    EXPECT_EQ(start->endFrame, 4);
    EXPECT_EQ(stop->startFrame, 2);
    EXPECT_EQ(stop->deviceOnly, 1);
}

TEST_F(FrameControls, StartKeepsLoopsAndVolumeAndItsSoundLearnsTheFrame) {
    tag_data_s* sound = AddSound(kSound);
    tag_data_s source{};
    source.code = 15;
    source.characterId = kSound;
    source.bitmapId1 = kSound; // a reference the record follows to the defining tag
    // The record keeps loops 44 and volume 100 as given. The DefineSound that AddSound filed
    // learns frame 4 and timeline 3 as its parent sprite.
    doc.AddSoundPlayStart(&source, 3, kSound, 4, 100, 44, 1);
    const object_ctrl_s* start = Frame(3, 4)[0];
    EXPECT_EQ(start->loops, 44);
    EXPECT_EQ(start->volume, 100u);
    EXPECT_EQ(start->fromFile, 1);
    EXPECT_EQ(start->refId1, kSound);
    EXPECT_EQ(start->tag, &source);
    EXPECT_EQ(sound->frame, 4);
    EXPECT_EQ(sound->parentSpriteId, 3);
}

TEST_F(FrameControls, RecordOfASpriteChildKeepsNoPointerToIt) {
    // The parser hands a sprite's child tags over only during its callback.
    tag_data_s child{};
    child.code = 15;
    child.characterId = kSound;
    child.parentSpriteId = 9;
    doc.AddSoundPlayStart(&child, 9, kSound, 1, 0, 0, 1);
    tag_data_s vibration{};
    vibration.code = 562;
    vibration.parentSpriteId = 9;
    doc.AddVibrationStart(&vibration, 9, 1, 100, 1);
    // Both the sound record and the vibration record come from tags that name sprite 9 as their
    // parent.
    for (const object_ctrl_s* record : Frame(9, 1))
        EXPECT_EQ(record->tag, nullptr);
}

TEST_F(FrameControls, MergedListClosesStartsByTheirStops) {
    doc.AddSoundPlayStartNStop(0, kSound, 1, 3, 0, 0);
    doc.AddSoundPlayStart(nullptr, 0, kOtherSound, 2, 0, 0, 1);
    doc.AddVibrationStart(nullptr, 0, 2, 100, 1);
    std::vector<object_ctrl_s*> sounds;
    // The return value is the number of sound records on the timeline: here 3, the two starts and
    // the stop.
    EXPECT_EQ(doc.GetSoundControlList(&sounds, 0), 3) << "both starts and the stop";
    std::vector<object_ctrl_s*> vibrations;
    EXPECT_EQ(doc.GetVibrationControlList(&vibrations, 0), 1);
    // Timeline 4 has no records, so the count is 0 and the vector comes back empty.
    EXPECT_EQ(doc.GetSoundControlList(&sounds, 4), 0);
    EXPECT_TRUE(sounds.empty());

    // A start whose stop names it while the start itself is still open is merged with it.
    object_ctrl_s* start = Frame(0, 1)[0];
    // The start is reopened by hand. The stop at frame 3 still names it, so the merged list folds
    // the two into one entry (count 2) and pairs the start again with end frame 3.
    start->paired = 0;
    start->endFrame = 0;
    EXPECT_EQ(doc.GetSoundControlList(&sounds, 0), 2);
    EXPECT_EQ(start->paired, 1);
    EXPECT_EQ(start->endFrame, 3);
}

// --- Lookups ---

TEST_F(FrameControls, LookupsFindFramesRecordsAndOpenStarts) {
    // Before any record exists there is no frame map for timeline 0 and nothing to count.
    EXPECT_EQ(doc.GetFrameByObjCtrlsList(0), nullptr);
    EXPECT_EQ(doc.GetObjectCtrlTagsCount(0, 1), 0);
    doc.AddSoundPlayStart(nullptr, 0, kSound, 1, 0, 0, 1);
    doc.AddSoundPlayStart(nullptr, 0, kOtherSound, 1, 0, 0, 1);
    doc.AddSoundPlayStartNStop(0, 8, 1, 2, 0, 0);
    ASSERT_NE(doc.GetFrameByObjCtrlsList(0), nullptr);
    // Three starts sit on frame 1: two open ones and sound 8, whose stop is at frame 2. Frame 9
    // has none.
    EXPECT_EQ(doc.GetObjectCtrlTagsCount(0, 1), 3);
    EXPECT_EQ(doc.GetObjectCtrlTagsCount(0, 9), 0);

    object_ctrl_s* open = doc.GetObjectControlTag(0, kOtherSound, 0);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->characterId, kOtherSound);
    EXPECT_EQ(doc.GetObjectControlTag(0, 8, 0), nullptr) << "a start with its stop is closed";
    // Id 0 goes by depth and returns kSound's start, the first one added.
    EXPECT_EQ(doc.GetObjectControlTag(0, 0, 0)->characterId, kSound) << "by depth";

    // found starts at 9 to show that the call writes it on a miss as well as on a hit.
    unsigned char found = 9;
    object_ctrl_s* record = nullptr;
    doc.IsExistObjectControlInfoOnFrame(doc.GetFrameByObjCtrlsList(0), 0, kOtherSound, 0, 1,
                                        kCtrlClassSound, kCtrlStart, &found, &record);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(record, open);
    // The same search by stop kind on frame 1 finds nothing, since both records there are starts.
    doc.IsExistObjectControlInfoOnFrame(doc.GetFrameByObjCtrlsList(0), 0, kOtherSound, 0, 1,
                                        kCtrlClassSound, kCtrlStop, &found, &record);
    EXPECT_EQ(found, 0);
}

TEST(FrameControlCodes, AreStartSoundAndTheVibrationTags) {
    // Of codes 0 through 1023, exactly 15, 562 and 563 count as control tags.
    for (unsigned code = 0; code < 1024; ++code) {
        const bool control = code == 15 || code == 562 || code == 563;
        EXPECT_EQ(CHalvane::IsObjectCtrlTag(static_cast<uint16_t>(code)), control ? 1 : 0) << code;
    }
}

// --- Skipping and removing ---

TEST_F(FrameControls, SkipMarksAndRemovalsCountTheirRecords) {
    // All at frame 1: kSound's pair and kOtherSound's start and a vibration on timeline 0, plus a
    // kSound start on timeline 4.
    doc.AddSoundPlayStartNStop(0, kSound, 1, 2, 0, 0);
    doc.AddSoundPlayStart(nullptr, 4, kSound, 1, 0, 0, 1);
    doc.AddSoundPlayStart(nullptr, 0, kOtherSound, 1, 0, 0, 1);
    doc.AddVibrationStart(nullptr, 0, 1, 100, 1);

    // Bit 1 on timeline 0's kSound start and stop marks 2 records.
    EXPECT_EQ(doc.SkipObjCtrlTags(0, kSound, 1, 0), 2u);
    EXPECT_EQ(Frame(0, 1)[0]->skipBits, 1);
    // Bit 2 on kSound on every timeline marks 3 records, and the timeline-0 start now holds 1|2 =
    // 3.
    EXPECT_EQ(doc.SkipAllObjCtrlTags(kSound, 2, 0), 3u);
    EXPECT_EQ(Frame(4, 1)[0]->skipBits, 2);
    EXPECT_EQ(Frame(0, 1)[0]->skipBits, 3);
    EXPECT_EQ(doc.SkipObjCtrlTags(0, 0, 1, 0), 1u) << "id 0 names the vibration";
    // Mode 0 by class applies to all 4 sound records (kSound's pair, the timeline-4 start and
    // kOtherSound's start) and clears their bits.
    EXPECT_EQ(doc.SkipObjCtrlTagsByType(kCtrlClassSound, 0, 0), 4u);
    EXPECT_EQ(Frame(0, 1)[0]->skipBits, 0);

    // One record goes from timeline 4, then the 3 remaining sound records, leaving only the
    // vibration. Once it is gone nothing is counted.
    EXPECT_EQ(doc.RemoveObjCtrlTags(4, kSound), 1u);
    EXPECT_TRUE(Frame(4, 1).empty());
    EXPECT_EQ(doc.RemoveAllSoundCtrlTags(), 3u);
    ASSERT_EQ(Frame(0, 1).size(), 1u);
    EXPECT_EQ(Frame(0, 1)[0]->ctrlClass, kCtrlClassVibration);
    EXPECT_EQ(doc.RemoveAllVibrationCtrlTags(), 1u);
    EXPECT_EQ(doc.GetObjectCtrlTagsLength(1), 0u);
}

TEST_F(FrameControls, ResetClearsTheBitsItsModeNames) {
    doc.AddSoundPlayStart(nullptr, 0, kSound, 1, 0, 0, 1);
    object_ctrl_s* record = Frame(0, 1)[0];
    record->skipBits = 3;
    // Mode 0 leaves bits 3 as they are, mode 2 turns 3 into 1, and mode 1 turns 3 into 0.
    doc.ResetSkipModeAllObjectCtrlTags(0);
    EXPECT_EQ(record->skipBits, 3);
    doc.ResetSkipModeAllObjectCtrlTags(2);
    EXPECT_EQ(record->skipBits, 1);
    record->skipBits = 3;
    doc.ResetSkipModeAllObjectCtrlTags(1);
    EXPECT_EQ(record->skipBits, 0);
}

// --- Writing per frame ---

TEST_F(FrameControls, FrameRecordsAreWrittenOncePerWriteAndAgainInTheNext) {
    OutputAs(kFileTypeQXF);
    AddSound(kSound);
    doc.AddSoundPlayStart(nullptr, 0, kSound, 1, 0, 3, 1);
    doc.AddVibrationStart(nullptr, 0, 1, 100, 1);
    // A 7-byte QXF StartSound with loops 3 and the default volume, then the 2-byte vibration
    // start, 9 bytes in all.
    const Bytes expected = {0xC5, 0x03, 0x05, 0x00, 0x14, 0x03, 0x64, 0x80, 0x8C};

    EXPECT_EQ(doc.GetObjectCtrlTagsLength(1), 9u);
    EXPECT_EQ(WriteFrame(0, 0, 1), expected);
    EXPECT_TRUE(WriteFrame(0, 0, 1).empty()) << "written once per write";
    doc.ResetSkipModeAllObjectCtrlTags(2); // the end of a write
    EXPECT_EQ(WriteFrame(0, 0, 1), expected);
}

TEST_F(FrameControls, SwfOutputLeavesVibrationsOutOfBytesAndSpace) {
    OutputAs(kFileTypeSWF);
    doc.AddSoundPlayStart(nullptr, 0, kSound, 1, 0, 0, 1);
    doc.AddVibrationStart(nullptr, 0, 1, 100, 1);
    // In SWF output the argument decides: 0 counts only the 7-byte sound tag, 1 also counts the
    // 2-byte vibration. Only the sound tag is written.
    EXPECT_EQ(doc.GetObjectCtrlTagsLength(0), 7u);
    EXPECT_EQ(doc.GetObjectCtrlTagsLength(1), 9u);
    EXPECT_EQ(WriteFrame(0, 0, 1), (Bytes{0xC5, 0x03, 0x05, 0x00, 0x10, 0x00, 0x00}));

    // Whatever the caller asks, the space covers what a QXF output header makes the writer emit.
    doc.ResetSkipModeAllObjectCtrlTags(2);
    OutputAs(kFileTypeQXF);
    EXPECT_EQ(doc.GetObjectCtrlTagsLength(0), 9u);
}

TEST_F(FrameControls, WriterFiltersByTimelineCharacterAndFrame) {
    OutputAs(kFileTypeSWF);
    doc.AddSoundPlayStart(nullptr, 0, kSound, 2, 0, 0, 1);
    doc.AddSoundPlayStart(nullptr, 0, kOtherSound, 2, 0, 0, 1);
    doc.AddSoundPlayStart(nullptr, 3, kSound, 2, 0, 0, 1);
    // Nothing was added at frame 1.
    EXPECT_TRUE(WriteFrame(0, 0, 1).empty());
    // 0x10002 falls back to frame 2, where the two 7-byte starts of timeline 0 are written.
    EXPECT_EQ(WriteFrame(0, 0, 0x10002).size(), 14u) << "the frame is taken to 16 bits";
    doc.ResetSkipModeAllObjectCtrlTags(2);
    // Filtering by character writes only kOtherSound's start. Id 0 then writes the kSound start
    // that remains unwritten in this round.
    EXPECT_EQ(WriteFrame(0, kOtherSound, 2), (Bytes{0xC5, 0x03, 0x06, 0x00, 0x10, 0x00, 0x00}));
    EXPECT_EQ(WriteFrame(0, 0, 2), (Bytes{0xC5, 0x03, 0x05, 0x00, 0x10, 0x00, 0x00}));
    // Timeline 3 is filtered apart, so its start is still written here.
    EXPECT_EQ(WriteFrame(3, 0, 2).size(), 7u);
}

TEST_F(FrameControls, ControlsOfASkippedSoundAreNotWrittenButStillCounted) {
    OutputAs(kFileTypeSWF);
    tag_data_s* sound = AddSound(kSound);
    doc.AddSoundPlayStart(nullptr, 0, kSound, 1, 0, 0, 1);
    // The DefineSound's writeState 1 keeps its controls out of the output, while
    // GetObjectCtrlTagsLength still counts their 7 bytes.
    sound->writeState = 1;
    EXPECT_TRUE(WriteFrame(0, 0, 1).empty());
    EXPECT_EQ(doc.GetObjectCtrlTagsLength(0), 7u) << "the space is an upper bound";

    // Writing the loaded data only leaves out the controls of authored sounds.
    sound->writeState = 0;
    // apiFlags 0x01 on the sound with the origin-data-only mode also keeps the start out.
    // ResetWriteMode brings it back, and since nothing was written before, one 7-byte tag comes
    // out.
    sound->apiFlags = 0x01;
    doc.SetWriteModeOriginDataOnly();
    EXPECT_TRUE(WriteFrame(0, 0, 1).empty());
    doc.ResetWriteMode();
    EXPECT_EQ(WriteFrame(0, 0, 1).size(), 7u);
}

TEST_F(FrameControls, SkippedRecordsAreNeitherWrittenNorCounted) {
    OutputAs(kFileTypeQXF);
    doc.AddSoundPlayStartNStop(0, kSound, 1, 2, 0, 0);
    // Skip bit 1 on kSound covers both halves of the pair: nothing is counted or written at frame
    // 1 or frame 2.
    doc.SkipAllObjCtrlTags(kSound, 1, 0);
    EXPECT_EQ(doc.GetObjectCtrlTagsLength(1), 0u);
    EXPECT_TRUE(WriteFrame(0, 0, 1).empty());
    EXPECT_TRUE(WriteFrame(0, 0, 2).empty());
}

TEST_F(FrameControls, EveryWriteStaysWithinTheCountedSpace) {
    // 40 starts over timelines 0..2 and ids 10..16. Every fifth frame adds a stop two frames later
    // (the last at 41) and every sixth adds a vibration. The writes run through frames 0..44 for
    // each id and then id 0, which picks up the vibrations, and the bytes written must sum to the
    // count.
    for (uint16_t frame = 0; frame < 40; ++frame) {
        doc.AddSoundPlayStart(nullptr, frame % 3, static_cast<uint16_t>(10 + frame % 7), frame,
                              static_cast<uint8_t>(frame * 9), static_cast<uint8_t>(frame % 4), 1);
        if (frame % 5 == 0)
            doc.AddSoundPlayStop(nullptr, frame % 3, static_cast<uint16_t>(10 + frame % 7),
                                 frame + 2, 0, 0, 1);
        if (frame % 6 == 0)
            doc.AddVibrationInfo(nullptr, frame % 3, frame, frame + 1, 100, 0, 1);
    }
    for (uint8_t fileType : {kFileTypeSWF, kFileTypeQXF}) {
        OutputAs(fileType);
        const unsigned counted = doc.GetObjectCtrlTagsLength(fileType == kFileTypeQXF);
        size_t written = 0;
        for (uint16_t timeline = 0; timeline < 3; ++timeline) {
            for (unsigned frame = 0; frame < 45; ++frame) {
                for (uint16_t id = 10; id < 17; ++id)
                    written += WriteFrame(timeline, id, frame).size();
                written += WriteFrame(timeline, 0, frame).size();
            }
        }
        EXPECT_EQ(written, counted) << "every record is written exactly once";
        // Allows the records to be written again under the next file type.
        doc.ResetSkipModeAllObjectCtrlTags(2);
    }
}

// --- Stand-alone tags ---

struct SoundTagCase {
    const char* name;
    uint8_t stop;
    uint16_t loops;
    uint32_t inPoint;
    uint32_t outPoint;
    uint8_t noMultiple;
    std::vector<envPoint> envelope;
    Bytes body;
};

void PrintTo(const SoundTagCase& c, std::ostream* os) {
    *os << c.name;
}

class SoundControlTag : public ::testing::TestWithParam<SoundTagCase> {};

TEST_P(SoundControlTag, CarriesTheWholeSoundInfo) {
    const SoundTagCase& c = GetParam();
    // An empty envelope is passed as a null pointer with count 0.
    auto* envelope = c.envelope.empty() ? nullptr : const_cast<envPoint*>(c.envelope.data());
    tag_data_s* tag =
        CHalvane::AllocSoundControlTag(0x0207, c.stop, c.loops, c.inPoint, c.outPoint, c.noMultiple,
                                       static_cast<uint8_t>(c.envelope.size()), envelope);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->code, 15);
    EXPECT_EQ(tag->characterId, 0x0207);
    ASSERT_EQ(tag->length, c.body.size());
    EXPECT_EQ(Bytes(tag->body, tag->body + tag->length), c.body);
    // A short header holds a body of at most 62 bytes; only LongEnvelope, 2 + 1 + 2 + 1 + 8 * 8 =
    // 70 bytes, needs the 6-byte header.
    EXPECT_EQ(tag->headerSize, c.body.size() > 62 ? 6 : 2);
    EXPECT_EQ(tag->longHeader, c.body.size() > 62 ? 1 : 0);
    EXPECT_TRUE(tag->flags & kTagOwnsBody);
    CSWFInput::FreeTag(tag);
}

std::vector<envPoint> Envelope(int count) {
    // Every point has different bytes in each field, so a swapped or misplaced byte changes the
    // result.
    std::vector<envPoint> points;
    for (int i = 0; i < count; ++i)
        points.push_back({0x01020304u * static_cast<uint32_t>(i + 1),
                          static_cast<uint16_t>(0x100 + i), static_cast<uint16_t>(0x200 + i)});
    return points;
}

Bytes EnvelopeBytes(int count) {
    // The point count, then each point as a 32-bit position and two 16-bit levels, all
    // little-endian.
    Bytes bytes = {static_cast<uint8_t>(count)};
    for (const envPoint& p : Envelope(count)) {
        bytes.insert(bytes.end(),
                     {static_cast<uint8_t>(p.position), static_cast<uint8_t>(p.position >> 8),
                      static_cast<uint8_t>(p.position >> 16),
                      static_cast<uint8_t>(p.position >> 24), static_cast<uint8_t>(p.leftLevel),
                      static_cast<uint8_t>(p.leftLevel >> 8), static_cast<uint8_t>(p.rightLevel),
                      static_cast<uint8_t>(p.rightLevel >> 8)});
    }
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Parts, SoundControlTag,
    ::testing::Values(SoundTagCase{"Plain", 0, 0, 0, 0, 0, {}, {0x07, 0x02, 0x00}},
                      SoundTagCase{"StopNoMultiple", 1, 0, 0, 0, 1, {}, {0x07, 0x02, 0x30}},
                      SoundTagCase{"InOutLoops",
                                   0,
                                   3,
                                   0x11223344,
                                   0x55667788,
                                   0,
                                   {},
                                   {0x07, 0x02, 0x07, 0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66,
                                    0x55, 0x03, 0x00}},
                      SoundTagCase{
                          "OutPointOnly", 0, 0, 0, 9, 0, {}, {0x07, 0x02, 0x02, 0x09, 0, 0, 0}},
                      SoundTagCase{"Envelope", 0, 0, 0, 0, 0, Envelope(2),
                                   Concat({{0x07, 0x02, 0x08}, EnvelopeBytes(2)})},
                      SoundTagCase{"LongEnvelope", 0, 300, 0, 0, 0, Envelope(8),
                                   Concat({{0x07, 0x02, 0x0C, 0x2C, 0x01}, EnvelopeBytes(8)})}),
    [](const ::testing::TestParamInfo<SoundTagCase>& info) { return info.param.name; });

TEST(VibrationControlTag, StartCarriesItsValueAndStopIsEmpty) {
    // Value 1 gives the start tag 562 with 0x1234 as a little-endian body and character id 0.
    // Value 0 gives the stop tag 563 with no body at all.
    tag_data_s* start = CHalvane::AllocVibrationCtrlTag(0x1234, 1);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->code, 562);
    EXPECT_EQ(start->characterId, 0);
    ASSERT_EQ(start->length, 2u);
    EXPECT_EQ(Bytes(start->body, start->body + 2), (Bytes{0x34, 0x12}));
    EXPECT_EQ(start->headerSize, 2);
    CSWFInput::FreeTag(start);

    tag_data_s* stop = CHalvane::AllocVibrationCtrlTag(0x1234, 0);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->code, 563);
    EXPECT_EQ(stop->length, 0u);
    EXPECT_EQ(stop->body, nullptr);
    CSWFInput::FreeTag(stop);
}

// --- Play information ---

TEST_F(FrameControls, PlayRangesAreFoundByEitherFrame) {
    SoundDataInfo* info = doc.AllocSoundPlayInfo(3, 4);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->soundId, 3);
    EXPECT_EQ(info->secondKey, 4);
    ASSERT_NE(info->ranges, nullptr);
    EXPECT_TRUE(info->ranges->empty());
    // A freshly allocated record is not filed anywhere, so neither lookup finds it.
    EXPECT_EQ(doc.GetSoundPlayInfo(3, 4), nullptr) << "an allocated record is filed nowhere";
    EXPECT_EQ(doc.GetVibrationInfo(3), nullptr);

    auto range = [](int first, int last) {
        // Ranges are built with malloc and handed to FreeOnFramePlayInfo at the end.
        auto* r = static_cast<OnFramePlayInfo_s*>(std::malloc(sizeof(OnFramePlayInfo_s)));
        r->firstFrame = first;
        r->lastFrame = last;
        return r;
    };
    info->ranges->push_back(range(1, 5));
    info->ranges->push_back(range(8, 0)); // open end
    // Frame 3 falls in 1..5, and 500 falls in the open range from 8 (lastFrame 0). Frame 6 is in
    // neither unless the last argument is 2, which maps it to the first range. A null list gives
    // null.
    EXPECT_EQ(doc.GetFrameOfPlayInfo(info->ranges, 3, 0), (*info->ranges)[0]);
    EXPECT_EQ(doc.GetFrameOfPlayInfo(info->ranges, 500, 0), (*info->ranges)[1]);
    EXPECT_EQ(doc.GetFrameOfPlayInfo(info->ranges, 6, 0), nullptr);
    EXPECT_EQ(doc.GetFrameOfPlayInfo(info->ranges, 6, 2), (*info->ranges)[0]);
    EXPECT_EQ(doc.GetFrameOfPlayInfo(nullptr, 1, 1), nullptr);
    doc.FreeOnFramePlayInfo(info->ranges);
    std::free(info);
}

TEST_F(FrameControls, ClearAndFreeingEmptyTheMap) {
    doc.AddSoundPlayStartNStop(0, kSound, 1, 4, 0, 0);
    doc.AddVibrationInfo(nullptr, 2, 1, 3, 100, 0, 1);
    // Clears a pair on timeline 0 and a vibration pair on timeline 2 at once;
    // FreeAllObjectCtrlTags empties the refilled map the same way.
    doc.ClearObjectControlInfoOnFrame();
    EXPECT_TRUE(doc.GetObjCtrlList()->empty());
    doc.AddSoundPlayStartNStop(0, kSound, 1, 4, 0, 0);
    doc.FreeAllObjectCtrlTags();
    EXPECT_TRUE(doc.GetObjCtrlList()->empty());
}

// --- Controls of loaded movies ---

namespace swf = tarvo::test;

// Flag bits in the StartSound info byte that the builder helpers below use.
constexpr uint8_t kHasLoops = 0x04;
constexpr uint8_t kSyncStop = 0x20;

swf::Bytes DefineSound(uint16_t id) {
    // Uncompressed 16-bit mono at 44 kHz, two samples.
    return swf::tag(14, swf::concat({swf::u16le(id), swf::bytes({0x3E}), swf::u32le(2),
                                     swf::bytes({0, 0, 0, 0})}));
}

swf::Bytes StartSound(uint16_t id, uint8_t flags, uint16_t loopField = 0) {
    swf::Bytes body = swf::concat({swf::u16le(id), swf::bytes({flags})});
    // The 16-bit loop field is appended only when kHasLoops is set.
    if (flags & kHasLoops)
        body = swf::concat({body, swf::u16le(loopField)});
    return swf::tag(15, body);
}

// Sprite id, frame count and child tags, closed by the End tag that ends the sprite's own tag
// list.
swf::Bytes DefineSprite(uint16_t id, uint16_t frames, std::initializer_list<swf::Bytes> tags) {
    swf::Bytes body = swf::concat({swf::u16le(id), swf::u16le(frames)});
    for (const swf::Bytes& t : tags)
        body = swf::concat({body, t});
    return swf::tag(39, swf::concat({body, swf::tag(0, {})}));
}

const swf::Bytes kShowFrame = swf::tag(1, {});

// The QXF form of a builder movie: magic "QXF" and the 45 device bytes after the frame count.
swf::Bytes AsQXF(swf::Bytes movie) {
    constexpr size_t kFirstTag = 8 + 9 + 4; // header, the builder's 9-byte RECT, rate, count
    movie[0] = 'Q';
    movie[1] = 'X';
    movie[2] = 'F';
    // The 45 zero device bytes go just before the first tag, after the frame count.
    movie.insert(movie.begin() + kFirstTag, 45, 0);
    // The movie grew by 45 bytes, so the declared length at offsets 4 to 7 is rewritten.
    const swf::Bytes length = swf::u32le(static_cast<uint32_t>(movie.size()));
    std::copy(length.begin(), length.end(), movie.begin() + 4);
    return movie;
}

class LoadedControls : public FrameControls {
protected:
    void Open(swf::Bytes movie) {
        // The bytes are kept in the fixture so they stay alive for the rest of the test;
        // OpenBuffer returns 0 on failure.
        data = std::move(movie);
        ASSERT_NE(doc.OpenBuffer(data.data(), static_cast<unsigned>(data.size()), nullptr, nullptr,
                                 nullptr, nullptr, 0, 0),
                  0u);
    }

    swf::Bytes data;
};

TEST_F(LoadedControls, StartSoundsBecomePairedRecordsOfTheirTimelines) {
    // Frame 1 starts sound 1 with loop field 300, and the SyncStop at frame 2 closes it. The
    // sprite adds a start on its own timeline 2, and the start of undefined sound 9 at frame 3
    // leaves no record. Frames count from 1 here.
    Open(swf::movie(8,
                    {DefineSound(1), StartSound(1, kHasLoops, 300), kShowFrame,
                     StartSound(1, kSyncStop), kShowFrame,
                     DefineSprite(2, 1, {StartSound(1, 0), kShowFrame}),
                     StartSound(9, 0) /* no such sound */, kShowFrame},
                    3));
    ASSERT_EQ(Frame(0, 1).size(), 1u);
    const object_ctrl_s* start = Frame(0, 1)[0];
    EXPECT_EQ(start->characterId, 1);
    EXPECT_EQ(start->loops, 44) << "the low 8 bits of 300";
    EXPECT_EQ(start->volume, 100u);
    EXPECT_EQ(start->fromFile, 1);
    ASSERT_NE(start->tag, nullptr);
    EXPECT_EQ(start->tag->code, 15);
    EXPECT_EQ(start->endFrame, 2);
    ASSERT_EQ(Frame(0, 2).size(), 1u);
    EXPECT_EQ(Frame(0, 2)[0]->startFrame, 1);
    EXPECT_TRUE(Frame(0, 3).empty());

    ASSERT_EQ(Frame(2, 1).size(), 1u);
    EXPECT_EQ(Frame(2, 1)[0]->timelineId, 2);
    EXPECT_EQ(Frame(2, 1)[0]->tag, nullptr) << "a sprite's child record does not outlive the load";
}

// QXF keeps the volume in the high byte of the loop field and the loop count in its low byte;
// SWF output keeps only the loop count.
TEST_F(LoadedControls, QxfLoopFieldSurvivesAndSwfKeepsTheLoopCount) {
    // The loop field 0x5003 gives volume 0x50 and loop count 3. The vibration start 562 with value
    // 7 at frame 1 pairs with the 563 stop at frame 2.
    Open(AsQXF(swf::movie(8,
                          {DefineSound(1), StartSound(1, kHasLoops, 0x5003),
                           swf::tag(562, swf::u16le(7)), kShowFrame, swf::tag(563, {}), kShowFrame},
                          2)));
    ASSERT_EQ(Frame(0, 1).size(), 2u);
    EXPECT_EQ(Frame(0, 1)[0]->volume, 0x50u);
    EXPECT_EQ(Frame(0, 1)[0]->loops, 3);
    EXPECT_EQ(Frame(0, 1)[1]->ctrlClass, kCtrlClassVibration);
    EXPECT_EQ(Frame(0, 1)[1]->endFrame, 2);
    ASSERT_EQ(Frame(0, 2).size(), 1u);

    OutputAs(kFileTypeQXF);
    // QXF writes the start with 0x50 in place of the default volume byte, then the vibration
    // start. Frame 2 holds only the vibration stop.
    EXPECT_EQ(WriteFrame(0, 0, 1), (Bytes{0xC5, 0x03, 0x01, 0x00, 0x14, 0x03, 0x50, 0x80, 0x8C}));
    EXPECT_EQ(WriteFrame(0, 0, 2), (Bytes{0xC0, 0x8C}));
    doc.ResetSkipModeAllObjectCtrlTags(2);
    OutputAs(kFileTypeSWF);
    // SWF keeps the loop count, writes 0 in the volume byte and drops vibrations, so frame 2
    // writes nothing.
    EXPECT_EQ(WriteFrame(0, 0, 1), (Bytes{0xC5, 0x03, 0x01, 0x00, 0x14, 0x03, 0x00}));
    EXPECT_TRUE(WriteFrame(0, 0, 2).empty());
}

TEST_F(LoadedControls, LoadingAnotherMovieReplacesTheRecords) {
    // After the second open, the first movie's frame-1 record is gone and only the new one at
    // frame 2 remains.
    Open(swf::movie(8, {DefineSound(1), StartSound(1, 0), kShowFrame}));
    Open(swf::movie(8, {kShowFrame, DefineSound(1), StartSound(1, 0), kShowFrame}, 2));
    EXPECT_TRUE(Frame(0, 1).empty());
    EXPECT_EQ(Frame(0, 2).size(), 1u);
}

// --- Real movies ---

// Walks written control tags: every record is a StartSound or vibration tag with a short
// header, and the records fill the bytes exactly.
bool AreControlTags(const Bytes& written) {
    const uint8_t* at = written.data();
    const uint8_t* const end = written.data() + written.size();
    swf::TagRecord record;
    // Reads while at least a tag header's 2 bytes remain. A single leftover byte leaves at short
    // of end, so the walk fails.
    while (end - at >= 2) {
        if (!swf::readTagRecord(at, end, record) || record.header.headerBytes != 2 ||
            !CHalvane::IsObjectCtrlTag(record.header.code))
            return false;
        at = record.next();
    }
    return at == end;
}

TEST(FrameControlsCorpus, ControlsOfRealMoviesAreWrittenWithinTheirSpace) {
    TARVO_REQUIRE_CORPUS();
    std::vector<std::filesystem::path> movies = swf::corpusMovies("swf-tags");
    for (const std::filesystem::path& path : swf::corpusMovies("avm1"))
        movies.push_back(path);
    unsigned moviesWithStarts = 0;
    for (const std::filesystem::path& path : movies) {
        SCOPED_TRACE(path.filename().string());
        swf::Bytes data = swf::readFile(path);
        CHalvane doc;
        // Movies that OpenBuffer refuses are skipped.
        if (doc.OpenBuffer(data.data(), static_cast<unsigned>(data.size()), nullptr, nullptr,
                           nullptr, nullptr, 0, 0) == 0)
            continue;
        unsigned loadedStarts = 0;
        for (const tag_data_s* tag : *doc.GetTagsPtr())
            loadedStarts += tag->code == 15 && doc.GetSoundTag(tag->characterId) ? 1 : 0;
        std::vector<object_ctrl_s*> sounds;
        EXPECT_EQ(doc.GetSoundControlList(&sounds, 0) > 0, loadedStarts > 0);
        moviesWithStarts += loadedStarts > 0 ? 1 : 0;

        for (uint8_t fileType : {kFileTypeSWF, kFileTypeQXF}) {
            SCOPED_TRACE(testing::Message() << "file type " << +fileType);
            doc.GetOutputFileHeaderPtr()->fileType = fileType;
            const unsigned counted = doc.GetObjectCtrlTagsLength(fileType == kFileTypeQXF);
            size_t written = 0;
            for (auto& [timelineId, frames] : *doc.GetObjCtrlList()) {
                for (auto& [frame, records] : *frames) {
                    // Sixteen bytes beyond the count, so a frame that writes more than counted
                    // shows up in the total instead of stopping at the buffer's end.
                    Bytes out(counted + 16);
                    uint8_t* end = doc.WriteCtrlTagsOnFrame(out.data(), timelineId, 0, frame, 0);
                    out.resize(static_cast<size_t>(end - out.data()));
                    EXPECT_TRUE(AreControlTags(out));
                    written += out.size();
                }
            }
            // An upper bound rather than equality, since records of sounds left out of the output
            // are counted but not written.
            EXPECT_LE(written, counted);
            doc.ResetSkipModeAllObjectCtrlTags(2);
        }
    }
    EXPECT_GT(moviesWithStarts, 0u) << "the corpus has a movie that starts a sound";
}

// Flash writes a looping start as SyncNoMultiple with a loop count: the SWF control tag made from
// its record is the loaded tag byte for byte.
TEST(FrameControlsCorpus, FlashLoopingStartIsWrittenAsLoaded) {
    TARVO_REQUIRE_CORPUS();
    const std::filesystem::path path = swf::corpusDir() / "swf-tags" / "DefineSound.swf";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "no DefineSound.swf in the corpus";
    swf::Bytes data = swf::readFile(path);
    CHalvane doc;
    ASSERT_NE(doc.OpenBuffer(data.data(), static_cast<unsigned>(data.size()), nullptr, nullptr,
                             nullptr, nullptr, 0, 0),
              0u);
    const tag_data_s* loaded = nullptr;
    for (const tag_data_s* tag : *doc.GetTagsPtr())
        loaded = tag->code == 15 ? tag : loaded;
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->length, 5u);
    ASSERT_EQ(loaded->body[2], 0x14) << "SyncNoMultiple and HasLoops";

    doc.GetOutputFileHeaderPtr()->fileType = kFileTypeSWF;
    Bytes out(64);
    CHalvane::ObjCtrlFrameMap* frames = doc.GetFrameByObjCtrlsList(0);
    ASSERT_NE(frames, nullptr);
    ASSERT_EQ(frames->size(), 1u);
    uint8_t* end = doc.WriteCtrlTagsOnFrame(out.data(), 0, 0, frames->begin()->first, 0);
    out.resize(static_cast<size_t>(end - out.data()));
    // The same two header bytes as the 5-byte StartSound rows above, followed by the loaded body
    // unchanged.
    Bytes expected = {0xC5, 0x03};
    expected.insert(expected.end(), loaded->body, loaded->body + loaded->length);
    EXPECT_EQ(out, expected);
}

} // namespace
