// The clip actions of every placement a movie is written with take the form of the version it
// is written at: 16-bit event flags before SWF 6, 32-bit from 6 on. That holds for the
// document's own placements, on the main timeline and in the sprites it packs, and for those of
// merged movies of another version than the document's.

#include "CHalvane.h"
#include "SWFPlacementRecords.h"
#include "clip_events.h"
#include "document_fixtures.h"
#include "written_movie_checks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using clip_events::ClipEvent;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::u16le;
using tarvo::test::u32le;
using writer_test::Bytes;

constexpr uint16_t kShowFrame = 1;
constexpr uint16_t kPlaceObject2 = 26;
constexpr uint16_t kDefineSprite = 39;
constexpr uint32_t kOnLoad = 1;
const Bytes kStop = {0x07, 0x00};

// One clip action on load that stops the clip, in the form of the version.
Bytes clipActions(uint8_t version) {
    if (version >= 6)
        return concat({u16le(0), u32le(kOnLoad), u32le(kOnLoad), u32le(2), kStop, u32le(0)});
    return concat({u16le(0), u16le(kOnLoad), u16le(kOnLoad), u32le(2), kStop, u16le(0)});
}

Bytes placeWithClipActions(uint8_t version, uint16_t id, uint16_t depth) {
    return tarvo::test::tag(kPlaceObject2,
                            concat({bytes({0x82}), u16le(depth), u16le(id), clipActions(version)}));
}

Bytes sprite(uint16_t id, const Bytes& children) {
    return tarvo::test::tag(kDefineSprite, concat({u16le(id), u16le(1), children,
                                                   tarvo::test::tag(kShowFrame, {}), u16le(0)}));
}

// Sprite 1 is empty; sprite 2 places it with clip actions, and the main timeline places
// sprite 2 with clip actions too.
Bytes movieWithClipActions(uint8_t version) {
    return tarvo::test::movie(
        version, {sprite(1, {}), sprite(2, placeWithClipActions(version, 1, 1)),
                  placeWithClipActions(version, 2, 1), tarvo::test::tag(kShowFrame, {})});
}

// Every placement with clip actions of a written movie, main timeline and sprites' children,
// read at the movie's version: each must read whole, as the one stop-on-load event. The result
// is how many there were.
size_t CheckClipActions(const Bytes& written) {
    const unsigned version = written.size() > 3 ? written[3] : 0;
    const written_movie::WrittenMovie movie = written_movie::ReadWritten(written);
    EXPECT_TRUE(movie.valid);
    const std::vector<ClipEvent> expected = {{kOnLoad, kStop}};
    size_t placements = 0;
    for (const written_movie::WrittenTag& tag : movie.tags) {
        if (tag.code != kPlaceObject2)
            continue;
        const auto actions = clip_events::ReadClipActions(tag.body, version);
        if (!actions)
            continue;
        SCOPED_TRACE(testing::Message()
                     << "placement " << placements << " in timeline " << tag.timeline);
        EXPECT_TRUE(actions->whole);
        EXPECT_TRUE(actions->events == expected);
        ++placements;
    }
    return placements;
}

// A new document, or one that opened a movie of the version.
struct Document {
    explicit Document(uint8_t openedVersion) {
        if (!openedVersion)
            return;
        bytes = movieWithClipActions(openedVersion);
        opened = document.OpenBuffer(bytes.data(), static_cast<unsigned>(bytes.size()), nullptr,
                                     nullptr, nullptr, nullptr, 0, 0) != 0;
    }
    Bytes bytes;
    CHalvane document;
    bool opened = true;
};

struct ClipActionList {
    uint8_t code[2] = {0x07, 0x00};
    SWFASCodeItem_s item = {0, kOnLoad, 2, code, nullptr, 0};
    std::vector<SWFASCodeItem_s*> items = {&item};
    SWFActionCompiledList_s list = {kOnLoad, 0, &items};
};

// Writes at 5, at 8 and at 5 again: each write in its own form, and a write changes nothing
// that the next one reads.
void CheckWritesAtBothSidesOfSix(CHalvane& document, size_t expectedPlacements) {
    const _VyRect stage = {0, 0, 11000, 8000};
    Bytes first;
    for (unsigned char version : {5, 8, 5}) {
        SCOPED_TRACE(testing::Message() << "written at " << int{version});
        unsigned char* out = nullptr;
        const unsigned size = document.WriteToBuffer(&out, 0, 0, 0, version, stage, 12.0f, 1);
        ASSERT_GT(size, 0u);
        const Bytes written(out, out + size);
        std::free(out);
        ASSERT_EQ(written[3], version);
        EXPECT_EQ(CheckClipActions(written), expectedPlacements);
        if (first.empty()) {
            first = written;
        } else if (version == 5) {
            EXPECT_EQ(written, first);
        }
    }
}

enum class Authored { MainTimeline, InAClip };

struct AuthoredCase {
    const char* name;
    uint8_t openedVersion; // 0: a new document
    Authored where;
};

// The opened movies hold two placements with clip actions of their own.
TEST(WrittenClipActions, TheDocumentsPlacementsAtTheVersionTheMovieIsWrittenAt) {
    const AuthoredCase cases[] = {
        {"new document, main timeline", 0, Authored::MainTimeline},
        {"new document, clip", 0, Authored::InAClip},
        {"SWF 5 movie, main timeline", 5, Authored::MainTimeline},
        {"SWF 5 movie, clip", 5, Authored::InAClip},
        {"SWF 8 movie, main timeline", 8, Authored::MainTimeline},
        {"SWF 8 movie, clip", 8, Authored::InAClip},
    };
    for (const AuthoredCase& c : cases) {
        SCOPED_TRACE(c.name);
        Document opened(c.openedVersion);
        ASSERT_TRUE(opened.opened);
        CHalvane& document = opened.document;
        ClipActionList actions;
        const unsigned short character = document.GetNextId();
        sprite_tag_s* clip = c.where == Authored::InAClip ? document.StartMovieClip(0, 0) : nullptr;
        ASSERT_NE(document.WritePlaceObjectTagToMovieClip(clip, character, 0, 0, nullptr, nullptr,
                                                          nullptr, &actions.list, nullptr, -1, -1),
                  0);
        if (clip) {
            document.AddShowFrameTag(clip, 1);
            ASSERT_NE(document.EndMovieClip(clip, nullptr, 1, 0, 0, 0, nullptr, nullptr), nullptr);
        }
        document.AddShowFrameTag(nullptr, 1);
        CheckWritesAtBothSidesOfSix(document, c.openedVersion ? 3 : 1);
    }
}

enum class Merge { AddFile, AsSprite };

struct MergeCase {
    const char* name;
    uint8_t openedVersion; // 0: a new document
    uint8_t mergedVersion;
    Merge merge;
    size_t placements; // with clip actions, in every write
};

// AddFile leaves out the merged movie's placements of sprites, keeping its sprites; a merge as
// a sprite keeps them all in the new sprite's body.
TEST(WrittenClipActions, AMergedMoviesPlacementsAtTheVersionTheMovieIsWrittenAt) {
    const MergeCase cases[] = {
        {"SWF 5 into a new document", 0, 5, Merge::AddFile, 1},
        {"SWF 8 into a new document", 0, 8, Merge::AddFile, 1},
        {"SWF 5 as a sprite of a new document", 0, 5, Merge::AsSprite, 2},
        {"SWF 8 as a sprite of a new document", 0, 8, Merge::AsSprite, 2},
        {"SWF 5 into an SWF 8 movie", 8, 5, Merge::AddFile, 3},
        {"SWF 8 into an SWF 5 movie", 5, 8, Merge::AddFile, 3},
        {"SWF 5 as a sprite of an SWF 8 movie", 8, 5, Merge::AsSprite, 4},
        {"SWF 8 as a sprite of an SWF 5 movie", 5, 8, Merge::AsSprite, 4},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Document opened(c.openedVersion);
        ASSERT_TRUE(opened.opened);
        CHalvane& document = opened.document;
        FILE* file = document_test::FileOf(movieWithClipActions(c.mergedVersion));
        ASSERT_NE(file, nullptr);
        const unsigned merged =
            c.merge == Merge::AddFile ? document.AddFile(file) : document.AddFileAsSubSprite(file);
        std::fclose(file);
        ASSERT_NE(merged, 0u);
        CheckWritesAtBothSidesOfSix(document, c.placements);
    }
}

} // namespace
