// The tag writer: record headers, post-area placeholders and payloads, export records after
// their definitions, skip marks, ShowFrames that complete the frame count, DefineSprite bodies
// rewritten for the output, and the size functions that bound all of it.

#include "CHalvane.h"
#include "document_fixtures.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace writer_test;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::cstring;
using tarvo::test::movie;
using tarvo::test::tag;
using tarvo::test::u16le;

struct HeaderCase {
    uint16_t code;
    uint32_t length;
    Bytes expected;
};

TEST(TagWriter, HeadersTakeTheLongFormAboveSixtyTwoBytesAndForTheLongCodes) {
    const HeaderCase cases[] = {
        {1, 0, {0x40, 0x00}},
        {12, 62, {0x3E, 0x03}},
        {12, 63, {0x3F, 0x03, 0x3F, 0x00, 0x00, 0x00}},
        {20, 5, {0x3F, 0x05, 0x05, 0x00, 0x00, 0x00}},
        {39, 0x12345, {0xFF, 0x09, 0x45, 0x23, 0x01, 0x00}},
    };
    CHalvane document;
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.code);
        unsigned char out[8] = {};
        unsigned char* end = document.WriteTagHeader(out, c.code, c.length);
        EXPECT_EQ(Bytes(out, end), c.expected);
        EXPECT_EQ(document.GetTagLength(c.code, c.length), c.expected.size() + c.length);
    }
}

TEST(TagWriter, ExportNamesTableListsEveryEntryInIdOrder) {
    CHalvane document;
    char a[] = "a", bc[] = "bc";
    CHalvane::SymbolNameMap names{{3, a}, {1, bc}};
    CHalvane::TagVector list;
    unsigned int size = 0;
    tag_data_s* record = document.ConvertExportSymbols(56, &names, &list, &size);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(Bytes(record->body, record->body + record->length),
              bytes({0x02, 0x00, 0x01, 0x00, 0x62, 0x63, 0x00, 0x03, 0x00, 0x61, 0x00}));
    ASSERT_EQ(list.size(), 1u);
    CHalvane::SymbolNameMap empty;
    EXPECT_EQ(document.ConvertExportSymbols(56, &empty, &list, &size), nullptr);
    EXPECT_EQ(size, 2u);
    CSWFInput::FreeTag(record);
}

// A converted device image in post-area mode: a 12-byte placeholder in the stream, its payload
// (prefix and converted body) in the post area.
TEST(TagWriter, PostAreaModeWritesAPlaceholderAndThePayloadSeparately) {
    CHalvane document;
    document.SetOutputFileSetting(0x12, 0, 8);
    tag_data_s* image = CHalvane::AllocTag(20, 7, 0, nullptr, 0, 0, nullptr, 0);
    auto* prefix = static_cast<uint8_t*>(std::malloc(2));
    prefix[0] = 7;
    prefix[1] = 0;
    TagTakePrefix(image, prefix, 2);
    auto* converted = static_cast<uint8_t*>(std::malloc(5));
    std::memcpy(converted, "LOL\x01\x02", 5);
    TagTakeConvertedBody(image, converted, 5);
    image->convertedCode = 570;
    image->convertedPairedCode = 573;
    image->flags |= kTagWriteConverted;
    image->postValue1 = 40;

    unsigned char out[32] = {};
    unsigned char* end = document.WriteTag(out, image);
    EXPECT_EQ(Bytes(out, end),
              concat({u16le((573 << 6) | 10), u16le(7), bytes({40, 0, 0, 0, 7, 0, 0, 0})}));

    CHalvane::TagVector posted{image};
    end = document.WriteAllPostTagsToBuffer(&posted, out);
    EXPECT_EQ(Bytes(out, end), bytes({7, 0, 'L', 'O', 'L', 1, 2}));
    CSWFInput::FreeTag(image);
}

// Parses what one SWF write of the document gives.
Movie WriteAndParse(CHalvane& document, unsigned frameCount = 1) {
    unsigned char* out = nullptr;
    _VyRect rect{0, 0, 100, 100};
    const unsigned size = document.WriteToBuffer(&out, 0, 0, 0, 8, rect, 12.0f, frameCount);
    Movie result;
    if (size)
        result = ParseMovie(Bytes(out, out + size));
    std::free(out);
    return result;
}

std::vector<uint16_t> Codes(const Movie& movie) {
    std::vector<uint16_t> codes;
    for (const Record& record : movie.records)
        codes.push_back(record.code);
    return codes;
}

TEST(TagWriter, SkipOnceLeavesTheRecordOutOfOneWriteOnly) {
    OpenedMovie opened(movie(8, {tag(9, bytes({1, 2, 3})), tag(1, {})}));
    ASSERT_NE(opened.opened, 0u);
    tag_data_s* background = nullptr;
    for (tag_data_s* record : *opened.document.GetTagsPtr())
        if (record->code == 9)
            background = record;
    ASSERT_NE(background, nullptr);
    background->writeState |= 0x02;
    EXPECT_EQ(Codes(WriteAndParse(opened.document)), (std::vector<uint16_t>{1, 0}));
    EXPECT_EQ(Codes(WriteAndParse(opened.document)), (std::vector<uint16_t>{9, 1, 0}));
}

TEST(TagWriter, ShowFramesCompleteTheFrameCountBeforeTheEndTag) {
    OpenedMovie opened(movie(8, {tag(1, {}), tag(1, {}), tag(1, {})}, 3));
    ASSERT_NE(opened.opened, 0u);
    EXPECT_EQ(Codes(WriteAndParse(opened.document, 5)), (std::vector<uint16_t>{1, 1, 1, 1, 1, 0}));
    // The completing ShowFrames are the write's own: the movie still holds three, and the next
    // write completes the count again.
    EXPECT_EQ(opened.document.GetFrameCount(), 3);
    EXPECT_EQ(Codes(WriteAndParse(opened.document, 5)), (std::vector<uint16_t>{1, 1, 1, 1, 1, 0}));
}

// A movie's frames past 65535 wrap its 16-bit frame count: the write completes the count that
// the header declares from the ShowFrames the movie holds, and adds none to a movie that holds
// more than the header can declare.
TEST(TagWriter, ShowFramesCompleteTheDeclaredCountAndNeverPassWhatTheMovieHolds) {
    const struct {
        uint32_t held;
        uint16_t declared;
        size_t written;
    } kCases[] = {
        {3, 5, 5},
        {65535, 65535, 65535},
        {65536, 65535, 65536},
        {65537, 65535, 65537},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.held);
        const Bytes showFrame = tag(1, {});
        Bytes showFrames;
        for (uint32_t i = 0; i < row.held; ++i)
            showFrames.insert(showFrames.end(), showFrame.begin(), showFrame.end());
        OpenedMovie opened(movie(8, {showFrames}, row.declared));
        ASSERT_NE(opened.opened, 0u);
        const Movie written = ParseMovie(Write(opened.document, 0, 0, 0, 8));
        ASSERT_TRUE(written.valid);
        const std::vector<uint16_t> codes = Codes(written);
        EXPECT_EQ(static_cast<size_t>(std::count(codes.begin(), codes.end(), 1)), row.written);
        EXPECT_EQ(codes.back(), 0);
    }
}

// Each export record is header, count, id and the name with its NUL: with many long names the
// count must follow it, or the buffer is too small.
TEST(TagWriter, ManyExportRecordsStayInsideTheirCount) {
    std::vector<Bytes> parts;
    Bytes exports = u16le(300);
    for (uint16_t id = 1; id <= 300; ++id) {
        parts.push_back(tag(2, concat({u16le(id), bytes({0, 0, 0, 0, 0})})));
        exports = concat({exports, u16le(id), cstring(std::string(58, 'a') + std::to_string(id))});
    }
    parts.push_back(tag(56, exports));
    parts.push_back(tag(1, {}));
    Bytes source;
    {
        Bytes header = movie(8, {});
        source.assign(header.begin(), header.end() - 2);
        for (const Bytes& part : parts)
            source.insert(source.end(), part.begin(), part.end());
        source.push_back(0);
        source.push_back(0);
        const uint32_t length = static_cast<uint32_t>(source.size());
        std::memcpy(source.data() + 4, &length, 4);
    }
    OpenedMovie opened(source);
    ASSERT_NE(opened.opened, 0u);
    const Movie written = WriteAndParse(opened.document);
    ASSERT_TRUE(written.valid);
    size_t exportRecords = 0;
    for (const Record& record : written.records)
        exportRecords += record.code == 56;
    EXPECT_EQ(exportRecords, 300u);
}

// A sprite whose StartSound children are left out shrinks below 63 bytes and takes the short
// header; the frame's control records are written where the children were.
TEST(TagWriter, ASpriteThatShrinksTakesTheShortHeader) {
    CHalvane document;
    Bytes body = concat({u16le(5), u16le(1)});
    for (int i = 0; i < 5; ++i)
        body = concat({body, tag(15, concat({u16le(9), bytes({0x00})}))});
    body = concat({body, tag(12, Bytes(34, 0x07)), tag(1, {}), tag(0, {})});
    ASSERT_GT(body.size(), 62u);
    document.AddTag(39, 5, 0, body.data(), static_cast<unsigned>(body.size()), 0);
    document.AddTag(1, 0, 0, nullptr, 0, 0);
    const Movie written = WriteAndParse(document);
    ASSERT_TRUE(written.valid);
    const Record* sprite = nullptr;
    for (const Record& record : written.records)
        if (record.code == 39)
            sprite = &record;
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->body,
              concat({u16le(5), u16le(1), tag(12, Bytes(34, 0x07)), tag(1, {}), tag(0, {})}));
}

// The frame counter of a sprite timeline is optional: without one the writer counts for itself.
TEST(TagWriter, ASpriteTimelineNeedsNoFrameCounter) {
    CHalvane document;
    CHalvane::TagVector list{CHalvane::AllocTag(1, 0, 0, nullptr, 0, 0, nullptr, 0),
                             CHalvane::AllocTag(1, 0, 0, nullptr, 0, 0, nullptr, 0)};
    unsigned char out[16] = {};
    unsigned char* end = document.WriteAllTagsToBuffer(&list, out, 5, nullptr);
    EXPECT_EQ(Bytes(out, end), bytes({0x40, 0, 0x40, 0, 0, 0}));
    unsigned short frames = 0;
    end = document.WriteAllTagsToBuffer(&list, out, 5, &frames);
    EXPECT_EQ(frames, 2);
    for (tag_data_s* record : list)
        CSWFInput::FreeTag(record);
}

// Device sounds inside a sprite become 12-byte placeholders in post-area mode, more than their
// tiny records: the sprite is counted as rewritten, so the write holds every placeholder even
// where they outgrow the slack behind the count.
TEST(TagWriter, PlaceholdersOfSpriteChildrenAreCountedAsWritten) {
    constexpr int kSounds = 800;
    Bytes body = concat({u16le(4), u16le(1)});
    for (int i = 0; i < kSounds; ++i)
        body = concat({body, tag(514, bytes({1}))});
    body = concat({body, tag(1, {}), tag(0, {})});
    CHalvane document;
    document.AddTag(39, 4, 0, body.data(), static_cast<unsigned>(body.size()), 0);
    document.AddTag(1, 0, 0, nullptr, 0, 0);
    unsigned char* out = nullptr;
    _VyRect rect{0, 0, 10, 10};
    const unsigned size = document.WriteToBuffer(&out, 1, 0, 1, 8, rect, 12.0f, 1);
    ASSERT_NE(size, 0u);
    const Movie written = ParseMovie(Bytes(out, out + size));
    std::free(out);
    ASSERT_TRUE(written.valid);
    const Record* sprite = nullptr;
    for (const Record& record : written.records)
        if (record.code == 39)
            sprite = &record;
    ASSERT_NE(sprite, nullptr);
    std::vector<Record> children;
    ASSERT_TRUE(
        ReadRecords(sprite->body.data() + 4, sprite->body.data() + sprite->body.size(), &children));
    ASSERT_EQ(children.size(), kSounds + 2u);
    EXPECT_EQ(children.front().code, 515);
    EXPECT_EQ(children.front().body.size(), 10u);
}

// Payloads are found by their offsets, whatever the order of the placeholders: the second
// image's payload comes first in the post area here, and the third lies past its end.
TEST(TagWriter, PostPayloadsAreReadAtTheirOffsets) {
    const Bytes first = concat({u16le(1), bytes({'L', 'O', 'L', 1, 0, 1, 0, 1, 0, 0})});
    const Bytes second = concat({u16le(2), bytes({'L', 'O', 'L', 1, 0, 1, 0, 1, 0, 9})});
    auto placeholder = [](uint16_t id, uint32_t offset, uint32_t length) {
        return tag(573,
                   concat({u16le(id), tarvo::test::u32le(offset), tarvo::test::u32le(length)}));
    };
    const Bytes afterHeader = concat(
        {document_test::frameFields(document_test::rectRecord(0, 200, 0, 200), 0, 12, 1),
         document_test::qxfFields(0, 0, 0, 0, 0),
         placeholder(1, static_cast<uint32_t>(second.size()), static_cast<uint32_t>(first.size())),
         placeholder(2, 0, static_cast<uint32_t>(second.size())), placeholder(3, 20, 10),
         tag(1, {}), tag(0, {})});
    Bytes file = concat({document_test::plainMovie("QXF", 8, afterHeader), second, first});
    OpenedMovie opened(file);
    ASSERT_NE(opened.opened, 0u);
    std::map<uint16_t, Bytes> bodies;
    for (tag_data_s* record : *opened.document.GetTagsPtr())
        if (record->code == 570)
            bodies[record->characterId] = Bytes(record->body, record->body + record->length);
    ASSERT_EQ(bodies.size(), 2u);
    // A payload past the end of the area leaves its placeholder as it was.
    size_t unread = 0;
    for (tag_data_s* record : *opened.document.GetTagsPtr())
        unread += record->code == 573 && record->characterId == 3;
    EXPECT_EQ(unread, 1u);
    EXPECT_EQ(bodies[1], first);
    EXPECT_EQ(bodies[2], second);
}

struct PostImageCase {
    Bytes header; // the device image header behind the id
    uint16_t width;
    uint16_t height;
    uint32_t mediaType;
};

// Lossless device images read from the post area learn their size and coding from their
// payload; a payload cut inside its header reads the missing fields as zeros.
TEST(TagWriter, PostImagesLearnTheirSizeFromThePayload) {
    const PostImageCase cases[] = {
        {bytes({'U', 'C', 'L', 2, 0, 0x2C, 0x01, 7, 0, 0}), 300, 7, 2},
        {bytes({'L', 'O', 'L', 1, 0, 5, 0, 0xE8, 0x03, 0}), 5, 1000, 11},
        {bytes({'U', 'C', 'L'}), 0, 0, 0},
    };
    Bytes placeholders, area;
    for (uint16_t id = 1; id <= 3; ++id) {
        const Bytes payload = concat({u16le(id), cases[id - 1].header});
        placeholders = concat(
            {placeholders, tag(573, concat({u16le(id), tarvo::test::u32le(uint32_t(area.size())),
                                            tarvo::test::u32le(uint32_t(payload.size()))}))});
        area = concat({area, payload});
    }
    const Bytes afterHeader =
        concat({document_test::frameFields(document_test::rectRecord(0, 200, 0, 200), 0, 12, 1),
                document_test::qxfFields(0, 0, 0, 0, 0), placeholders, tag(1, {}), tag(0, {})});
    OpenedMovie opened(concat({document_test::plainMovie("QXF", 8, afterHeader), area}));
    ASSERT_NE(opened.opened, 0u);
    size_t images = 0;
    for (tag_data_s* record : *opened.document.GetTagsPtr()) {
        if (record->code != 570)
            continue;
        ++images;
        ASSERT_GE(record->characterId, 1);
        ASSERT_LE(record->characterId, 3);
        const PostImageCase& c = cases[record->characterId - 1];
        SCOPED_TRACE(record->characterId);
        EXPECT_EQ(record->width, c.width);
        EXPECT_EQ(record->height, c.height);
        EXPECT_EQ(record->mediaType, c.mediaType);
    }
    EXPECT_EQ(images, 3u);
}

} // namespace
