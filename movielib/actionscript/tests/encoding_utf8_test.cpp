/*
 * Checks CxUTF8's UTF-8 handling without locale changes. This covers encoding UTF-16 units and
 * Linux wide characters, counting and decoding characters with GetLength and GetChar, expanding
 * text back to units with ExpandString, and the reserved entry points. The encode and expand
 * helpers wrap heap results in strings and free them, so tests compare plain values. encode also
 * checks that the returned pointer and the length report agree with the text.
 */
#include "CxUTF8.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

// The UTF-8 bytes that ConvertWideCharToUTF8 makes of units, checked against its length report.
std::string encode(const std::u16string& units) {
    char* text = nullptr;
    int length = -1;
    const char* result =
        CxUTF8::ConvertWideCharToUTF8(units.data(), static_cast<int>(units.size()), &text, &length);
    // The return value is the same buffer stored in text, and null on failure.
    EXPECT_EQ(result, text);
    if (text == nullptr)
        return "<null>";
    std::string bytes(text);
    EXPECT_EQ(length, static_cast<int>(bytes.size()));
    std::free(text);
    return bytes;
}

std::u16string expand(const char* text) {
    char16_t* units = nullptr;
    const int count = CxUTF8::ExpandString(text, &units);
    std::u16string result(units, units + count);
    std::free(units);
    return result;
}

} // namespace

TEST(EncodingUtf8, UnitsAtEveryLengthBoundary) {
    const struct {
        std::u16string units;
        std::string utf8;
    } cases[] = {
        {u"", ""},
        {u"\u007F", "\x7F"},
        {u"\u0080", "\xC2\x80"},
        {u"\u00E9", "\xC3\xA9"},
        {u"\u07FF", "\xDF\xBF"},
        {u"\u0800", "\xE0\xA0\x80"},
        {u"\u20AC", "\xE2\x82\xAC"},
        {u"\uFFFF", "\xEF\xBF\xBF"},
        // Each unit of a pair is encoded on its own.
        {std::u16string{0xD83D, 0xDE00}, "\xED\xA0\xBD\xED\xB8\x80"},
        {u"a\u00E9\u20AC", "a\xC3\xA9\xE2\x82\xAC"},
    };
    // These cases sit on the boundaries of the one-, two- and three-byte forms: 0x7F/0x80,
    // 0x7FF/0x800 and 0xFFFF. Surrogate units get three bytes each, not a combined four-byte form.
    for (const auto& c : cases)
        EXPECT_EQ(encode(c.units), c.utf8) << testing::PrintToString(c.utf8);
}

TEST(EncodingUtf8, CountBelowOneGivesAnEmptyText) {
    // A count of zero or below still yields an allocated empty string, not null.
    for (int count : {0, -1}) {
        SCOPED_TRACE(testing::Message() << "count " << +count);
        char* text = nullptr;
        int length = -1;
        ASSERT_NE(CxUTF8::ConvertWideCharToUTF8(u"abc", count, &text, &length), nullptr);
        EXPECT_STREQ(text, "");
        EXPECT_EQ(length, 0);
        std::free(text);
    }
}

TEST(EncodingUtf8, LinuxWideCharactersEncodeTheirLow16Bits) {
    const wchar_t wide[] = {L'a', 0x20AC, 0x1F600};
    char* text = nullptr;
    int length = 0;
    ASSERT_NE(CxUTF8::ConvertWideCharToUTF8ForLinux(wide, 3, &text, &length), nullptr);
    // Only the low 16 bits of each wchar_t count, so 0x1F600 becomes 0xF600 in three bytes. That
    // makes the length 1 + 3 + 3 = 7.
    EXPECT_STREQ(text, "a\xE2\x82\xAC\xEF\x98\x80");
    EXPECT_EQ(length, 7);
    std::free(text);
}

TEST(EncodingUtf8, EveryUnitSurvivesEncodeAndExpand) {
    std::u16string units;
    // Covers units 1 to 0xFFFE, surrogates included. Zero is left out because it would end the C
    // string.
    for (char32_t unit = 1; unit < 0xFFFF; ++unit)
        units.push_back(static_cast<char16_t>(unit));
    const std::string utf8 = encode(units);
    // GetLength counts each three-byte surrogate unit as one character, so its result equals the
    // unit count.
    EXPECT_EQ(CxUTF8::GetLength(utf8.c_str()), static_cast<int>(units.size()));
    EXPECT_EQ(expand(utf8.c_str()), units);
}

TEST(EncodingUtf8, GetLengthStopsAtCutOrForeignSequences) {
    const struct {
        const char* text;
        int length;
    } cases[] = {
        {"", 0},       {"a\xC3\xA9\xE2\x82\xAC", 3}, {"ab\xE2\x82", 2}, {"ab\xC3", 2},
        {"a\x80z", 1}, {"a\xF0\x9F\x98\x80", 1},
    };
    // Counting stops before a cut sequence, a stray continuation byte or a four-byte lead:
    // "a\x80z" counts 1.
    for (const auto& c : cases)
        EXPECT_EQ(CxUTF8::GetLength(c.text), c.length) << testing::PrintToString(c.text);
    EXPECT_EQ(CxUTF8::GetLength(nullptr), 0);
}

TEST(EncodingUtf8, GetCharDecodesOneCharacter) {
    const struct {
        const char* text;
        unsigned short character;
        int advance;
    } cases[] = {
        {"A", 0x41, 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\x81\x40", 0x8140, 2}, // a double-byte code of a legacy code page
        {"\xF0\x9F\x98\x80", 0xF09F, 2},
        {"", 0xFFFF, 0},
        {"\xC3", 0xFFFF, 0},
        {"\xE2\x82", 0xFFFF, 0},
        {"\x81", 0xFFFF, 0},
    };
    // GetChar moves at past what it decoded. On empty or cut input it returns 0xFFFF and leaves at
    // where it was. A four-byte lead is read as a two-byte code, giving 0xF09F and a move of two
    // bytes.
    for (const auto& c : cases) {
        const char* at = c.text;
        EXPECT_EQ(CxUTF8::GetChar(&at), c.character) << testing::PrintToString(c.text);
        EXPECT_EQ(at - c.text, c.advance) << testing::PrintToString(c.text);
    }
}

TEST(EncodingUtf8, ExpandStringFillsWholeBlocks) {
    char16_t* units = reinterpret_cast<char16_t*>(&units);
    // Empty or cut text returns 0 and sets units to null, overwriting the self-pointing sentinel.
    EXPECT_EQ(CxUTF8::ExpandString("", &units), 0);
    EXPECT_EQ(units, nullptr);
    EXPECT_EQ(CxUTF8::ExpandString("\xE2\x82", &units), 0);
    EXPECT_EQ(units, nullptr);

    const std::string text(300, 'a');
    ASSERT_EQ(CxUTF8::ExpandString(text.c_str(), &units), 300);
    // The buffer grows in whole blocks, so 300 units take room for at least 512, as glibc's
    // malloc_usable_size shows.
    EXPECT_GE(malloc_usable_size(units), 512 * sizeof(char16_t));
    EXPECT_EQ(std::u16string(units, units + 300), std::u16string(300, u'a'));
    std::free(units);

    EXPECT_EQ(expand("a\xC3\xA9\xE2\x82\xAC"), u"a\u00E9\u20AC");
    // Cut text keeps the characters before the cut, while text that is nothing but a cut sequence
    // returns no buffer, as shown above.
    EXPECT_EQ(expand("ab\xE2\x82"), u"ab");
}

TEST(EncodingUtf8, ReservedEntryPointsDoNothing) {
    char* text = reinterpret_cast<char*>(&text);
    char16_t* units = reinterpret_cast<char16_t*>(&units);
    char* const textBefore = text;
    char16_t* const unitsBefore = units;
    // Each of these returns 0 and leaves both self-pointing sentinels unchanged.
    EXPECT_EQ(CxUTF8::UNICODE_encode("a", 1, &units), 0);
    EXPECT_EQ(CxUTF8::UTF8_encode(u"a", 1, &text), 0);
    EXPECT_EQ(CxUTF8::DecodeUnicode(u"a", 1, &text), 0);
    EXPECT_EQ(CxUTF8::UTF8_decode("a", 1, &units), 0);
    EXPECT_EQ(CxUTF8::ConvertMultibyteToUTF8("a", 1, &text), 0);
    EXPECT_EQ(CxUTF8::ConvertUTF8ToMultibyte("a", 1, &text), 0);
    EXPECT_EQ(text, textBefore);
    EXPECT_EQ(units, unitsBefore);
}
