/*
 * Checks the locale-dependent conversions of CxUTF8 between locale text, UTF-16 units, Linux wide
 * characters and UTF-8. The EncodingLocale fixture starts each test in the C.UTF-8 locale, and one
 * test switches to "C" to make conversions fail. toUtf8 and ownedText turn heap results into
 * strings and free them. Failing conversions print "\n Error" to standard output, so tests capture
 * stdout around them, either to check that text or to keep it out of the log.
 */
#include "CxUTF8.h"
#include "locale_environment.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class EncodingLocale : public UserLocaleTest {
protected:
    // The base SetUp runs first, then the locale is set. A test may still call useLocale again, as
    // the ASCII test does.
    void SetUp() override {
        UserLocaleTest::SetUp();
        useLocale("C.UTF-8");
    }
};

// What ConvertMultibyteToUTF8 makes of a locale text, or "<failed>".
std::string toUtf8(const char* text) {
    char* utf8 = nullptr;
    int length = -1;
    // A zero return means failure, and the output pointer must then still be null, as it was set
    // above.
    if (CxUTF8::ConvertMultibyteToUTF8(text, 0, &utf8, &length) == 0) {
        EXPECT_EQ(utf8, nullptr);
        return "<failed>";
    }
    std::string bytes(utf8);
    // The reported length counts the bytes without the terminator.
    EXPECT_EQ(length, static_cast<int>(bytes.size()));
    std::free(utf8);
    return bytes;
}

std::string ownedText(char* text) {
    if (text == nullptr)
        return "<null>";
    std::string bytes(text);
    std::free(text);
    return bytes;
}

} // namespace

TEST_F(EncodingLocale, LocaleTextToUtf8EncodesEachUtf16Unit) {
    const struct {
        const char* text;
        std::string utf8;
    } cases[] = {
        {"", ""},
        {"\x7F", "\x7F"},
        {"\xC2\x80", "\xC2\x80"},
        {"\xDF\xBF", "\xDF\xBF"},
        {"\xE0\xA0\x80", "\xE0\xA0\x80"},
        {"\xEF\xBF\xBF", "\xEF\xBF\xBF"},
        {"a\xC3\xA9\xE2\x82\xAC", "a\xC3\xA9\xE2\x82\xAC"},
        // The surrogate pair of U+1F600, each unit in three bytes.
        {"\xF0\x9F\x98\x80", "\xED\xA0\xBD\xED\xB8\x80"},
        {"ab\0cd", "ab"},
    };
    // Each UTF-16 unit is encoded on its own, so a four-byte character becomes its surrogate pair
    // in six bytes. Text also stops at an embedded zero: "ab\0cd" gives "ab".
    for (const auto& c : cases)
        EXPECT_EQ(toUtf8(c.text), c.utf8) << testing::PrintToString(c.text);
}

TEST_F(EncodingLocale, UndecodableTextFailsWithoutTouchingTheResult) {
    const char* invalid[] = {"\xE2\x82", "ab\xC3", "\x80", "\xFF", "\xC0\xAF", "\xED\xA0\x80"};
    for (const char* text : invalid) {
        SCOPED_TRACE(testing::PrintToString(text));
        // The pointer aims at itself, a value no conversion would return. This lets the check
        // below see whether the function wrote it on failure.
        char16_t* units = reinterpret_cast<char16_t*>(&units);
        char16_t* const before = units;
        int count = -1;
        testing::internal::CaptureStdout();
        EXPECT_EQ(CxUTF8::ConvertMultibyteToWideChar(text, &units, &count), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n Error");
        EXPECT_EQ(units, before);

        testing::internal::CaptureStdout();
        EXPECT_EQ(toUtf8(text), "<failed>") << testing::PrintToString(text);
        testing::internal::GetCapturedStdout();
    }
}

TEST_F(EncodingLocale, LocaleTextToUtf16) {
    char16_t* units = nullptr;
    int count = -1;
    const char16_t* result =
        CxUTF8::ConvertMultibyteToWideChar("a\xC3\xA9\xF0\x9F\x98\x80", &units, &count);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result, units);
    // The four units are 'a', U+00E9 and the pair for U+1F600. The terminator is not counted but
    // is checked as the fifth unit.
    ASSERT_EQ(count, 4);
    EXPECT_EQ(std::u16string(units, units + 5), (std::u16string{u'a', 0xE9, 0xD83D, 0xDE00, 0}));
    std::free(units);

    // Empty text still yields a buffer holding only the terminator, with a count of zero.
    ASSERT_NE(CxUTF8::ConvertMultibyteToWideChar("", &units, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(units[0], 0);
    std::free(units);
}

TEST_F(EncodingLocale, Utf16ToLocaleText) {
    char* text = reinterpret_cast<char*>(&text);
    int length = -1;
    char16_t euro[] = u"a\u00E9\u20AC";
    ASSERT_NE(CxUTF8::ConvertWideCharToMultibyte(euro, &text, &length), nullptr);
    // Six bytes: one for 'a', two for U+00E9 and three for U+20AC.
    EXPECT_EQ(length, 6);
    EXPECT_EQ(ownedText(text), "a\xC3\xA9\xE2\x82\xAC");

    char16_t lone[] = {u'a', 0xD800, 0};
    // A lone high surrogate fails, and both text and length are cleared even though text held a
    // sentinel.
    EXPECT_EQ(CxUTF8::ConvertWideCharToMultibyte(lone, &text, &length), nullptr);
    EXPECT_EQ(text, nullptr) << "cleared first";
    EXPECT_EQ(length, 0);
}

TEST_F(EncodingLocale, LocaleTextToLinuxWideCharacters) {
    wchar_t* wide = nullptr;
    int count = -1;
    ASSERT_NE(
        CxUTF8::ConvertMultibyteToWideCharForLinux("a\xC3\xA9\xF0\x9F\x98\x80", &wide, &count),
        nullptr);
    // Here wchar_t holds a whole code point, so U+1F600 is one element and the count is 3, not 4.
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::wstring(wide, wide + 4), (std::wstring{L'a', 0xE9, 0x1F600, 0}));
    std::free(wide);

    // Unlike the UTF-16 version, empty text returns null.
    EXPECT_EQ(CxUTF8::ConvertMultibyteToWideCharForLinux("", &wide, &count), nullptr);
    EXPECT_EQ(count, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(CxUTF8::ConvertMultibyteToWideCharForLinux("\xE2\x82", &wide, &count), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n Error");
    EXPECT_EQ(count, 0);
}

TEST_F(EncodingLocale, AnsiAndUtf8) {
    char text[] = "a\xC3\xA9\xF0\x9F\x98\x80";
    // Under C.UTF-8, both directions give back an equal copy with the four-byte sequence kept
    // whole. Empty, null and cut input return null.
    EXPECT_EQ(ownedText(CxUTF8::ANSItoUTF8(text)), text) << "a whole code point in four bytes";
    EXPECT_EQ(ownedText(CxUTF8::UTF8toANSI(text)), text);
    char empty[] = "";
    EXPECT_EQ(CxUTF8::ANSItoUTF8(empty), nullptr);
    EXPECT_EQ(CxUTF8::UTF8toANSI(empty), nullptr);
    EXPECT_EQ(CxUTF8::ANSItoUTF8(nullptr), nullptr);
    EXPECT_EQ(CxUTF8::UTF8toANSI(nullptr), nullptr);
    char cut[] = "ab\xE2\x82";
    EXPECT_EQ(CxUTF8::ANSItoUTF8(cut), nullptr);
    EXPECT_EQ(CxUTF8::UTF8toANSI(cut), nullptr);
}

TEST_F(EncodingLocale, AsciiLocaleRefusesWhatItCannotHold) {
    // Under "C" only plain ASCII converts; a byte above 0x7F fails in each direction tested.
    useLocale("C");
    EXPECT_EQ(toUtf8("plain"), "plain");
    testing::internal::CaptureStdout();
    EXPECT_EQ(toUtf8("caf\xE9"), "<failed>");
    testing::internal::GetCapturedStdout();

    char latin[] = "caf\xE9";
    EXPECT_EQ(CxUTF8::ANSItoUTF8(latin), nullptr);
    char utf8[] = "caf\xC3\xA9";
    EXPECT_EQ(CxUTF8::UTF8toANSI(utf8), nullptr);
    char16_t accented[] = u"\u00E9";
    char* text = nullptr;
    int length = -1;
    EXPECT_EQ(CxUTF8::ConvertWideCharToMultibyte(accented, &text, &length), nullptr);
    EXPECT_EQ(text, nullptr);
}

TEST_F(EncodingLocale, ProcessLocaleIsLeftAlone) {
    // This is read after SetUp, so it is the fixture's locale that the conversions must leave
    // unchanged.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    wchar_t* wide = nullptr;
    int count = 0;
    std::free(CxUTF8::ConvertMultibyteToWideCharForLinux("\xC3\xA9", &wide, &count));
    EXPECT_EQ(toUtf8("\xC3\xA9"), "\xC3\xA9");
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}
