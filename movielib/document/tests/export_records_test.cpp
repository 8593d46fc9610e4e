// Loaded ExportAssets and SymbolClass records that are written as they were kept: a rename, a
// removal or a freeing of the name maps reaches them, so that every output form says what the
// maps say.

#include "CHalvane.h"
#include "case_rows.h"
#include "document_fixtures.h"
#include "export_name_entries.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using document_test::shapeTag;
using export_name_test::kOutputForms;
using export_name_test::NameEntries;
using export_name_test::NameEntriesOf;
using export_name_test::NameEntry;
using export_name_test::NamesTag;
using export_name_test::OutputForm;
using export_name_test::WrittenNameEntries;
using tarvo::test::Bytes;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::u16le;

// Building blocks shared by the movies below.
const Bytes kFrame = tarvo::test::tag(1, {});
const Bytes kDoABC = tarvo::test::tag(82, bytes({1, 0, 0, 0, 0, 0x10, 0, 0x2E, 0}));
const Bytes kBinaryData = export_name_test::BinaryDataTag(1);
const Bytes kFont4 = export_name_test::Font4Tag(1);

// Movies whose loaded name records the writer keeps: the classes of characters whose
// definitions the writer does not follow with names, beside the main timeline's class; one
// name exported for two characters; a character exported twice; two classes for one shape.
Bytes BinaryDataMovie() {
    // Binary data 1 and the main timeline are named in one SymbolClass record.
    return tarvo::test::movie(
        9, {kBinaryData, kDoABC, NamesTag(76, {{1, "EmbedData"}, {0, "Main"}}), kFrame});
}

// An SWF 8 movie holds binary data that no QXF output before version 9 carries.
Bytes BinaryDataOfVersion8Movie() {
    // No name records at all; the export name is added by a change.
    return tarvo::test::movie(8, {kBinaryData, kFrame});
}

Bytes Font4Movie() {
    return tarvo::test::movie(9,
                              {kFont4, kDoABC, NamesTag(76, {{1, "Dummy"}, {0, "Main"}}), kFrame});
}

// Two shapes share the name "test". Unchanged, both entries are written. Removing, renaming or
// finding and replacing at id 2 leaves no entry for id 4.
Bytes SharedExportNameMovie() {
    return tarvo::test::movie(
        8, {shapeTag(2), shapeTag(4), NamesTag(56, {{2, "test"}, {4, "test"}}), kFrame});
}

// The same export record appears in both frames, so an unchanged write keeps two entries, but a
// rename writes one.
Bytes TwiceExportedMovie() {
    const Bytes sprite = tarvo::test::tag(
        39, concat({u16le(4), u16le(1), tarvo::test::tag(1, {}), tarvo::test::tag(0, {})}));
    const Bytes exported = NamesTag(56, {{4, "export4"}});
    return tarvo::test::movie(8, {sprite, exported, kFrame, exported, kFrame}, 2);
}

// One shape with two class names; after a rename or removal neither old name is written.
Bytes TwoClassesMovie() {
    return tarvo::test::movie(9, {shapeTag(1), NamesTag(76, {{1, "A"}, {1, "B"}}), kFrame});
}

using Change = std::function<void(CHalvane&)>;

// Export names are renamed by id, class names through the defining tag; each must report success.
// The lambda is mutable so that name.data() yields the non-const char* the API takes.
Change Rename(uint16_t code, uint16_t id, std::string name) {
    return [=](CHalvane& doc) mutable {
        const unsigned char renamed = code == 56
                                          ? doc.UpdateExportAssetsName(id, name.data())
                                          : doc.UpdateSymbolClassName(doc.GetTag(id), name.data());
        EXPECT_EQ(renamed, 1);
    };
}

// The same flags pick export or class names in IsExistExportNames and ReplaceTexts.
constexpr unsigned kExportNames = 0x4000;
constexpr unsigned kClassNames = 0x8000;

// Expects ReplaceTexts to report a count of 1 for the categories searched.
Change ReplaceInNames(unsigned categories, std::string find, std::string replacement) {
    return [=](CHalvane& doc) mutable {
        EXPECT_EQ(doc.ReplaceTexts(find.data(), replacement.data(), categories), 1u);
    };
}

// A row gives the movie builder, the change to apply and the name entries every output form must
// contain.
struct ChangeCase {
    const char* name;
    Bytes (*movie)();
    Change change;
    NameEntries expected;
    // What the QXF forms say where they leave out a named character.
    std::optional<NameEntries> expectedInQXF = std::nullopt;
};

TEST(ExportRecords, EveryOutputFormSaysWhatTheMapsSay) {
    const ChangeCase cases[] = {
        {"class of binary data renamed, in its place",
         BinaryDataMovie,
         Rename(76, 1, "NewClass"),
         {{76, 1, "NewClass"}, {76, 0, "Main"}}},
        {"class of a DefineFont4 renamed",
         Font4Movie,
         Rename(76, 1, "Font"),
         {{76, 1, "Font"}, {76, 0, "Main"}}},
        {"class of binary data removed",
         BinaryDataMovie,
         [](CHalvane& doc) { EXPECT_EQ(doc.RemoveSymbolClass(1), 1); },
         {{76, 0, "Main"}}},
        {"classes freed",
         BinaryDataMovie,
         [](CHalvane& doc) { doc.FreeAllSymbolClasses(); },
         {{76, 0, "Main"}}},
        {"class removed and given again: after the definition",
         BinaryDataMovie,
         [](CHalvane& doc) {
             // Removing and then adding through AddExportSymbols with the class map writes the new
             // class after the definition again.
             doc.RemoveSymbolClass(1);
             std::string again = "Again";
             EXPECT_EQ(
                 doc.AddExportSymbols(doc.GetSymbolClassTagPtr(), 1, again.data(), doc.GetTag(1)),
                 1);
         },
         {{76, 1, "Again"}, {76, 0, "Main"}}},
        {"export name given to binary data",
         BinaryDataMovie,
         [](CHalvane& doc) {
             std::string name = "Exported";
             EXPECT_EQ(doc.AddExportAsset(1, name.data(), doc.GetTag(1)), 1);
         },
         {{56, 1, "Exported"}, {76, 1, "EmbedData"}, {76, 0, "Main"}}},
        {"export name given to binary data that QXF leaves out: the name goes with it",
         BinaryDataOfVersion8Movie,
         [](CHalvane& doc) {
             std::string name = "Exported";
             EXPECT_EQ(doc.AddExportAsset(1, name.data(), doc.GetTag(1)), 1);
         },
         {{56, 1, "Exported"}},
         NameEntries{}},
        {"shared export name freed",
         SharedExportNameMovie,
         [](CHalvane& doc) { doc.FreeAllExportAssets(); },
         {}},
        {"shared export name removed from its holder",
         SharedExportNameMovie,
         [](CHalvane& doc) { EXPECT_EQ(doc.RemoveExportAsset(2), 1); },
         {}},
        {"shared export name renamed at its holder",
         SharedExportNameMovie,
         Rename(56, 2, "best"),
         {{56, 2, "best"}}},
        {"twice exported sprite renamed: written once",
         TwiceExportedMovie,
         Rename(56, 4, "renamed"),
         {{56, 4, "renamed"}}},
        {"shape of two classes renamed", TwoClassesMovie, Rename(76, 1, "C"), {{76, 1, "C"}}},
        {"binary data removed: its class goes with it",
         BinaryDataMovie,
         [](CHalvane& doc) { EXPECT_EQ(doc.RemoveRealTag(1, 1, 0), 1); },
         {{76, 0, "Main"}}},
        {"shape of two classes removed",
         TwoClassesMovie,
         [](CHalvane& doc) { EXPECT_EQ(doc.RemoveRealTag(1, 1, 0), 1); },
         {}},
        {"class names found and replaced",
         BinaryDataMovie,
         ReplaceInNames(kClassNames, "Embed", "Held"),
         {{76, 1, "HeldData"}, {76, 0, "Main"}}},
        {"export names found and replaced",
         SharedExportNameMovie,
         ReplaceInNames(kExportNames, "t", "T"),
         {{56, 2, "TesT"}}},
    };
    for (const ChangeCase& c : cases) {
        for (const OutputForm& form : kOutputForms) {
            SCOPED_TRACE(std::string(c.name) + ", " + form.name);
            // A fresh document for each form keeps changes from piling up across forms.
            writer_test::OpenedMovie opened(c.movie());
            ASSERT_NE(opened.opened, 0u);
            c.change(opened.document);
            // The QXF expectation is used only when the form goes to QXF and the row gives one.
            const NameEntries& expected =
                form.toQXF && c.expectedInQXF ? *c.expectedInQXF : c.expected;
            EXPECT_EQ(WrittenNameEntries(opened.document, form), expected);
            // A second write finds the records as the first one left them.
            EXPECT_EQ(WrittenNameEntries(opened.document, form), expected);
        }
    }
}

// Without a change, the kept records are written as they were loaded.
TEST(ExportRecords, UnchangedMapsWriteTheLoadedEntries) {
    const std::pair<Bytes (*)(), NameEntries> cases[] = {
        {BinaryDataMovie, {{76, 1, "EmbedData"}, {76, 0, "Main"}}},
        {SharedExportNameMovie, {{56, 2, "test"}, {56, 4, "test"}}},
        {TwiceExportedMovie, {{56, 4, "export4"}, {56, 4, "export4"}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(tarvo::test::rowOf(cases, row));
        const auto& [movie, expected] = row;
        writer_test::OpenedMovie opened(movie());
        ASSERT_NE(opened.opened, 0u);
        // Only the first output form is checked here.
        EXPECT_EQ(WrittenNameEntries(opened.document, kOutputForms[0]), expected);
    }
}

// Every real movie with names: a rename of every name of a defined character (the one that
// a rename can name) writes each new name once and no old one, and a removal of every name, or
// freeing both maps, leaves only the main timeline's classes, as loaded.
struct CorpusNames {
    NameEntries mainTimeline; // the id 0 entries the movie has
    // Keyed by id, so each id keeps one export name and one class name.
    std::map<uint16_t, std::string> exports, classes;
};

// Main timeline entries are read from the parsed movie file; the export and class names come from
// the opened document's maps.
CorpusNames NamesOf(CHalvane& doc, const Bytes& movie) {
    CorpusNames names;
    for (const NameEntry& entry : NameEntriesOf(writer_test::ParseMovie(movie)))
        if (std::get<1>(entry) == 0)
            names.mainTimeline.push_back(entry);
    for (const auto& [id, name] : *doc.GetExportAssetsTagPtr())
        names.exports[id] = name;
    for (const auto& [id, name] : *doc.GetSymbolClassTagPtr())
        names.classes[id] = name;
    return names;
}

// The names are copied out first because ReplaceExportSymbolName changes the map being walked. The
// vector's strings also keep the char* passed to it valid.
void RenameAll(CHalvane& doc, CHalvane::SymbolNameMap* names) {
    std::vector<std::pair<uint16_t, std::string>> renamed;
    for (const auto& [id, name] : *names)
        renamed.emplace_back(id, std::string(name) + "_renamed");
    for (auto& [id, name] : renamed)
        doc.ReplaceExportSymbolName(names, doc.GetTag(id), name.data());
}

// Runs only with the corpus present, and needs more than 50 movies with names so that the checks
// are not empty.
TEST(ExportRecords, CorpusMoviesWriteRenamedAndRemovedNamesAsTheMapsSay) {
    TARVO_REQUIRE_CORPUS();
    size_t moviesWithNames = 0;
    export_name_test::ForEachOpenedCorpusMovie([&](const std::string& file, const Bytes& movie,
                                                   CHalvane& probe) {
        const CorpusNames loaded = NamesOf(probe, movie);
        if (loaded.exports.empty() && loaded.classes.empty())
            return;
        ++moviesWithNames;
        SCOPED_TRACE(file);
        // Renamed: the map's names and the main timeline's, each once.
        {
            writer_test::OpenedMovie opened(movie);
            RenameAll(opened.document, opened.document.GetExportAssetsTagPtr());
            RenameAll(opened.document, opened.document.GetSymbolClassTagPtr());
            std::multiset<NameEntry> expected(loaded.mainTimeline.begin(),
                                              loaded.mainTimeline.end());
            const auto expect = [&](uint16_t code, uint16_t id, const std::string& name) {
                // Only an id with a defining tag can be renamed, so ids without one expect their
                // loaded name.
                expected.emplace(code, id, opened.document.GetTag(id) ? name + "_renamed" : name);
            };
            for (const auto& [id, name] : loaded.exports)
                expect(56, id, name);
            for (const auto& [id, name] : loaded.classes)
                expect(76, id, name);
            const NameEntries written = WrittenNameEntries(opened.document, kOutputForms[0]);
            EXPECT_EQ(std::multiset<NameEntry>(written.begin(), written.end()), expected);
        }
        // Removed one by one, and freed: the main timeline's classes alone.
        for (bool freeAll : {false, true}) {
            writer_test::OpenedMovie opened(movie);
            if (freeAll) {
                opened.document.FreeAllExportAssets();
                opened.document.FreeAllSymbolClasses();
            } else {
                for (const auto& entry : loaded.exports)
                    EXPECT_EQ(opened.document.RemoveExportAsset(entry.first), 1);
                for (const auto& entry : loaded.classes)
                    EXPECT_EQ(opened.document.RemoveSymbolClass(entry.first), 1);
            }
            EXPECT_EQ(WrittenNameEntries(opened.document, kOutputForms[0]), loaded.mainTimeline);
        }
    });
    // Guards against a corpus that silently supplies too few named movies.
    EXPECT_GT(moviesWithNames, 50u);
}

} // namespace
