/*
 * Checks the DefineEditText body that CSWFTextField writes: byte by byte for a default field, and
 * through readEditText for richer ones. writtenBody calls WriteTag and copies the field's buffer,
 * so each test sees exactly the bytes of the latest write. The tests cover which optional fields
 * the flags bring in, how pixel values become twips held to the width of their fields, and how
 * oversized bounds are clamped into the RECT. A movie from the corpus checks that the reader
 * itself follows the published layout.
 */
#include "actionscript/swf_text_field.h"
#include "corpus.h"
#include "edit_text_reader.h"
#include "movie_tags.h"
#include "swf_builder.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using tarvo::test::Bytes;
using tarvo::test::bytes;

namespace {

Bytes writtenBody(CSWFTextField& field) {
    // WriteTag(0) must return 1; a null buffer yields an empty body.
    EXPECT_EQ(field.WriteTag(0), 1);
    const uint8_t* start = field.GetBuffer();
    return start != nullptr ? Bytes(start, start + field.GetBufferSize()) : Bytes();
}

// This is the largest value a SWF RECT coordinate holds. Its 5-bit size field allows at most 31
// signed bits, whose maximum is 2^30 − 1 = 1073741823.
constexpr int32_t kRectLimit = (1 << 30) - 1;

} // namespace

TEST(TextFieldWrite, DefaultFieldBody) {
    CSWFTextField field(7, 3);
    // The RECT byte 0x08 gives each coordinate one bit, all zero, so the rectangle takes 9 bits in
    // 2 bytes. The flags are little-endian 0x302D. With no initial text the body ends at the
    // variable name's NUL.
    EXPECT_EQ(writtenBody(field), bytes({
                                      0x07, 0x00,                         // character id
                                      0x08, 0x00,                         // RECT, all zero
                                      0x2D, 0x30,                         // flags
                                      0x03, 0x00, 0xF0, 0x00,             // font 3, 240 twips
                                      0x00, 0x00, 0x00, 0xFF,             // black, opaque
                                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // align, margins
                                      0x00, 0x28, 0x00,                   // indent, leading 40
                                      0x00,                               // no variable name
                                  }));
}

TEST(TextFieldWrite, FieldWithTextReadsBack) {
    CSWFTextField field(12, 4);
    // 15.5 pixels is 310 twips at 20 twips per pixel. In the same way the margins and indent of 1,
    // 2 and 3 become 20, 40 and 60.
    field.SetFontHeight(15.5f);
    field.SetTextColor(0x10, 0x20, 0x30, 0x80, true);
    field.SetMaxLength(64);
    field.SetAlign(2);
    field.SetLeftMargin(1);
    field.SetRightMargin(2);
    field.SetIndent(3);
    field.SetVariableName("score");
    ASSERT_EQ(field.AddText("a\nbc"), 4);

    const EditTextBody read = readEditText(writtenBody(field));
    ASSERT_TRUE(read.consumedExactly);
    EXPECT_EQ(read.id, 12);
    // Compared with the default flags, the text adds 0x0080 and the max length adds 0x0002.
    EXPECT_EQ(read.flags, 0x302D | 0x0080 | 0x0002);
    EXPECT_EQ(read.bounds.xmin, -40);
    EXPECT_EQ(read.bounds.ymin, -40);
    // The width is 40 + 310 × 4 for the four bytes of "a\nbc", and the height is 40 + 2 × 310 + 40
    // for its two lines.
    EXPECT_EQ(read.bounds.xmax, 40 + 310 * 4);
    EXPECT_EQ(read.bounds.ymax, 40 + 2 * 310 + 40);
    EXPECT_EQ(read.fontId, 4);
    EXPECT_EQ(read.fontHeight, 310);
    EXPECT_EQ(std::vector<uint8_t>(read.color, read.color + 4), bytes({0x10, 0x20, 0x30, 0x80}));
    EXPECT_EQ(read.maxLength, 64);
    EXPECT_EQ(read.align, 2);
    EXPECT_EQ(read.leftMargin, 20);
    EXPECT_EQ(read.rightMargin, 40);
    EXPECT_EQ(read.indent, 60);
    EXPECT_EQ(read.leading, 40);
    EXPECT_EQ(read.variableName, "score");
    EXPECT_EQ(read.initialText, "a\nbc");
}

TEST(TextFieldWrite, FlagsThatAreOffLeaveTheirFieldsOut) {
    CSWFTextField field(1, 2);
    // With no font and no colour the bits 0x01 and 0x04 go (0x2D becomes 0x28), and their eight
    // bytes go with them. A max length of 0 writes no length field, which leaves 16 bytes.
    field.SetFont(2, false);
    field.SetTextColor(1, 2, 3, 4, false);
    field.SetMaxLength(0);
    field.GetRecord()->flags |= kTextFieldUseOutlines;
    const Bytes body = writtenBody(field);
    EXPECT_EQ(body, bytes({0x01, 0x00, 0x08, 0x00, 0x28, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                           0x00, 0x28, 0x00, 0x00}))
        << "UseOutlines is never written";
    EXPECT_EQ(writtenBody(field), body) << "a second write replaces the first";
}

TEST(TextFieldWrite, HugeBoundsAreClampedIntoTheRect) {
    CSWFTextField wideText(1, 1);
    // 65535 twips × 20000 bytes = 1310700000, which is past kRectLimit.
    wideText.SetFontHeight(3276.75f); // 65535 twips
    wideText.AddText(std::string(20000, 'x').c_str());

    CSWFTextField manyLines(2, 1);
    // 3000 pixels is 60000 twips, which still fits a 16-bit leading, and 30001 lines × 60000 alone
    // pass kRectLimit.
    manyLines.SetLeading(3000.0f);
    manyLines.AddText(std::string(30000, '\n').c_str());

    CSWFTextField hugeSize(3, 1);
    hugeSize.SetInset(1e30f);
    // Sizes of 4e9 and an inset of 1e30 exceed the RECT range on both sides, so every coordinate
    // clamps to ±kRectLimit.
    hugeSize.SetSize(4e9f, 4e9f);

    for (auto [name, field] :
         {std::pair{"wide text", &wideText}, std::pair{"many lines", &manyLines},
          std::pair{"huge size", &hugeSize}}) {
        SCOPED_TRACE(name);
        const EditTextBody read = readEditText(writtenBody(*field));
        ASSERT_TRUE(read.consumedExactly);
        // Only the two fields with text carry 0x0080. Flags read at their expected offset show
        // that the reader's bit count for the RECT matched the written one.
        EXPECT_EQ(read.flags, 0x302D | 0x0080 * (field != &hugeSize)) << "a whole RECT first";
    }
    EXPECT_EQ(readEditText(writtenBody(wideText)).bounds.xmax, kRectLimit);
    EXPECT_EQ(readEditText(writtenBody(manyLines)).bounds.ymax, kRectLimit);
    const _VyRect huge = readEditText(writtenBody(hugeSize)).bounds;
    EXPECT_EQ(huge.xmin, -kRectLimit);
    EXPECT_EQ(huge.ymin, -kRectLimit);
    EXPECT_EQ(huge.xmax, kRectLimit);
    EXPECT_EQ(huge.ymax, kRectLimit);
}

TEST(TextFieldWrite, PixelValuesBecomeTwipsWithinTheirFields) {
    CSWFTextField field(1, 1);
    // 12.99 × 20 = 259.8 is truncated to 259. A negative leading and a NaN margin become 0, and
    // values past 16 bits stop at 0xFFFF.
    field.SetFontHeight(12.99f);
    field.SetLeading(-3.0f);
    field.SetIndent(1e9f);
    field.SetLeftMargin(std::numeric_limits<float>::quiet_NaN());
    field.SetMaxLength(100000);
    const SWFEditTextRecord_s& record = *field.GetRecord();
    EXPECT_EQ(record.fontHeight, 259);
    EXPECT_EQ(record.leading, 0);
    EXPECT_EQ(record.indent, 0xFFFF);
    EXPECT_EQ(record.leftMargin, 0);
    // The max length is checked in the written body, where it is held to 16 bits.
    EXPECT_EQ(readEditText(writtenBody(field)).maxLength, 0xFFFF);
}

// The reader follows the published layout: a field written by another tool reads back whole.
TEST(TextFieldWrite, ReaderAgreesWithARealMovie) {
    TARVO_REQUIRE_CORPUS();
    const Bytes movie =
        tarvo::test::readFile(tarvo::test::corpusDir() / "swf-tags" / "DefineEditText-MX.swf");
    Bytes body;
    // Only the first DefineEditText of the movie is read; an empty body means that none was found.
    for (const tarvo::test::MovieTag& tag : tarvo::test::movieTags(movie)) {
        if (tag.code == tag_code::DefineEditText) {
            body = tag.body;
            break;
        }
    }
    ASSERT_FALSE(body.empty());
    const EditTextBody read = readEditText(body);
    ASSERT_TRUE(read.consumedExactly);
    EXPECT_EQ(read.id, 2);
    EXPECT_EQ(read.flags, 0x28AD);
    EXPECT_EQ(read.fontHeight, 360);
    EXPECT_EQ(read.align, 3);
    EXPECT_EQ(read.leading, 40);
    EXPECT_EQ(read.variableName, "foo");
    EXPECT_EQ(read.initialText, "-_-");
}
