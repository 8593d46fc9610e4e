// PlaceObject2 tags made by the document: the option record takes the place of the ratio and
// clip depth arguments, a depth of 0 takes the next one, and the tag lands in the main movie or
// in the movie clip under construction.

#include "CHalvane.h"
#include "SWFPlacementRecords.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using tarvo::test::bytes;
using writer_test::Bytes;

// Which writer is called and where the tag should land: the clip writer given null, the clip
// writer given a clip, or the main-movie writer.
enum class Form { ToMovieClipWithoutClip, ToClip, ToMainMovie };

// Writer arguments, the depth the call should return, and the PlaceObject2 body expected.
struct PlacementCase {
    const char* name;
    Form form;
    unsigned short depth;
    unsigned char move;
    std::optional<SWFPlaceObjectOption_s> options;
    int ratio;
    int clipDepth;
    unsigned short expectedDepth;
    Bytes expectedBody;
};

// Lets test output name a case by its label.
void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

// The document's last depth is 2 in every case, and the placed character is 5.
const PlacementCase kCases[] = {
    {"next depth, nothing optional", Form::ToMainMovie, 0, 0, std::nullopt, -1, -1, 3,
     bytes({0x02, 3, 0, 5, 0})},
    {"ratio 0 is present", Form::ToMainMovie, 7, 0, std::nullopt, 0, -1, 7,
     bytes({0x12, 7, 0, 5, 0, 0, 0})},
    {"options replace ratio and clip depth", Form::ToMovieClipWithoutClip, 7, 1,
     SWFPlaceObjectOption_s{5, 9, 0, 0, 0, 0, 0, nullptr}, 3, 4, 7,
     bytes({0x53, 7, 0, 5, 0, 5, 0, 9, 0})},
    {"options without ratio drop the argument's", Form::ToClip, 0, 0,
     SWFPlaceObjectOption_s{-1, -1, 1, 1, 3, 0, 0, nullptr}, 3, 4, 3, bytes({0x02, 3, 0, 5, 0})},
};

class PlacementTags : public testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTags, BodyDepthAndFiling) {
    const PlacementCase& c = GetParam();
    CHalvane document;
    // Two calls leave the last depth at 2, so a depth of 0 is expected to take 3.
    document.GetNextDepth();
    document.GetNextDepth();
    CHalvane::TagVector displayList, defineList;
    // A clip of code 39 whose own lists receive the tag in place of the document's.
    sprite_tag_s clip{};
    clip.code = 39;
    clip.displayList = &displayList;
    clip.defineList = &defineList;
    // An absent record is passed as null. The record's ratio 5 and clip depth 9 replace the
    // arguments 3 and 4, and a record whose ratio and clip depth are -1 leaves both out, even
    // though the arguments give values.
    SWFPlaceObjectOption_s options = c.options.value_or(SWFPlaceObjectOption_s{});
    SWFPlaceObjectOption_s* optionsArg = c.options ? &options : nullptr;

    unsigned short depth = 0;
    switch (c.form) {
    case Form::ToMovieClipWithoutClip:
        // With a null clip the tag goes to the main list, as with the main-movie writer.
        depth = document.WritePlaceObjectTagToMovieClip(static_cast<sprite_tag_s*>(nullptr), 5,
                                                        c.depth, c.move, nullptr, nullptr, nullptr,
                                                        nullptr, optionsArg, c.ratio, c.clipDepth);
        break;
    case Form::ToClip:
        depth = document.WritePlaceObjectTagToMovieClip(&clip, 5, c.depth, c.move, nullptr, nullptr,
                                                        nullptr, nullptr, optionsArg, c.ratio,
                                                        c.clipDepth);
        break;
    case Form::ToMainMovie:
        depth = document.WritePlaceObjectTag(5, c.depth, c.move, nullptr, nullptr, nullptr, nullptr,
                                             optionsArg, c.ratio, c.clipDepth);
        break;
    }
    EXPECT_EQ(depth, c.expectedDepth);
    // Only a depth of 0 moves the last depth on, to 3; an explicit depth leaves it at 2.
    EXPECT_EQ(document.GetLastDepth(), c.depth == 0 ? 3 : 2);

    CHalvane::TagVector& target = c.form == Form::ToClip ? displayList : *document.GetTagsPtr();
    ASSERT_EQ(target.size(), 1u);
    EXPECT_TRUE(defineList.empty());
    // The main list stays empty only when the tag went to the clip.
    EXPECT_EQ(document.GetTagsPtr()->empty(), c.form == Form::ToClip);
    const tag_data_s* placement = target.front();
    EXPECT_EQ(placement->code, 26);
    EXPECT_EQ(placement->characterId, 5);
    EXPECT_EQ(placement->depth, c.expectedDepth);
    // The body is the flags, the 16-bit depth and the 16-bit character id, then ratio and clip
    // depth when their flags are set. 0x01 marks a move, 0x02 the character, 0x10 the ratio and
    // 0x40 the clip depth, so 0x53 carries all four. A ratio of -1 is left out, while 0 is kept.
    EXPECT_EQ(Bytes(placement->body, placement->body + placement->length), c.expectedBody);
    if (c.form == Form::ToClip)
        CSWFInput::FreeTag(displayList.front());
}

INSTANTIATE_TEST_SUITE_P(Forms, PlacementTags, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PlacementCase>& info) {
                             // Case labels contain spaces, so parameter names use the index
                             // instead.
                             return "case" + std::to_string(info.index);
                         });

} // namespace
