// Every real movie of the corpus opens from a FILE* and from memory with what an independent
// walk of its bytes finds, and merging the one-tag movies into another keeps every character id
// distinct and every reference resolvable.

#include "CHalvane.h"
#include "corpus.h"
#include "corpus_walk.h"
#include "document_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

using namespace document_test;

std::set<uint16_t> DefinedIds(CHalvane& doc) {
    std::set<uint16_t> ids;
    for (const auto& entry : *doc.GetTagIdsPtr())
        if (CreatesCharacter(entry.second->code))
            ids.insert(static_cast<uint16_t>(entry.first));
    return ids;
}

void ExpectMatchesWalk(CHalvane& doc, const MovieWalk& walk, unsigned declared) {
    FlashFileHeader_s* header = doc.GetOpenedFileHeaderPtr();
    EXPECT_EQ(header->fileLength, declared);
    EXPECT_EQ(header->frameRect.xmin, static_cast<int32_t>(walk.rect[0] / 20.0));
    EXPECT_EQ(header->frameRect.xmax, static_cast<int32_t>(walk.rect[1] / 20.0));
    EXPECT_EQ(header->frameRect.ymin, static_cast<int32_t>(walk.rect[2] / 20.0));
    EXPECT_EQ(header->frameRect.ymax, static_cast<int32_t>(walk.rect[3] / 20.0));
    EXPECT_EQ(header->frameCount, walk.headerFrames);
    EXPECT_EQ(doc.GetFrameCount(), walk.showFrames);
    EXPECT_EQ(doc.GetTagsPtr()->size(), walk.tagCount);
    EXPECT_EQ(DefinedIds(doc), walk.characterIds);
    EXPECT_EQ(doc.IsTagParsed(), 1);
    // Some end without an End tag, some hold bytes past their declared length: none is cut.
    EXPECT_STRNE(doc.GetLastErrorText(), "Movie ends before its declared length");
}

void OpenEveryMovie(const std::string& folder) {
    auto movies = tarvo::test::corpusMovies(folder);
    ASSERT_FALSE(movies.empty());
    for (const auto& path : movies) {
        SCOPED_TRACE(path.string());
        std::vector<uint8_t> data = tarvo::test::readFile(path);
        MovieWalk walk = WalkMovie(data);
        unsigned declared =
            data[4] | data[5] << 8 | data[6] << 16 | static_cast<unsigned>(data[7]) << 24;

        CHalvane fromFile;
        FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        if (!walk.valid) {
            // LZMA ("ZWS") bodies are no form this library reads.
            EXPECT_EQ(fromFile.OpenFile(file, nullptr, 0, 0), 0u);
            std::fclose(file);
            EXPECT_TRUE(fromFile.GetTagsPtr()->empty());
            continue;
        }
        EXPECT_EQ(fromFile.OpenFile(file, nullptr, 0, 0), declared);
        std::fclose(file);
        ExpectMatchesWalk(fromFile, walk, declared);

        CHalvane fromMemory;
        EXPECT_EQ(fromMemory.OpenBuffer(data.data(), static_cast<unsigned>(data.size()), nullptr,
                                        nullptr, nullptr, nullptr, 0, 0),
                  declared);
        ExpectMatchesWalk(fromMemory, walk, declared);
        // The document can take a second movie in turn.
        EXPECT_EQ(fromMemory.OpenBuffer(data.data(), static_cast<unsigned>(data.size()), nullptr,
                                        nullptr, nullptr, nullptr, 0, 0),
                  declared);
        EXPECT_EQ(fromMemory.GetTagsPtr()->size(), walk.tagCount);
    }
}

TEST(CorpusOpen, EveryTagMovieOpensAsTheWalkFindsIt) {
    TARVO_REQUIRE_CORPUS();
    OpenEveryMovie("swf-tags");
}

TEST(CorpusOpen, EveryActionScriptMovieOpensAsTheWalkFindsIt) {
    TARVO_REQUIRE_CORPUS();
    OpenEveryMovie("avm1");
}

// A compressed movie's inflated body, kept by the caller so that a reload can reach it.
struct KeptBody {
    ~KeptBody() {
        if (allocated)
            std::free(movie);
    }
    unsigned char* movie = nullptr;
    unsigned char allocated = 0;
};

// A reload that reports success loses nothing: forced after a complete load it reads on behind
// the loaded tags, and after a deferred open it reads them all; either way the document writes
// the movie as a fresh one does, in SWF and in QXF.
TEST(CorpusOpen, AReloadedMovieIsWrittenAsAFreshDocumentWritesIt) {
    TARVO_REQUIRE_CORPUS();
    size_t compared = 0;
    for (const char* folder : {"swf-tags", "avm1"}) {
        for (const auto& path : tarvo::test::corpusMovies(folder)) {
            SCOPED_TRACE(path.filename().string());
            std::vector<uint8_t> data = tarvo::test::readFile(path);
            const auto size = static_cast<unsigned>(data.size());
            CHalvane fresh;
            if (fresh.OpenBuffer(data.data(), size, nullptr, nullptr, nullptr, nullptr, 0, 0) == 0)
                continue;
            CHalvane forced, deferred;
            KeptBody forcedBody, deferredBody;
            forced.OpenBuffer(data.data(), size, nullptr, &forcedBody.movie, nullptr,
                              &forcedBody.allocated, 0, 0);
            EXPECT_EQ(forced.ReloadFlashTags(1), 1u);
            deferred.SetPostParsing(1);
            deferred.OpenBuffer(data.data(), size, nullptr, &deferredBody.movie, nullptr,
                                &deferredBody.allocated, 0, 0);
            EXPECT_EQ(deferred.ReloadFlashTags(0), 1u);
            for (signed char toQXF : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "QXF " << int{toQXF});
                const std::vector<uint8_t> expected = WrittenWithOutputSettings(fresh, toQXF);
                EXPECT_EQ(WrittenWithOutputSettings(forced, toQXF), expected);
                EXPECT_EQ(WrittenWithOutputSettings(deferred, toQXF), expected);
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 0u);
}

bool IsPlacement(uint16_t code) {
    return code == 4 || code == 26 || code == 70;
}

// PlaceObject2 and 3 records inside a DefineSprite body that place a character.
std::vector<uint16_t> SpritePlacements(const tag_data_s* sprite) {
    std::vector<uint16_t> ids;
    if (sprite->length < 4)
        return ids;
    const uint8_t* at = sprite->body + 4;
    const uint8_t* end = sprite->body + sprite->length;
    tarvo::test::TagRecord record;
    while (tarvo::test::readTagRecord(at, end, record) && record.header.code != 0) {
        const uint16_t code = record.header.code;
        const uint8_t* body = record.body;
        size_t idAt = code == 70 ? 4 : 3;
        if ((code == 26 || code == 70) && record.header.length >= idAt + 2 && (body[0] & 0x02))
            ids.push_back(static_cast<uint16_t>(body[idAt] | body[idAt + 1] << 8));
        at = record.next();
    }
    return ids;
}

// The ids that ImportAssets (57) and ImportAssets2 (71) tags bring in: after the URL (and two
// reserved bytes in 71), a u16 count of u16 ids with their names.
std::set<uint16_t> ImportedIds(CHalvane& doc) {
    std::set<uint16_t> ids;
    for (const tag_data_s* tag : *doc.GetTagsPtr()) {
        if ((tag->code != 57 && tag->code != 71) || !tag->body)
            continue;
        const uint8_t* end = tag->body + tag->length;
        const uint8_t* at = static_cast<const uint8_t*>(std::memchr(tag->body, 0, tag->length));
        if (!at)
            continue;
        at += tag->code == 71 ? 3 : 1;
        if (end - at < 2)
            continue;
        unsigned count = at[0] | at[1] << 8;
        for (at += 2; count > 0 && end - at >= 2; --count) {
            ids.insert(static_cast<uint16_t>(at[0] | at[1] << 8));
            const void* nul = std::memchr(at + 2, 0, static_cast<size_t>(end - at - 2));
            if (!nul)
                break;
            at = static_cast<const uint8_t*>(nul) + 1;
        }
    }
    return ids;
}

TEST(CorpusMerge, EveryTagMovieMergedIntoAnotherKeepsIdsDistinctAndResolvable) {
    TARVO_REQUIRE_CORPUS();
    auto movies = tarvo::test::corpusMovies("swf-tags");
    ASSERT_GT(movies.size(), 1u);
    CHalvane doc;
    FILE* first = std::fopen(movies.front().c_str(), "rb");
    ASSERT_NE(first, nullptr);
    ASSERT_GT(doc.OpenFile(first, nullptr, 0, 0), 0u);
    std::fclose(first);
    for (size_t i = 1; i < movies.size(); ++i) {
        SCOPED_TRACE(movies[i].string());
        if (!WalkMovie(tarvo::test::readFile(movies[i])).valid)
            continue;
        size_t before = doc.GetTagsPtr()->size();
        FILE* file = std::fopen(movies[i].c_str(), "rb");
        ASSERT_NE(file, nullptr);
        EXPECT_GT(doc.AddFile(file), 0u);
        std::fclose(file);
        EXPECT_GT(doc.GetTagsPtr()->size(), before);
    }

    const std::set<uint16_t> imported = ImportedIds(doc);
    std::set<uint16_t> defined;
    size_t references = 0;
    for (tag_data_s* tag : *doc.GetTagsPtr()) {
        if (CreatesCharacter(tag->code)) {
            EXPECT_TRUE(defined.insert(tag->characterId).second)
                << "id " << tag->characterId << " defined twice, code " << tag->code;
            EXPECT_EQ(doc.GetTag(tag->characterId), tag);
        }
        // A character imported from another movie has no defining tag in this one.
        auto resolves = [&](uint16_t id) {
            ++references;
            EXPECT_TRUE(doc.GetTag(id) || imported.count(id))
                << "id " << id << " of code " << tag->code;
        };
        if (IsPlacement(tag->code) && tag->characterId)
            resolves(tag->characterId);
        for (uint16_t bitmap : {tag->bitmapId1, tag->bitmapId2})
            if (bitmap && bitmap != 0xFFFF)
                resolves(bitmap);
        if (tag->code == 39)
            for (uint16_t id : SpritePlacements(tag))
                resolves(id);
    }
    EXPECT_GT(references, 20u);
    EXPECT_EQ(doc.GetMaxTagId(), *defined.rbegin());
}

} // namespace
