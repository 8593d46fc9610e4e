/*
 * Tests the conversions and the locale handling of code_page.h against the system's iconv and C
 * library. They check that the user locale reaches only the calling thread. They check that UTF-8
 * and UTF-16 round-trip at each encoded-length boundary. They check that invalid input,
 * unrepresentable characters and unknown code-set names fail instead of being replaced. They check
 * that stateful and long texts convert whole. The locale tests need the C.UTF-8 locale installed.
 */
#include "code_page.h"
#include "locale_environment.h"

#include <cstdlib>
#include <cwchar>
#include <gtest/gtest.h>
#include <langinfo.h>
#include <string>
#include <thread>

using namespace tarvo::platform;

TEST_F(UserLocaleTest, CodeSetFollowsTheEnvironment) {
    useLocale("C.UTF-8");
    EXPECT_EQ(userCodeSet(), "UTF-8");
    useLocale("C");
    EXPECT_EQ(userCodeSet(), "ANSI_X3.4-1968");
    useLocale("xx_NO.SUCH-LOCALE");
    EXPECT_EQ(userCodeSet(), "ANSI_X3.4-1968") << "a locale that is not installed leaves C";
}

TEST_F(UserLocaleTest, ScopedLocaleChangesTheCallingThreadOnly) {
    useLocale("C.UTF-8");
    // Read on a new thread, which starts in the process locale, so the value shows the process
    // code set whatever the calling thread uses.
    const std::string processCodeSet = [] {
        std::string codeSet;
        std::thread([&] { codeSet = nl_langinfo(CODESET); }).join();
        return codeSet;
    }();
    {
        const ScopedUserLocale user;
        EXPECT_EQ(std::string(nl_langinfo(CODESET)), "UTF-8");
        wchar_t wide[4] = {};
        // mbstowcs follows the thread locale, so the two UTF-8 bytes become one wide character.
        EXPECT_EQ(std::mbstowcs(wide, "\xC3\xA9", 4), 1u);
        EXPECT_EQ(wide[0], L'\u00E9');
        std::string otherThread;
        std::thread([&] { otherThread = nl_langinfo(CODESET); }).join();
        EXPECT_EQ(otherThread, processCodeSet);
    }
    // After the scope ends, the calling thread is back in the process locale.
    EXPECT_EQ(std::string(nl_langinfo(CODESET)), processCodeSet);
}

TEST(CodePage, Utf8ToUtf16AtEveryLengthBoundary) {
    // Each pair sits at the edge of an encoded length. U+007F is the last one-byte character and
    // U+0080 the first two-byte one, and so on up to U+10FFFF, the last four-byte one.
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"", u""},
        {"\x7F", u"\u007F"},
        {"\xC2\x80", u"\u0080"},
        {"\xDF\xBF", u"\u07FF"},
        {"\xE0\xA0\x80", u"\u0800"},
        {"\xEF\xBF\xBF", u"\uFFFF"},
        {"\xF0\x90\x80\x80", u"\U00010000"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"a\xC3\xA9\xE2\x82\xAC", u"a\u00E9\u20AC"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(multiByteToUtf16(c.utf8, kUtf8CodeSet), c.utf16) << c.utf8;
        EXPECT_EQ(utf16ToMultiByte(c.utf16, kUtf8CodeSet), c.utf8) << c.utf8;
    }
    // A character past U+FFFF comes out as a surrogate pair of two units.
    EXPECT_EQ(multiByteToUtf16("\xF0\x9F\x98\x80", kUtf8CodeSet), (std::u16string{0xD83D, 0xDE00}));
}

TEST(CodePage, UndecodableBytesFail) {
    const std::string invalid[] = {
        "\xE2\x82",         // cut short
        "a\xC3",            // cut short after text
        "\x80",             // continuation without a lead byte
        "\xFF",             // never a UTF-8 byte
        "\xC0\xAF",         // overlong form of '/'
        "\xED\xA0\x80",     // a surrogate encoded on its own
        "\xF4\x90\x80\x80", // beyond U+10FFFF
    };
    for (const std::string& text : invalid)
        EXPECT_EQ(multiByteToUtf16(text, kUtf8CodeSet), std::nullopt)
            << testing::PrintToString(text);
    // ANSI_X3.4-1968 has seven bits, so a byte with the top bit set cannot be decoded.
    EXPECT_EQ(multiByteToUtf16("\xE9", "ANSI_X3.4-1968"), std::nullopt);
}

TEST(CodePage, UnrepresentableTextFails) {
    EXPECT_EQ(utf16ToMultiByte(u"\u20AC", "ISO-8859-1"), std::nullopt);
    // A lone high surrogate cannot be encoded, and neither can a low surrogate with no high one
    // before it.
    EXPECT_EQ(utf16ToMultiByte(std::u16string{0xD800}, kUtf8CodeSet), std::nullopt);
    EXPECT_EQ(utf16ToMultiByte(std::u16string{0xDC00, u'a'}, kUtf8CodeSet), std::nullopt);
    // Unknown code-set names fail when iconv_open is called, in both directions.
    EXPECT_EQ(utf16ToMultiByte(u"a", "NO-SUCH-CODE-SET"), std::nullopt);
    EXPECT_EQ(multiByteToUtf16("a", "NO-SUCH-CODE-SET"), std::nullopt);
}

TEST(CodePage, SingleByteCodeSets) {
    EXPECT_EQ(multiByteToUtf16("caf\xE9", "ISO-8859-1"), u"caf\u00E9");
    // CP1252 maps U+20AC and the byte 0x80 to each other in both directions, unlike ISO-8859-1
    // above.
    EXPECT_EQ(utf16ToMultiByte(u"\u20AC", "CP1252"), "\x80");
    EXPECT_EQ(multiByteToUtf16("\x80", "CP1252"), u"\u20AC");
}

TEST(CodePage, StatefulCodeSetEndsInItsInitialState) {
    // ISO-2022-JP switches to JIS X 0208 for the kana and must switch back before the end.
    const std::optional<std::string> encoded = utf16ToMultiByte(u"\u3042", "ISO-2022-JP");
    ASSERT_TRUE(encoded);
    EXPECT_EQ(*encoded, "\x1B$B$\"\x1B(B");
    EXPECT_EQ(multiByteToUtf16(*encoded, "ISO-2022-JP"), u"\u3042");
}

TEST(CodePage, LongTextGrowsTheOutput) {
    const std::u16string text(100000, u'\u20AC');
    const std::optional<std::string> utf8 = utf16ToMultiByte(text, kUtf8CodeSet);
    ASSERT_TRUE(utf8);
    // The 200000 input bytes get a first output of 200016 bytes, short of the 300000 needed, so
    // the output doubles once. The reverse conversion needs no growth.
    EXPECT_EQ(utf8->size(), 300000u);
    EXPECT_EQ(multiByteToUtf16(*utf8, kUtf8CodeSet), text);
}
