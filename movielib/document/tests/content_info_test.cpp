// The content description: setting it, its Metadata tag, and reading a loaded Metadata tag back.

#include "CHalvane.h"
#include "CSWFInput.h"

#include "writer_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using tarvo::test::Bytes;

// Returns the whole body, as many bytes as the tag's length. Written Metadata bodies end in a NUL
// counted in that length, so the result keeps it (see the substr in WrittenDescriptionReadsBack
// and the text + '\0' check).
std::string BodyText(const tag_data_s* tag) {
    return std::string(reinterpret_cast<const char*>(tag->body), tag->length);
}

// The tests set these fields and then compare them one by one after a write and read. Every field
// left unset stays zero.
tm ExampleTime() {
    tm time{};
    time.tm_year = 109;
    time.tm_mon = 12;
    time.tm_mday = 17;
    time.tm_hour = 10;
    time.tm_min = 5;
    return time;
}

// A document in parse mode 1 that reads Metadata texts into its description; the loaded tag
// records it is given stay the test's own.
class ContentReading : public ::testing::Test {
protected:
    // Parse mode 1 is what makes AddMetaDataTag read sections; ParseModeZeroReadsNothing shows
    // that mode 0 reads nothing.
    ContentReading() { document->SetParseMode(1); }
    // The metadata tag is released and the document destroyed before the loaded records are freed,
    // because the document may still point at one of them as its metadata tag
    // (TextWithoutSectionsKeepsItsBody).
    ~ContentReading() override {
        document->FreeMetaDataTag();
        document.reset();
        for (tag_data_s* tag : loaded)
            CSWFInput::FreeTag(tag);
    }

    // Builds a tag-77 record whose body is the text plus its NUL and keeps it in loaded for the
    // destructor. It then hands AddMetaDataTag a separate mutable copy without the NUL. The result
    // is nonzero when sections were read and zero otherwise.
    unsigned char Read(const std::string& text) {
        tag_data_s* tag = CHalvane::AllocTag(
            77, 0, 0, reinterpret_cast<unsigned char*>(const_cast<char*>(text.c_str())),
            static_cast<unsigned>(text.size() + 1), 0, nullptr, 0);
        loaded.push_back(tag);
        std::string copy = text;
        return document->AddMetaDataTag(tag, copy.data(), static_cast<unsigned>(copy.size()));
    }

    std::string Text() { return BodyText(document->GetMetaDataTag()); }
    contents_info_s* Info() { return document->GetContentsInfo(); }

    // Held by pointer so the destructor can destroy the document before it frees the loaded tags.
    std::unique_ptr<CHalvane> document = std::make_unique<CHalvane>();
    std::vector<tag_data_s*> loaded;
};

// Each row goes through SetContentInfo, and the written text is read back into the fixture's
// document. Every field and the one module must match, and the rewritten tag must equal the
// written bytes.
TEST_F(ContentReading, WrittenDescriptionReadsBack) {
    struct Case {
        const char *project, *author, *model, *application;
    } const cases[] = {
        {"P", "A", "M", "App"},
        // Characters that would end an element or begin a reference come back unchanged.
        {"R&D <b>", "x</dc:description>y", "a&amp;b", "A&B<"},
        {"[", "a &lt; b", "<!-- m", "App x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project);
        // A fresh writer for each row, so that modules from earlier rows never add to the count
        // checked below.
        CHalvane writer;
        tm time = ExampleTime();
        lib_version_s version{1, 2, 3};
        char core[] = "co&re<1>";
        // The module name holds & and <, which must come back unchanged.
        writer.AddContentModuleInfo(core, lib_version_s{2, 0, 1}, 0);
        tag_data_s* tag = writer.SetContentInfo(
            const_cast<char*>(c.project), const_cast<char*>(c.author), const_cast<char*>(c.model),
            const_cast<char*>(c.application), &version, &time);
        const std::string written = BodyText(tag);
        // The trailing NUL is dropped because Read appends its own.
        ASSERT_TRUE(Read(written.substr(0, written.size() - 1))) << c.project;
        contents_info_s* info = Info();
        EXPECT_STREQ(info->project, c.project);
        EXPECT_STREQ(info->author, c.author);
        EXPECT_STREQ(info->model, c.model);
        EXPECT_STREQ(info->applicationName, c.application);
        EXPECT_EQ(info->applicationVersion.major, 1);
        EXPECT_EQ(info->applicationVersion.minor, 2);
        EXPECT_EQ(info->applicationVersion.build, 3);
        ASSERT_NE(info->releaseTime, nullptr);
        EXPECT_EQ(info->releaseTime->tm_year, 109);
        EXPECT_EQ(info->releaseTime->tm_mon, 12);
        EXPECT_EQ(info->releaseTime->tm_mday, 17);
        EXPECT_EQ(info->releaseTime->tm_hour, 10);
        EXPECT_EQ(info->releaseTime->tm_min, 5);
        ASSERT_EQ(info->modules->size(), 1u);
        EXPECT_STREQ((*info->modules)[0]->name, "co&re<1>");
        EXPECT_EQ((*info->modules)[0]->version.build, 1);
        // The loaded tag is rewritten in the document's own form: the same text.
        EXPECT_EQ(Text(), written);
    }
}

struct ApplicationCase {
    const char* line;
    const char* name;
    lib_version_s version;
    bool withTime;
};

// Each line sits in an [application] section. "App : 1.2.3" splits into name and version, and
// "@..." adds a release time. Trailing blanks and tabs are trimmed. "Tool: v2" has no space before
// its colon, so the whole line stays the name with a zero version.
TEST_F(ContentReading, ApplicationLineForms) {
    const ApplicationCase cases[] = {
        {"App : 1.2.3", "App", {1, 2, 3}, false},
        {"App @20091217-1005", "App", {0, 0, 0}, true},
        {"Plain Name  \t", "Plain Name", {0, 0, 0}, false},
        {"App : 1.2.3 @20091217-1005", "App", {1, 2, 3}, true},
        {"Tool: v2", "Tool: v2", {0, 0, 0}, false},
    };
    for (const ApplicationCase& c : cases) {
        // The same document reads every row, so finding one module each time shows that a later
        // read does not add to the modules of an earlier one.
        const std::string text =
            std::string("<x>[application]\n") + c.line + "\n[modules]\ncore : 2.0.1</x>";
        ASSERT_TRUE(Read(text)) << c.line;
        EXPECT_STREQ(Info()->applicationName, c.name) << c.line;
        EXPECT_EQ(Info()->applicationVersion.major, c.version.major) << c.line;
        EXPECT_EQ(Info()->applicationVersion.build, c.version.build) << c.line;
        EXPECT_EQ(Info()->releaseTime != nullptr, c.withTime) << c.line;
        if (c.withTime) {
            EXPECT_EQ(Info()->releaseTime->tm_min, 5) << c.line;
        }
        ASSERT_EQ(Info()->modules->size(), 1u) << c.line;
    }
}

// "&#xA;" references break lines just as "\n" does. The two author lines join with one space, and
// "3.4" gives minor 4.
TEST_F(ContentReading, LineBreakReferencesAndMultiLineAuthor) {
    ASSERT_TRUE(Read("[project]&#xA;P&#xA;[author]&#xA;first&#xA;second\n[application]&#xA;"
                     "App : 3.4&#xA;[modules]&#xA;core : 2.0.1&#xA;ui : 1.0"));
    EXPECT_STREQ(Info()->project, "P");
    EXPECT_STREQ(Info()->author, "first second");
    EXPECT_STREQ(Info()->applicationName, "App");
    EXPECT_EQ(Info()->applicationVersion.minor, 4);
    ASSERT_EQ(Info()->modules->size(), 2u);
    EXPECT_STREQ((*Info()->modules)[1]->name, "ui");
}

// With no sections Read returns false. The document still takes the loaded tag itself as its
// metadata tag, with its body and NUL unchanged, and leaves the project null.
TEST_F(ContentReading, TextWithoutSectionsKeepsItsBody) {
    const std::string text = "<rdf:RDF>no sections</rdf:RDF>";
    EXPECT_FALSE(Read(text));
    EXPECT_EQ(document->GetMetaDataTag(), loaded.back());
    EXPECT_EQ(Text(), text + '\0');
    EXPECT_EQ(Info()->project, nullptr);
}

// Mode 0 returns false and leaves no metadata tag at all.
TEST_F(ContentReading, ParseModeZeroReadsNothing) {
    document->SetParseMode(0);
    EXPECT_FALSE(Read("[project]\nP"));
    EXPECT_EQ(document->GetMetaDataTag(), nullptr);
}

// Passing the description's own pointers back must keep every value and produce identical tag
// bytes.
TEST(ContentInfoTest, SetContentInfoTakesTheDescriptionsOwnStrings) {
    CHalvane document;
    tm time = ExampleTime();
    lib_version_s version{4, 5, 6};
    char project[] = "Project", author[] = "Author", model[] = "Model", app[] = "App";
    document.SetContentInfo(project, author, model, app, &version, &time);
    contents_info_s* info = document.GetContentsInfo();
    const std::string before = BodyText(document.GetMetaDataTag());
    // Each field is copied before the old one is freed.
    document.SetContentInfo(info->project, info->author, info->model, info->applicationName,
                            &info->applicationVersion, info->releaseTime);
    EXPECT_STREQ(info->project, "Project");
    EXPECT_STREQ(info->applicationName, "App");
    EXPECT_EQ(info->applicationVersion.build, 6);
    EXPECT_EQ(info->releaseTime->tm_mday, 17);
    EXPECT_EQ(BodyText(document.GetMetaDataTag()), before);
    // All nulls clear the strings and the release time and zero the version.
    document.SetContentInfo(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(info->project, nullptr);
    EXPECT_EQ(info->releaseTime, nullptr);
    EXPECT_EQ(info->applicationVersion.major, 0);
}

TEST(ContentInfoTest, VersionTextAndReleaseTime) {
    CHalvane document;
    char app[] = "App", versionText[] = "7.8.9";
    // The version comes in as text; "7.8.9" is parsed into its three numbers.
    document.SetContentInfo2(nullptr, nullptr, nullptr, app, versionText, nullptr);
    EXPECT_EQ(document.GetContentsInfo()->applicationVersion.minor, 8);
    tm time = ExampleTime();
    // The release time is added to the application line after the version, as " @...".
    const std::string text = BodyText(document.SetContentReleaseTime(&time));
    EXPECT_NE(text.find("App : 7.8.9 @20091217-1005\n"), std::string::npos);
    // The description keeps its own release time.
    EXPECT_EQ(document.GetContentsInfo()->releaseTime, nullptr);
}

// An empty name is refused. A "name : version" line is split. " : 1.2" is refused because it has
// no name.
TEST(ContentInfoTest, ModuleOperations) {
    CHalvane document;
    std::vector<module_info_s*>* modules = document.GetContentsInfo()->modules;
    char empty[] = "", core[] = "core", line[] = "net : 1.2.3", noName[] = " : 1.2",
         versionText[] = "5.6";
    EXPECT_FALSE(document.AddContentModuleInfo(empty, lib_version_s{1, 0, 0}, 0));
    EXPECT_TRUE(modules->empty());
    EXPECT_TRUE(document.AddContentModuleInfo(core, lib_version_s{1, 0, 0}, 0));
    EXPECT_TRUE(document.AddContentModuleInfo(line, 0));
    EXPECT_FALSE(document.AddContentModuleInfo(noName, 0));
    ASSERT_EQ(modules->size(), 2u);
    EXPECT_STREQ((*modules)[1]->name, "net");
    EXPECT_EQ((*modules)[1]->version.build, 3);
    // With the parsed flag set, an add whose last argument is 1 leaves just core (minor 6 from
    // "5.6") and clears the flag.
    document.SetContentModuleParsed(1);
    EXPECT_TRUE(document.AddContentModuleInfo(core, versionText, 1));
    EXPECT_FALSE(document.IsContentModuleParsed());
    ASSERT_EQ(modules->size(), 1u);
    EXPECT_EQ((*modules)[0]->version.minor, 6);
}

// Opening a movie whose tag 77 wraps the sections in RDF fills the description, and the stored
// metadata body still contains the section text.
TEST(ContentInfoTest, LoadedMovieDescriptionIsRead) {
    const std::string text = "<rdf:RDF><dc:description>[project]\nP\n[application]\nApp : "
                             "1.2.3\n[modules]\ncore : 2.0.1</dc:description></rdf:RDF>";
    writer_test::OpenedMovie opened(
        tarvo::test::movie(8, {tarvo::test::tag(77, tarvo::test::cstring(text)),
                               tarvo::test::tag(1, {}), tarvo::test::tag(0, {})}));
    ASSERT_TRUE(opened.opened);
    contents_info_s* info = opened.document.GetContentsInfo();
    EXPECT_STREQ(info->project, "P");
    EXPECT_STREQ(info->applicationName, "App");
    ASSERT_NE(opened.document.GetMetaDataTag(), nullptr);
    const std::string body = BodyText(opened.document.GetMetaDataTag());
    EXPECT_NE(body.find("[project]\nP\n[application]\nApp : 1.2.3\n[modules]\ncore : 2.0.1"),
              std::string::npos);
}

} // namespace
