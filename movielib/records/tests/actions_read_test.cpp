/*
 * Checks how CFlashParser reads and rewrites action bytes: ParseActionRecord on a single tag
 * record, with a search-and-replace that goes into a converted body, and ParseTag and
 * ParseButtonCondAction on button bodies built by CSWFButton. The helpers build an action as a
 * code byte, a little-endian u16 length and NUL-terminated strings. Each test wraps a body in a
 * TagRecord under a tag code and, where the parser reads through its own input, calls Lend with
 * it. It then compares the resulting body, converted body or flags with a body built directly.
 */
#include "parser_test_owner.h"

#include "CFlashParser.h"
#include "records/swf_button.h"
#include "swf_builder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace parser_test;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::cstring;
using tarvo::test::u16le;

// The length counts the label and its NUL: "intro" gives 8C 06 00 and then six bytes, nine in all.
Bytes gotoLabel(const std::string& label) {
    return concat({bytes({0x8C}), u16le(static_cast<uint16_t>(label.size() + 1)), cstring(label)});
}

// The length covers both strings with their NULs: ("a.swf", "_a") gives 6 + 3 = 9.
Bytes getUrl(const std::string& url, const std::string& target) {
    const Bytes strings = concat({cstring(url), cstring(target)});
    return concat({bytes({0x83}), u16le(static_cast<uint16_t>(strings.size())), strings});
}

// One replacement scenario: the action bytes, the search and replace strings, and the converted
// body expected afterwards.
struct ReplaceCase {
    const char* name;
    Bytes body;
    const char* search;
    const char* replace;
    Bytes expected; // empty: no converted body
};

// Lets gtest print a failing case by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const ReplaceCase& c) {
    return out << c.name;
}

const std::string kLongLabel(65533, 'x'); // an action length of 65534

class ActionReplaceTest : public ::testing::TestWithParam<ReplaceCase> {};

// ParseActionRecord returns 1 whether or not it rewrites, so the converted body and the flags are
// what show a rewrite happened, and the two must agree.
TEST_P(ActionReplaceTest, RebuildsTheFirstAction) {
    const ReplaceCase& c = GetParam();
    CFlashParser parser(nullptr);
    TagRecord record(12, c.body);
    record.Lend(parser);
    char* text1 = nullptr;
    char* text2 = nullptr;
    // Copied into writable strings because the parser takes char pointers.
    std::string search = c.search, replace = c.replace;
    EXPECT_EQ(parser.ParseActionRecord(record.get(), nullptr, nullptr, &text1, &text2,
                                       search.data(), replace.data()),
              1);
    EXPECT_EQ(record.converted(), c.expected);
    // Both flags are set together or not at all; a converted body the record does not own, or one
    // it would never write, fails here.
    EXPECT_EQ(record->flags & (kTagOwnsConvertedBody | kTagWriteConverted),
              c.expected.empty() ? 0 : kTagOwnsConvertedBody | kTagWriteConverted);
}

// GetURLBothStrings replaces "a" in the URL and in the target alike, so the length goes from 9 to
// 11. Shorter shows that every occurrence goes: "a-b-c" becomes "abc" and the length falls from 6
// to 4. In LengthWouldWrap each replaced "xx" adds a byte to a length already at 65534. In
// NoStrings the action's two-byte payload holds no string, so nothing is rewritten.
INSTANTIATE_TEST_SUITE_P(
    Actions, ActionReplaceTest,
    ::testing::Values(
        ReplaceCase{"GotoLabel", concat({gotoLabel("intro"), bytes({0})}), "intro", "opening",
                    concat({gotoLabel("opening"), bytes({0})})},
        ReplaceCase{"GetURLBothStrings", concat({getUrl("a.swf", "_a"), bytes({0})}), "a", "bb",
                    concat({getUrl("bb.swf", "_bb"), bytes({0})})},
        ReplaceCase{"Shorter", gotoLabel("a-b-c"), "-", "", gotoLabel("abc")},
        // A u16 action length cannot hold the longer label: the action stays as it is.
        ReplaceCase{"LengthWouldWrap", gotoLabel(kLongLabel), "xx", "xxx", {}},
        ReplaceCase{"NoStrings", bytes({0x81, 0x02, 0x00, 0x05, 0x00}), "a", "b", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The category starts at 7 so the test sees the parser overwrite it. The quality is the target
// string "12" read as a number, while url and target come back as the two strings themselves.
TEST(ActionRecord, ReadsTheHighQualityCommand) {
    CFlashParser parser(nullptr);
    TagRecord record(12, getUrl("fscommand:sethighquality", "12"));
    record.Lend(parser);
    unsigned category = 7;
    uint8_t quality = 0;
    char* url = nullptr;
    char* target = nullptr;
    parser.ParseActionRecord(record.get(), &category, &quality, &url, &target, nullptr, nullptr);
    EXPECT_EQ(category, 0x00100000u);
    EXPECT_EQ(quality, 12);
    EXPECT_STREQ(url, "fscommand:sethighquality");
    EXPECT_STREQ(target, "12");
}

// A button built by CSWFButton: two records, the first with a filter list and a blend mode,
// and two condition actions.
struct BuiltButton {
    Bytes body;
    // Ids are offset by shift, so that BuiltButton(100) is what the parser should make of
    // BuiltButton(0) after SetOffsetId(100): the button is 1 + shift and the records are 2 + shift
    // and 3 + shift.
    explicit BuiltButton(uint16_t shift) {
        SWFButton_s* button = CSWFButton::AllocButton();
        button->id = static_cast<uint16_t>(1 + shift);
        SWFButtonRecord_s* first =
            CSWFButton::AddButtonShapeRecord(button, static_cast<uint16_t>(2 + shift), 0x11);
        CSWFButton::SetButtonRecordBlendMode(first, 3);
        // Allocated with calloc and handed to the record; afterwards the code frees only the
        // button.
        auto* filter = static_cast<SWFFilter_s*>(std::calloc(1, sizeof(SWFFilter_s)));
        filter->filterId = kFilterGlow;
        CSWFButton::AddButtonRecordFilter(first, filter);
        CSWFButton::AddButtonShapeRecord(button, static_cast<uint16_t>(3 + shift), 0x08);
        Bytes jump = concat({gotoLabel("intro"), bytes({0})});
        Bytes stop = bytes({0x07, 0x00});
        // The items point at the local vectors, which live until after the button is written and
        // freed.
        SWFASCodeItem_s press = {0, 8, static_cast<uint32_t>(jump.size()), jump.data(), nullptr, 0};
        SWFASCodeItem_s over = {0, 1, static_cast<uint32_t>(stop.size()), stop.data(), nullptr, 0};
        CSWFButton::AddButtonCondAction(button, &press);
        CSWFButton::AddButtonCondAction(button, &over);
        uint8_t* out = nullptr;
        // The written body is malloc'd and belongs to the caller, hence the copy into body and the
        // free.
        const int size = CSWFButton::WriteButtonTagBody(&out, button, 8);
        body.assign(out, out + size);
        std::free(out);
        CSWFButton::FreeButton(button);
    }
};

// Reads the u16 action offset that follows the two-byte button id and the one flags byte. The
// offset counts from its own field, so the condition actions begin offset + 3 bytes into the body.
uint16_t actionOffset(const Bytes& body) {
    return static_cast<uint16_t>(body[3] | (body[4] << 8));
}

// subHeaderSize is checked against offset + 3, the bytes before the first condition action.
// checkedIds shows the owner saw the shifted button id first and then each record's id in order.
TEST(ButtonRoundTrip, ParserShiftsEveryRecordOfABuiltButton) {
    CFlashParser parser(nullptr);
    TestOwner owner;
    owner.Install(parser);
    parser.SetOffsetId(100);
    TagRecord record(34, BuiltButton(0).body);
    uint16_t frame = 0;
    parser.ParseTag(record.get(), &frame, 1, 0);
    EXPECT_EQ(record.body(), BuiltButton(100).body);
    EXPECT_EQ(record->characterId, 101);
    EXPECT_EQ(record->subHeaderSize, actionOffset(record.body()) + 3u);
    EXPECT_EQ(owner.checkedIds, (std::vector<uint16_t>{101, 102, 103}));
}

// Replacing the label of the first condition action changes its CondActionSize with it, so
// that the second condition action is still found.
TEST(ButtonRoundTrip, ReplacementKeepsConditionSizesTrue) {
    CFlashParser parser(nullptr);
    const Bytes body = BuiltButton(0).body;
    TagRecord record(34, body);
    const uint16_t offset = actionOffset(body);
    // Points at the first CondActionSize field; the length passed below is what remains of the
    // body from there.
    uint8_t* conditions = record->body + offset + 3;
    std::string search = "intro", replace = "opening";
    parser.ParseButtonCondAction(record.get(), conditions, record->length - (offset + 3), nullptr,
                                 nullptr, nullptr, nullptr, search.data(), replace.data());
    const Bytes converted = record.converted();
    // "intro" to "opening" adds two bytes. Only the condition actions grow, so the records and the
    // action offset stay as they were.
    ASSERT_EQ(converted.size(), body.size() + 2);
    EXPECT_EQ(actionOffset(converted), offset);
    const size_t first = offset + 3;
    const uint16_t oldSize = static_cast<uint16_t>(body[first] | (body[first + 1] << 8));
    const uint16_t newSize = static_cast<uint16_t>(converted[first] | (converted[first + 1] << 8));
    EXPECT_EQ(newSize, oldSize + 2);
    // Following the new size from the first condition must land on the second: a zero size that
    // marks it as the last, condition 1 and the two stop bytes.
    const size_t second = first + newSize;
    EXPECT_EQ(Bytes(converted.begin() + second, converted.end()),
              concat({u16le(0), u16le(1), bytes({0x07, 0x00})}));
}

} // namespace
