// Removing tags by code from each list the document hands out, over every corpus movie: the
// records leave every list and map that held them, so that the write that follows reaches
// none of them (AddressSanitizer watches for freed records) and writes no tag of that code
// that the movie itself held in its main timeline.

#include "CHalvane.h"
#include "corpus.h"
#include "movie_tags.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using tarvo::test::Bytes;

using ListOf = CHalvane::TagVector* (CHalvane::*)();
using MapOf = CHalvane::TagVectorMap* (CHalvane::*)();

struct DocumentList {
    const char* name;
    ListOf list;
};

constexpr DocumentList kLists[] = {
    {"tags", &CHalvane::GetTagsPtr},
    {"post", &CHalvane::GetPostTagsPtr},
    {"initial", &CHalvane::GetInitialTagsPtr},
    {"first frame", &CHalvane::GetFirstFrameTagsPtr},
    {"sprites", &CHalvane::GetSpritesTagsPtr},
    {"images", &CHalvane::GetImageTagsPtr},
    {"shapes", &CHalvane::GetShapeTagsPtr},
    {"definitions", &CHalvane::GetDefineTagsPtr},
    {"controls", &CHalvane::GetControlTagsPtr},
    {"buttons", &CHalvane::GetButtonTagsPtr},
    {"sounds", &CHalvane::GetSoundTagsPtr},
    {"button sounds", &CHalvane::GetButtonSoundTagsPtr},
    {"stream blocks", &CHalvane::GetStreamSoundTagsPtr},
    {"stream heads", &CHalvane::GetStreamSoundHeadTagsPtr},
    {"video", &CHalvane::GetVideoTagsPtr},
    {"fonts", &CHalvane::GetFontTagsPtr},
    {"texts", &CHalvane::GetTextTagsPtr},
    {"actions", &CHalvane::GetActionTagsPtr},
    {"display items", &CHalvane::GetDisplayItemTagsPtr},
};

// The maps whose lists the document hands out as well (GetChildSprites gives one of the first).
struct DocumentMap {
    const char* name;
    MapOf map;
};

constexpr DocumentMap kMaps[] = {
    {"sprites by level", &CHalvane::GetSpritesLevel},
    {"images shown", &CHalvane::GetImageTagsShownInfo},
};

// The lists to remove from, in a document of their own for each entry.
std::vector<std::pair<std::string, std::function<std::vector<CHalvane::TagVector*>(CHalvane&)>>>
ListSources() {
    std::vector<std::pair<std::string, std::function<std::vector<CHalvane::TagVector*>(CHalvane&)>>>
        sources;
    for (const DocumentList& entry : kLists)
        sources.emplace_back(entry.name, [list = entry.list](CHalvane& document) {
            return std::vector<CHalvane::TagVector*>{(document.*list)()};
        });
    for (const DocumentMap& entry : kMaps)
        sources.emplace_back(entry.name, [map = entry.map](CHalvane& document) {
            std::vector<CHalvane::TagVector*> lists;
            for (auto& [key, list] : *(document.*map)())
                if (list)
                    lists.push_back(list);
            return lists;
        });
    return sources;
}

// Codes an SWF write makes of its own (the end tag, frames, export and class names from the
// name maps, sound starts from the control records, FileAttributes, the background colour and
// the Metadata tag): a removal cannot take them out of the output.
bool isMadeByTheWriter(uint16_t code) {
    const std::set<uint16_t> made = {0, 1, 9, 15, 56, 69, 76, 77};
    return made.count(code) > 0;
}

// The codes of the main timeline's tags, sprites' children left out.
std::map<uint16_t, unsigned> MainTimelineCodes(const Bytes& movie) {
    std::map<uint16_t, unsigned> codes;
    const Bytes plain = tarvo::test::movie_tags_detail::plainMovie(movie);
    if (plain.size() < 9)
        return codes;
    const size_t rectBits = 5 + 4 * (plain[8] >> 3);
    const uint8_t* at = plain.data() + 8 + (rectBits + 7) / 8 + 4;
    const uint8_t* end = plain.data() + plain.size();
    tarvo::test::TagRecord record;
    while (at < end && tarvo::test::readTagRecord(at, end, record)) {
        ++codes[record.header.code];
        at = record.next();
    }
    return codes;
}

size_t MainListCount(CHalvane& document, uint16_t code) {
    size_t count = 0;
    for (const tag_data_s* tag : *document.GetTagsPtr())
        count += tag->code == code ? 1 : 0;
    return count;
}

// How many of the list's records of that code the main list holds.
size_t MainListRecordsOf(CHalvane& document, const CHalvane::TagVector& list, uint16_t code) {
    std::set<const tag_data_s*> taken;
    for (const tag_data_s* tag : list)
        if (tag->code == code)
            taken.insert(tag);
    size_t count = 0;
    for (const tag_data_s* tag : *document.GetTagsPtr())
        count += taken.count(tag);
    return count;
}

TEST(RemoveByTypeCorpus, EveryCodeOfEveryListLeavesTheDocumentAndTheWrittenMovie) {
    TARVO_REQUIRE_CORPUS();
    unsigned removals = 0, movies = 0;
    for (const char* folder : {"swf-tags", "avm1"}) {
        for (const auto& path : tarvo::test::corpusMovies(folder)) {
            const Bytes source = tarvo::test::readFile(path);
            bool opens = false;
            for (const auto& [name, listsOf] : ListSources()) {
                writer_test::OpenedMovie opened(source);
                if (!opened.opened)
                    break;
                opens = true;
                CHalvane& document = opened.document;
                for (CHalvane::TagVector* list : listsOf(document)) {
                    std::set<uint16_t> codes;
                    for (const tag_data_s* tag : *list)
                        codes.insert(tag->code);
                    for (uint16_t code : codes) {
                        SCOPED_TRACE(path.filename().string() + ", list " + name + ", code " +
                                     std::to_string(code));
                        const size_t inMainList = MainListRecordsOf(document, *list, code);
                        const size_t mainBefore = MainListCount(document, code);
                        ASSERT_EQ(document.RemoveRealTagByType(list, code, nullptr), 1);
                        ++removals;
                        const size_t mainAfter = MainListCount(document, code);
                        EXPECT_EQ(mainAfter, mainBefore - inMainList);
                        const Bytes written = writer_test::Write(document, 0, 0, 0, 0);
                        ASSERT_FALSE(written.empty());
                        if (mainAfter == 0 && !isMadeByTheWriter(code)) {
                            EXPECT_EQ(MainTimelineCodes(written).count(code), 0u);
                        }
                    }
                }
            }
            movies += opens ? 1 : 0;
        }
    }
    std::printf("[ remove by type ] %u movies, %u removals, each followed by a write\n", movies,
                removals);
    EXPECT_GT(removals, 1000u);
}

} // namespace
