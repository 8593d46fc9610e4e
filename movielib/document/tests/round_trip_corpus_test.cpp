// Every corpus movie of version 8 or less, opened and written again: as SWF with the opened
// movie's own choices, and through QXF (plain, compressed, with a post area) back to SWF.

#include "CHalvane.h"
#include "clip_events.h"
#include "corpus.h"
#include "movie_tags.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace writer_test;
using clip_events::ClipEvent;
using clip_events::ClipEvents;

// SWF tag codes that get special handling below. ExportAssets and SymbolClass share one body
// layout: a count, then pairs of a 16-bit id and a zero-terminated name. That shared layout lets
// AddExportEntries read both.
constexpr uint16_t kShowFrame = 1;
constexpr uint16_t kStartSound = 15;
constexpr uint16_t kDefineSprite = 39;
constexpr uint16_t kExportAssets = 56;
constexpr uint16_t kSymbolClass = 76;

// Export names are written as one record after each named definition, and sound starts at the
// fixed points of their frame: both are compared per timeline and frame as sets, the rest of the
// records in sequence.
struct Timeline {
    std::vector<Record> sequence;
    // Each entry pairs the id with the tag code, a colon and the name. An ExportAssets entry and a
    // SymbolClass entry with the same id and name therefore stay distinct in the multiset.
    std::multiset<std::tuple<uint16_t, std::string>> exports;
    // Keyed by the number of ShowFrames seen before the StartSound, paired with its whole body as
    // a string.
    std::multiset<std::tuple<int, std::string>> soundStarts;
};

// Reads entries until the declared count is reached or fewer than two bytes remain for an id.
// Example: body 01 00 05 00 'a' 'b' 00 gives one entry, id 5 with name "ab", stored as (5,
// "56:ab") for ExportAssets. A name without a terminator runs to the end of the body. The next
// position then lies past the end, so the loop stops.
void AddExportEntries(const Record& record, Timeline* timeline) {
    const Bytes& b = record.body;
    if (b.size() < 2)
        return;
    const unsigned count = ReadU16(b.data());
    size_t p = 2;
    for (unsigned i = 0; i < count && p + 2 <= b.size(); ++i) {
        const uint16_t id = ReadU16(b.data() + p);
        p += 2;
        size_t nameEnd = p;
        while (nameEnd < b.size() && b[nameEnd] != 0)
            ++nameEnd;
        timeline->exports.emplace(id, std::to_string(record.code) + ":" +
                                          std::string(b.begin() + p, b.begin() + nameEnd));
        p = nameEnd + 1;
    }
}

// Pulls exports and sound starts out of the sequence, so their position inside a frame never
// counts. ShowFrames stay in the sequence and advance the frame index. Example: [StartSound,
// ShowFrame, StartSound] gives sound starts at frames 0 and 1 and a sequence holding only the
// ShowFrame.
Timeline Normalise(const std::vector<Record>& records) {
    Timeline timeline;
    int frame = 0;
    for (const Record& record : records) {
        if (record.code == kExportAssets || record.code == kSymbolClass) {
            AddExportEntries(record, &timeline);
            continue;
        }
        if (record.code == kStartSound) {
            timeline.soundStarts.emplace(frame,
                                         std::string(record.body.begin(), record.body.end()));
            continue;
        }
        if (record.code == kShowFrame)
            ++frame;
        timeline.sequence.push_back(record);
    }
    return timeline;
}

// What the writer makes of a loaded timeline: the End tag closes it also where the input had
// none, and ShowFrames complete the declared frame count.
std::vector<Record> Completed(std::vector<Record> records, unsigned frameCount) {
    // Appends a default record as the End tag unless the last record already has code 0. An empty
    // list also gets one.
    if (records.empty() || records.back().code != 0)
        records.push_back(Record{});
    const auto frames = static_cast<unsigned>(std::count_if(
        records.begin(), records.end(), [](const Record& r) { return r.code == kShowFrame; }));
    // Missing ShowFrames go in just before the End record. Example: frameCount 3 and [ShowFrame,
    // End] become [ShowFrame, ShowFrame, ShowFrame, End]. With frameCount 0, or enough ShowFrames
    // already, nothing is inserted.
    for (unsigned f = frames; f < frameCount; ++f)
        records.insert(records.end() - 1, Record{kShowFrame, {}});
    return records;
}

std::vector<Record> SpriteChildren(const Record& sprite) {
    std::vector<Record> children;
    // The first four body bytes are the sprite id and frame count; child records follow. A body
    // shorter than that yields no children.
    if (sprite.body.size() >= 4)
        ReadRecords(sprite.body.data() + 4, sprite.body.data() + sprite.body.size(), &children);
    return children;
}

// Counts compared records; the first difference goes to `why`.
bool SameTimeline(const std::vector<Record>& expected, const std::vector<Record>& actual,
                  size_t* compared, std::string* why, const std::string& where) {
    // Both sides are normalised before comparing, so the export and sound-start multisets are
    // checked first. Only then are the remaining records compared in order.
    const Timeline a = Normalise(expected);
    const Timeline b = Normalise(actual);
    if (a.exports != b.exports) {
        *why = where + ": export entries differ";
        return false;
    }
    if (a.soundStarts != b.soundStarts) {
        *why = where + ": sound starts differ";
        return false;
    }
    // Walks the common prefix first, so the first differing record is reported ahead of a plain
    // length mismatch.
    const size_t n = std::min(a.sequence.size(), b.sequence.size());
    for (size_t i = 0; i < n; ++i) {
        const Record& x = a.sequence[i];
        const Record& y = b.sequence[i];
        std::ostringstream at;
        at << where << " record " << i << " (code " << x.code << " vs " << y.code << ")";
        if (x.code != y.code) {
            *why = at.str() + ": codes differ";
            return false;
        }
        // Counts every pair whose codes match, including sprite children reached through the
        // recursion below. The counter accumulates across calls.
        ++*compared;
        if (x.code == kDefineSprite && x.body.size() >= 4 && y.body.size() >= 4) {
            if (!std::equal(x.body.begin(), x.body.begin() + 4, y.body.begin())) {
                *why = at.str() + ": sprite id or frame count differ";
                return false;
            }
            // The expected children get an End through Completed with frame count 0, because the
            // writer closes each child timeline. The recursion shares the counter and the failure
            // text, and prefixes the location with the parent record.
            if (!SameTimeline(Completed(SpriteChildren(x), 0), SpriteChildren(y), compared, why,
                              at.str() + " child"))
                return false;
            continue;
        }
        if (x.body != y.body) {
            *why = at.str() + ": bodies differ";
            return false;
        }
    }
    if (a.sequence.size() != b.sequence.size()) {
        std::ostringstream at;
        at << where << ": " << a.sequence.size() << " records, written " << b.sequence.size();
        *why = at.str();
        return false;
    }
    return true;
}

struct CorpusMovie {
    std::string name;
    Bytes bytes;
};

std::vector<CorpusMovie> MoviesUpToVersion8() {
    std::vector<CorpusMovie> movies;
    for (const char* folder : {"swf-tags", "avm1"}) {
        for (const auto& path : tarvo::test::corpusMovies(folder)) {
            Bytes bytes = tarvo::test::readFile(path);
            // Byte 3 of an SWF header is the version. Files too short to hold the 8-byte header,
            // or above version 8, are skipped.
            if (bytes.size() < 8 || bytes[3] > 8)
                continue;
            movies.push_back({path.filename().string(), std::move(bytes)});
        }
    }
    return movies;
}

// The frame count written is the larger of the declared one and the ShowFrames of the movie.
bool SameHeader(const FlashFileHeader_s& a, const FlashFileHeader_s& b, unsigned shownFrames) {
    // Example: a header declaring 2 frames over a movie with 5 ShowFrames must be written with 5;
    // one declaring 5 over 2 ShowFrames keeps 5.
    return a.version == b.version && a.frameRect.xmin == b.frameRect.xmin &&
           a.frameRect.ymin == b.frameRect.ymin && a.frameRect.xmax == b.frameRect.xmax &&
           a.frameRect.ymax == b.frameRect.ymax && a.frameRate == b.frameRate &&
           std::max<unsigned>(a.frameCount, shownFrames) == b.frameCount &&
           a.fileType == b.fileType && a.compressed == b.compressed;
}

TEST(RoundTripCorpus, SWFWrittenWithTheOpenedChoicesReopensAsTheSameMovie) {
    TARVO_REQUIRE_CORPUS();
    const std::vector<CorpusMovie> movies = MoviesUpToVersion8();
    ASSERT_FALSE(movies.empty());
    size_t tagsCompared = 0, roundTrips = 0;
    for (const CorpusMovie& movie : movies) {
        for (bool compress : {false, true}) {
            SCOPED_TRACE(movie.name + (compress ? " compressed" : " plain"));
            Bytes source = movie.bytes;
            // Each movie is tested in both forms. A first write produces whichever form the corpus
            // file lacks, and that becomes the source.
            if (!compress && source[0] == 'C') {
                // The plain form of a compressed corpus movie comes from a first write.
                OpenedMovie first(source);
                ASSERT_NE(first.opened, 0u);
                source = Write(first.document, 0, 0, 0, 0);
            } else if (compress && source[0] == 'F') {
                OpenedMovie first(source);
                ASSERT_NE(first.opened, 0u);
                source = Write(first.document, 0, 1, 0, 0);
            }
            OpenedMovie original(source);
            ASSERT_NE(original.opened, 0u);
            // The -1 arguments are what the test name calls the opened movie's own choices. The
            // magic check below therefore expects the compression of the source form.
            const Bytes written = Write(original.document, -1, -1, -1, 0);
            ASSERT_FALSE(written.empty());
            OpenedMovie reopened(written);
            ASSERT_NE(reopened.opened, 0u);
            // Parsed from the possibly rewritten source, so both sides of the comparison come from
            // the same form.
            const Movie before = ParseMovie(source);
            const auto shownFrames = static_cast<unsigned>(
                std::count_if(before.records.begin(), before.records.end(),
                              [](const Record& r) { return r.code == kShowFrame; }));
            EXPECT_TRUE(SameHeader(*original.document.GetOpenedFileHeaderPtr(),
                                   *reopened.document.GetOpenedFileHeaderPtr(), shownFrames));
            const Movie after = ParseMovie(written);
            ASSERT_TRUE(before.valid);
            ASSERT_TRUE(after.valid);
            EXPECT_EQ(after.magic, compress ? "CWS" : "FWS");
            std::string why;
            // The declared count from the opened header pads the expected timeline the way the
            // writer completes it.
            const unsigned frames = original.document.GetOpenedFileHeaderPtr()->frameCount;
            EXPECT_TRUE(SameTimeline(Completed(before.records, frames), after.records,
                                     &tagsCompared, &why, "main"))
                << why;
            ++roundTrips;
        }
    }
    std::printf("[ round trip ] %zu movies, %zu SWF round trips, %zu tags compared\n",
                movies.size(), roundTrips, tagsCompared);
}

// Codes treated as bitmaps on both sides of the QXF comparison. Every one of them is mapped to the
// same placeholder by ThroughQXF.
bool IsBitmapCode(uint16_t code) {
    switch (code) {
    case 6:
    case 20:
    case 21:
    case 35:
    case 36:
    case 513:
    case 570:
    case 571:
    case 573:
    case 574:
        return true;
    default:
        return false;
    }
}

// Bitmaps come back converted (their codes and bodies are the converters'): each keeps its place
// and character id. Records of a code the QXF output does not hold were dropped by its device
// filter. Clip actions of a movie before version 6 come back in the wide form of version 8;
// their events are compared on their own.
std::vector<Record> ThroughQXF(const std::vector<Record>& records,
                               const std::set<uint16_t>& qxfCodes, unsigned version) {
    std::vector<Record> kept;
    for (const Record& record : records) {
        // Before version 6, a PlaceObject2 whose flag byte has its high bit set carries clip
        // actions. These come back in another form, so only the record's place is compared here;
        // the events are checked in the last test.
        if (version < 6 && record.code == 26 && !record.body.empty() && (record.body[0] & 0x80)) {
            kept.push_back(Record{26, {}});
        } else if (IsBitmapCode(record.code)) {
            // Keeps only the first two body bytes, the character id, under code 0xFFFF. An SWF
            // bitmap and its converted form then compare equal whatever code they were written
            // with.
            Bytes id(record.body.begin(),
                     record.body.begin() + std::min<size_t>(2, record.body.size()));
            kept.push_back(Record{0xFFFF, id});
        } else if (record.code == 0 || qxfCodes.count(record.code)) {
            kept.push_back(record);
        }
    }
    return kept;
}

// Includes the codes of each DefineSprite's direct children, so a code held only inside sprites
// still counts as present in the QXF output.
std::set<uint16_t> CodesOf(const std::vector<Record>& records) {
    std::set<uint16_t> codes;
    for (const Record& record : records) {
        codes.insert(record.code);
        if (record.code == kDefineSprite)
            for (const Record& child : SpriteChildren(record))
                codes.insert(child.code);
    }
    return codes;
}

void ConvertLikeTheConverter(CHalvane& document, bool toQXF) {
    document.SetOutputImageFormat(1, 3, toQXF ? 1 : 0);
    // Only the image format is set on the way back to SWF. The other output settings change only
    // on the way to QXF.
    if (toQXF) {
        document.SetOutputImageCompFactor(3);
        document.SetOutputSoundFormat(0x3FFFF);
        document.SetOutputOptions(0u);
        document.SetOutputEngineFeatures(0);
    }
}

struct QXFForm {
    const char* name;
    signed char compressed;
    signed char postArea;
};

TEST(RoundTripCorpus, SWFThroughQXFBackToSWFKeepsTheMovie) {
    TARVO_REQUIRE_CORPUS();
    const std::vector<CorpusMovie> movies = MoviesUpToVersion8();
    ASSERT_FALSE(movies.empty());
    // The compressed flag and post-area flag are passed straight to Write. Only the post-area form
    // may leave bytes after the tag stream.
    const QXFForm forms[] = {{"plain", 0, 0}, {"compressed", 1, 0}, {"post area", 0, 1}};
    size_t tagsCompared = 0, roundTrips = 0, postPayloads = 0;
    for (const CorpusMovie& movie : movies) {
        for (const QXFForm& form : forms) {
            SCOPED_TRACE(movie.name + " QXF " + form.name);
            Bytes qxf;
            unsigned declaredFrames = 0;
            {
                OpenedMovie original(movie.bytes);
                ASSERT_NE(original.opened, 0u);
                declaredFrames = original.document.GetOpenedFileHeaderPtr()->frameCount;
                ConvertLikeTheConverter(original.document, true);
                qxf = Write(original.document, 1, form.compressed, form.postArea, 8);
            }
            ASSERT_FALSE(qxf.empty());
            const Movie between = ParseMovie(qxf);
            ASSERT_TRUE(between.valid);
            EXPECT_EQ(between.magic, form.compressed ? "QXC" : "QXF");
            size_t placeholders = 0;
            for (const Record& record : between.records) {
                // These placeholder records have a 10-byte body: two leading bytes, a 32-bit
                // offset at byte 2 and a 32-bit length at byte 6. Together they must fit inside
                // the trailing bytes. Example: offset 100 and length 50 need at least 150 trailing
                // bytes. The sum is taken in 64 bits so two large values cannot wrap.
                if (record.code == 573 || record.code == 574 || record.code == 515) {
                    ASSERT_EQ(record.body.size(), 10u);
                    const uint32_t offset = ReadU32(record.body.data() + 2);
                    const uint32_t length = ReadU32(record.body.data() + 6);
                    EXPECT_LE(uint64_t{offset} + length, between.trailing.size());
                    ++placeholders;
                }
            }
            if (!form.postArea) {
                EXPECT_TRUE(between.trailing.empty());
            }
            postPayloads += placeholders;

            Bytes swf;
            {
                OpenedMovie converted(qxf);
                ASSERT_NE(converted.opened, 0u);
                // The reopened QXF document's header must report a file type whose low four bits
                // are 2.
                EXPECT_EQ(converted.document.GetOpenedFileHeaderPtr()->fileType & 0x0F, 2);
                ConvertLikeTheConverter(converted.document, false);
                swf = Write(converted.document, 0, 0, 0, 8);
            }
            ASSERT_FALSE(swf.empty());
            const Movie before = ParseMovie(movie.bytes);
            const Movie after = ParseMovie(swf);
            ASSERT_TRUE(after.valid);
            // Both sides are filtered against the same code set, taken from the QXF movie
            // including sprite children.
            const std::set<uint16_t> qxfCodes = CodesOf(between.records);
            // Both sides use the source movie's version byte, so the clip-action rule for versions
            // below 6 applies to the written SWF too.
            std::vector<Record> expected = ThroughQXF(before.records, qxfCodes, movie.bytes[3]);
            std::vector<Record> actual = ThroughQXF(after.records, qxfCodes, movie.bytes[3]);
            std::string why;
            EXPECT_TRUE(SameTimeline(Completed(expected, declaredFrames), actual, &tagsCompared,
                                     &why, "main"))
                << why;
            ++roundTrips;
        }
    }
    std::printf("[ round trip ] %zu movies, %zu SWF-QXF-SWF round trips, %zu tags compared, "
                "%zu post-area payloads\n",
                movies.size(), roundTrips, tagsCompared, postPayloads);
}

// What a player reads from a written movie beside its tag sequence, compared for the movies of
// every version: the names of ExportAssets and SymbolClass, FileAttributes as the first tag,
// the events of every placement's clip actions read with the movie's own version, and the
// exact frame rate and rectangle of the header.
using tarvo::test::MovieTag;

constexpr uint16_t kPlaceObject2 = 26;
constexpr uint16_t kFileAttributes = 69;

std::vector<CorpusMovie> MoviesOfEveryVersion() {
    std::vector<CorpusMovie> movies;
    for (const char* folder : {"swf-tags", "avm1"}) {
        for (const auto& path : tarvo::test::corpusMovies(folder)) {
            Bytes bytes = tarvo::test::readFile(path);
            // LZMA bodies ("ZWS") are no movie the library opens.
            if (bytes.size() < 8 || (bytes[0] != 'F' && bytes[0] != 'C'))
                continue;
            movies.push_back({path.filename().string(), std::move(bytes)});
        }
    }
    return movies;
}

std::multiset<std::tuple<uint16_t, uint16_t, std::string>> NamesOf(const Bytes& movie) {
    std::multiset<std::tuple<uint16_t, uint16_t, std::string>> names;
    for (const MovieTag& tag : tarvo::test::movieTags(movie)) {
        if (tag.code != kExportAssets && tag.code != kSymbolClass)
            continue;
        Timeline entries;
        // AddExportEntries is reused on a scratch Timeline. Each name keeps its code prefix, and
        // the tag code is also stored as the first tuple element.
        AddExportEntries(Record{tag.code, tag.body}, &entries);
        for (const auto& [id, name] : entries.exports)
            names.emplace(tag.code, id, name);
    }
    return names;
}

std::vector<std::vector<ClipEvent>> PlacementEvents(const Bytes& movie) {
    std::vector<std::vector<ClipEvent>> placements;
    // Events are read with the version byte of the movie at hand. Source and written movie are
    // each decoded with their own version, and the result must still match. Placements for which
    // ClipEvents yields nothing are not collected.
    const unsigned version = movie.size() > 3 ? movie[3] : 0;
    for (const MovieTag& tag : tarvo::test::movieTags(movie))
        if (tag.code == kPlaceObject2)
            if (auto events = ClipEvents(tag.body, version))
                placements.push_back(*events);
    return placements;
}

bool SameFrame(const tarvo::test::MovieFrame& a, const tarvo::test::MovieFrame& b) {
    // Both frames must have parsed. The rectangle and the 8.8 frame rate must match exactly.
    return a.valid && b.valid && a.xmin == b.xmin && a.xmax == b.xmax && a.ymin == b.ymin &&
           a.ymax == b.ymax && a.rate88 == b.rate88;
}

// FileAttributes of the main timeline's first frame, wherever it stands there.
bool HasFileAttributesInFirstFrame(const Bytes& movie) {
    // Stops at the first ShowFrame: FileAttributes counts only if it comes before it.
    for (const MovieTag& tag : tarvo::test::movieTags(movie)) {
        if (tag.code == kShowFrame)
            return false;
        if (tag.code == kFileAttributes)
            return true;
    }
    return false;
}

bool FirstTagIsFileAttributes(const Bytes& movie) {
    const std::vector<MovieTag> tags = tarvo::test::movieTags(movie);
    return !tags.empty() && tags.front().code == kFileAttributes;
}

struct SWFOutput {
    const char* name;
    bool keepsNames; // a QXF movie carries no names of a later version's classes
};

// Route 0 writes with the opened choices. Route 1 writes SWF at version 8 under the converter's
// settings. Any other route goes to QXF and back. Every failure returns empty bytes, which the
// test rejects.
Bytes WriteSWF(const Bytes& source, int route) {
    if (route == 0) {
        OpenedMovie original(source);
        return original.opened ? Write(original.document, -1, -1, -1, 0) : Bytes{};
    }
    // The converter asks for the high-quality action on its way to QXF; the SWF write at
    // version 8 asks for it too, so that the write adds one.
    if (route == 1) {
        OpenedMovie original(source);
        if (!original.opened)
            return {};
        ConvertLikeTheConverter(original.document, false);
        original.document.SetHighQuality(2, 1);
        return Write(original.document, 0, 0, 0, 8);
    }
    Bytes qxf;
    {
        OpenedMovie original(source);
        if (!original.opened)
            return {};
        ConvertLikeTheConverter(original.document, true);
        original.document.SetHighQuality(2, 1);
        // The QXF leg is written uncompressed and without a post area.
        qxf = Write(original.document, 1, 0, 0, 8);
    }
    OpenedMovie converted(qxf);
    if (!converted.opened)
        return {};
    ConvertLikeTheConverter(converted.document, false);
    return Write(converted.document, 0, 0, 0, 8);
}

TEST(RoundTripCorpus, EveryVersionKeepsNamesFileAttributesClipEventsAndHeaderValues) {
    TARVO_REQUIRE_CORPUS();
    const std::vector<CorpusMovie> movies = MoviesOfEveryVersion();
    ASSERT_FALSE(movies.empty());
    const SWFOutput outputs[] = {
        {"SWF with the opened choices", true}, {"SWF version 8", true}, {"SWF through QXF", false}};
    size_t names = 0, placements = 0, clipActionsV5Placements = 0, firstAttributes = 0;
    for (const CorpusMovie& movie : movies) {
        const auto sourceNames = NamesOf(movie.bytes);
        const auto sourceEvents = PlacementEvents(movie.bytes);
        const bool attributesFirst = HasFileAttributesInFirstFrame(movie.bytes);
        const tarvo::test::MovieFrame sourceFrame = tarvo::test::readMovieFrame(movie.bytes);
        // The route number indexes outputs, so the order there must match the branches in
        // WriteSWF.
        for (int route = 0; route < 3; ++route) {
            SCOPED_TRACE(movie.name + ": " + outputs[route].name);
            const Bytes written = WriteSWF(movie.bytes, route);
            ASSERT_FALSE(written.empty());
            // Names are compared only on routes flagged keepsNames, which excludes the QXF route.
            if (outputs[route].keepsNames) {
                EXPECT_EQ(NamesOf(written), sourceNames);
                names += sourceNames.size();
            }
            // A FileAttributes anywhere in the source's first frame requires the written movie to
            // open with it.
            if (attributesFirst) {
                EXPECT_TRUE(FirstTagIsFileAttributes(written));
                ++firstAttributes;
            }
            const auto writtenEvents = PlacementEvents(written);
            EXPECT_EQ(writtenEvents.size(), sourceEvents.size());
            for (size_t i = 0; i < std::min(writtenEvents.size(), sourceEvents.size()); ++i)
                EXPECT_TRUE(writtenEvents[i] == sourceEvents[i]) << "placement " << i;
            placements += sourceEvents.size();
            // Counts placements of this one corpus movie on the QXF route. The final expectation
            // fails if the movie is absent or none of its placements carry clip events.
            if (movie.name == "PlaceObject2-ClipActionsV5-CS6.swf" && route == 2)
                clipActionsV5Placements += sourceEvents.size();
            EXPECT_TRUE(SameFrame(tarvo::test::readMovieFrame(written), sourceFrame));
        }
    }
    EXPECT_GT(clipActionsV5Placements, 0u);
    std::printf("[ round trip ] %zu movies: %zu names, %zu placements with clip actions, %zu "
                "FileAttributes first\n",
                movies.size(), names, placements, firstAttributes);
}

} // namespace
