#include "CSWFInput.h"

#include "corpus.h"
#include "movie_tags.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What the header alone may make the test allocate for an inflated body.
constexpr uint64_t kBodyLimit = 256u << 20;

struct MovieBody {
    std::vector<uint8_t> bytes; // the body after the 8 header bytes, and one zero byte
    uint32_t declaredLength = 0;
    size_t size() const { return bytes.size() - 1; }
};

uint32_t readU32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// The body of an "FWS" or "CWS" movie; false with a reason for anything else.
bool loadBody(const std::vector<uint8_t>& file, MovieBody* body, std::string* why) {
    if (file.size() < 8) {
        *why = "shorter than a header";
        return false;
    }
    body->declaredLength = readU32(file.data() + 4);
    const uint64_t declaredBody = body->declaredLength >= 8 ? body->declaredLength - 8u : 0;
    if (std::memcmp(file.data(), "FWS", 3) == 0) {
        const uint64_t present = std::min<uint64_t>(declaredBody, file.size() - 8);
        body->bytes.assign(file.begin() + 8, file.begin() + 8 + static_cast<ptrdiff_t>(present));
        body->bytes.push_back(0);
        return true;
    }
    if (std::memcmp(file.data(), "CWS", 3) == 0) {
        if (declaredBody > kBodyLimit) {
            *why = "declared length beyond the test's limit";
            return false;
        }
        body->bytes.assign(static_cast<size_t>(declaredBody) + 1, 0);
        const unsigned produced =
            CSWFInput::DecompressBuffer(file.data() + 8, static_cast<unsigned>(file.size() - 8),
                                        body->bytes.data(), static_cast<unsigned>(declaredBody));
        if (produced == 0 && declaredBody != 0) {
            *why = "zlib stream does not finish within the declared length";
            return false;
        }
        body->bytes.resize(produced + 1);
        body->bytes[produced] = 0;
        return true;
    }
    *why = "not a zlib or plain movie";
    return false;
}

struct WalkResult {
    size_t tags = 0;
    bool endedAtEndTag = false;
    bool endedAtBodyEnd = false;
    bool refusedOverlongRecord = false; // a header declaring more than the body holds
    std::string fault;
};

// Whether the record header at p declares a body running past end (or is cut short itself).
bool declaresMoreThanPresent(const uint8_t* p, const uint8_t* end) {
    tarvo::test::TagRecord record;
    return !tarvo::test::readTagRecord(p, end, record);
}

// Steps over the frame rectangle, rate and count, then reads every tag record in place.
WalkResult walkTags(MovieBody& body) {
    WalkResult result;
    uint8_t* start = body.bytes.data();
    uint8_t* end = start + body.size();
    CSWFInput input;
    input.SetInputBufferPtr(start, end);
    _VyRect frame{};
    input.GetRect(&frame);
    input.GetWord();
    input.GetWord();
    for (;;) {
        uint8_t* recordStart = input.GetInputBufferCurPtr();
        tag_data_s* tag = input.ReadTag(0, 1);
        if (!tag) {
            result.refusedOverlongRecord =
                recordStart != end && declaresMoreThanPresent(recordStart, end);
            break;
        }
        ++result.tags;
        const uint8_t* bodyStart = input.GetInputBufferCurPtr() - tag->length;
        if (tag->length && tag->body != bodyStart)
            result.fault = "body pointer does not follow its header";
        if (tag->headerSize != 2 && tag->headerSize != 6)
            result.fault = "header size " + std::to_string(tag->headerSize);
        if (tag->body && (tag->body < start || tag->body + tag->length > end))
            result.fault = "record body outside the movie body";
        const bool isEnd = tag->code == 0;
        CSWFInput::FreeTag(tag);
        if (isEnd) {
            result.endedAtEndTag = true;
            break;
        }
    }
    result.endedAtBodyEnd = input.GetInputBufferCurPtr() == end;
    return result;
}

void walkCorpus(const std::string& folder) {
    const auto movies = tarvo::test::corpusMovies(folder);
    ASSERT_FALSE(movies.empty());
    size_t walked = 0;
    size_t refused = 0;
    for (const auto& path : movies) {
        SCOPED_TRACE(path.string());
        const std::vector<uint8_t> file = tarvo::test::readFile(path);
        MovieBody body;
        std::string why;
        if (!loadBody(file, &body, &why)) {
            // LZMA ("ZWS") movies are no format of this library.
            EXPECT_EQ(std::memcmp(file.data(), "ZWS", 3), 0) << why;
            continue;
        }
        const WalkResult walk = walkTags(body);
        EXPECT_TRUE(walk.fault.empty()) << walk.fault;
        EXPECT_TRUE(walk.endedAtEndTag || walk.endedAtBodyEnd || walk.refusedOverlongRecord)
            << "walk stopped inside the body after " << walk.tags << " tags";
        if (walk.refusedOverlongRecord)
            ++refused;
        EXPECT_GT(walk.tags, 0u);
        ++walked;
    }
    EXPECT_GT(walked, movies.size() / 2);
    // Only movies made broken on purpose end in a record that runs past their end.
    EXPECT_LE(refused, 2u);
    std::printf("%s: %zu of %zu movies walked, %zu ended at a record running past the end\n",
                folder.c_str(), walked, movies.size(), refused);
}

TEST(CorpusWalk, EveryTagMovieReadsToItsEnd) {
    TARVO_REQUIRE_CORPUS();
    walkCorpus("swf-tags");
}

TEST(CorpusWalk, EveryActionScriptMovieReadsToItsEnd) {
    TARVO_REQUIRE_CORPUS();
    walkCorpus("avm1");
}

} // namespace
