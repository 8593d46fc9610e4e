// Export names and symbol classes: uniqueness ignoring case, the records written after
// defining tags, loaded ExportAssets and SymbolClass bodies, renaming and removal.

#include "CHalvane.h"
#include "case_rows.h"
#include "document_fixtures.h"
#include "movie_tags.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <tuple>

namespace {

using namespace document_test;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::cstring;
using tarvo::test::u16le;

// Hands the document API the mutable char* it takes; the pointer stays usable only while the
// string lives and is not resized.
char* Text(std::string& s) {
    return s.data();
}

// Adds a record carrying the given body bytes, as a loaded movie would, with zero for the id and
// the other numeric arguments; the const_cast is only there because AddTag takes a non-const
// pointer.
tag_data_s* AddLoaded(CHalvane& doc, uint16_t code, const Bytes& body) {
    return doc.AddTag(code, 0, 0, const_cast<uint8_t*>(body.data()),
                      static_cast<unsigned>(body.size()), 0);
}

// Each AddExportAsset call here returns 3, the id that holds the name: a new name, a clash, a
// case-only change and a full rename all report the owning id. The tag's own name field follows
// the map.
TEST(ExportNames, OneNamePerCharacterIgnoringCase) {
    CHalvane doc;
    std::string hero = "Hero", lower = "hero", other = "Villain";
    tag_data_s* three = doc.AddTag(39, 3, 0, nullptr, 0, 0);
    EXPECT_EQ(doc.AddExportAsset(3, Text(hero), three), 3);
    EXPECT_STREQ(three->name, "Hero");
    // "hero" matches "Hero" when case is ignored, so id 4 gets no entry and the call reports id 3
    // as the holder.
    EXPECT_EQ(doc.AddExportAsset(4, Text(lower), nullptr), 3);
    EXPECT_EQ(doc.IsExistExportAsset(4), nullptr);
    // The same id re-adding a name that differs only in case replaces the stored text instead of
    // being treated as a clash.
    EXPECT_EQ(doc.AddExportAsset(3, Text(lower), three), 3);
    EXPECT_STREQ(doc.IsExistExportAsset(3), "hero");
    EXPECT_STREQ(three->name, "hero");
    EXPECT_EQ(doc.AddExportAsset(3, Text(other), three), 3);
    EXPECT_STREQ(three->name, "Villain");
    // After the rename to "Villain" the old text "hero" is no longer found.
    EXPECT_EQ(doc.IsExistExportAssetsName(Text(lower), 0), 0);
    // 0x4000 searches export names and 0x8000 searches class names, so "Villain" is found only
    // under the first flag.
    EXPECT_EQ(doc.IsExistExportNames(0x4000, Text(other), 0), 3);
    EXPECT_EQ(doc.IsExistExportNames(0x8000, Text(other), 0), 0);
    EXPECT_EQ(doc.GetExportAssetTag(3), three);
    EXPECT_EQ(doc.GetSymbolClassTag(3), nullptr);
}

// Worked sizes: "logo" gives a body of 2 (count) + 2 (id) + 5 (text and terminator) = 9, so the
// short header is 56<<6|9 = 0x0E09. A 58-character name gives 2+2+59 = 63, which is the long-form
// marker, so that header carries a separate 32-bit length of 63.
TEST(ExportNames, RecordsAreWrittenWithTheRightHeaderForm) {
    struct Case {
        std::string name;
        Bytes expected;
    } cases[] = {
        {"logo", concat({u16le(0x0E09), bytes({1, 0, 5, 0}), cstring("logo")})},
        {std::string(58, 'n'), concat({u16le(56 << 6 | 63), tarvo::test::u32le(63),
                                       bytes({1, 0, 5, 0}), cstring(std::string(58, 'n'))})},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHalvane doc;
        uint8_t out[128] = {};
        // Preset to a nonzero value so the test can see that the writer sets it.
        unsigned char written = 9;
        uint8_t* end = doc.WriteExportAsset(out, 5, Text(c.name), &written);
        EXPECT_EQ(written, 1);
        EXPECT_EQ(Bytes(out, end), c.expected);
        doc.AddExportAsset(5, Text(c.name), nullptr);
        // The reported length counts the whole record, header included.
        EXPECT_EQ(doc.GetExportSymbolTagsLength(), c.expected.size());
        // This overload takes no name and writes the record from the map entry that AddExportAsset
        // just made.
        end = doc.WriteExportAsset(out, 5, &written);
        EXPECT_EQ(Bytes(out, end), c.expected);
        unsigned int recordLength = 0;
        doc.IsExistExportAsset(5, &recordLength);
        // The record length is the body without its header: count, id and terminator add 5 bytes
        // to the name, for example 9 for "logo".
        EXPECT_EQ(recordLength, c.name.size() + 5);
    }
    CHalvane doc;
    uint8_t out[16];
    unsigned char written = 9;
    std::string name = "x";
    // Id 0 writes nothing. The returned end equals the start, and written is cleared to 0.
    EXPECT_EQ(doc.WriteExportAsset(out, 0, Text(name), &written), out);
    EXPECT_EQ(written, 0);
    // An id with no class name also writes nothing.
    EXPECT_EQ(doc.WriteSymbolClass(out, 4, &written), out);
    EXPECT_EQ(written, 0);
}

// The loaded SymbolClass body names the main timeline (id 0) and character 7. Character 7's name
// goes into the class map and onto its tag.
TEST(ExportNames, LoadedBodiesFileTheirNamedEntries) {
    CHalvane doc;
    tag_data_s* box = doc.AddTag(39, 7, 0, nullptr, 0, 0);
    tag_data_s* symbols =
        AddLoaded(doc, 76, concat({u16le(2), u16le(0), cstring("Main"), u16le(7), cstring("Box")}));
    EXPECT_EQ(doc.GetSymbolClassTagPtr()->size(), 1u);
    EXPECT_STREQ(doc.IsExistSymbolClass(7), "Box");
    EXPECT_STREQ(box->name, "Box");
    // The main timeline's class has no defining record to follow: the loaded record keeps it
    // alone and is written where it stands.
    EXPECT_EQ(symbols->writeState, 0);
    // The count drops from 2 to 1 because only the id 0 entry stays in the loaded body.
    EXPECT_EQ(Bytes(symbols->body, symbols->body + symbols->length),
              concat({u16le(1), u16le(0), cstring("Main")}));

    // A later record naming id 7 again does not replace the class filed first.
    tag_data_s* again = AddLoaded(doc, 76, concat({u16le(1), u16le(7), cstring("Other")}));
    EXPECT_EQ(again->writeState, 0);
    EXPECT_STREQ(doc.IsExistSymbolClass(7), "Box");
}

// Case one declares five entries but holds one full entry and a lone id. Case two ends its name
// without a terminator. Case three is shorter than the count. Case four declares 60000 entries
// with no bytes after the count. Each yields only the entries whose bytes are present.
TEST(ExportNames, CutBodiesReadOnlyTheBytesThatArePresent) {
    struct Case {
        Bytes body;
        size_t names;
    } cases[] = {
        {concat({u16le(5), u16le(3), cstring("one"), u16le(4)}), 1},
        {concat({u16le(2), u16le(3), bytes({'a', 'b'})}), 1},
        {bytes({9}), 0},
        {concat({u16le(60000)}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(tarvo::test::rowOf(cases, c));
        CHalvane doc;
        AddLoaded(doc, 56, c.body);
        EXPECT_EQ(doc.GetExportAssetsTagPtr()->size(), c.names);
    }
    CHalvane doc;
    // The text of an entry cut off before its terminator is still read as far as the body goes.
    AddLoaded(doc, 56, concat({u16le(2), u16le(3), bytes({'a', 'b'})}));
    EXPECT_STREQ(doc.IsExistExportAsset(3), "ab");
}

// An ImportAssets record (code 57) adds nothing to the export map. It keeps writeState 0 and its
// body unchanged.
TEST(ExportNames, ImportAssetsPassesThroughUntouched) {
    CHalvane doc;
    doc.AddTag(2, 1, 0, nullptr, 0, 0);
    Bytes body = concat({cstring("lib.swf"), u16le(1), u16le(1), cstring("shared")});
    tag_data_s* imports = AddLoaded(doc, 57, body);
    EXPECT_TRUE(doc.GetExportAssetsTagPtr()->empty());
    EXPECT_EQ(imports->writeState, 0);
    EXPECT_EQ(Bytes(imports->body, imports->body + imports->length), body);
}

// Renaming another id to "CLIP" fails with 0 because id 2 holds "clip" when case is ignored. A
// rename of an unknown id also returns 0. Removal returns 1 once and then 0.
TEST(ExportNames, RenamingAndRemovingNeverLeaveARecordOnFreedText) {
    CHalvane doc;
    std::string first = "first", longer = "a much longer name", clash = "CLIP";
    tag_data_s* clip = doc.AddTag(39, 2, 0, nullptr, 0, 0);
    tag_data_s* other = doc.AddTag(39, 3, 0, nullptr, 0, 0);
    AddLoaded(doc, 56, concat({u16le(2), u16le(2), cstring("clip"), u16le(3), cstring("other")}));
    ASSERT_STREQ(clip->name, "clip");
    EXPECT_EQ(doc.UpdateExportAssetsName(other, Text(clash)), 0);
    EXPECT_EQ(doc.UpdateExportAssetsName(2, Text(longer)), 1);
    EXPECT_STREQ(clip->name, "a much longer name");
    EXPECT_EQ(doc.UpdateExportAssetsName(99, Text(first)), 0);
    EXPECT_EQ(doc.RemoveExportAsset(2), 1);
    EXPECT_EQ(doc.RemoveExportAsset(2), 0);
    // After removal the tag still reads the last name it was given.
    EXPECT_STREQ(clip->name, "a much longer name");
    doc.FreeAllExportAssets();
    EXPECT_STREQ(other->name, "other");
    // On the emptied map, with no tag, there is nothing to rename, so the call returns 0.
    EXPECT_EQ(doc.ReplaceExportSymbolName(doc.GetExportAssetsTagPtr(), nullptr, Text(first)), 0);
}

// Codes 1 to 3 have texts; 0 and 4 give null. No last error is set until SetLastErrorCode runs.
TEST(ExportNames, ErrorTexts) {
    CHalvane doc;
    EXPECT_STREQ(CHalvane::GetErrorText(1), "Export name is redundant");
    EXPECT_STREQ(CHalvane::GetErrorText(2), "Movie ends before its declared length");
    EXPECT_STREQ(CHalvane::GetErrorText(3), "Movie has more frames than a sprite can hold");
    EXPECT_EQ(CHalvane::GetErrorText(0), nullptr);
    EXPECT_EQ(CHalvane::GetErrorText(4), nullptr);
    EXPECT_EQ(doc.GetLastErrorText(), nullptr);
    doc.SetLastErrorCode(1);
    EXPECT_STREQ(doc.GetLastErrorText(), "Export name is redundant");
}

// Every loaded name comes out of an SWF write: a class name after its definition, the main
// timeline's class after the scripts of its frame and before its ShowFrame, and both names of
// a character that has an export name and a class name.
TEST(ExportNames, AnSWFWriteKeepsEveryLoadedName) {
    const Bytes shape = shapeTag(1);
    const Bytes doABC = tarvo::test::tag(82, bytes({1, 0, 0, 0, 0, 0x10, 0, 0x2E, 0}));
    // The source is shape 1, its export, DoABC, a SymbolClass naming both Main and Box, and
    // ShowFrame. In the expected output the Box class moves up next to the definition, while Main
    // stays after DoABC and before ShowFrame.
    const Bytes source = tarvo::test::movie(
        9, {shape, tarvo::test::tag(56, concat({u16le(1), u16le(1), cstring("box")})), doABC,
            tarvo::test::tag(
                76, concat({u16le(2), u16le(0), cstring("Main"), u16le(1), cstring("Box")})),
            tarvo::test::tag(1, {})});
    writer_test::OpenedMovie opened(source);
    ASSERT_NE(opened.opened, 0u);
    const writer_test::Movie written =
        writer_test::ParseMovie(writer_test::Write(opened.document, 0, 0, 0, 0));
    ASSERT_TRUE(written.valid);
    // Comparing code and body pairs leaves out header form, so only content and order count.
    std::vector<std::pair<uint16_t, Bytes>> records;
    for (const writer_test::Record& record : written.records)
        records.emplace_back(record.code, record.body);
    const std::vector<std::pair<uint16_t, Bytes>> expected = {
        {2, Bytes(shape.begin() + 2, shape.end())},
        {56, concat({u16le(1), u16le(1), cstring("box")})},
        {76, concat({u16le(1), u16le(1), cstring("Box")})},
        {82, Bytes(doABC.begin() + 2, doABC.end())},
        {76, concat({u16le(1), u16le(0), cstring("Main")})},
        {1, {}},
        {0, {}},
    };
    EXPECT_EQ(records, expected);
}

} // namespace

namespace {

// Every export and class name entry of a movie, as (code, id, name), as often as it has it.
std::multiset<std::tuple<uint16_t, uint16_t, std::string>> NameEntriesOf(const Bytes& movie) {
    // Reads the 16-bit count, then (id, NUL-terminated name) entries. It stops when the count runs
    // out or when fewer than three bytes remain from the entry start.
    std::multiset<std::tuple<uint16_t, uint16_t, std::string>> names;
    for (const tarvo::test::MovieTag& tag : tarvo::test::movieTags(movie)) {
        if ((tag.code != 56 && tag.code != 76) || tag.body.size() < 2)
            continue;
        size_t at = 2;
        for (unsigned entry = tag.body[0] | tag.body[1] << 8; entry > 0 && at + 2 < tag.body.size();
             --entry) {
            const uint16_t id = static_cast<uint16_t>(tag.body[at] | tag.body[at + 1] << 8);
            const std::string name(reinterpret_cast<const char*>(tag.body.data() + at + 2));
            names.emplace(tag.code, id, name);
            // Moves past the 2-byte id, the name and its terminator.
            at += 2 + name.size() + 1;
        }
    }
    return names;
}

// Builds a record with exactly one (id, name) entry.
Bytes NameTag(uint16_t code, uint16_t id, const char* name) {
    return tarvo::test::tag(code, concat({u16le(1), u16le(id), cstring(name)}));
}

// Names of characters whose definition is followed by tags that refer to it (init actions,
// font alignment zones and information, button colours) or preceded by them (an init action
// or a placement before the definition) come back from an SWF write as often as the movie had
// them, and the id map names the defining tag.
TEST(ExportNames, EachLoadedNameIsWrittenAsOftenAsTheMovieHasIt) {
    // Sprite 4 holds one frame: a ShowFrame and an End.
    const Bytes sprite = tarvo::test::tag(
        39, concat({u16le(4), u16le(1), tarvo::test::tag(1, {}), tarvo::test::tag(0, {})}));
    // An init action record for sprite 4, holding only an end byte.
    const Bytes init = tarvo::test::tag(59, concat({u16le(4), bytes({0})}));
    const Bytes export4 = NameTag(56, 4, "export4");
    const Bytes frame = tarvo::test::tag(1, {});
    const Bytes font3 = tarvo::test::tag(
        75, concat({u16le(1), bytes({0, 0, 4, 'T', 'e', 's', 't'}), u16le(0), u16le(0)}));
    const Bytes zones = tarvo::test::tag(73, concat({u16le(1), bytes({0})}));
    const Bytes fontInfo =
        tarvo::test::tag(13, concat({u16le(1), bytes({4, 'T', 'e', 's', 't', 0})}));
    const Bytes font = tarvo::test::tag(10, concat({u16le(1)}));
    const Bytes button = tarvo::test::tag(7, concat({u16le(5), bytes({0, 0})}));
    const Bytes scalingGrid =
        tarvo::test::tag(78, concat({u16le(4), document_test::rectRecord(0, 100, 0, 100)}));
    const Bytes buttonColours = tarvo::test::tag(23, concat({u16le(5), bytes({0})}));
    struct Case {
        const char* name;
        Bytes movie;
        uint16_t id;
        uint16_t definingCode;
    };
    // Each case puts records that refer to the named character either after its definition or
    // before it, including placing it before it is defined.
    const Case cases[] = {
        {"sprite, export, init action, second export",
         tarvo::test::movie(8, {sprite, export4, init, frame, export4, frame}, 2), 4, 39},
        {"init action before the sprite",
         tarvo::test::movie(8, {init, sprite, export4, frame, export4, frame}, 2), 4, 39},
        {"placement before the shape",
         tarvo::test::movie(8, {placeTag(3, 1), shapeTag(3), NameTag(56, 3, "box"), frame}), 3, 2},
        {"font with alignment zones and its class",
         tarvo::test::movie(9, {font3, zones, NameTag(76, 1, "Test_font"), frame}), 1, 75},
        {"font with its information and its export",
         tarvo::test::movie(6, {font, fontInfo, NameTag(56, 1, "Font"), frame}), 1, 10},
        {"component clip with its scaling grid and its class",
         tarvo::test::movie(9, {sprite, scalingGrid, NameTag(76, 4, "fl.controls.Button"), frame}),
         4, 39},
        {"button with its colours and its export",
         tarvo::test::movie(6, {button, buttonColours, NameTag(56, 5, "Button"), frame}), 5, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writer_test::OpenedMovie opened(c.movie);
        ASSERT_NE(opened.opened, 0u);
        // Even when an init action or placement comes first, the id map must give the defining
        // record's code.
        ASSERT_NE(opened.document.FindTag(c.id), nullptr);
        EXPECT_EQ(opened.document.FindTag(c.id)->code, c.definingCode);
        const Bytes written = writer_test::Write(opened.document, 0, 0, 0, 0);
        // Multisets let the order change but require each entry to appear as often as in the
        // source, so the twice-exported sprite keeps both exports.
        EXPECT_EQ(NameEntriesOf(written), NameEntriesOf(c.movie));
    }
}

} // namespace
