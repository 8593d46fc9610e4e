/*
 * Spot-checks CSWFInput's static per-code tables: category masks, define and display-list flags,
 * long-header rules, post-tag references, tags dropped on merge, and lossless pairs. Each table is
 * checked with a list of code and expected-value rows.
 */
#include "CSWFInput.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(TagTables, CategoryDefineAndDisplayListSpotChecks) {
    struct Case {
        int16_t code;
        uint32_t category;
        uint8_t define;
        uint8_t displayList;
    };
    // Codes with no entry, including 16, 1023 and the out-of-range -1 and 2000, fall back to
    // category 0x1 with both flags clear.
    const Case cases[] = {
        {0, 0x1, 0, 1},          {1, 0x1, 0, 1},          {2, 0x1000004, 1, 0},
        {4, 0x2000000, 0, 1},    {5, 0x4000000, 0, 1},    {6, 0x8, 1, 0},
        {9, 0x21000000, 0, 0},   {12, 0x10000, 0, 1},     {14, 0x11000020, 1, 0},
        {15, 0x18000000, 0, 1},  {17, 0x18000100, 0, 1},  {19, 0x18000080, 0, 1},
        {23, 0x1000000, 1, 0},   {39, 0x1000002, 1, 0},   {43, 0x21000000, 0, 1},
        {56, 0x4000, 0, 0},      {59, 0x10000, 0, 0},     {60, 0x61000200, 1, 1},
        {61, 0x60000400, 0, 1},  {76, 0x8000, 0, 0},      {77, 0x8000000, 0, 0},
        {78, 0x1, 1, 0},         {89, 0x1, 0, 1},         {512, 0x1, 0, 0},
        {513, 0x8, 1, 0},        {515, 0x91000020, 1, 0}, {562, 0x8000001, 0, 0},
        {573, 0x80000008, 1, 0}, {576, 0x1, 0, 0},        {700, 0x8000001, 0, 0},
        {800, 0x80000, 0, 0},    {16, 0x1, 0, 0},         {1023, 0x1, 0, 0},
        {-1, 0x1, 0, 0},         {2000, 0x1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CSWFInput::GetTagCategory(c.code), c.category) << c.code;
        EXPECT_EQ(CSWFInput::IsDefineTag(c.code), c.define) << c.code;
        EXPECT_EQ(CSWFInput::IsDisplaylistTag(c.code), c.displayList) << c.code;
    }
}

TEST(TagTables, LongHeaderCodes) {
    struct Case {
        uint16_t code;
        uint32_t length;
        uint8_t expected;
    };
    // Some codes need a long header even with a length of 0; others need one only from a length of
    // 63, as 26 shows at 62 and 63.
    const Case cases[] = {{6, 0, 1},  {19, 1, 1},  {20, 0, 1},  {21, 0, 1}, {35, 0, 1},
                          {36, 0, 1}, {26, 62, 0}, {26, 63, 1}, {1, 0, 0},  {12, 1000, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(CSWFInput::IsLongTag(c.code, c.length), c.expected) << c.code << " " << c.length;
    // The one-argument form gives the same answers as a zero length for these two codes.
    EXPECT_EQ(CSWFInput::IsLongTag(6), 1);
    EXPECT_EQ(CSWFInput::IsLongTag(26), 0);
}

TEST(TagTables, PostTagsAndDropOnMerge) {
    const std::pair<int16_t, int16_t> postTags[] = {{514, 515}, {570, 573}, {571, 574}, {575, 576}};
    for (auto [code, reference] : postTags) {
        SCOPED_TRACE(testing::Message() << "code " << +code);
        int16_t found = 0;
        EXPECT_EQ(CSWFInput::IsPostTag(code, &found), 1);
        EXPECT_EQ(found, reference);
        EXPECT_EQ(CSWFInput::IsPostTag(code), 1);
    }
    int16_t untouched = 42;
    // When the code is not a post tag, the out pointer is left unwritten.
    EXPECT_EQ(CSWFInput::IsPostTag(515, &untouched), 0);
    EXPECT_EQ(untouched, 42);
    for (int16_t code : {69, 77, 86}) {
        SCOPED_TRACE(testing::Message() << "code " << +code);
        EXPECT_EQ(CSWFInput::IsDropTagOnMerge(code), 1);
    }
    EXPECT_EQ(CSWFInput::IsDropTagOnMerge(9), 0);
}

TEST(TagTables, LosslessPairs) {
    struct Case {
        uint16_t code;
        uint16_t pair;
        uint8_t isDevice;
        uint8_t lossless;
    };
    const Case cases[] = {{6, 513, 0, 0},  {21, 513, 0, 0}, {35, 513, 0, 0}, {20, 570, 0, 1},
                          {36, 570, 0, 1}, {512, 21, 1, 0}, {513, 21, 1, 0}, {570, 20, 1, 1},
                          {571, 20, 1, 1}, {573, 20, 1, 1}};
    for (const Case& c : cases) {
        uint16_t pair = 0xFFFF;
        uint8_t isDevice = 0xFF;
        EXPECT_EQ(CSWFInput::IsLosslessTag(c.code, &pair, &isDevice), c.lossless) << c.code;
        EXPECT_EQ(pair, c.pair) << c.code;
        EXPECT_EQ(isDevice, c.isDevice) << c.code;
    }
    uint16_t pair = 0xFFFF;
    uint8_t isDevice = 7;
    // 574 is not lossless: pair is reset to 0, but isDevice keeps its old value.
    EXPECT_EQ(CSWFInput::IsLosslessTag(574, &pair, &isDevice), 0);
    EXPECT_EQ(pair, 0);
    EXPECT_EQ(isDevice, 7);
}

} // namespace
