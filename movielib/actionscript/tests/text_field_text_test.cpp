/*
 * Checks what CSWFTextField does with text: how appended text raises the line count and the
 * bounds, how locale text becomes UTF-8 depending on the movie version, and when the field also
 * fills its list of character codes. The fixture runs each test under a UTF-8 user locale, and a
 * test switches to the plain C locale where it needs an ASCII one. The helpers read the field's
 * record directly: the code list as UTF-16 units, and the initial text as a string that is empty
 * when none is stored.
 */
#include "actionscript/swf_text_field.h"
#include "locale_environment.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class TextFieldText : public UserLocaleTest {
protected:
    void SetUp() override {
        UserLocaleTest::SetUp();
        useLocale("C.UTF-8");
        // collecting_ is a DefineFont2 definition flagged both for wide codes and for collecting
        // codes; the last test shows that wide codes alone collect nothing.
        collecting_.head.tagCode = tag_code::DefineFont2;
        collecting_.flags = kFontWideCodes | kFontCollectsCodes;
    }

    // A field that draws with the outlines of a definition that collects its codes.
    void collectCodes(CSWFTextField& field) {
        field.GetRecord()->flags |= kTextFieldUseOutlines;
        field.SetFontRecord(&collecting_);
    }

    static std::u16string codes(CSWFTextField& field) {
        const SWFEditTextRecord_s& record = *field.GetRecord();
        return std::u16string(record.codes, record.codes + record.codeCount);
    }

    static std::string text(CSWFTextField& field) {
        const char* initial = field.GetRecord()->initialText;
        return initial != nullptr ? initial : "";
    }

private:
    SWFFontDefinition_s collecting_{};
};

} // namespace

TEST_F(TextFieldText, LinesRaiseTheHeight) {
    CSWFTextField field(1, 1);
    EXPECT_EQ(field.AddText("a\nb"), 3);
    const SWFEditTextRecord_s& record = *field.GetRecord();
    EXPECT_EQ(record.lineCount, 2u);
    // Two lines at the default height of 240 twips plus 40 and 40 give 2 × 240 + 40 + 40 = 560.
    EXPECT_EQ(record.bounds.ymax, 2 * 240 + 40 + 40);
    // The expected width grows by the font height for every byte, newline included: 40 + 3 × 240 =
    // 760 for "a\nb", and 40 + 6 × 240 = 1480 once "cd\n" is added.
    EXPECT_EQ(record.bounds.xmax, 40 + 3 * 240);
    // AddTextUTF8 appends to the text already there, and the trailing newline opens a third line.
    EXPECT_EQ(field.AddTextUTF8("cd\n"), 3);
    EXPECT_EQ(text(field), "a\nbcd\n");
    EXPECT_EQ(record.lineCount, 3u);
    EXPECT_EQ(record.bounds.xmax, 40 + 6 * 240);
}

TEST_F(TextFieldText, SizeAndInsetOverrideTheText) {
    CSWFTextField field(1, 1);
    field.AddText("abc");
    // The expected bounds show the size cut to 1000 × 500 and an inset of 1.0 counted as 20 on
    // every side: -20 to 1020 and -20 to 520.
    field.SetSize(1000.9f, 500.0f);
    field.SetInset(1.0f);
    const _VyRect& bounds = field.GetRecord()->bounds;
    EXPECT_EQ(bounds.xmin, -20);
    EXPECT_EQ(bounds.ymin, -20);
    EXPECT_EQ(bounds.xmax, 1020);
    EXPECT_EQ(bounds.ymax, 520);
}

TEST_F(TextFieldText, LocaleTextBecomesUtf8AboveVersion5) {
    useLocale("C");
    CSWFTextField old(1, 1);
    // Up to version 5 the locale bytes are stored unchanged, and the return is their count, 4;
    // from version 6 the return is 1 or 0.
    EXPECT_EQ(old.SetTextForVersion("caf\xE9", 5), 4);
    EXPECT_EQ(text(old), "caf\xE9");

    CSWFTextField refused(2, 1);
    // The refused conversion may print to standard output; capturing keeps that out of the test
    // log, and the captured text is thrown away.
    testing::internal::CaptureStdout();
    EXPECT_EQ(refused.SetTextForVersion("caf\xE9", 6), 0) << "no form in an ASCII locale";
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(refused.GetRecord()->initialText, nullptr);

    useLocale("C.UTF-8");
    CSWFTextField current(3, 1);
    EXPECT_EQ(current.SetTextForVersion("caf\xC3\xA9", 6), 1);
    EXPECT_EQ(text(current), "caf\xC3\xA9");
}

TEST_F(TextFieldText, CodesOfConvertedTextComeFromTheConversion) {
    // Ten bytes of UTF-8 from an eight-byte locale text: the surrogate pair of U+1F600 takes
    // three bytes per unit.
    const char* text = "a\xE2\x82\xAC\xF0\x9F\x98\x80";
    CSWFTextField field(1, 1);
    collectCodes(field);
    ASSERT_EQ(field.SetTextForVersion(text, 6), 1);
    // The code list holds the UTF-16 units of the conversion, the pair included, while the stored
    // text encodes each half on its own, as ED A0 BD and ED B8 80.
    EXPECT_EQ(codes(field), (std::u16string{u'a', 0x20AC, 0xD83D, 0xDE00}));
    EXPECT_EQ(TextFieldText::text(field), "a\xE2\x82\xAC\xED\xA0\xBD\xED\xB8\x80");
}

TEST_F(TextFieldText, EveryTextFormFeedsTheCodeList) {
    CSWFTextField field(1, 1);
    collectCodes(field);
    // Each Set call appends rather than replaces: every form adds to both the text and the code
    // list, and the final text joins them in order.
    EXPECT_EQ(field.SetTextUnicode(u"h\u00E9", 2), 1);
    // An empty UTF-8 text returns 0 and adds nothing.
    EXPECT_EQ(field.SetTextUTF8(""), 0);
    // EF BF BF is U+FFFF, which must reach the code list as the unit 0xFFFF between x and y.
    EXPECT_EQ(field.SetTextUTF8("x\xEF\xBF\xBFy"), 1);
    EXPECT_EQ(field.SetTextForVersion("z", 8), 1);
    EXPECT_EQ(codes(field), (std::u16string{u'h', 0xE9, u'x', 0xFFFF, u'y', u'z'}));
    EXPECT_EQ(text(field), "h\xC3\xA9x\xEF\xBF\xBFyz");
}

TEST_F(TextFieldText, CodesAreCollectedOnlyForOutlinesOfACollectingFont) {
    SWFFontDefinition_s plain{};
    plain.flags = kFontWideCodes;

    // Each field lacks one of the three conditions: the outline flag, a font that collects codes,
    // or any font at all.
    CSWFTextField withoutOutlines(1, 1);
    collectCodes(withoutOutlines);
    withoutOutlines.GetRecord()->flags &= ~kTextFieldUseOutlines;
    CSWFTextField plainFont(2, 1);
    collectCodes(plainFont);
    plainFont.SetFontRecord(&plain);
    CSWFTextField noFont(3, 1);
    noFont.GetRecord()->flags |= kTextFieldUseOutlines;

    for (auto [name, field] :
         {std::pair{"without outlines", &withoutOutlines}, std::pair{"plain font", &plainFont},
          std::pair{"no font", &noFont}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(field->SetTextUTF8("ab"), 1);
        EXPECT_EQ(field->SetTextUnicode(u"cd", 2), 1);
        // The text is still stored, but no code is collected.
        EXPECT_EQ(field->GetRecord()->codeCount, 0u);
        EXPECT_EQ(text(*field), "abcd");
    }
}
