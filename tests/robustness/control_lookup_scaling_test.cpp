// Movies that place, remove, start and stop one thing tens of thousands of times: opening them
// must stay linear in their size; so must filing tens of thousands of records into one frame. Each
// event closes, or looks for, the newest or oldest open record of its kind, which a scan of every
// record filed so far would make quadratic. Each test times the same work at two sizes in the
// thread's CPU time: 32 times the records must take well under the 1024 times of a scan.

#include "CHalvane.h"
#include "ObjectControl.h"
#include "cpu_scaling.h"
#include "scaling_movies.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace tarvo::test;

// The quadratic scans took minutes at the large sizes, so that at the small ones the scan
// already outweighs the linear work. Frame numbers and ids are 16 bits.
constexpr unsigned kLargeCount = 50000;
constexpr unsigned kLargeCharacters = 60000;

struct ScalingCase {
    std::string name;
    Bytes (*movie)(unsigned frames);
    uint32_t ctrlClass;
    bool inDisplayItems; // filed in the image-display map, else in the object-control map
};

void PrintTo(const ScalingCase& c, std::ostream* out) {
    *out << c.name;
}

class ControlLookupScaling : public testing::TestWithParam<ScalingCase> {};

// The CPU seconds of opening the case's movie of frames frames, one record filed per frame.
double openSeconds(const ScalingCase& c, unsigned frames) {
    Bytes file = c.movie(frames);
    CHalvane document;
    unsigned int result = 0;
    const ThreadCpuStopwatch open;
    const unsigned opened = document.OpenBuffer(file.data(), static_cast<unsigned>(file.size()),
                                                nullptr, nullptr, &result, nullptr, 0, 0);
    const double seconds = open.Seconds();
    EXPECT_NE(opened, 0u);
    CHalvane::ObjCtrlVector records;
    CHalvane::ObjCtrlMap* map =
        c.inDisplayItems ? document.GetImageDispList() : document.GetObjCtrlList();
    EXPECT_EQ(document.GetObjectControlList(map, &records, 0, c.ctrlClass),
              static_cast<int>(frames));
    return seconds;
}

TEST_P(ControlLookupScaling, OpensInLinearTime) {
    const ScalingCase& c = GetParam();
    EXPECT_TRUE(GrowsLinearly(
        MeasureScaling(kLargeCount, [&](unsigned frames) { return openSeconds(c, frames); })));
}

// A removal closes each placement, one frame after the other; a stop with no start before it
// looks through every earlier frame for one.
INSTANTIATE_TEST_SUITE_P(
    ManyEvents, ControlLookupScaling,
    testing::Values(ScalingCase{"PlaceAndRemoveOneSprite", placeAndRemoveMovie, kCtrlClassSprite,
                                true},
                    ScalingCase{"VibrationStopsWithoutStarts", vibrationStopsMovie,
                                kCtrlClassVibration, false}),
    [](const testing::TestParamInfo<ScalingCase>& info) { return info.param.name; });

// Authoring files one record per placed character, each after asking whether its frame already
// holds that event: a frame of tens of thousands of characters must not be scanned per record.
// Ids are 16 bits, so the events differ by character and by the bitmap that their source shows.
struct OneFrameCase {
    const char* name;
    bool displayItems; // movie clips placed, else sounds started
};

void PrintTo(const OneFrameCase& c, std::ostream* out) {
    *out << c.name;
}

class OneFrameScaling : public testing::TestWithParam<OneFrameCase> {};

// The CPU seconds of filing characters events of each of the sources into one frame, then
// filing every seventh of them again, which finds each.
double fileIntoOneFrame(bool displayItems, unsigned characters) {
    constexpr uint16_t kSources = 3;
    constexpr uint16_t kFrame = 1;
    CHalvane document;
    tag_data_s sources[kSources] = {};
    for (uint16_t s = 0; s < kSources; ++s)
        sources[s].bitmapId1 = static_cast<uint16_t>(s + 1);
    auto file = [&](uint16_t id, tag_data_s* source) {
        if (displayItems)
            document.AddObjectControlInfoOnFrame(document.GetImageDispList(), 0, id, id, source,
                                                 kFrame, 0, kCtrlClassSprite, 1, 0, 0, 0, 0);
        else
            document.AddSoundPlayStart(source, 0, id, kFrame, 0, 0, 0);
    };
    const ThreadCpuStopwatch filing;
    for (tag_data_s& source : sources)
        for (unsigned i = 1; i <= characters; ++i)
            file(static_cast<uint16_t>(i), &source);
    for (unsigned i = 1; i <= characters; i += 7)
        file(static_cast<uint16_t>(i), &sources[i % kSources]);
    const double seconds = filing.Seconds();

    CHalvane::ObjCtrlMap* map =
        displayItems ? document.GetImageDispList() : document.GetObjCtrlList();
    EXPECT_EQ(map->at(0)->at(kFrame)->size(), size_t{characters} * kSources);
    document.FreeAllObjectCtrlTags(document.GetImageDispList());
    document.FreeAllObjectCtrlTags();
    return seconds;
}

TEST_P(OneFrameScaling, FilesEachRecordInConstantTime) {
    const bool displayItems = GetParam().displayItems;
    EXPECT_TRUE(GrowsLinearly(MeasureScaling(kLargeCharacters, [&](unsigned characters) {
        return fileIntoOneFrame(displayItems, characters);
    })));
}

INSTANTIATE_TEST_SUITE_P(ManyCharacters, OneFrameScaling,
                         testing::Values(OneFrameCase{"PlacedMovieClips", true},
                                         OneFrameCase{"StartedSounds", false}),
                         [](const testing::TestParamInfo<OneFrameCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
