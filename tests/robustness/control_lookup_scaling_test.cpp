// Movies that place, remove, start and stop one thing tens of thousands of times: opening them
// must stay linear in their size; so must filing tens of thousands of records into one frame. Each
// event closes, or looks for, the newest or oldest open record of its kind, which a scan of every
// record filed so far would make quadratic.

#include "CHalvane.h"
#include "ObjectControl.h"
#include "sanitizer_build.h"
#include "swf_builder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace tarvo::test;

constexpr unsigned kRepeats = 50000;
constexpr uint16_t kSpriteId = 1;
constexpr uint16_t kDepth = 1;

// Generous: a linear open takes a fraction of it, a quadratic one minutes.
constexpr double kOpenSeconds = kUnderAddressSanitizer ? 30.0 : 5.0;

const Bytes kShowFrame = tag(1, {});

Bytes emptySprite() {
    return tag(39, concat({u16le(kSpriteId), u16le(1), kShowFrame, tag(0, {})}));
}

// PlaceObject2 with only a character and a depth.
Bytes placeSprite() {
    return tag(26, concat({bytes({0x02}), u16le(kDepth), u16le(kSpriteId)}));
}

Bytes removeDepth() {
    return tag(28, u16le(kDepth));
}

Bytes vibrationStop() {
    return tag(563, {});
}

struct ScalingCase {
    std::string name;
    Bytes definitions;
    std::vector<Bytes> frameTags; // repeated, each repetition followed by a ShowFrame
    uint32_t ctrlClass;
    bool inDisplayItems; // filed in the image-display map, else in the object-control map
};

// The body of a movie of kRepeats frames, built once: the builder's initializer list would
// copy it per tag.
Bytes repeatedMovie(const ScalingCase& c) {
    Bytes tags = c.definitions;
    for (unsigned i = 0; i < kRepeats; ++i) {
        for (const Bytes& frameTag : c.frameTags)
            tags.insert(tags.end(), frameTag.begin(), frameTag.end());
        tags.insert(tags.end(), kShowFrame.begin(), kShowFrame.end());
    }
    return movie(8, {tags}, static_cast<uint16_t>(kRepeats));
}

void PrintTo(const ScalingCase& c, std::ostream* out) {
    *out << c.name;
}

class ControlLookupScaling : public testing::TestWithParam<ScalingCase> {};

TEST_P(ControlLookupScaling, OpensInLinearTime) {
    const ScalingCase& c = GetParam();
    Bytes file = repeatedMovie(c);
    CHalvane document;
    unsigned int result = 0;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_NE(document.OpenBuffer(file.data(), static_cast<unsigned>(file.size()), nullptr, nullptr,
                                  &result, nullptr, 0, 0),
              0u);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took.count(), kOpenSeconds) << file.size() << " bytes";

    CHalvane::ObjCtrlVector records;
    CHalvane::ObjCtrlMap* map =
        c.inDisplayItems ? document.GetImageDispList() : document.GetObjCtrlList();
    EXPECT_EQ(document.GetObjectControlList(map, &records, 0, c.ctrlClass),
              static_cast<int>(kRepeats));
}

// A removal closes each placement, one frame after the other; a stop with no start before it
// looks through every earlier frame for one. Frame numbers are 16 bits: both stay below 65536.
INSTANTIATE_TEST_SUITE_P(ManyEvents, ControlLookupScaling,
                         testing::Values(ScalingCase{"PlaceAndRemoveOneSprite",
                                                     emptySprite(),
                                                     {placeSprite(), removeDepth()},
                                                     kCtrlClassSprite,
                                                     true},
                                         ScalingCase{"VibrationStopsWithoutStarts",
                                                     {},
                                                     {vibrationStop()},
                                                     kCtrlClassVibration,
                                                     false}),
                         [](const testing::TestParamInfo<ScalingCase>& info) {
                             return info.param.name;
                         });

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

TEST_P(OneFrameScaling, FilesEachRecordInConstantTime) {
    constexpr unsigned kCharacters = 60000;
    constexpr uint16_t kSources = 3;
    constexpr uint16_t kFrame = 1;
    CHalvane document;
    tag_data_s sources[kSources] = {};
    for (uint16_t s = 0; s < kSources; ++s)
        sources[s].bitmapId1 = static_cast<uint16_t>(s + 1);
    auto file = [&](uint16_t id, tag_data_s* source) {
        if (GetParam().displayItems)
            document.AddObjectControlInfoOnFrame(document.GetImageDispList(), 0, id, id, source,
                                                 kFrame, 0, kCtrlClassSprite, 1, 0, 0, 0, 0);
        else
            document.AddSoundPlayStart(source, 0, id, kFrame, 0, 0, 0);
    };
    const auto started = std::chrono::steady_clock::now();
    for (tag_data_s& source : sources)
        for (unsigned i = 1; i <= kCharacters; ++i)
            file(static_cast<uint16_t>(i), &source);
    // Filing the same events again finds each of them.
    for (unsigned i = 1; i <= kCharacters; i += 7)
        file(static_cast<uint16_t>(i), &sources[i % kSources]);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took.count(), kOpenSeconds);

    CHalvane::ObjCtrlMap* map =
        GetParam().displayItems ? document.GetImageDispList() : document.GetObjCtrlList();
    EXPECT_EQ(map->at(0)->at(kFrame)->size(), size_t{kCharacters} * kSources);
    document.FreeAllObjectCtrlTags(document.GetImageDispList());
    document.FreeAllObjectCtrlTags();
}

INSTANTIATE_TEST_SUITE_P(ManyCharacters, OneFrameScaling,
                         testing::Values(OneFrameCase{"PlacedMovieClips", true},
                                         OneFrameCase{"StartedSounds", false}),
                         [](const testing::TestParamInfo<OneFrameCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
