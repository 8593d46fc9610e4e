// Output settings: format choices against the opened movie, the option record, frame rectangle,
// background, required library version and the high-quality action, made or patched in place.

#include "CHalvane.h"
#include "ExportOption.h"
#include "document_fixtures.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace writer_test;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::cstring;
using tarvo::test::movie;
using tarvo::test::tag;
using tarvo::test::u16le;

// Action tag codes, used to pick the quality tags out of a written movie.
constexpr uint16_t kDoAction = 12;
constexpr uint16_t kDoInitAction = 59;
// The URL of the command that the quality tag carries; the level follows as the target string.
const std::string kQualityURL = "fscommand:setHighQuality";

// A compressed version 6 movie of 24 frames at 12 frames per second.
Bytes CompressedVersion6Movie() {
    const Bytes fields =
        document_test::frameFields(document_test::rectRecord(0, 4000, 0, 3000), 0, 12, 24);
    const Bytes plain =
        document_test::plainMovie("FWS", 6, concat({fields, tag(1, {}), tag(0, {})}));
    // The plain movie is compressed under the "CWS" signature, so the opened header reports it as
    // compressed.
    return document_test::compressMovie(plain, "CWS");
}

// Builds a GetURL action: byte 0x83, the 16-bit little-endian length of both strings, then the URL
// and the target, each with a terminating NUL. With kQualityURL, which is 24 characters, the
// target's first byte sits at 1 + 2 + 25 = 28, the offset the later checks read.
Bytes GetURL(const std::string& url, const std::string& target) {
    const Bytes strings = concat({cstring(url), cstring(target)});
    return concat({bytes({0x83}), u16le(static_cast<uint16_t>(strings.size())), strings});
}

// Copies a tag body by its stored length.
Bytes Body(const tag_data_s* record) {
    return Bytes(record->body, record->body + record->length);
}

// Arguments for SetOutputFormat and the output header fields expected afterwards.
struct FormatCase {
    const char* name;
    unsigned char toQXF;
    signed char compressed, postArea;
    unsigned char version;
    float rate;
    unsigned int frames;
    uint8_t expectedVersion;
    uint16_t expectedRate, expectedFrames;
    uint8_t expectedFileType, expectedCompressed;
};

TEST(OutputSettings, OutputFormatTakesTheOpenedMovieForEveryChoiceLeftOpen) {
    const float infinite = std::numeric_limits<float>::infinity();
    // A compressed or postArea of -1, a version of 0, a rate of 0, a negative, infinite or NaN
    // rate, and a frame count of 0 each take the opened movie's value: version 6, 12 frames per
    // second, 24 frames. Rate and count keep only their low 16 bits, so 70000.9 becomes 4464 and
    // 0x10005 becomes 5.
    const FormatCase cases[] = {
        {"all as opened", 1, -1, -1, 0, 0.0f, 0, 6, 12, 24, 0x02, 1},
        {"all given", 0, 1, 1, 8, 29.97f, 100, 8, 29, 100, 0x31, 1},
        {"plain QXF, negative rate", 1, 0, 0, 7, -3.0f, 5, 7, 12, 5, 0x02, 0},
        {"only the low 16 bits of rate and count", 0, 0, 0, 8, 70000.9f, 0x10005, 8, 4464, 5, 0x01,
         0},
        {"a rate without a value", 0, 0, 0, 8, infinite, 1, 8, 12, 1, 0x01, 0},
        {"a rate that is no number", 0, 0, 0, 8, std::nanf(""), 1, 8, 12, 1, 0x01, 0},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedMovie opened(CompressedVersion6Movie());
        ASSERT_NE(opened.opened, 0u);
        // The last argument is the image format, read back below as 7.
        opened.document.SetOutputFormat(c.toQXF, c.compressed, c.postArea, c.version, c.rate,
                                        c.frames, 7);
        const FlashFileHeader_s* output = opened.document.GetOutputFileHeaderPtr();
        EXPECT_EQ(output->version, c.expectedVersion);
        EXPECT_EQ(output->frameRate, c.expectedRate);
        EXPECT_EQ(output->frameCount, c.expectedFrames);
        EXPECT_EQ(output->fileType, c.expectedFileType);
        EXPECT_EQ(output->compressed, c.expectedCompressed);
        EXPECT_EQ(opened.document.GetOutputImageFormat(), 7u);
    }
}

TEST(OutputSettings, OptionRecordSetsEachChoiceAndANullRecordNone) {
    // Whether QXF is chosen, the two flags that differ between cases, and the encode types and
    // engine features expected.
    struct OptionCase {
        const char* name;
        uint8_t toQXF, reencode, keepStreamSound;
        uint8_t expectedEncodeType;
        uint32_t expectedFeatures;
    };
    // Re-encoding counts only for SWF output: there 0x04 is added to 0x13, giving 0x17, and
    // otherwise 0x13 stays. The 0x200 feature shows up only in the case that has both re-encoding
    // and stream sound.
    const OptionCase cases[] = {
        {"SWF re-encoding its images", 0, 1, 1, 0x17, 0x201},
        {"SWF without re-encoding", 0, 0, 0, 0x13 & ~0x04, 0x001},
        {"QXF ignores the SWF re-encoding flag", 1, 1, 0, 0x13 & ~0x04, 0x001},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedMovie opened(CompressedVersion6Movie());
        CHalvane& document = opened.document;
        // Feature 0x001, set before the record, survives into every expected value.
        document.SetOutputEngineFeatures(0x001);
        // A rectangle set here is replaced by the opened movie's rectangle once the record is
        // applied, as the last check shows.
        document.SetOutputFrameRect(_VyRect{1, 2, 3, 4});
        const FlashFileHeader_s before = *document.GetOutputFileHeaderPtr();
        // A null record changes nothing in the output header, checked byte by byte.
        document.SetOutputOptions(static_cast<export_option_s*>(nullptr));
        EXPECT_EQ(std::memcmp(&before, document.GetOutputFileHeaderPtr(), sizeof before), 0);

        export_option_s options{};
        options.toQXF = c.toQXF;
        options.postArea = 0;
        options.compressed = 1;
        options.version = 8;
        options.frameRate = 30;
        options.frameCount = 50;
        options.writeRequiredVersion = 1;
        options.imageFormat = 22;
        options.soundFormats = 0x4008;
        options.keepStreamSound = c.keepStreamSound;
        options.reencodeSWFImages = c.reencode;
        options.imageEncodeTypes = 0x13;
        options.imageQuality = 40;
        document.SetOutputOptions(&options);
        const FlashFileHeader_s* output = document.GetOutputFileHeaderPtr();
        EXPECT_EQ(output->version, 8);
        EXPECT_EQ(output->frameRate, 30);
        EXPECT_EQ(output->frameCount, 50);
        // Applying the record adds 0x20 to the file type, on top of 0x01 for SWF or 0x02 for QXF.
        EXPECT_EQ(output->fileType, (c.toQXF ? 0x02 : 0x01) | 0x20);
        EXPECT_EQ(document.GetOutputImageFormat(), 22u);
        EXPECT_EQ(document.GetOutputSoundFormat(), 0x4008u);
        EXPECT_EQ(document.IsRequiredLibVersionWrite(), 1);
        EXPECT_EQ(document.GetOutputEncodeType(), c.expectedEncodeType);
        EXPECT_EQ(document.GetOutputEngineFeatures(), c.expectedFeatures);
        const _VyRect& opened_ = document.GetOpenedFileHeaderPtr()->frameRect;
        EXPECT_EQ(std::memcmp(&output->frameRect, &opened_, sizeof opened_), 0);
    }
}

TEST(OutputSettings, FrameRectangleSettersTakeMinMaxPairsAndGettersSkipNullPointers) {
    CHalvane document;
    // Arguments come as xmin, xmax, ymin, ymax, while the rectangle stores xmin, ymin, xmax, ymax.
    document.SetOutputFrameRect(10, 200, 20, 100);
    const _VyRect& rect = document.GetOutputFileHeaderPtr()->frameRect;
    EXPECT_EQ(std::vector<int>({rect.xmin, rect.ymin, rect.xmax, rect.ymax}),
              std::vector<int>({10, 20, 200, 100}));
    int xmax = 0, ymax = 0;
    // Null pointers are skipped, so single coordinates can be read alone.
    document.GetOutputFrameRect(nullptr, &xmax, nullptr, &ymax);
    EXPECT_EQ(xmax, 200);
    EXPECT_EQ(ymax, 100);

    // The canvas size comes back exactly as set, negative values included.
    document.SetOutputCanvasSize(-5, 50, -6, 60);
    int values[4] = {};
    document.GetOutputCanvasSize(&values[0], &values[1], &values[2], &values[3]);
    EXPECT_EQ(std::vector<int>(values, values + 4), std::vector<int>({-5, 50, -6, 60}));
}

// The colour is inserted into the output right after the header only while the insert bit is
// set; the configuration call sets or clears it by whether it is given a colour.
TEST(OutputSettings, BackgroundSettersDecideWhetherTheWriteInsertsTheColour) {
    struct BackgroundCase {
        const char* name;
        // Configures the document's background before the write.
        void (*apply)(CHalvane&);
        bool inserted;
    };
    const BackgroundCase cases[] = {
        {"colour with insert",
         [](CHalvane& d) {
             // A second argument of 1 sets the insert bit along with the colour.
             d.SetBgColor(tagRGB{1, 2, 3}, 1);
         },
         true},
        {"components without insert", [](CHalvane& d) { d.SetBgColor(1, 2, 3, 0); }, false},
        {"insert bit alone",
         [](CHalvane& d) {
             d.SetBgColor(1, 2, 3, 0);
             // Turns on insertion for a colour that was set without it.
             d.SetBgColorAddMode(1);
         },
         true},
        {"configuration with a colour",
         [](CHalvane& d) {
             tagRGB colour{1, 2, 3};
             d.SetOutputConfig(0, 0, 0, 8, _VyRect{0, 0, 10, 10}, 12, 1, 0, &colour);
         },
         true},
        {"configuration without one",
         [](CHalvane& d) {
             d.SetBgColor(1, 2, 3, 1);
             // A configuration without a colour clears an insert bit that was set earlier.
             d.SetOutputConfig(0, 0, 0, 8, _VyRect{0, 0, 10, 10}, 12, 1, 0, nullptr);
         },
         false},
    };
    for (const BackgroundCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A version 8 movie holding only tag 1, so a code 9 record at the front can only have been
        // inserted by the write.
        OpenedMovie opened(movie(8, {tag(1, {})}));
        c.apply(opened.document);
        const Movie written = ParseMovie(Write(opened.document, 0, 0, 0, 8));
        ASSERT_TRUE(written.valid);
        const bool first = written.records.front().code == 9;
        EXPECT_EQ(first, c.inserted);
        if (first) {
            // The inserted record carries the three colour components in order.
            EXPECT_EQ(written.records.front().body, bytes({1, 2, 3}));
        }
    }
}

TEST(OutputSettings, RequiredVersionTextSplitsAtDots) {
    struct VersionCase {
        const char* text;
        unsigned char major, minor;
        unsigned short build;
    };
    // Parts are split at dots. A missing part gives 0, a part without digits is 0, a fourth part
    // is ignored, and each part keeps only its field's width: 300 becomes 44 and 70000 becomes
    // 4464.
    const VersionCase cases[] = {
        {"1.2.3", 1, 2, 3},           {"4.5", 4, 5, 0}, {"7", 7, 0, 0},
        {"1.2.3.4", 1, 2, 3},         {"", 0, 0, 0},    {"x.9", 0, 9, 0},
        {"300.1.70000", 44, 1, 4464},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.text);
        CHalvane document;
        // Writing 9s first shows that the text replaces every part, including those it lacks.
        document.SetRequiredLibVersion(9, 9, 9, 0);
        std::string text(c.text);
        document.SetRequiredLibVersion(text.data(), 1);
        unsigned char major = 0xFF, minor = 0xFF;
        unsigned short build = 0xFFFF;
        // The return value is the write flag passed with the version, here 1; the check below the
        // loop gets back the flag 0.
        EXPECT_EQ(document.GetRequiredLibVersion(&major, &minor, &build), 1);
        EXPECT_EQ(std::vector<int>({major, minor, build}),
                  std::vector<int>({c.major, c.minor, c.build}));
    }
    CHalvane document;
    document.SetRequiredLibVersion(2, 3, 400, 0);
    lib_version_s version{};
    EXPECT_EQ(document.GetRequiredLibVersion(&version), 0);
    EXPECT_EQ(std::vector<int>({version.major, version.minor, version.build}),
              std::vector<int>({2, 3, 400}));
}

// The output version, the requested level, and the target text expected in the made tag.
struct QualityCase {
    const char* name;
    uint8_t version;
    signed char level;
    const char* target; // null: no tag is made
};

TEST(OutputSettings, HighQualityTagCarriesTheLevelTheOutputVersionKnows) {
    // With version 4, level 2 is written as "1" and level 3 makes no tag. With version 8, 0 to 9
    // are written as that digit, -1 makes no tag, and 12 or -5 are written as "2".
    const QualityCase cases[] = {
        {"version 4 knows only on", 4, 2, "1"},
        {"version 4, another level", 4, 3, nullptr},
        {"out of range acts as 2", 8, 12, "2"},
        {"below -1 acts as 2", 8, -5, "2"},
        {"none", 8, -1, nullptr},
        {"level 0", 8, 0, "0"},
        {"level 9", 8, 9, "9"},
    };
    for (const QualityCase& c : cases) {
        SCOPED_TRACE(c.name);
        CHalvane document;
        document.SetOutputVersion(c.version);
        tag_data_s* made = document.UpdateHighQualityTag(c.level);
        if (!c.target) {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->code, kDoAction);
        // writeState 0 means the tag is written; 1 marks it as skipped, as the next test shows.
        EXPECT_EQ(made->writeState, 0);
        EXPECT_NE(made->flags & kTagHeldOutsideList, 0);
        // The body is the GetURL action followed by a 0 byte that ends the action list.
        EXPECT_EQ(Body(made), concat({GetURL(kQualityURL, c.target), bytes({0})}));
        EXPECT_EQ(document.GetHighQualityTag(), made);
    }
}

TEST(OutputSettings, ADisablingLevelSkipsTheTagAndAnEnablingOneWritesItAgain) {
    CHalvane document;
    document.SetOutputVersion(4);
    tag_data_s* made = document.UpdateHighQualityTag(2);
    ASSERT_NE(made, nullptr);
    // A level that version 4 cannot carry returns the same tag, marked as skipped instead of
    // removed.
    EXPECT_EQ(document.UpdateHighQualityTag(3), made);
    EXPECT_EQ(made->writeState, 1);
    document.SetOutputVersion(8);
    // Once the version allows the level, the same tag is written again, with its target byte at
    // offset 28 patched to '5'.
    EXPECT_EQ(document.UpdateHighQualityTag(5), made);
    EXPECT_EQ(made->writeState, 0);
    EXPECT_EQ(made->body[28], '5');
}

TEST(OutputSettings, QualityByVersionFoldsLevelsToOnOrOffBeforeVersion5) {
    struct ByVersionCase {
        uint8_t version;
        signed char level, stored;
    };
    // Before version 5 every level other than 0 is stored as 2, -1 included; from version 5 on the
    // level is stored as given.
    const ByVersionCase cases[] = {{4, 5, 2}, {4, 0, 0}, {4, -1, 2}, {5, 5, 5}, {8, 0, 0}};
    for (const ByVersionCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + "/" + std::to_string(c.level));
        CHalvane document;
        document.SetOutputVersion(c.version);
        // A second argument of 0 stores the level without making a tag.
        document.SetHighQualityByVersion(c.level, 0);
        EXPECT_EQ(document.GetHighQuality(), c.stored);
        EXPECT_EQ(document.GetHighQualityTag(), nullptr);
    }
    CHalvane document;
    document.SetOutputVersion(8);
    // A second argument of 1 makes the tag at once.
    document.SetHighQuality(3, 1);
    ASSERT_NE(document.GetHighQualityTag(), nullptr);
    EXPECT_EQ(document.GetHighQualityTag()->body[28], '3');
}

// The code and body of the loaded tag, and the offset where the level digit is expected to be
// patched.
struct LoadedQualityCase {
    const char* name;
    uint16_t code;
    Bytes body;
    int patchAt; // -1: the loaded body stays as it was and a tag of our own carries the level
};

// A loaded quality command is patched only where its one-character target really stands; no
// other body is written into, however short or differently laid out.
TEST(OutputSettings, LoadedQualityCommandIsPatchedOnlyWhereItsTargetStands) {
    const Bytes end = bytes({0});
    // The target sits at 28 after a GetURL, whatever the URL's letter case and whatever actions
    // follow, and at 30 in a DoInitAction whose 2-byte sprite id comes first. An empty target
    // leaves a body of 1 + 2 + 25 + 1 = 29 bytes with no end action.
    const LoadedQualityCase cases[] = {
        {"DoAction as made", kDoAction, concat({GetURL(kQualityURL, "1"), end}), 28},
        {"URL in other letter case", kDoAction,
         concat({GetURL("FSCommand:SetHighQuality", "1"), end}), 28},
        {"more actions after it", kDoAction, concat({GetURL(kQualityURL, "1"), bytes({0x06}), end}),
         28},
        {"DoInitAction after its sprite id", kDoInitAction,
         concat({u16le(5), GetURL(kQualityURL, "1"), end}), 30},
        {"empty target, body of 29 bytes", kDoAction, GetURL(kQualityURL, ""), -1},
        {"two-character target", kDoAction, concat({GetURL(kQualityURL, "10"), end}), -1},
    };
    for (const LoadedQualityCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A sprite with id 5 and one frame, so the DoInitAction's sprite id names a defined
        // sprite.
        const Bytes sprite = concat({u16le(5), u16le(1), tag(1, {}), tag(0, {})});
        OpenedMovie opened(movie(8, {tag(39, sprite), tag(c.code, c.body), tag(1, {})}));
        ASSERT_NE(opened.opened, 0u);
        CHalvane& document = opened.document;
        tag_data_s* loaded = document.GetHighQualityTag();
        ASSERT_NE(loaded, nullptr);
        // Opening finds the loaded command and keeps it as the quality tag, its body unchanged.
        ASSERT_EQ(Body(loaded), c.body);
        document.SetOutputVersion(8);
        // Level 2 at version 8 is written as the digit '2'.
        document.SetHighQuality(2, 1);
        tag_data_s* updated = document.GetHighQualityTag();
        Bytes expected = c.body;
        if (c.patchAt >= 0) {
            expected[c.patchAt] = '2';
            EXPECT_EQ(updated, loaded);
        } else {
            // When the body cannot be patched, a tag of the document's own takes over as the
            // quality tag, and the loaded body stays as it was.
            ASSERT_NE(updated, loaded);
            EXPECT_NE(updated->flags & kTagHeldOutsideList, 0);
            EXPECT_EQ(Body(updated), concat({GetURL(kQualityURL, "2"), end}));
        }
        EXPECT_EQ(Body(loaded), expected);

        // The written movie carries the level: in the loaded tag, or ahead of the main list.
        const Movie written = ParseMovie(Write(document, 0, 0, 0, 8));
        ASSERT_TRUE(written.valid);
        std::vector<Bytes> actions;
        for (const Record& record : written.records)
            if (record.code == kDoAction || record.code == kDoInitAction)
                actions.push_back(record.body);
        // A patched tag is the only action written; otherwise the document's tag comes first,
        // followed by the loaded one from the main list.
        const std::vector<Bytes> expectedActions = c.patchAt >= 0
                                                       ? std::vector<Bytes>{expected}
                                                       : std::vector<Bytes>{Body(updated), c.body};
        EXPECT_EQ(actions, expectedActions);
    }
}

TEST(OutputSettings, FreeingTheQualityTagReleasesOnlyATagOfOurOwn) {
    OpenedMovie opened(
        movie(8, {tag(kDoAction, concat({GetURL(kQualityURL, "1"), bytes({0})})), tag(1, {})}));
    CHalvane& document = opened.document;
    ASSERT_NE(document.GetHighQualityTag(), nullptr);
    // Freeing drops the document's reference to a loaded tag, but the tag itself stays first in
    // the main list.
    document.FreeQualityTag();
    EXPECT_EQ(document.GetHighQualityTag(), nullptr);
    ASSERT_EQ(document.GetTagsPtr()->front()->code, kDoAction);

    document.SetOutputVersion(8);
    // A tag the document made is released by the same call, and the reference is cleared.
    ASSERT_NE(document.UpdateHighQualityTag(4), nullptr);
    document.FreeQualityTag();
    EXPECT_EQ(document.GetHighQualityTag(), nullptr);
}

TEST(OutputSettings, ActionOptimisationIsBitZeroOfTheOutputOptions) {
    CHalvane document;
    document.SetOutputOptions(0x10u);
    // Any nonzero value sets only bit 0 and keeps the other bits; 0 clears it.
    document.EnableActionScriptOptimize(7);
    EXPECT_EQ(document.GetOutputOptions(), 0x11u);
    EXPECT_EQ(document.IsActionOptimizeEnabled(), 1);
    document.EnableActionScriptOptimize(0);
    EXPECT_EQ(document.GetOutputOptions(), 0x10u);
}

} // namespace
