#pragma once

// A small owner of a CFlashParser for tests: it records every report of the tag-parsed
// callback and every id the resource check is asked about, and can answer with replacements.

#include "CFlashParser.h"
#include "CSWFInput.h"
#include "corpus.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace parser_test {

using Bytes = std::vector<uint8_t>;

struct Report {
    uint32_t category = 0;
    uint16_t spriteId = 0;
    std::vector<uint16_t> ids;
    uint16_t code = 0;
    uint16_t characterId = 0;
    uint16_t sourceId = 0;
    uint16_t depth = 0;
    uint16_t bitmapId1 = 0;
    uint16_t bitmapId2 = 0;
    uint16_t tagFrame = 0; // the record's frame field at the time of the report
    uint16_t frame = 0;
    uint16_t frameCount = 0;
    uint16_t nesting = 0;
    uint8_t info1 = 0;
    uint8_t info2 = 0;
    uint8_t info3 = 0;
    bool hasText = false;
    std::string text;
    uint32_t value = 0;
    uint8_t inSprite = 0;
};

class TestOwner {
public:
    std::vector<Report> reports;
    std::vector<uint16_t> checkedIds;
    std::map<uint16_t, uint16_t> replacements; // shifted id -> id to use instead

    void Install(CFlashParser& parser) {
        parser.SetTagParseCallback(&TagParsed, &CheckResource, this);
    }

private:
    static unsigned char TagParsed(void* context, unsigned int category, unsigned short spriteId,
                                   unsigned short* ids, unsigned char idCount, tag_data_s* tag,
                                   unsigned short frame, unsigned short frameCount,
                                   unsigned short nesting, unsigned char info1, unsigned char info2,
                                   unsigned char info3, char* text, unsigned int value,
                                   unsigned char inSprite, unsigned char) {
        Report report;
        report.category = category;
        report.spriteId = spriteId;
        report.ids.assign(ids, ids + idCount);
        report.code = tag->code;
        report.characterId = tag->characterId;
        report.sourceId = tag->sourceId;
        report.depth = tag->depth;
        report.bitmapId1 = tag->bitmapId1;
        report.bitmapId2 = tag->bitmapId2;
        report.tagFrame = tag->frame;
        report.frame = frame;
        report.frameCount = frameCount;
        report.nesting = nesting;
        report.info1 = info1;
        report.info2 = info2;
        report.info3 = info3;
        report.hasText = text != nullptr;
        if (text)
            report.text.assign(text, value);
        report.value = value;
        report.inSprite = inSprite;
        static_cast<TestOwner*>(context)->reports.push_back(report);
        return 1;
    }

    static unsigned short CheckResource(void* context, unsigned short shiftedId) {
        auto* owner = static_cast<TestOwner*>(context);
        owner->checkedIds.push_back(shiftedId);
        const auto found = owner->replacements.find(shiftedId);
        return found == owner->replacements.end() ? 0 : found->second;
    }
};

// A heap tag record over a body that the test keeps alive, followed by a zero byte as every
// body the library lends is.
class TagRecord {
public:
    TagRecord(uint16_t code, Bytes bytes) : body_(std::move(bytes)) {
        const uint32_t length = static_cast<uint32_t>(body_.size());
        body_.push_back(0);
        tag_ = static_cast<tag_data_s*>(std::calloc(1, sizeof(tag_data_s)));
        tag_->code = code;
        tag_->length = length;
        tag_->body = length ? body_.data() : nullptr;
        tag_->convertedQuality = 255;
    }
    ~TagRecord() { CSWFInput::FreeTag(tag_); }
    TagRecord(const TagRecord&) = delete;
    TagRecord& operator=(const TagRecord&) = delete;

    tag_data_s* get() { return tag_; }
    tag_data_s* operator->() { return tag_; }
    // The record's current body, which an edit may have replaced.
    Bytes body() const {
        return tag_->body ? Bytes(tag_->body, tag_->body + tag_->length) : Bytes();
    }
    Bytes converted() const {
        return tag_->convertedBody
                   ? Bytes(tag_->convertedBody, tag_->convertedBody + tag_->convertedLength)
                   : Bytes();
    }
    // Sets the parser's input range to the body, as the document does before an edit.
    void Lend(CSWFInput& input) {
        input.SetInputBufferPtr(tag_->body, tag_->body ? tag_->body + tag_->length : nullptr);
        input.InitBits();
    }

private:
    Bytes body_;
    tag_data_s* tag_;
};

constexpr uint32_t kMaxMovieLength = 64u << 20;

// A movie's tag stream, uncompressed, followed by a zero byte as every lent buffer is.
struct Movie {
    Bytes data;
    size_t tagsStart = 0;
    uint16_t frameCount = 0;
    uint8_t* tags() { return data.data() + tagsStart; }
    uint8_t* end() { return data.data() + data.size() - 1; }
};

inline uint32_t ReadU32(const Bytes& data, size_t at) {
    return data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) | (uint32_t(data[at + 3]) << 24);
}

// Plain and zlib movies; LZMA movies are not read by the library.
inline std::optional<Movie> LoadMovie(const std::filesystem::path& path) {
    const Bytes raw = tarvo::test::readFile(path);
    if (raw.size() < 9 || raw[1] != 'W' || raw[2] != 'S')
        return std::nullopt;
    Movie movie;
    if (raw[0] == 'F') {
        movie.data = raw;
    } else if (raw[0] == 'C') {
        const uint32_t declared = ReadU32(raw, 4);
        if (declared <= 8 || declared > kMaxMovieLength)
            return std::nullopt;
        movie.data.assign(declared, 0);
        std::copy(raw.begin(), raw.begin() + 8, movie.data.begin());
        const unsigned inflated =
            CSWFInput::DecompressBuffer(raw.data() + 8, static_cast<unsigned>(raw.size() - 8),
                                        movie.data.data() + 8, declared - 8);
        if (inflated == 0)
            return std::nullopt;
        movie.data.resize(8 + inflated);
    } else {
        return std::nullopt;
    }
    const unsigned rectBits = 5 + 4 * (movie.data[8] >> 3);
    movie.tagsStart = 8 + (rectBits + 7) / 8 + 4;
    if (movie.tagsStart > movie.data.size())
        return std::nullopt;
    movie.frameCount = static_cast<uint16_t>(movie.data[movie.tagsStart - 2] |
                                             (movie.data[movie.tagsStart - 1] << 8));
    movie.data.push_back(0);
    return movie;
}

// Walks the top-level tags as the document does, the parser reading each body in place.
inline void ParseMovie(Movie& movie, CFlashParser& parser) {
    CSWFInput reader;
    reader.SetInputBufferPtr(movie.tags(), movie.end());
    uint16_t frame = 0;
    while (tag_data_s* tag = reader.ReadTag(0, 1)) {
        const uint16_t code = tag->code;
        parser.ParseTag(tag, &frame, movie.frameCount, 0);
        CSWFInput::FreeTag(tag);
        if (code == 0)
            break;
    }
}

} // namespace parser_test
