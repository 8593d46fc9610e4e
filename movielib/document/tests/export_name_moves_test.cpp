// A name held by two characters for a while, as a name given without the uniqueness test is:
// when one of them renames it or gives it up, the other keeps it, in the maps and in every
// written movie, whatever kind of definition names it and wherever the writer puts its record.

#include "CHalvane.h"
#include "document/character_definitions.h"
#include "document_fixtures.h"
#include "export_name_entries.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using document_test::shapeTag;
using export_name_test::kOutputForms;
using export_name_test::MapOf;
using export_name_test::NameEntries;
using export_name_test::NameEntriesOf;
using export_name_test::NameEntry;
using export_name_test::NamesTag;
using export_name_test::OutputForm;
using export_name_test::WrittenIn;
using tarvo::test::Bytes;

constexpr uint16_t kExportAssets = 56;
constexpr uint16_t kSymbolClass = 76;
const Bytes kFrame = tarvo::test::tag(1, {});

using Names = std::map<uint16_t, std::string>;

Names NamesIn(CHalvane& document, uint16_t code) {
    Names names;
    for (const auto& [id, name] : *MapOf(document, code))
        names[id] = name;
    return names;
}

// What a written movie names when it is opened again, and whether the open found one name
// given to two characters.
struct ReadBack {
    Names exports;
    Names classes;
    bool redundant = false;
};

ReadBack ReadBackOf(const Bytes& written) {
    writer_test::OpenedMovie reopened(written);
    EXPECT_NE(reopened.opened, 0u);
    const char* error = reopened.document.GetLastErrorText();
    return {NamesIn(reopened.document, kExportAssets), NamesIn(reopened.document, kSymbolClass),
            error && std::string(error) == "Export name is redundant"};
}

// The move of one name from its old holder to its new one: the old holder's name was loaded
// or given by a call; the name is given to the new holder without the uniqueness test; then the
// old holder renames it or gives it up. In the fixture movies the new holder is id 1 and the
// old one the shape of id 2.
enum class Origin { kLoaded, kMade };
enum class GiveUp { kRename, kRemove };

struct NameMove {
    uint16_t code;
    Origin origin;
    GiveUp giveUp;
    uint16_t newHolder = 1;
    uint16_t oldHolder = 2;
    std::string name = "MovedName";
};

// Each map, each origin, each way of giving the name up.
std::vector<NameMove> EveryKindOfMove() {
    std::vector<NameMove> moves;
    for (uint16_t code : {kExportAssets, kSymbolClass})
        for (Origin origin : {Origin::kLoaded, Origin::kMade})
            for (GiveUp giveUp : {GiveUp::kRename, GiveUp::kRemove})
                moves.push_back({code, origin, giveUp});
    return moves;
}

std::string Describe(const NameMove& move) {
    return std::string(move.code == kExportAssets ? "export name" : "class name") +
           (move.origin == Origin::kLoaded ? ", loaded" : ", made") +
           (move.giveUp == GiveUp::kRename ? ", renamed away" : ", removed");
}

// Both holders hold the name: a made name is first given to the old holder.
void GiveToBoth(CHalvane& doc, const NameMove& move) {
    CHalvane::SymbolNameMap* names = MapOf(doc, move.code);
    std::string name = move.name;
    if (move.origin == Origin::kMade) {
        EXPECT_EQ(
            doc.AddExportSymbols(names, move.oldHolder, name.data(), doc.GetTag(move.oldHolder)),
            move.oldHolder);
    }
    EXPECT_EQ(doc.ReplaceExportSymbolName(names, doc.GetTag(move.newHolder), name.data()), 1);
}

void GiveUpAtOldHolder(CHalvane& doc, const NameMove& move) {
    std::string away = "MovedAway";
    const uint16_t old = move.oldHolder;
    if (move.giveUp == GiveUp::kRename) {
        EXPECT_EQ(move.code == kExportAssets
                      ? doc.UpdateExportAssetsName(old, away.data())
                      : doc.UpdateSymbolClassName(doc.GetTag(old), away.data()),
                  1);
    } else {
        EXPECT_EQ(move.code == kExportAssets ? doc.RemoveExportAsset(old)
                                             : doc.RemoveSymbolClass(old),
                  1);
    }
}

struct NewHolder {
    const char* name;
    Bytes definition; // of id 1
};

Bytes MovieForMove(const NewHolder& holder, const NameMove& move) {
    const Bytes loadedName = move.origin == Origin::kLoaded
                                 ? NamesTag(move.code, {{move.oldHolder, move.name.c_str()}})
                                 : Bytes{};
    return tarvo::test::movie(10, {holder.definition, shapeTag(2), loadedName, kFrame});
}

const Names& NamesOfCode(const ReadBack& back, uint16_t code) {
    return code == kExportAssets ? back.exports : back.classes;
}

// While both hold the name, both are written and a reopen names one of them.
void ExpectBothWritten(CHalvane& doc, const NameMove& move) {
    for (const OutputForm& form : {kOutputForms[0], kOutputForms[2]}) {
        SCOPED_TRACE(std::string("both hold the name, ") + form.name);
        const Bytes written = WrittenIn(doc, form);
        EXPECT_EQ(NameEntriesOf(written), (NameEntries{{move.code, move.newHolder, move.name},
                                                       {move.code, move.oldHolder, move.name}}));
        const ReadBack back = ReadBackOf(written);
        EXPECT_TRUE(back.redundant);
        EXPECT_EQ(NamesOfCode(back, move.code).size(), 1u);
    }
}

void ExpectMoved(CHalvane& doc, const NameMove& move) {
    NameEntries entries = {{move.code, move.newHolder, move.name}};
    Names names = {{move.newHolder, move.name}};
    if (move.giveUp == GiveUp::kRename) {
        entries.emplace_back(move.code, move.oldHolder, "MovedAway");
        names[move.oldHolder] = "MovedAway";
    }
    EXPECT_EQ(NamesIn(doc, move.code), names);
    for (const OutputForm& form : kOutputForms) {
        for (int write = 1; write <= 2; ++write) {
            SCOPED_TRACE(std::string(form.name) + ", write " + std::to_string(write));
            const Bytes written = WrittenIn(doc, form);
            EXPECT_EQ(NameEntriesOf(written), entries);
            const ReadBack back = ReadBackOf(written);
            EXPECT_FALSE(back.redundant);
            EXPECT_EQ(NamesOfCode(back, move.code), names);
        }
    }
}

TEST(ExportNameMoves, TheCharacterThatKeepsTheNameIsWrittenWithIt) {
    const NewHolder holders[] = {{"DefineFont4", export_name_test::Font4Tag(1)},
                                 {"DefineBitsJPEG4", export_name_test::Jpeg4Tag(1)},
                                 {"DefineBinaryData", export_name_test::BinaryDataTag(1)},
                                 {"DefineShape", shapeTag(1)}};
    for (const NewHolder& holder : holders) {
        for (const NameMove& move : EveryKindOfMove()) {
            SCOPED_TRACE(std::string(holder.name) + ", " + Describe(move));
            writer_test::OpenedMovie opened(MovieForMove(holder, move));
            ASSERT_NE(opened.opened, 0u);
            GiveToBoth(opened.document, move);
            ExpectBothWritten(opened.document, move);
            GiveUpAtOldHolder(opened.document, move);
            ExpectMoved(opened.document, move);
        }
    }
}

// Random sequences of name calls on a movie whose loaded names no two characters share: after
// every call, each written form holds one entry for each name that a map gives, and no other.
class NameCalls {
public:
    explicit NameCalls(unsigned seed) : random_(seed) {}

    void Step(CHalvane& doc) {
        const uint16_t code = Pick(2) ? kExportAssets : kSymbolClass;
        CHalvane::SymbolNameMap* names = MapOf(doc, code);
        const uint16_t id = static_cast<uint16_t>(1 + Pick(kCharacters));
        std::string name = kNames[Pick(std::size(kNames))];
        switch (Pick(12)) {
        case 0:
        case 1:
            doc.AddExportSymbols(names, id, name.data(), doc.GetTag(id));
            break;
        case 2:
        case 3:
        case 4:
            doc.ReplaceExportSymbolName(names, doc.GetTag(id), name.data());
            break;
        case 5:
        case 6:
            doc.UpdateExportSymbolName(names, doc.GetTag(id), name.data());
            break;
        case 7:
        case 8:
        case 9:
            doc.RemoveSymbol(names, id);
            break;
        case 10:
            ReplaceInNames(doc, code);
            break;
        default:
            if (Pick(4) == 0)
                doc.FreeAllSymbols(names);
            break;
        }
    }

    static constexpr unsigned kCharacters = 5;

private:
    unsigned Pick(size_t count) { return static_cast<unsigned>(random_() % count); }

    // Kept becomes Other in every name of the map, or the other way round.
    void ReplaceInNames(CHalvane& doc, uint16_t code) {
        std::string find = Pick(2) ? "Kept" : "Other";
        std::string replacement = find == "Kept" ? "Other" : "Kept";
        doc.ReplaceTexts(find.data(), replacement.data(), code == kExportAssets ? 0x4000 : 0x8000);
    }

    static constexpr const char* kNames[] = {"Moved", "moved", "Kept", "Other", "Loaded1"};
    std::mt19937 random_;
};

Bytes NameCallsMovie() {
    return tarvo::test::movie(
        10, {export_name_test::Font4Tag(1), shapeTag(2), export_name_test::Jpeg4Tag(3),
             export_name_test::BinaryDataTag(4), shapeTag(5),
             NamesTag(kExportAssets, {{1, "Loaded1"}, {2, "Loaded2"}}),
             NamesTag(kSymbolClass, {{3, "Loaded3"}, {5, "Loaded5"}}), kFrame});
}

NameEntries SortedEntriesOfMaps(CHalvane& doc) {
    NameEntries entries;
    for (uint16_t code : {kExportAssets, kSymbolClass})
        for (const auto& [id, name] : NamesIn(doc, code))
            entries.emplace_back(code, id, name);
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Whether two characters of one map hold the same name, ignoring case.
bool SomeNameHeldTwice(CHalvane& doc) {
    for (uint16_t code : {kExportAssets, kSymbolClass}) {
        std::set<std::string> folded;
        for (auto [id, name] : NamesIn(doc, code)) {
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (!folded.insert(name).second)
                return true;
        }
    }
    return false;
}

// Opened again, the written movie names what the maps name, or reports a name given twice.
void ExpectReadBackAsTheMaps(CHalvane& doc, const Bytes& written) {
    const ReadBack back = ReadBackOf(written);
    if (SomeNameHeldTwice(doc)) {
        EXPECT_TRUE(back.redundant);
        return;
    }
    EXPECT_FALSE(back.redundant);
    EXPECT_EQ(back.exports, NamesIn(doc, kExportAssets));
    EXPECT_EQ(back.classes, NamesIn(doc, kSymbolClass));
}

TEST(ExportNameMoves, AnySequenceOfNameCallsWritesWhatTheMapsSay) {
    constexpr int kCalls = 30;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        writer_test::OpenedMovie opened(NameCallsMovie());
        ASSERT_NE(opened.opened, 0u);
        NameCalls calls(seed);
        for (int step = 1; step <= kCalls; ++step) {
            calls.Step(opened.document);
            const NameEntries expected = SortedEntriesOfMaps(opened.document);
            for (const OutputForm& form : {kOutputForms[0], kOutputForms[2]}) {
                const Bytes written = WrittenIn(opened.document, form);
                NameEntries entries = NameEntriesOf(written);
                std::sort(entries.begin(), entries.end());
                ASSERT_EQ(entries, expected)
                    << "seed " << seed << ", call " << step << ", " << form.name;
                if (step == kCalls)
                    ExpectReadBackAsTheMaps(opened.document, written);
            }
        }
    }
}

// Every real movie: a name moved to the first character of each defining code, in both maps,
// from a character whose name the movie loaded or a call gave, renamed away or given up there.
// Every output that carries the new holder names it when opened again.
std::vector<uint16_t> FirstCharacterOfEachCode(CHalvane& doc) {
    std::map<uint16_t, uint16_t> firstByCode;
    for (const tag_data_s* tag : *doc.GetTagsPtr())
        if (character_definition::DefinesCharacter(tag) && doc.GetTag(tag->characterId) == tag)
            firstByCode.emplace(tag->code, tag->characterId);
    std::vector<uint16_t> ids;
    for (const auto& entry : firstByCode)
        ids.push_back(entry.second);
    return ids;
}

// The old holder of a made name: the first other character; of a loaded one: the first other
// character the map names, with that name. False when there is none.
bool FindOldHolder(CHalvane& doc, NameMove* move) {
    if (move->origin == Origin::kLoaded) {
        for (const auto& [id, loaded] : NamesIn(doc, move->code))
            if (id != move->newHolder && doc.GetTag(id)) {
                move->oldHolder = id;
                move->name = loaded;
                return true;
            }
        return false;
    }
    for (const tag_data_s* tag : *doc.GetTagsPtr())
        if (character_definition::DefinesCharacter(tag) && tag->characterId != move->newHolder) {
            move->oldHolder = tag->characterId;
            return true;
        }
    return false;
}

std::vector<NameMove> MovesOf(CHalvane& doc) {
    std::vector<NameMove> moves;
    for (uint16_t newHolder : FirstCharacterOfEachCode(doc))
        for (NameMove move : EveryKindOfMove()) {
            move.newHolder = newHolder;
            if (FindOldHolder(doc, &move))
                moves.push_back(move);
        }
    return moves;
}

// The move made on a fresh open of the movie: every output that carries the new holder names
// it when opened again. QXF before version 9 carries no class records.
void ExpectMoveKept(const Bytes& movie, unsigned version, const NameMove& move,
                    uint16_t definingCode) {
    writer_test::OpenedMovie opened(movie);
    GiveToBoth(opened.document, move);
    GiveUpAtOldHolder(opened.document, move);
    for (const OutputForm& form : {kOutputForms[0], kOutputForms[2]}) {
        if (form.toQXF && move.code == kSymbolClass && version < 9)
            continue;
        writer_test::OpenedMovie reopened(WrittenIn(opened.document, form));
        const tag_data_s* carried = reopened.document.GetTag(move.newHolder);
        if (!carried || carried->code != definingCode)
            continue;
        EXPECT_STREQ(reopened.document.IsExistExportSymbolName(MapOf(reopened.document, move.code),
                                                               move.newHolder),
                     move.name.c_str())
            << form.name;
    }
}

TEST(ExportNameMoves, CorpusNamesMovedToEveryKindOfCharacterStayWithIt) {
    TARVO_REQUIRE_CORPUS();
    size_t moves = 0;
    std::map<uint16_t, size_t> movesByDefiningCode;
    export_name_test::ForEachOpenedCorpusMovie(
        [&](const std::string& file, const Bytes& movie, CHalvane& probe) {
            const unsigned version = probe.GetOpenedFileHeaderPtr()->version;
            for (const NameMove& move : MovesOf(probe)) {
                SCOPED_TRACE(file + ", id " + std::to_string(move.newHolder) + " from " +
                             std::to_string(move.oldHolder) + ", " + Describe(move));
                const uint16_t definingCode = probe.GetTag(move.newHolder)->code;
                ExpectMoveKept(movie, version, move, definingCode);
                ++moves;
                ++movesByDefiningCode[definingCode];
            }
        });
    EXPECT_GT(moves, 1000u);
    // The corpus's DefineBinaryData movie has no other character to move a name from.
    for (uint16_t code : {uint16_t{90}, uint16_t{91}})
        EXPECT_GT(movesByDefiningCode[code], 0u) << "no move to a character of code " << code;
}

} // namespace
