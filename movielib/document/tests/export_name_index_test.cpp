// Export names filed while a movie is opened or merged: whatever their case and wherever they
// differ, the document ends with the names and the error that a scan of its maps for each
// entry gives, and a load of many names takes time linear in their number.

#include "CHalvane.h"
#include "cpu_scaling.h"
#include "document_fixtures.h"
#include "scaling_movies.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>
#include <vector>

namespace {

using namespace document_test;
using tarvo::test::concat;
using tarvo::test::cstring;
using tarvo::test::tag;
using tarvo::test::u16le;

constexpr uint16_t kExportAssets = 56;
constexpr uint16_t kSymbolClass = 76;
constexpr uint16_t kDefinedShapes = 9; // every movie of these tests defines shapes 1 to 9

struct Entry {
    uint16_t id;
    std::string name;
};

struct NamesTag {
    uint16_t code;
    std::vector<Entry> entries;
};

using Names = std::map<uint16_t, std::string>;

Bytes NamesRecord(const NamesTag& names) {
    Bytes body = u16le(static_cast<uint16_t>(names.entries.size()));
    for (const Entry& entry : names.entries)
        for (const Bytes& part : {u16le(entry.id), cstring(entry.name)})
            body.insert(body.end(), part.begin(), part.end());
    return tag(names.code, body);
}

// Shapes 1 to 9, the name tags, one frame and the End tag, as a plain version 9 movie.
Bytes MovieWith(const std::vector<NamesTag>& names) {
    Bytes tags;
    for (uint16_t id = 1; id <= kDefinedShapes; ++id)
        tags = concat({tags, shapeTag(id)});
    for (const NamesTag& record : names)
        tags = concat({tags, NamesRecord(record)});
    tags = concat({tags, tag(1, {}), tag(0, {})});
    Bytes afterHeader = concat({frameFields(rectRecord(0, 11000, 0, 8000), 0, 12, 1), tags});
    return plainMovie("FWS", 9, afterHeader);
}

unsigned Load(CHalvane& doc, Bytes& data, unsigned char mode) {
    return doc.OpenBuffer(data.data(), static_cast<unsigned>(data.size()), nullptr, nullptr,
                          nullptr, nullptr, mode, 0);
}

Names Contents(const CHalvane::SymbolNameMap& map) {
    Names names;
    for (const auto& entry : map)
        names.emplace(entry.first, entry.second);
    return names;
}

// The document's rules for loaded names, with a scan of a map for each lookup: every entry is
// filed unless another character holds its name ignoring case, which sets the error. (The
// check made while a tag is parsed looks at the names filed before the tag, which filing
// looks at too.)
class ScanModel {
public:
    void Load(const std::vector<NamesTag>& tags, uint16_t idShift) {
        for (const NamesTag& record : tags)
            for (const Entry& entry : record.entries)
                if (entry.id != 0)
                    File(record.code == kSymbolClass ? symbolClasses : exports,
                         static_cast<uint16_t>(entry.id + idShift), entry.name);
    }

    Names exports, symbolClasses;
    bool redundant = false;

private:
    static uint16_t Holder(const Names& map, const std::string& name, uint16_t id) {
        for (const auto& entry : map)
            if (entry.first != id && strcasecmp(entry.second.c_str(), name.c_str()) == 0)
                return entry.first;
        return 0;
    }

    void File(Names& map, uint16_t id, const std::string& name) {
        if (Holder(map, name, id))
            redundant = true;
        else
            map.emplace(id, name);
    }
};

struct LoadCase {
    const char* what;
    std::vector<NamesTag> opened;
    Names putByHand; // into the export names after the open, as outside code may
    std::vector<NamesTag> merged;
    unsigned char mergeMode = 1;
};

void ExpectSameAsScan(CHalvane& doc, const ScanModel& model, const char* step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(Contents(*doc.GetExportAssetsTagPtr()), model.exports);
    EXPECT_EQ(Contents(*doc.GetSymbolClassTagPtr()), model.symbolClasses);
    EXPECT_EQ(doc.GetLastErrorText() != nullptr, model.redundant);
}

TEST(ExportNameIndex, LoadsFileTheNamesAndTheErrorOfAScan) {
    const LoadCase cases[] = {
        {"one name in three cases over three tags",
         {{kExportAssets, {{1, "Name"}}},
          {kExportAssets, {{2, "NAME"}}},
          {kExportAssets, {{3, "name"}}},
          {kExportAssets, {{4, "nAME2"}}}},
         {},
         {}},
        {"one tag repeating an id and a name in another case",
         {{kExportAssets, {{1, "Name"}, {2, "nAmE"}, {1, "NAME"}, {1, "Other"}}},
          {kSymbolClass, {{1, "Name"}, {2, "NAME"}}}},
         {},
         {}},
        {"a character giving its own name again in another case",
         {{kExportAssets, {{1, "Name"}}},
          {kExportAssets, {{1, "NAME"}}},
          {kSymbolClass, {{2, "Box"}, {2, "box"}}}},
         {},
         {}},
        {"names that differ only past their first bytes",
         {{kExportAssets,
           {{1, "movie_clip_button_0001"},
            {2, "movie_clip_button_0002"},
            {3, "movie_clip_button_00010"},
            {4, "movie_clip_button_000"}}},
          {kExportAssets, {{5, "MOVIE_CLIP_BUTTON_0001"}}},
          {kSymbolClass, {{6, "movie_clip_button_0002"}}}},
         {},
         {}},
        {"a second name for a named character, undefined ids and the id 0",
         {{kExportAssets, {{1, "x"}, {11, "a"}, {0, "zero"}}},
          {kExportAssets, {{1, "y"}, {12, "ZERO"}}},
          {kSymbolClass, {{11, "A"}}},
          {kExportAssets, {{13, "A"}}},
          {kExportAssets, {{2, "X"}}}},
         {},
         {}},
        {"bytes past ASCII compare as they are",
         {{kExportAssets, {{1, "\xC4pfel"}, {2, "\xE4pfel"}}},
          {kExportAssets, {{3, "caf\xC9"}}},
          {kExportAssets, {{4, "CAF\xC9"}}}},
         {},
         {}},
        {"a merge meets the names the document holds, some of them put by hand",
         {{kExportAssets, {{1, "Hero"}}}, {kSymbolClass, {{2, "Box"}}}},
         {{10, "Dup"}, {12, "DUP"}, {14, "hand"}},
         {{kExportAssets, {{1, "dup"}}},
          {kExportAssets, {{3, "x"}, {2, "HERO"}}},
          {kSymbolClass, {{4, "box"}, {5, "Crate"}}},
          {kExportAssets, {{6, "crate"}, {7, "HAND"}, {8, "Hero2"}}}}},
        {"a movie merged as a sprite files its names after its tags are read",
         {{kExportAssets, {{1, "Hero"}}}},
         {{12, "hand"}},
         {{kExportAssets, {{1, "hero"}, {2, "Hand"}, {4, "Crate"}}},
          {kSymbolClass, {{5, "Hero"}, {6, "CRATE"}}},
          {kExportAssets, {{7, "crate"}}}},
         2},
        {"a merge into a document whose movie had no names",
         {},
         {},
         {{kExportAssets, {{1, "Once"}, {2, "ONCE"}}}, {kSymbolClass, {{3, "once"}}}}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        CHalvane doc;
        ScanModel model;
        Bytes opened = MovieWith(c.opened);
        ASSERT_EQ(Load(doc, opened, 0), opened.size());
        model.Load(c.opened, 0);
        ExpectSameAsScan(doc, model, "open");
        for (const auto& entry : c.putByHand) {
            doc.GetExportAssetsTagPtr()->emplace(entry.first, strdup(entry.second.c_str()));
            model.exports.emplace(entry.first, entry.second);
        }
        if (c.merged.empty())
            continue;
        const uint16_t shift = doc.GetMaxTagId();
        Bytes merged = MovieWith(c.merged);
        ASSERT_EQ(Load(doc, merged, c.mergeMode), merged.size());
        ASSERT_NE(doc.GetShapeTag(static_cast<uint16_t>(kDefinedShapes + shift)), nullptr);
        model.Load(c.merged, shift);
        ExpectSameAsScan(doc, model, "merge");
    }
}

TEST(ExportNameIndex, LookupsAfterALoadSeeNamesChangedByHand) {
    Bytes data = MovieWith({{kExportAssets, {{1, "Hero"}, {2, "Villain"}}}});
    CHalvane doc;
    ASSERT_EQ(Load(doc, data, 0), data.size());
    std::string hero = "HERO", sidekick = "Sidekick";
    doc.GetExportAssetsTagPtr()->emplace(5, strdup("sidekick"));
    EXPECT_EQ(doc.IsExistExportAssetsName(sidekick.data(), 0), 5);
    std::free((*doc.GetExportAssetsTagPtr())[1]);
    doc.GetExportAssetsTagPtr()->erase(1);
    EXPECT_EQ(doc.IsExistExportAssetsName(hero.data(), 0), 0);
    EXPECT_EQ(doc.AddExportAsset(3, hero.data(), nullptr), 3);
    EXPECT_EQ(doc.IsExistExportAssetsName(hero.data(), 0), 3);
}

// The CPU seconds of opening a movie of names export names, the last one given twice.
double OpenNamesSeconds(uint16_t names) {
    Bytes data = tarvo::test::exportNamesMovie(names);
    CHalvane doc;
    const tarvo::test::ThreadCpuStopwatch open;
    EXPECT_EQ(Load(doc, data, 0), data.size());
    const double seconds = open.Seconds();
    EXPECT_EQ(doc.GetExportAssetsTagPtr()->size(), names);
    EXPECT_STREQ(doc.GetLastErrorText(), "Export name is redundant");
    return seconds;
}

TEST(ExportNameIndex, ManyNamesOpenInTimeLinearInTheirNumber) {
    // A scan of the names filed before each one outweighs the rest of the open from a few
    // thousand names on; ids are 16 bits.
    constexpr uint16_t kLargeNames = 60000;
    EXPECT_TRUE(
        tarvo::test::GrowsLinearly(tarvo::test::MeasureScaling(kLargeNames, [](unsigned names) {
            return OpenNamesSeconds(static_cast<uint16_t>(names));
        })));
}

} // namespace
