// Action tags: device tag 600 from the movie-wide constant table and its 16-bit limit, the
// optimiser driver with its progress texts, the device bodies across QXF and SWF writes, and
// the builders of action tags and compiled-action lists.

#include "CHalvane.h"
#include "SWFPlacementRecords.h"
#include "actionscript/tests/action_optimizer_test_walker.h"
#include "document_fixtures.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace writer_test;
using optimizer_test::c8;
using optimizer_test::kTrace;
using optimizer_test::op;
using optimizer_test::pool;
using optimizer_test::push;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::cstring;
using tarvo::test::movie;
using tarvo::test::tag;
using tarvo::test::u16le;
using tarvo::test::u32le;

// Standard SWF tag codes for DoAction and DoInitAction. The table tag is found in written output
// by code 600, and the rewritten blocks by code 12.
constexpr uint16_t kDoAction = 12;
constexpr uint16_t kDoInitAction = 59;
constexpr uint16_t kConstantTable = 600;

// A block that names its first pool string and traces it.
Bytes TraceBlock(const std::vector<std::string>& strings) {
    // The block is ConstantPool, then Push of pool index 0 (c8(0)), then Trace, then the 0 end
    // action. With one pool per block, the optimiser must move index 0 to wherever the string
    // lands in the shared table.
    return concat({pool(strings), push({c8(0)}), op(kTrace), op(0)});
}

// A 16-bit little-endian count, then each string with its NUL. {"a", "bc"} gives 02 00 'a' 00 'b'
// 'c' 00, which is 7 bytes. An empty list gives just 00 00.
Bytes TableBody(const std::vector<std::string>& strings) {
    Bytes body = u16le(static_cast<uint16_t>(strings.size()));
    for (const std::string& s : strings) {
        const Bytes text = cstring(s);
        body.insert(body.end(), text.begin(), text.end());
    }
    return body;
}

// Keeps file order, because later checks pair the i-th written block with the i-th entry of the
// document's action list.
std::vector<Record> RecordsOf(const Movie& written, uint16_t code) {
    std::vector<Record> found;
    for (const Record& record : written.records)
        if (record.code == code)
            found.push_back(record);
    return found;
}

// The body the optimiser or another converter produced, as opposed to Loaded, which copies the
// body as read from the file.
Bytes Converted(const tag_data_s* record) {
    return Bytes(record->convertedBody, record->convertedBody + record->convertedLength);
}

Bytes Loaded(const tag_data_s* record) {
    return Bytes(record->body, record->body + record->length);
}

// Passing 1 as Write's second argument selects the QXF form; the SWF writes elsewhere pass 0
// there. The optimise switch must be set before the write, because the write runs the optimiser
// itself.
Bytes WriteQXF(CHalvane& document, bool optimise) {
    document.SetOutputImageFormat(0, 3, 1);
    document.EnableActionScriptOptimize(optimise ? 1 : 0);
    return Write(document, 1, 0, 0, 8);
}

using Progress = std::vector<std::pair<std::pair<int, int>, std::string>>;

// Copies each report's value, total and text into the vector and returns 0. The tests compare the
// whole sequence, so any extra, missing or reordered report fails them.
int RecordProgress(void* context, int value, int total, int, char* text) {
    static_cast<Progress*>(context)->push_back({{value, total}, text});
    return 0;
}

// The strings one block's pool holds, and the record header the table tag must carry in the
// written file.
struct TableCase {
    const char* name;
    std::vector<std::string> strings;
    Bytes header;
};

TEST(ActionTags, ConstantTableTagListsTheTableWithAHeaderByItsLength) {
    std::vector<std::string> many;
    for (int i = 0; i < 30; ++i)
        many.push_back("s" + std::to_string(i));
    // Short headers are code 600 shifted left by 6 (0x9600) plus the length: 7 bytes gives 07 96,
    // and 2 bytes gives 02 96. Thirty strings take 2 + 10×3 ("s0".."s9" with NUL) + 20×4
    // ("s10".."s29") = 112 bytes, which is too long for the short form. They therefore get 3F 96
    // and a 32-bit length.
    const TableCase cases[] = {
        {"two strings", {"a", "bc"}, bytes({0x07, 0x96})},
        {"empty table", {}, bytes({0x02, 0x96})},
        {"long body", many, concat({bytes({0x3F, 0x96}), u32le(2 + 10 * 3 + 20 * 4)})},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        // With no strings the movie holds no action block, yet AddConstantPoolTag still reports 1
        // and holds a table with count 0.
        OpenedMovie opened(c.strings.empty()
                               ? movie(8, {tag(1, {})})
                               : movie(8, {tag(kDoAction, TraceBlock(c.strings)), tag(1, {})}));
        ASSERT_NE(opened.opened, 0u);
        EXPECT_EQ(opened.document.AddConstantPoolTag(), 1);
        const tag_data_s* table = opened.document.GetConstantPoolTag();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(Loaded(table), TableBody(c.strings));

        const Bytes written = WriteQXF(opened.document, true);
        const Bytes record = concat({c.header, TableBody(c.strings)});
        // The written file must contain the header immediately followed by exactly this table
        // body.
        EXPECT_NE(std::search(written.begin(), written.end(), record.begin(), record.end()),
                  written.end());
    }
}

// Tags of many pools whose strings are the numbers from 0 up to count - 1.
Bytes MovieWithStrings(unsigned count) {
    std::vector<Bytes> tags;
    std::vector<std::string> strings;
    for (unsigned i = 0; i < count; ++i) {
        strings.push_back(std::to_string(i));
        // Flushes a block every 9000 strings and at the end. Both 65535 and 65536 strings become 8
        // blocks: seven of 9000, then 2535 or 2536.
        if (strings.size() == 9000 || i + 1 == count) {
            tags.push_back(tag(kDoAction, TraceBlock(strings)));
            strings.clear();
        }
    }
    // Takes the bytes between the 8-byte signature/version/length header and the last two bytes of
    // an empty movie. plainMovie then wraps them, with the new tags, under a fresh header sized
    // for the larger body.
    Bytes out = movie(8, {});
    Bytes body(out.begin() + 8, out.end() - 2);
    for (const Bytes& t : tags)
        body.insert(body.end(), t.begin(), t.end());
    return document_test::plainMovie("FWS", 8, concat({body, tag(1, {}), tag(0, {})}));
}

// The table's count and the dialect's indices are 16 bits: one string more and nothing is
// rewritten, rather than blocks naming strings the device never receives.
TEST(ActionTags, ATableBeyond65535StringsRefusesTheRewrite) {
    struct LimitCase {
        unsigned strings;
        bool rewritten;
    };
    for (const LimitCase c : {LimitCase{65535, true}, LimitCase{65536, false}}) {
        SCOPED_TRACE(c.strings);
        OpenedMovie opened(MovieWithStrings(c.strings));
        ASSERT_NE(opened.opened, 0u);
        CHalvane& document = opened.document;
        const Movie written = ParseMovie(WriteQXF(document, true));
        ASSERT_TRUE(written.valid);
        const std::vector<Record> tables = RecordsOf(written, kConstantTable);
        // At 65536 strings the document keeps no table and writes no tag 600. Every block keeps
        // its loaded body, and later calls to AddConstantPoolTag and OptimizeActionScripts both
        // return 0.
        EXPECT_EQ(document.GetConstantPoolTag() != nullptr, c.rewritten);
        ASSERT_EQ(tables.size(), c.rewritten ? 1u : 0u);
        if (c.rewritten) {
            // At the limit, the table's count field holds exactly 65535.
            EXPECT_EQ(ReadU16(tables[0].body.data()), 0xFFFF);
        }
        const CHalvane::TagVector& actions = *document.GetActionTagsPtr();
        const std::vector<Record> blocks = RecordsOf(written, kDoAction);
        ASSERT_EQ(blocks.size(), actions.size());
        for (size_t i = 0; i < blocks.size(); ++i) {
            // A rewritten block begins with 0x71 in place of the loaded ConstantPool action, as
            // the converted bodies in the driver test show.
            EXPECT_EQ(blocks[i].body[0] == 0x71, c.rewritten);
            EXPECT_EQ(actions[i]->convertedBody != nullptr, c.rewritten);
        }
        EXPECT_EQ(document.AddConstantPoolTag(), c.rewritten ? 1 : 0);
        EXPECT_EQ(document.OptimizeActionScripts(), c.rewritten ? int(actions.size()) : 0);
    }
}

// Sprite body: id, a frame count of 1, then a ShowFrame and the end tag. The DoInitAction below
// names this id 5.
Bytes SpriteWithDoInit(uint16_t id) {
    return concat({u16le(id), u16le(1), tag(1, {}), tag(0, {})});
}

TEST(ActionTags, DriverRewritesEveryActionTagButTheSkippedAndReportsEach) {
    const Bytes doAction = TraceBlock({"a"});
    // A DoInitAction body starts with the 16-bit id of the sprite it initialises, ahead of the
    // actions.
    const Bytes doInit = concat({u16le(5), TraceBlock({"b"})});
    const Bytes skipped = TraceBlock({"c"});
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        OpenedMovie opened(
            movie(8, {tag(39, SpriteWithDoInit(5)), tag(kDoInitAction, doInit),
                      tag(kDoAction, doAction), tag(kDoAction, skipped), tag(1, {})}));
        CHalvane& document = opened.document;
        CHalvane::TagVector& actions = *document.GetActionTagsPtr();
        // The action list holds only DoInitAction, DoAction, DoAction, in file order; the sprite's
        // own tags are not in it.
        ASSERT_EQ(actions.size(), 3u);
        // Marks the third tag so the driver passes it by. It still counts in the return of 3 and
        // in the 1/3..3/3 reports, and its "c" still enters the table. It gets no converted body,
        // though.
        actions[2]->writeState = 1;
        Progress seen;
        document.SetRunningStatusCallback(RecordProgress, &seen, 0);
        document.EnableActionScriptOptimize(enabled ? 1 : 0);
        EXPECT_EQ(document.OptimizeActionScripts(), enabled ? 3 : 0);
        if (!enabled) {
            EXPECT_TRUE(seen.empty());
            for (const tag_data_s* action : actions)
                EXPECT_EQ(action->convertedBody, nullptr);
            continue;
        }
        EXPECT_EQ(seen, Progress({{{0, 0}, "Optimize action script (1/3) for QXF format"},
                                  {{0, 0}, "Optimize action script (2/3) for QXF format"},
                                  {{0, 0}, "Optimize action script (3/3) for QXF format"}}));
        // The table holds b, a, c in the order the pools were met.
        EXPECT_EQ(Converted(actions[0]), bytes({5, 0, 0x71, 0x96, 2, 0, 8, 0, kTrace, 0}));
        // "a" became index 1 of the shared table: 0x71, then Push (0x96) of length 2 with type 8
        // and index 1, then Trace and the end action.
        EXPECT_EQ(Converted(actions[1]), bytes({0x71, 0x96, 2, 0, 8, 1, kTrace, 0}));
        // The converted flag makes the writer take the converted body; convertedCode stays 0.
        EXPECT_NE(actions[1]->flags & kTagWriteConverted, 0);
        EXPECT_EQ(actions[1]->convertedCode, 0);
        EXPECT_EQ(actions[2]->convertedBody, nullptr);
        EXPECT_EQ(Loaded(actions[2]), skipped);
    }
}

TEST(ActionTags, AnOptimisedQXFWriteReportsEachBlockBetweenItsSteps) {
    OpenedMovie opened(movie(8, {tag(kDoAction, TraceBlock({"a"})), tag(1, {})}));
    Progress seen;
    opened.document.SetRunningStatusCallback(RecordProgress, &seen, 0);
    ASSERT_FALSE(WriteQXF(opened.document, true).empty());
    // The per-block report, with value and total 0, falls between the write's 15 and 25 steps.
    const Progress expected = {{{10, 100}, "Start file writing(convert control tags)"},
                               {{15, 100}, "Optimize action scripts... please wait..."},
                               {{0, 0}, "Optimize action script (1/1) for QXF format"},
                               {{25, 100}, "Write all tags to buffer"},
                               {{36, 100}, "Write to file..."},
                               {{37, 100}, "File writing is ended..."},
                               {{38, 100}, "Restore original status of flash content..."},
                               {{100, 100}, "Ended..."}};
    EXPECT_EQ(seen, expected);
}

// Ahead of the main list: the quality command, then for QXF the constant table, which an SWF
// write leaves out although the document holds it.
TEST(ActionTags, HeldTagsComeFirstAndTheTableOnlyInQXF) {
    // Both cases first make a QXF write, so the document already holds the table when the SWF
    // write runs.
    for (bool toQXF : {true, false}) {
        SCOPED_TRACE(toQXF ? "QXF" : "SWF");
        OpenedMovie opened(movie(8, {tag(kDoAction, TraceBlock({"a"})), tag(1, {})}));
        CHalvane& document = opened.document;
        document.SetHighQuality(2, 1);
        const Bytes first = WriteQXF(document, true);
        ASSERT_NE(document.GetConstantPoolTag(), nullptr);
        const Movie written = ParseMovie(toQXF ? first : Write(document, 0, 0, 0, 8));
        ASSERT_TRUE(written.valid);
        ASSERT_GE(written.records.size(), 3u);
        EXPECT_EQ(written.records[0].code, kDoAction);
        // The held DoAction comes first, with '2' at offset 28 of its body, taken from the value
        // passed to SetHighQuality.
        EXPECT_EQ(written.records[0].body[28], '2');
        if (toQXF) {
            EXPECT_EQ(written.records[1].code, kConstantTable);
        }
        EXPECT_EQ(RecordsOf(written, kConstantTable).size(), toQXF ? 1u : 0u);
    }
}

// A QXF write leaves its device bodies in the document; an SWF write writes the loaded bodies
// instead, while a converted body of any other origin, such as a text replacement, is written.
TEST(ActionTags, SWFWritesCarryNoDeviceBlocks) {
    const Bytes loaded = TraceBlock({"a"});
    OpenedMovie opened(movie(8, {tag(kDoAction, loaded), tag(1, {})}));
    CHalvane& document = opened.document;
    tag_data_s* action = document.GetActionTagsPtr()->front();
    auto actionsOf = [](const Bytes& file) {
        std::vector<Bytes> bodies;
        for (const Record& record : RecordsOf(ParseMovie(file), kDoAction))
            bodies.push_back(record.body);
        return bodies;
    };
    const std::vector<Bytes> firstQXF = actionsOf(WriteQXF(document, true));
    ASSERT_EQ(firstQXF.size(), 1u);
    EXPECT_EQ(firstQXF[0][0], 0x71);

    // The SWF write gives the loaded bytes even though the flag stays set and the device body is
    // still held.
    EXPECT_EQ(actionsOf(Write(document, 0, 0, 0, 8)), std::vector<Bytes>({loaded}));
    EXPECT_NE(action->flags & kTagWriteConverted, 0);
    EXPECT_EQ(Converted(action), firstQXF[0]);
    // A later QXF write with optimisation off still writes the device body the first write left in
    // the document.
    EXPECT_EQ(actionsOf(WriteQXF(document, false)), firstQXF);

    const Bytes replaced = concat({push({optimizer_test::str("b")}), op(kTrace), op(0)});
    // The copy is handed to TagTakeConvertedBody and is not freed here.
    auto* copy = static_cast<uint8_t*>(std::malloc(replaced.size()));
    std::memcpy(copy, replaced.data(), replaced.size());
    TagTakeConvertedBody(action, copy, static_cast<uint32_t>(replaced.size()));
    action->flags |= kTagWriteConverted;
    // A converted body the optimiser did not make is written even in an SWF write.
    EXPECT_EQ(actionsOf(Write(document, 0, 0, 0, 8)), std::vector<Bytes>({replaced}));
}

// The loaded device tags give way to the ones the write makes: one table, one identifier and
// one required version in the output. A loaded table stays when the write makes none.
TEST(ActionTags, LoadedDeviceTagsAreNotWrittenBesideTheDocumentsOwn) {
    struct DeviceCase {
        const char* name;
        bool optimise;
        size_t tables;
    };
    const Bytes loadedTable = TableBody({"x"});
    for (const DeviceCase c : {DeviceCase{"optimised", true, 1}, DeviceCase{"plain", false, 1}}) {
        SCOPED_TRACE(c.name);
        // Tags 700 and 800 are loaded here as well; each must appear exactly once in the output.
        OpenedMovie opened(movie(8, {tag(kConstantTable, loadedTable), tag(700, Bytes(36, 'A')),
                                     tag(800, bytes({1, 2, 3, 0})),
                                     tag(kDoAction, TraceBlock({"a"})), tag(1, {})}));
        ASSERT_NE(opened.opened, 0u);
        const Movie written = ParseMovie(WriteQXF(opened.document, c.optimise));
        ASSERT_TRUE(written.valid);
        const std::vector<Record> tables = RecordsOf(written, kConstantTable);
        ASSERT_EQ(tables.size(), c.tables);
        // The optimised write makes a table of the block's own "a", which replaces the loaded
        // {"x"}. The plain write makes none and keeps {"x"}.
        EXPECT_EQ(tables[0].body, c.optimise ? TableBody({"a"}) : loadedTable);
        EXPECT_EQ(RecordsOf(written, 700).size(), 1u);
        EXPECT_EQ(RecordsOf(written, 800).size(), 1u);
        // The next write meets the loaded table as loaded again.
        EXPECT_EQ(RecordsOf(ParseMovie(WriteQXF(opened.document, false)), kConstantTable).size(),
                  1u);
    }
}

// code is the action passed to AllocActionTag. An empty body marks a case the builder must refuse.
// headerSize is the record header length expected on the made tag.
struct ActionTagCase {
    const char* name;
    unsigned char code;
    const char* url;
    const char* target;
    Bytes body;
    uint8_t headerSize;
};

TEST(ActionTags, ActionTagBuilderMakesOneGetURL) {
    const std::string longURL(100, 'u');
    // GetURL (0x83) has length 4 for "a\0b\0", then the end action, making 8 bytes and a 2-byte
    // header. Null strings write as two empty strings. A 100-character URL gives length 102, and 3
    // + 102 + 1 = 106 bytes needs the 6-byte long header. Action 0x81 gives nullptr.
    const ActionTagCase cases[] = {
        {"url and target", 0x83, "a", "b", bytes({0x83, 4, 0, 'a', 0, 'b', 0, 0}), 2},
        {"null strings are empty", 0x83, nullptr, nullptr, bytes({0x83, 2, 0, 0, 0, 0}), 2},
        {"long header past 62 bytes", 0x83, longURL.c_str(), "",
         concat({bytes({0x83, 102, 0}), cstring(longURL), bytes({0, 0})}), 6},
        {"other action code", 0x81, "a", "b", {}, 0},
    };
    for (const ActionTagCase& c : cases) {
        SCOPED_TRACE(c.name);
        CHalvane document;
        tag_data_s* made =
            document.AllocActionTag(c.code, const_cast<char*>(c.url), const_cast<char*>(c.target));
        if (c.body.empty()) {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->code, kDoAction);
        EXPECT_EQ(made->characterId, 0);
        EXPECT_EQ(made->headerSize, c.headerSize);
        EXPECT_NE(made->flags & kTagOwnsBody, 0);
        EXPECT_EQ(Loaded(made), c.body);
        // The tag owns its body (kTagOwnsBody), so it is released through CSWFInput::FreeTag.
        CSWFInput::FreeTag(made);
    }
}

// The code is malloc'd, the script strdup'd, and both owned flags are set, so FreeActionList must
// free both for the sanitizer build to stay quiet.
SWFASCodeItem_s* OwningItem() {
    auto* item = static_cast<SWFASCodeItem_s*>(std::calloc(1, sizeof(SWFASCodeItem_s)));
    item->code = static_cast<uint8_t*>(std::malloc(4));
    item->codeSize = 4;
    item->script = strdup("stop();");
    item->ownership = kCodeItemOwnsCode | kCodeItemOwnsScript;
    return item;
}

// Nothing compiles: the entry points give empty results. Releasing a list frees what its items
// own (the sanitizer build finds a leak or a double free).
TEST(ActionTags, CompiledActionListsStartEmptyAndReleaseWhatTheirItemsOwn) {
    CHalvane document;
    char source[] = "gotoAndPlay(2);";
    // The length excludes the NUL.
    SWFActionCompiledList_s* compiled = document.CompileActionScript(source, sizeof source - 1);
    ASSERT_NE(compiled, nullptr);
    // A compiled list starts with allEventFlags 1, while AllocActionList starts at 0.
    EXPECT_EQ(compiled->allEventFlags, 1u);
    EXPECT_EQ(compiled->reserved, 0u);
    ASSERT_NE(compiled->items, nullptr);
    EXPECT_TRUE(compiled->items->empty());
    // Returns 0 and adds no item.
    EXPECT_EQ(document.CompileActionScriptAndAddToActionList(compiled, source, sizeof source - 1),
              0);
    EXPECT_TRUE(compiled->items->empty());
    // Makes no tag, so the document's action list stays empty.
    EXPECT_EQ(document.AddActionScript(nullptr, 3, source, sizeof source - 1), nullptr);
    EXPECT_EQ(document.GetActionTagsPtr()->size(), 0u);

    SWFActionCompiledList_s* list = document.AllocActionList();
    EXPECT_EQ(list->allEventFlags, 0u);
    list->items->push_back(OwningItem());
    list->items->push_back(OwningItem());
    // With 0 the items are freed but the list survives and is reused below. With 1 the list goes
    // too. A null list is accepted.
    document.FreeActionList(list, 0);
    EXPECT_TRUE(list->items->empty());
    list->items->push_back(OwningItem());
    document.FreeActionList(list, 1);
    document.FreeActionList(compiled, 1);
    document.FreeActionList(nullptr, 1);
}

} // namespace
