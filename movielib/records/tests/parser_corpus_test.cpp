/*
 * Checks the parser against every movie in two corpus sets, taking the expected results from the
 * movie bytes alone. ExpectTags walks each tag stream on its own to predict the order of reports,
 * and the first test compares that with what the owner collected. The second test parses a copy
 * with an id offset, compares the rewritten bytes with the owner's resource checks, and then
 * parses the result again to find every id shifted. The third parses each morph shape tag on its
 * own and checks that the parser stops where the shape's offset field says the end edges begin.
 */
#include "parser_test_owner.h"

#include "CFlashParser.h"
#include "CSWFInput.h"
#include "corpus.h"
#include "movie_tags.h"

#include <gtest/gtest.h>

namespace {

using namespace parser_test;
namespace fs = std::filesystem;

// Its low byte is nonzero (1000 is 0x03E8), so every id it shifts changes its first byte. The byte
// diff below relies on that to land on the start of each id.
constexpr uint16_t kMergeOffset = 1000;

// One report as an independent walk of the tag stream expects it.
struct Expected {
    uint16_t code;
    // 0 for tags at top level, otherwise the id read from the enclosing sprite's body.
    uint16_t spriteId;
    uint16_t entryId; // for export and symbol entries
    bool operator==(const Expected& other) const {
        return code == other.code && spriteId == other.spriteId && entryId == other.entryId;
    }
};

std::ostream& operator<<(std::ostream& out, const Expected& e) {
    return out << "{" << e.code << " in " << e.spriteId << " id " << e.entryId << "}";
}

// Little-endian 16-bit read; the caller must have two bytes at p.
uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Expects one report per entry: a 16-bit count, then for each entry a 16-bit id and a
// zero-terminated name. It stops once fewer than two bytes remain for an id, so a count larger
// than the body yields only the entries that fit.
void ExpectEntries(const uint8_t* body, const uint8_t* end, uint16_t code, uint16_t spriteId,
                   std::vector<Expected>& out) {
    if (end - body < 2)
        return;
    const unsigned count = ReadU16(body);
    const uint8_t* p = body + 2;
    for (unsigned i = 0; i < count && end - p >= 2; ++i) {
        out.push_back({code, spriteId, ReadU16(p)});
        p += 2;
        while (p < end && *p)
            ++p;
        if (p < end)
            ++p;
    }
}

// At top level (spriteId 0) the End tag is reported and then ends the walk; inside a sprite, End
// ends it without a report. A sprite is reported under its parent before its children, which are
// walked from body+4 with the sprite's own id.
void ExpectTags(const uint8_t* p, const uint8_t* end, uint16_t spriteId,
                std::vector<Expected>& out) {
    tarvo::test::TagRecord record;
    while (tarvo::test::readTagRecord(p, end, record)) {
        const uint16_t code = record.header.code;
        const uint8_t* body = record.body;
        const uint32_t length = record.header.length;
        if (spriteId != 0 && code == 0)
            return;
        if (code == 56 || code == 76)
            ExpectEntries(body, body + length, code, spriteId, out);
        else
            out.push_back({code, spriteId, 0});
        // A sprite body too short for its id and frame count is reported but not walked.
        if (code == 39 && length >= 4)
            ExpectTags(body + 4, body + length, ReadU16(body), out);
        p = record.next();
        if (spriteId == 0 && code == 0)
            return;
    }
}

// Reduces each report to the fields ExpectTags predicts; only entry codes carry an id, their
// first.
std::vector<Expected> Reported(const std::vector<Report>& reports) {
    std::vector<Expected> out;
    for (const Report& r : reports) {
        const bool entry = r.code == 56 || r.code == 76;
        out.push_back({r.code, r.spriteId, entry ? r.ids[0] : uint16_t(0)});
    }
    return out;
}

std::vector<fs::path> AllMovies() {
    std::vector<fs::path> movies = tarvo::test::corpusMovies("swf-tags");
    const std::vector<fs::path> avm1 = tarvo::test::corpusMovies("avm1");
    movies.insert(movies.end(), avm1.begin(), avm1.end());
    return movies;
}

struct Parsed {
    TestOwner owner;
    CFlashParser parser{nullptr};
};

// Built on the heap so the owner and parser keep the addresses they had when Install ran. With a
// nonzero offset, ParseMovie rewrites ids in movie's own bytes, as the second test shows.
std::unique_ptr<Parsed> Parse(Movie& movie, uint16_t offset) {
    auto parsed = std::make_unique<Parsed>();
    parsed->parser.ResetParse(3);
    parsed->parser.SetCurFileType(1, movie.data[3]);
    parsed->owner.Install(parsed->parser);
    parsed->parser.SetOffsetId(offset);
    ParseMovie(movie, parsed->parser);
    return parsed;
}

TEST(ParserCorpus, ReportsEveryTagOnceInOrder) {
    TARVO_REQUIRE_CORPUS();
    size_t moviesRead = 0;
    for (const fs::path& path : AllMovies()) {
        std::optional<Movie> movie = LoadMovie(path);
        if (!movie)
            continue;
        ++moviesRead;
        std::vector<Expected> expected;
        ExpectTags(movie->tags(), movie->end(), 0, expected);
        const auto parsed = Parse(*movie, 0);
        EXPECT_EQ(Reported(parsed->owner.reports), expected) << path.filename();
    }
    // Keeps a corpus that mostly failed to load from passing with nothing checked.
    EXPECT_GT(moviesRead, 800u);
}

// Shifting every movie by 1000 rewrites exactly the ids the resource check was asked about,
// each by 1000, and parsing the result again finds every id the original had, shifted.
TEST(ParserCorpus, MergeOffsetShiftsEveryIdAndNothingElse) {
    TARVO_REQUIRE_CORPUS();
    size_t idsShifted = 0;
    for (const fs::path& path : AllMovies()) {
        std::optional<Movie> original = LoadMovie(path);
        if (!original)
            continue;
        const auto before = Parse(*original, 0);
        // A copy, because the shifting parse rewrites ids in the bytes it reads.
        Movie merged = *original;
        const auto shifting = Parse(merged, kMergeOffset);
        ASSERT_EQ(shifting->parser.IsMergeRefused(), 0) << path.filename();

        std::vector<uint16_t> changedIds;
        bool onlyIdsChanged = true;
        // A 16-bit id starts at each first differing byte. For example, id 5 (05 00) becomes 1005
        // (ED 03); the ++i below skips the high byte so it is not read as the start of another id.
        for (size_t i = 0; i < merged.data.size(); ++i) {
            if (merged.data[i] == original->data[i])
                continue;
            const uint16_t was = ReadU16(&original->data[i]);
            const uint16_t now = ReadU16(&merged.data[i]);
            if (now != uint16_t(was + kMergeOffset)) {
                onlyIdsChanged = false;
                break;
            }
            changedIds.push_back(now);
            ++i;
        }
        EXPECT_TRUE(onlyIdsChanged) << path.filename();
        // The resource check must have been asked about exactly the rewritten ids, in byte order.
        EXPECT_EQ(changedIds, shifting->owner.checkedIds) << path.filename();
        idsShifted += changedIds.size();

        // Parsing the shifted copy with no offset must give the original's reports with every id
        // 1000 higher.
        const auto after = Parse(merged, 0);
        const std::vector<Report>& a = before->owner.reports;
        const std::vector<Report>& b = after->owner.reports;
        ASSERT_EQ(a.size(), b.size()) << path.filename();
        // The shift leaves 0 and 0xFFFF as they were.
        auto shifted = [](uint16_t id) {
            return id == 0 || id == 0xFFFF ? id : static_cast<uint16_t>(id + kMergeOffset);
        };
        for (size_t i = 0; i < a.size(); ++i) {
            SCOPED_TRACE(path.filename().string() + " report " + std::to_string(i));
            ASSERT_EQ(a[i].code, b[i].code);
            EXPECT_EQ(shifted(a[i].characterId), b[i].characterId);
            EXPECT_EQ(shifted(a[i].spriteId), b[i].spriteId);
            EXPECT_EQ(shifted(a[i].bitmapId1), b[i].bitmapId1);
            EXPECT_EQ(shifted(a[i].bitmapId2), b[i].bitmapId2);
            ASSERT_EQ(a[i].ids.size(), b[i].ids.size());
            for (size_t k = 0; k < a[i].ids.size(); ++k)
                EXPECT_EQ(shifted(a[i].ids[k]), b[i].ids[k]);
        }
        // A movie with no ids keeps a max id of 0.
        EXPECT_EQ(after->parser.GetMaxId(),
                  before->parser.GetMaxId() ? before->parser.GetMaxId() + kMergeOffset : 0)
            << path.filename();
    }
    EXPECT_GT(idsShifted, 4000u);
}

// The offset field of a morph shape points at its end edges, so the walk of its styles and
// start edges must end exactly there: a misread fill or gradient shows as a walk that ends
// anywhere else.
size_t RectBytes(const uint8_t* at) {
    // A rect's first five bits give the bit width of each of its four fields. For example, a first
    // byte of 0x78 gives width 15, so 5 + 60 = 65 bits, rounded up to 9 bytes.
    return (5 + 4 * (at[0] >> 3) + 7) / 8;
}

// Where the end edges start, counted from the body's start, as the tool that wrote it says.
size_t EndEdgesAt(const Bytes& body, int version) {
    size_t at = 2; // character id
    // Version 2 has four rects and a flags byte before the offset, version 1 only two rects. The
    // 32-bit little-endian offset counts from just past itself, and 0 is returned when the body is
    // too short to hold it.
    const int rects = version == 2 ? 4 : 2;
    for (int i = 0; i < rects && at < body.size(); ++i)
        at += RectBytes(&body[at]);
    if (version == 2)
        ++at; // flags
    if (at + 4 > body.size())
        return 0;
    const uint32_t offset = body[at] | body[at + 1] << 8 | body[at + 2] << 16 |
                            static_cast<uint32_t>(body[at + 3]) << 24;
    return at + 4 + offset;
}

TEST(ParserCorpus, MorphShapesWalkTheirStartEdgesToTheEndEdges) {
    TARVO_REQUIRE_CORPUS();
    size_t morphShapes = 0;
    for (const fs::path& path : AllMovies()) {
        for (const tarvo::test::MovieTag& movieTag :
             tarvo::test::movieTags(tarvo::test::readFile(path))) {
            if (movieTag.code != 46 && movieTag.code != 84)
                continue;
            SCOPED_TRACE(path.filename().string());
            // Code 84 is read as version 2, code 46 as version 1.
            const int version = movieTag.code == 84 ? 2 : 1;
            TagRecord record(movieTag.code, movieTag.body);
            CFlashParser parser{nullptr};
            parser.ResetParse(3);
            record.Lend(parser);
            SWFShape_s shape = {};
            parser.InitShapesMemberVars(&shape);
            parser.ParseDefineMorphShape(record.get(), version, &shape, 0);
            // How far the parser's read pointer moved from the start of the body.
            const size_t walked = parser.GetInputBufferCurPtr() - record->body;
            EXPECT_EQ(walked, EndEdgesAt(movieTag.body, version));
            parser.FreeShapesMemberVars(&shape, true);
            ++morphShapes;
        }
    }
    EXPECT_GE(morphShapes, 3u);
}

} // namespace
