/*
 * Tests how CSWFButton assembles a button tag body: the id, a one-byte menu flag, the u16 action
 * offset, the shape records ended by a zero byte, and then the condition actions. The fixture
 * allocates one button per test and frees it at the end. It writes the button for a given SWF
 * version into a malloc'd body, which it copies and frees.
 */
#include "records/swf_button.h"

#include "swf_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using Bytes = std::vector<uint8_t>;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::u16le;

struct ButtonFixture : ::testing::Test {
    SWFButton_s* button = CSWFButton::AllocButton();
    ~ButtonFixture() override { CSWFButton::FreeButton(button); }

    Bytes body(int version) {
        uint8_t* out = nullptr;
        const int size = CSWFButton::WriteButtonTagBody(&out, button, version);
        Bytes result(out, out + size);
        std::free(out);
        return result;
    }
};

// flags, character id, depth, identity MATRIX, identity CXFORMWITHALPHA
Bytes record(uint8_t flags, uint16_t id, uint16_t depth) {
    return concat({bytes({flags}), u16le(id), u16le(depth), bytes({0x00, 0x00})});
}

TEST_F(ButtonFixture, EmptyButton) {
    button->id = 5;
    // Id 5, a zero menu byte, an action offset of 0 with no condition actions, and the zero byte
    // that ends the records. Writing also sets the tag code to 34.
    EXPECT_EQ(body(8), bytes({0x05, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(button->code, 34u);
}

TEST_F(ButtonFixture, RecordsWithoutDepthAreNumberedFromVersion5) {
    button->id = 1;
    CSWFButton::AddButtonShapeRecord(button, 3, 0x01);
    CSWFButton::AddButtonShapeRecord(button, 4, 0x08);
    const Bytes head = concat({u16le(1), bytes({0}), u16le(0)});
    // Version 8 numbers the depths 1 and 2 in the order the records were added; version 4 leaves
    // them at 0.
    EXPECT_EQ(body(8), concat({head, record(0x01, 3, 1), record(0x08, 4, 2), bytes({0})}));
    EXPECT_EQ(body(4), concat({head, record(0x01, 3, 0), record(0x08, 4, 0), bytes({0})}));
}

TEST_F(ButtonFixture, ConditionActionsFollowTheActionOffset) {
    button->id = 2;
    // Only the low byte of trackAsMenu is written: 0x101 gives 0x01.
    button->trackAsMenu = 0x101;
    CSWFButton::AddButtonShapeRecord(button, 3, 0x0F);
    uint8_t first[] = {1, 2, 3, 4, 5};
    uint8_t second[] = {9};
    SWFASCodeItem_s press = {0, 0, 5, first, nullptr, 0};
    SWFASCodeItem_s over = {0, 0x10, 1, second, nullptr, 0};
    EXPECT_EQ(CSWFButton::AddButtonCondAction(button, &press), 1);
    EXPECT_EQ(press.eventFlags, 8u); // the release, for an item without a condition
    // The offset counts from its own field: 2 for the field, 7 for the record and 1 for the ending
    // byte make 10. A lone or last condition action has a size of 0.
    EXPECT_EQ(body(8), concat({u16le(2), bytes({0x01}), u16le(10), record(0x0F, 3, 1), bytes({0}),
                               u16le(0), u16le(8), Bytes(first, first + 5)}));
    CSWFButton::AddButtonCondAction(button, &over);
    // With a second item, the first one's size becomes 9: its size field, its condition and its
    // five bytes.
    EXPECT_EQ(body(8),
              concat({u16le(2), bytes({0x01}), u16le(10), record(0x0F, 3, 1), bytes({0}), u16le(9),
                      u16le(8), Bytes(first, first + 5), u16le(0), u16le(0x10), bytes({9})}));
}

// A record with the filter-list flag always carries the count byte of its FILTERLIST.
TEST_F(ButtonFixture, FilterFlagWithoutFiltersWritesACountOfZero) {
    button->id = 1;
    SWFButtonRecord_s* shape = CSWFButton::AddButtonShapeRecord(button, 3, 0x11);
    CSWFButton::SetButtonRecordBlendMode(shape, 5);
    // Setting a blend mode adds 0x20 to the flags, so 0x11 becomes 0x31; the record is followed by
    // the filter count 0 and then the blend mode 5.
    EXPECT_EQ(shape->flags, 0x31);
    EXPECT_EQ(body(8), concat({u16le(1), bytes({0}), u16le(0), record(0x31, 3, 1), bytes({0, 5}),
                               bytes({0})}));
}

TEST_F(ButtonFixture, RecordOwnsItsFilters) {
    SWFButtonRecord_s* shape = CSWFButton::AddButtonShapeRecord(button, 3, 0x11);
    auto* filter = static_cast<SWFFilter_s*>(std::calloc(1, sizeof(SWFFilter_s)));
    filter->filterId = kFilterBlur;
    // The calloc'd filter is handed to the record; the fixture frees only the button.
    CSWFButton::AddButtonRecordFilter(shape, filter);
    const Bytes out = body(8);
    EXPECT_EQ(out[5 + 7], 1); // filter count after the record's fixed part
    EXPECT_EQ(out[5 + 8], kFilterBlur);
}

// A filter of an id SWF does not define cannot be written: the button makes no body rather
// than one that loses the filter or announces it without its bytes.
TEST_F(ButtonFixture, AFilterOfAnUnknownIdMakesNoBody) {
    SWFButtonRecord_s* shape = CSWFButton::AddButtonShapeRecord(button, 3, 0x11);
    auto* filter = static_cast<SWFFilter_s*>(std::calloc(1, sizeof(SWFFilter_s)));
    filter->filterId = 8;
    CSWFButton::AddButtonRecordFilter(shape, filter);
    // out starts as a non-null value so the test can see the failed write set it to null.
    uint8_t* out = reinterpret_cast<uint8_t*>(this);
    EXPECT_EQ(CSWFButton::WriteButtonTagBody(&out, button, 8), 0);
    EXPECT_EQ(out, nullptr);
}

TEST_F(ButtonFixture, CompilingScriptIsNotAvailable) {
    char script[] = "stop();";
    // The call returns 0 and adds no condition action.
    EXPECT_EQ(CSWFButton::AddButtonActionScript(button, script, 7), 0);
    EXPECT_TRUE(button->conditions->empty());
}

} // namespace
