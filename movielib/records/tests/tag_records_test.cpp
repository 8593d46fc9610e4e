/*
 * Checks how CSWFInput reads a tag header and body, from short and long headers to its refusal of
 * truncated or overlong input. It also checks the ownership rules that FreeTag and the
 * TagTake/TagLend/TagRelease helpers keep on a tag record's buffers. ReadTag(1, 1) copies the body
 * into an owned buffer, and ReadTag(0, 0) points the body into the caller's bytes. Reader keeps
 * the bytes alive for as long as the input reads them.
 */
#include "CSWFInput.h"

#include "swf_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using tarvo::test::Bytes;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::tag;
using tarvo::test::u32le;

struct Reader {
    // The bytes are moved in before the input is pointed at them, so the pointers refer to this
    // member's storage.
    explicit Reader(Bytes data) : bytes(std::move(data)) {
        input.SetInputBufferPtr(bytes.data(), bytes.data() + bytes.size());
    }
    Bytes bytes;
    CSWFInput input;
};

TEST(ReadTag, HeaderForms) {
    struct Case {
        const char* name;
        Bytes input;
        uint16_t code;
        uint32_t length;
        uint8_t headerSize;
        uint8_t longHeader;
    };
    // The 16-bit little-endian header holds code << 6 | length; a length of 0x3F means a 32-bit
    // length follows, which makes the header 6 bytes.
    const Case cases[] = {
        {"ShowFrame", bytes({0x40, 0x00}), 1, 0, 2, 0},
        {"short DoAction", tag(12, Bytes(62, 0x55)), 12, 62, 2, 0},
        {"long DoAction", concat({bytes({0x3F, 0x03}), u32le(10), Bytes(10, 1)}), 12, 10, 6, 1},
        {"forced long header keeps its form", tag(21, Bytes(5, 0), true), 21, 5, 6, 1},
        {"long length", tag(26, Bytes(63, 0)), 26, 63, 6, 1},
        {"highest code", tag(1023, Bytes(3, 0)), 1023, 3, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reader r(c.input);
        tag_data_s* record = r.input.ReadTag(1, 1);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->code, c.code);
        EXPECT_EQ(record->length, c.length);
        EXPECT_EQ(record->headerSize, c.headerSize);
        EXPECT_EQ(record->longHeader, c.longHeader);
        // A zero-length tag has no body and no ownership flag.
        EXPECT_EQ(record->body == nullptr, c.length == 0);
        EXPECT_EQ(record->flags, c.length ? kTagOwnsBody : 0);
        // The header and body together must use up the whole input.
        EXPECT_EQ(r.input.GetRemainBytes(), 0);
        CSWFInput::FreeTag(record);
    }
}

TEST(ReadTag, RefusesShortAndOverlongInput) {
    // Where a record one change away reads, that change is what the refusal is for.
    struct Case {
        const char* name;
        Bytes input;
        Bytes read; // empty: no record is one change away
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"a single byte", bytes({0x40}), bytes({0x40, 0x00})},
        {"declared length past the input", bytes({0x45, 0x00, 1, 2, 3, 4}), // code 1, length 5
         bytes({0x44, 0x00, 1, 2, 3, 4})},
        {"long header without its length", bytes({0x3F, 0x03, 0x0A, 0x00, 0x00}), {}},
        {"long header with nothing after it", bytes({0x3F, 0x03}), {}},
        {"long length past the input", concat({bytes({0x3F, 0x03}), u32le(11), Bytes(10, 1)}),
         concat({bytes({0x3F, 0x03}), u32le(10), Bytes(10, 1)})},
        {"absurd length", concat({bytes({0x3F, 0x03}), u32le(0x3FFFFFFF)}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reader copying(c.input);
        EXPECT_EQ(copying.input.ReadTag(1, 1), nullptr);
        Reader inPlace(c.input);
        // Both the copying and the in-place forms must refuse the same input.
        EXPECT_EQ(inPlace.input.ReadTag(0, 0), nullptr);
        if (c.read.empty())
            continue;
        // The near-identical input must read, which shows the one changed field is what caused the
        // refusal.
        Reader control(c.read);
        tag_data_s* record = control.input.ReadTag(1, 1);
        EXPECT_NE(record, nullptr) << "the record one change away";
        CSWFInput::FreeTag(record);
    }
}

TEST(ReadTag, InPlaceReadLeavesTheCursorAtTheBody) {
    Reader r(concat({tag(12, bytes({7, 8, 9})), tag(1, {})}));
    tag_data_s* record = r.input.ReadTag(0, 0);
    ASSERT_NE(record, nullptr);
    // The body and the cursor both sit just after the 2-byte header; the in-place read does not
    // move past the body.
    EXPECT_EQ(record->body, r.bytes.data() + 2);
    EXPECT_EQ(r.input.GetInputBufferCurPtr(), r.bytes.data() + 2);
    EXPECT_FALSE(TagOwns(record, kTagOwnsBody));
    CSWFInput::FreeTag(record); // must not free the caller's bytes
    EXPECT_EQ(r.bytes[2], 7);
}

TEST(ReadTag, CopiedBodyCarriesAZeroBytePastItsLength) {
    Reader r(tag(43, bytes({'l', 'a', 'b'}))); // FrameLabel without its NUL
    tag_data_s* record = r.input.ReadTag(1, 1);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->body, r.bytes.data() + 2);
    // The copy holds one zero byte past its length, so GetString ends at "lab" even though the tag
    // has no terminator.
    EXPECT_EQ(record->body[3], 0);
    CSWFInput body;
    body.SetInputBufferPtr(record->body, record->body + record->length);
    unsigned length = 0;
    EXPECT_STREQ(body.GetString(&length), "lab");
    EXPECT_EQ(length, 3u);
    CSWFInput::FreeTag(record);
}

TEST(FreeTag, ReleasesEveryOwnedBufferAndNothingElse) {
    uint8_t borrowed[4] = {1, 2, 3, 4};
    tag_data_s* record = static_cast<tag_data_s*>(std::calloc(1, sizeof(tag_data_s)));
    TagLendBody(record, borrowed, 4);
    TagTakeName(record, CSWFInput::StrDup("name"), 4);
    TagTakePrefix(record, static_cast<uint8_t*>(std::malloc(2)), 2);
    TagTakeConvertedBody(record, static_cast<uint8_t*>(std::malloc(8)), 8);
    record->matrix = static_cast<_VyMatrix*>(std::calloc(1, sizeof(_VyMatrix)));
    record->colorTransform = static_cast<_VyCxform*>(std::calloc(1, sizeof(_VyCxform)));
    // Only the Take calls set flags; the lent body sets none, and the matrix and colour transform
    // carry no flag, so the sanitizer's leak report is what would catch them left unfreed.
    EXPECT_EQ(record->flags, kTagOwnsName | kTagOwnsPrefix | kTagOwnsConvertedBody);
    CSWFInput::FreeTag(record); // the sanitizer build reports leaks and bad frees
    // A null record is accepted.
    CSWFInput::FreeTag(nullptr);
    EXPECT_EQ(borrowed[0], 1);
}

TEST(TagOwnership, ReleasingClearsTheBufferAndItsFlag) {
    tag_data_s record{};
    TagTakeConvertedBody(&record, static_cast<uint8_t*>(std::malloc(3)), 3);
    // The extra mark is set so the check below shows that the release clears it along with the
    // ownership flag.
    record.flags |= kTagConvertedClearMark;
    TagReleaseConvertedBody(&record);
    EXPECT_EQ(record.convertedBody, nullptr);
    EXPECT_EQ(record.convertedLength, 0u);
    EXPECT_EQ(record.flags, 0);
    TagTakeBody(&record, static_cast<uint8_t*>(std::malloc(3)), 3);
    TagTakeBody(&record, static_cast<uint8_t*>(std::malloc(5)), 5); // frees the first one
    EXPECT_EQ(record.length, 5u);
    TagReleaseBody(&record);
    // Releasing the taken body clears its ownership flag.
    EXPECT_EQ(record.flags, 0);
}

TEST(StrDup, CopiesWithTerminator) {
    char* copy = CSWFInput::StrDup("abc");
    EXPECT_STREQ(copy, "abc");
    std::free(copy);
    // Null input still gives an allocated empty string, which the caller must free.
    copy = CSWFInput::StrDup(nullptr);
    EXPECT_STREQ(copy, "");
    std::free(copy);
}

} // namespace
