// Content identifiers (tag 700) and the required library version (tag 800).

#include "CHalvane.h"

#include "case_rows.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using tarvo::test::Bytes;

// The 36-character body expected whenever no id is written.
const std::string kZeros(36, '0');

std::string BodyText(const tag_data_s* tag) {
    return std::string(reinterpret_cast<const char*>(tag->body), tag->length);
}

size_t CountInitial(CHalvane& document, uint16_t code) {
    CHalvane::TagVector* tags = document.GetInitialTagsPtr();
    return static_cast<size_t>(std::count_if(
        tags->begin(), tags->end(), [code](const tag_data_s* tag) { return tag->code == code; }));
}

const tag_data_s* FindInitial(CHalvane& document, uint16_t code) {
    for (const tag_data_s* tag : *document.GetInitialTagsPtr())
        if (tag->code == code)
            return tag;
    return nullptr;
}

// The id is cut to 36 characters with no NUL, and the text to 127 characters. An index past the
// list or below zero gives null. SetCIDInfo replaces the list with a single record, and a null id
// leaves that record's id empty.
TEST(DeviceTagsTest, RecordsKeepTheirLimits) {
    CHalvane document;
    const std::string longId(40, 'I'), longText(200, 'T');
    EXPECT_EQ(document.AddCIDInfo(const_cast<char*>(longId.c_str()),
                                  const_cast<char*>(longText.c_str()), 0),
              1);
    char abc[] = "ABC";
    document.AddCIDInfo(abc, nullptr, 0);
    ASSERT_EQ(document.GetCIDListPtr()->size(), 2u);
    const cidInfo_s* first = document.GetCIDInfo();
    EXPECT_EQ(std::string(first->id, 36), std::string(36, 'I'));
    EXPECT_EQ(std::string(first->text), std::string(127, 'T'));
    EXPECT_EQ(first->flag, 0);
    EXPECT_EQ(std::string(document.GetCIDInfo(1)->id), "ABC");
    EXPECT_EQ(document.GetCIDInfo(2), nullptr);
    EXPECT_EQ(document.GetCIDInfo(-1), nullptr);
    document.SetCIDInfo(nullptr, abc);
    ASSERT_EQ(document.GetCIDListPtr()->size(), 1u);
    EXPECT_EQ(document.GetCIDInfo()->id[0], '\0');
    EXPECT_STREQ(document.GetCIDInfo()->text, "ABC");
}

struct CidCase {
    unsigned char version;
    const char* id; // null: no record
    std::string expected;
};

// The rows show that versions 1 and 4 write the zeros even with an id. Versions 8 and 0 write the
// id padded with NULs to 36. A full 36-character id at version 5 is written as is, and no record
// at version 8 gives the zeros.
TEST(DeviceTagsTest, IdentifierTagByOutputVersion) {
    const CidCase cases[] = {
        {4, "ABC", kZeros},
        {1, "ABC", kZeros},
        {8, nullptr, kZeros},
        {8, "ABC", std::string("ABC") + std::string(33, '\0')},
        {0, "ABC", std::string("ABC") + std::string(33, '\0')},
        {5, "0123456789abcdef0123456789abcdef0123", "0123456789abcdef0123456789abcdef0123"},
    };
    for (const CidCase& c : cases) {
        SCOPED_TRACE(tarvo::test::rowOf(cases, c));
        CHalvane document;
        if (c.id)
            document.SetCIDInfo(const_cast<char*>(c.id), nullptr);
        unsigned char out[64] = {};
        // 38 bytes are a two-byte short header plus the 36-byte body. 700*64+36 = 0xAF24, written
        // low byte first. A null buffer gives null back, and the record is also stored among the
        // initial tags.
        unsigned char* end = document.ConvertCIDInfoToBuffer(out, c.version);
        ASSERT_EQ(end - out, 38) << int(c.version);
        EXPECT_EQ(out[0], 0x24);
        EXPECT_EQ(out[1], 0xAF);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out) + 2, 36), c.expected) << int(c.version);
        EXPECT_EQ(document.ConvertCIDInfoToBuffer(nullptr, c.version), nullptr);
        const tag_data_s* stored = FindInitial(document, 700);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(BodyText(stored), c.expected);
        EXPECT_EQ(stored->headerSize, 2);
    }
}

TEST(DeviceTagsTest, RequiredVersionTagAndOneOfEachAfterRepeatedWrites) {
    CHalvane document;
    tag_data_s* loaded = CHalvane::AllocTag(
        800, 0, 0,
        const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>("\x02\x01\x2C\x01")), 4,
        0, nullptr, 0);
    // The loaded record is freed right after, yet the conversion still yields its four bytes, so
    // the document keeps its own copy.
    document.SetRequiredLibVersion(loaded, 1);
    EXPECT_EQ(loaded->writeState, 1);
    CSWFInput::FreeTag(loaded);
    unsigned char out[8] = {};
    ASSERT_EQ(document.ConvertRequiredLibVersionToBuffer(out) - out, 6);
    // 800*64+4 = 0xC804, low byte first.
    const Bytes expected{0x04, 0xC8, 0x02, 0x01, 0x2C, 0x01};
    EXPECT_EQ(Bytes(out, out + 6), expected);
    document.SetOutputVersion(8);
    // Two writes still leave one 700 tag and one 800 tag among the initial tags, so a repeated
    // write does not add a second copy.
    for (int write = 0; write < 2; ++write)
        EXPECT_TRUE(document.ConvertAllAddedCtrlTags(1));
    EXPECT_EQ(CountInitial(document, 700), 1u);
    EXPECT_EQ(CountInitial(document, 800), 1u);
    EXPECT_EQ(BodyText(FindInitial(document, 800)), std::string("\x02\x01\x2C\x01", 4));
}

struct OutputCase {
    unsigned char version;
    unsigned char write;
    size_t expected800;
};

TEST(DeviceTagsTest, RequiredVersionNeedsVersionThreeAndTheWriteFlag) {
    // Tag 800 appears only from version 3 up and only with the write flag set. Tag 700 appears on
    // every write with 1, and a call with 0 adds nothing.
    const OutputCase cases[] = {{2, 1, 0}, {3, 1, 1}, {8, 0, 0}, {8, 1, 1}};
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(tarvo::test::rowOf(cases, c));
        CHalvane document;
        document.SetRequiredLibVersionWrite(c.write);
        document.SetOutputVersion(c.version);
        EXPECT_TRUE(document.ConvertAllAddedCtrlTags(0));
        EXPECT_EQ(document.GetInitialTagsPtr()->size(), 0u);
        document.ConvertAllAddedCtrlTags(1);
        EXPECT_EQ(CountInitial(document, 700), 1u);
        EXPECT_EQ(CountInitial(document, 800), c.expected800) << int(c.version);
    }
}

// Only the last loaded identifier is kept, cut at its NUL and padded with zeros. Every loaded 700
// and 800 tag has bit 0 of its write state set.
TEST(DeviceTagsTest, LoadedIdentifiersAndRequiredVersionAreNotWrittenAgain) {
    const Bytes fullId(36, 'Z');
    Bytes secondId{'S', 'E', 'C', 0, 'x'};
    writer_test::OpenedMovie opened(
        tarvo::test::movie(8, {tarvo::test::tag(700, fullId), tarvo::test::tag(700, secondId),
                               tarvo::test::tag(800, {3, 0, 7, 0}), tarvo::test::tag(1, {}),
                               tarvo::test::tag(0, {})}));
    ASSERT_TRUE(opened.opened);
    ASSERT_EQ(opened.document.GetCIDListPtr()->size(), 1u);
    EXPECT_EQ(std::string(opened.document.GetCIDInfo()->id, 36),
              std::string("SEC") + std::string(33, '\0'));
    for (const tag_data_s* tag : *opened.document.GetTagsPtr())
        EXPECT_TRUE((tag->code != 700 && tag->code != 800) || (tag->writeState & 1)) << tag->code;
}

// A 36-byte id with no NUL is kept whole.
TEST(DeviceTagsTest, LoadedIdentifierOfAllThirtySixCharacters) {
    const Bytes fullId(36, 'Z');
    writer_test::OpenedMovie opened(tarvo::test::movie(
        8, {tarvo::test::tag(700, fullId), tarvo::test::tag(1, {}), tarvo::test::tag(0, {})}));
    ASSERT_TRUE(opened.opened);
    ASSERT_NE(opened.document.GetCIDInfo(), nullptr);
    EXPECT_EQ(std::string(opened.document.GetCIDInfo()->id, 36), std::string(36, 'Z'));
}

} // namespace
