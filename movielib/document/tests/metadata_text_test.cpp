// The version, time and module texts of the Metadata reader, and the exact text of a description.

#include "CHalvane.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies the tag body by its stored length instead of stopping at a NUL, so a terminating zero
// byte in the body shows up as the last character of the string.
std::string BodyText(const tag_data_s* tag) {
    return std::string(reinterpret_cast<const char*>(tag->body), tag->length);
}

// One version text, the count of its characters the reader may look at, and the three parts
// expected back.
struct VersionCase {
    const char* text;
    unsigned int length;
    lib_version_s expected;
};

TEST(MetadataTextTest, VersionTextsReadUpToThreeParts) {
    // Each part is cut to its field's width: "300.1.70000" gives major 300 - 256 = 44 and build
    // 70000 - 65536 = 4464. Spaces and stray letters are passed over, and a fourth part is
    // ignored. A length of 3 on "1.2.3" reads only "1.2", and text with no digits still succeeds
    // with all parts 0.
    const VersionCase cases[] = {
        {"3.10", 4, {3, 10, 0}},       {"abc", 3, {0, 0, 0}},   {"1.2.3.4", 7, {1, 2, 3}},
        {" 2. 7.300", 9, {2, 7, 300}}, {"1.2.3", 3, {1, 2, 0}}, {"300.1.70000", 11, {44, 1, 4464}},
        {"4.5x.6", 6, {4, 5, 6}},
    };
    for (const VersionCase& c : cases) {
        std::string text = c.text;
        // Starting from 9s shows that every part the text lacks is written as 0, not left alone.
        lib_version_s version{9, 9, 9};
        EXPECT_TRUE(CHalvane::ParseVersionText(text.data(), c.length, &version)) << c.text;
        EXPECT_EQ(version.major, c.expected.major) << c.text;
        EXPECT_EQ(version.minor, c.expected.minor) << c.text;
        EXPECT_EQ(version.build, c.expected.build) << c.text;
    }
    lib_version_s version{9, 9, 9};
    // A null text fails, yet the version is still zeroed, which the sum of the three parts checks.
    EXPECT_FALSE(CHalvane::ParseVersionText(nullptr, 5, &version));
    EXPECT_EQ(version.major + version.minor + version.build, 0);
}

// One time text, whether it should be read, and the tm fields expected when it is.
struct TimeCase {
    const char* text;
    bool read;
    int year, month, day, hour, minute, second;
};

TEST(MetadataTextTest, TimeTextsReadOnlyTheCharactersPresent) {
    // The year is stored as years since 1900, so 2009 gives 109, and the month is stored as
    // written (12, not 11). Leading non-digits are skipped, and seconds follow the minute when
    // present. A text of seven digits, one with the year 1900 and one without digits are all
    // refused.
    const TimeCase cases[] = {
        {"20091217-1005", true, 109, 12, 17, 10, 5, 0},
        {"@20091217-100530", true, 109, 12, 17, 10, 5, 30},
        {" x20091217", true, 109, 12, 17, 0, 0, 0},
        // Nine characters: the separator is there, the hour is not.
        {"20091217-", true, 109, 12, 17, 0, 0, 0},
        // Ten characters: half an hour pair is not an hour.
        {"20091217-1", true, 109, 12, 17, 0, 0, 0},
        {"20091217-10", true, 109, 12, 17, 10, 0, 0},
        {"20091217-100", true, 109, 12, 17, 10, 0, 0},
        {"2009121", false, 0, 0, 0, 0, 0, 0},
        {"19001217", false, 0, 0, 0, 0, 0, 0},
        {"no digits", false, 0, 0, 0, 0, 0, 0},
    };
    for (const TimeCase& c : cases) {
        // The text is copied into a block of exactly its length, so a read past it is caught.
        const size_t length = std::strlen(c.text);
        std::vector<char> exact(c.text, c.text + length);
        // Zeroed so that fields the text does not reach are expected as 0.
        tm time{};
        ASSERT_EQ(CHalvane::ParseTimeText(exact.data(), static_cast<unsigned>(length), &time) != 0,
                  c.read)
            << c.text;
        if (!c.read)
            continue;
        EXPECT_EQ(time.tm_year, c.year) << c.text;
        EXPECT_EQ(time.tm_mon, c.month) << c.text;
        EXPECT_EQ(time.tm_mday, c.day) << c.text;
        EXPECT_EQ(time.tm_hour, c.hour) << c.text;
        EXPECT_EQ(time.tm_min, c.minute) << c.text;
        EXPECT_EQ(time.tm_sec, c.second) << c.text;
    }
}

TEST(MetadataTextTest, AllocatedTimeIsStoredWhateverTheOutcome) {
    // Allocated with calloc because the call takes a tm** and the test releases it with free.
    tm* time = static_cast<tm*>(std::calloc(1, sizeof(tm)));
    char bad[] = "12";
    // Two characters are too few for a date, so the call fails, but the pointer it was given must
    // still be there afterwards.
    EXPECT_FALSE(CHalvane::AllocTimeFromText(bad, 2, &time));
    ASSERT_NE(time, nullptr);
    char good[] = "release : 20100102-0304";
    char* name = nullptr;
    // The form with a name pointer splits at " : ". The text before it comes back as a newly
    // allocated name, freed below, and the date after it fills the tm.
    EXPECT_TRUE(CHalvane::AllocTimeFromText(good, sizeof good - 1, &name, &time));
    EXPECT_STREQ(name, "release");
    EXPECT_EQ(time->tm_mday, 2);
    EXPECT_EQ(time->tm_min, 4);
    std::free(name);
    std::free(time);
}

TEST(MetadataTextTest, ModuleLinesSplitAtLineFeedsAndReferences) {
    // Lines end at a line feed or at the "&#xA;" reference. "net=1.5" is taken with "=" as its
    // separator, while the empty line and the line " : 3.3.3" with no name give no module, which
    // leaves three.
    char text[] = "core : 2.0.1\nnet=1.5&#xA;\n : 3.3.3\nui : 4";
    std::vector<module_info_s*> modules;
    EXPECT_EQ(CHalvane::ParseAllModulesVersion(text, sizeof text - 1, &modules), 3u);
    ASSERT_EQ(modules.size(), 3u);
    EXPECT_STREQ(modules[0]->name, "core");
    EXPECT_EQ(modules[0]->version.build, 1);
    EXPECT_STREQ(modules[1]->name, "net");
    EXPECT_EQ(modules[1]->version.minor, 5);
    EXPECT_STREQ(modules[2]->name, "ui");
    EXPECT_EQ(modules[2]->version.major, 4);
    // Releases every record and leaves the vector empty.
    CHalvane::FreeModuleInfoList(&modules);
    EXPECT_TRUE(modules.empty());
    // A null text adds nothing and reports 0.
    EXPECT_EQ(CHalvane::ParseAllModulesVersion(nullptr, 4, &modules), 0u);
}

TEST(MetadataTextTest, ApplicationVersionAndTime) {
    // A version and an "@" time in one text; the call allocates the tm, which is freed below.
    char both[] = " 1.2.3 @20091217-1005";
    lib_version_s version{};
    tm* time = nullptr;
    EXPECT_TRUE(CHalvane::ParseAppVersionFromText(both, sizeof both - 1, &version, &time));
    EXPECT_EQ(version.minor, 2);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->tm_hour, 10);
    char dateOnly[] = "20091217-1005";
    lib_version_s none{7, 7, 7};
    // A text that is only a date still succeeds because its time is read, and the version is left
    // as it was.
    EXPECT_TRUE(CHalvane::ParseAppVersionFromText(dateOnly, sizeof dateOnly - 1, &none, &time));
    EXPECT_EQ(none.major, 7);
    EXPECT_EQ(time->tm_min, 5);
    std::free(time);
    // Without a tm pointer only the version counts, so the date-only text fails and the text with
    // both gives build 3.
    EXPECT_FALSE(CHalvane::ParseAppVersionFromText(dateOnly, sizeof dateOnly - 1, &none));
    EXPECT_TRUE(CHalvane::ParseAppVersionFromText(both, sizeof both - 1, &none));
    EXPECT_EQ(none.build, 3);
}

// The fixed text before the title; every description body starts with it, and kTail follows the
// module list.
constexpr const char* kHead =
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>";
constexpr const char* kTail = "</dc:description></rdf:Description></rdf:RDF>";

// Arguments for SetContentInfo, a label, and the text expected between kHead and kTail.
struct TextCase {
    const char* name;
    const char* project;
    const char* author;
    const char* model;
    const char* application;
    lib_version_s version;
    bool withTime;
    const char* expected; // after the head, before the tail
};

TEST(MetadataTextTest, DescriptionTextIsExact) {
    // Null and empty fields drop their section, and a 0.0.0 version drops " : version" after the
    // application name. With every field absent the description still starts with a line feed.
    // "&", "<" and ">" in any field are written as entity references, so field text cannot close
    // the description element.
    const TextCase cases[] = {
        {"example",
         "P",
         "A",
         "M",
         "App",
         {1, 2, 3},
         true,
         "App</dc:title><dc:description>[project]\nP\n[author]\nA\n[model]\nM\n[application]\n"
         "App : 1.2.3 @20091217-1005\n[modules]\ncore : 2.0.1"},
        {"no version, no time",
         "P",
         nullptr,
         "",
         "App",
         {0, 0, 0},
         false,
         "App</dc:title><dc:description>[project]\nP\n[application]\nApp\n[modules]\ncore : "
         "2.0.1"},
        {"empty",
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         {0, 0, 0},
         false,
         "</dc:title><dc:description>\n[modules]\ncore : 2.0.1"},
        {"escaped",
         "R&D <x>",
         "a</dc:description>",
         nullptr,
         "A&B",
         {0, 0, 1},
         false,
         "A&amp;B</dc:title><dc:description>[project]\nR&amp;D &lt;x&gt;\n[author]\na&lt;/"
         "dc:description&gt;\n[application]\nA&amp;B : 0.0.1\n[modules]\ncore : 2.0.1"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        CHalvane document;
        tm time{};
        // tm_year 109 and tm_mon 12 are written as 2009 and 12, giving "@20091217-1005" in the
        // first case.
        time.tm_year = 109;
        time.tm_mon = 12;
        time.tm_mday = 17;
        time.tm_hour = 10;
        time.tm_min = 5;
        char core[] = "core";
        // The one module that every case lists under [modules].
        ASSERT_TRUE(document.AddContentModuleInfo(core, lib_version_s{2, 0, 1}, 0));
        lib_version_s version = c.version;
        tag_data_s* tag = document.SetContentInfo(
            const_cast<char*>(c.project), const_cast<char*>(c.author), const_cast<char*>(c.model),
            const_cast<char*>(c.application), &version, c.withTime ? &time : nullptr);
        // The description tag is the one the document keeps as its metadata tag, with code 77 and
        // the flag marking it as held apart from the tag list.
        ASSERT_EQ(tag, document.GetMetaDataTag()) << c.name;
        EXPECT_EQ(tag->code, 77) << c.name;
        EXPECT_TRUE(tag->flags & kTagHeldOutsideList) << c.name;
        const std::string expected = std::string(kHead) + c.expected + kTail;
        // The body ends in one NUL byte, so the expected text gets one too.
        EXPECT_EQ(BodyText(tag), expected + '\0') << c.name;
    }
}

// tm values and the text expected after "[application]\n".
struct TimeFormCase {
    int year, month, day, hour, minute;
    const char* expected;
};

// The release time after " @": a four-digit year, then two digits each, the month as written.
TEST(MetadataTextTest, ReleaseTimeForms) {
    // The year is tm_year + 1900, so -900 gives 1000, and zero fields are written as "00".
    const TimeFormCase cases[] = {
        {110, 1, 2, 3, 4, "App @20100102-0304\n[modules]"},
        {109, 12, 31, 23, 59, "App @20091231-2359\n[modules]"},
        {-900, 0, 0, 0, 0, "App @10000000-0000\n[modules]"},
    };
    for (const TimeFormCase& c : cases) {
        SCOPED_TRACE(c.expected);
        CHalvane document;
        char app[] = "App";
        tm time{};
        time.tm_year = c.year;
        time.tm_mon = c.month;
        time.tm_mday = c.day;
        time.tm_hour = c.hour;
        time.tm_min = c.minute;
        const std::string text =
            BodyText(document.SetContentInfo(nullptr, nullptr, nullptr, app, nullptr, &time));
        EXPECT_NE(text.find(std::string("[application]\n") + c.expected), std::string::npos)
            << text;
        EXPECT_EQ(text.back(), '\0');
        // The final byte is the only NUL in the body.
        EXPECT_EQ(text.find('\0'), text.size() - 1);
    }
}

// Offsets into the text; stopAt and endAt become pointers when they are not -1.
struct MidTextCase {
    int offset;
    int stopAt;           // -1: no stop
    int endAt;            // -1: no end
    const char* expected; // null: false
};

TEST(MetadataTextTest, MidTextIsTheLineAfterTheFirstBreak) {
    // Character positions: "line one" spans 4 to 11, the line feed is 12, "line two" spans 13 to
    // 20, "&#xA;" is 21 to 25 and "three" starts at 26.
    char text[] = "[a]\nline one\nline two&#xA;three";
    // From offset 0 the first break is the line feed at 3, from 4 it is the one at 12, and from 13
    // it is the reference at 21. An end at 8 cuts "line one" to "line". A stop at 6 alone makes
    // the call fail, but not when an end at 12 is also given, and a stop at 0 does not. From 23,
    // inside the reference, no break follows, so nothing is found.
    const MidTextCase cases[] = {
        {0, -1, -1, "line one"}, {4, -1, -1, "line two"}, {13, -1, -1, "three"},
        {0, -1, 8, "line"},      {0, 6, -1, nullptr},     {0, 6, 12, "line one"},
        {23, -1, -1, nullptr},   {0, 0, -1, "line one"},
    };
    for (const MidTextCase& c : cases) {
        char* out = nullptr;
        char* stop = c.stopAt < 0 ? nullptr : text + c.stopAt;
        char* end = c.endAt < 0 ? nullptr : text + c.endAt;
        const bool found =
            CHalvane::GetMidText(text, c.offset, &out, nullptr, stop, nullptr, nullptr, end);
        ASSERT_EQ(found, c.expected != nullptr) << c.offset << " " << c.stopAt;
        EXPECT_STREQ(out, c.expected) << c.offset;
        // The found line is allocated and must be freed; free does nothing with the null left when
        // nothing is found.
        std::free(out);
    }
}

} // namespace
