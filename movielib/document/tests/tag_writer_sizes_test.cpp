// The size rule of the tag writer: what a list of records is counted at holds everything the
// timeline writer writes for it, export records, post-area placeholders and rewritten sprites
// included, and records other than sprites are counted exactly.

#include "CHalvane.h"
#include "corpus.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace writer_test;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::tag;
using tarvo::test::u16le;

tag_data_s* NewRecord(uint16_t code, uint16_t id, const Bytes& body) {
    return CHalvane::AllocTag(code, id, 0, const_cast<uint8_t*>(body.data()),
                              static_cast<unsigned>(body.size()), 0, nullptr, 0);
}

// A sprite body: id, frame count, the children and the End tag.
Bytes SpriteBody(uint16_t id, uint16_t frames, const std::vector<Bytes>& children) {
    Bytes body = concat({u16le(id), u16le(frames)});
    for (const Bytes& child : children)
        body.insert(body.end(), child.begin(), child.end());
    return concat({body, tag(0, {})});
}

tag_data_s* ConvertedLosslessImage(uint16_t id) {
    tag_data_s* image = CHalvane::AllocTag(20, id, 0, nullptr, 0, 0, nullptr, 0);
    auto* prefix = static_cast<uint8_t*>(std::malloc(2));
    prefix[0] = static_cast<uint8_t>(id);
    prefix[1] = 0;
    TagTakePrefix(image, prefix, 2);
    auto* converted = static_cast<uint8_t*>(std::malloc(7));
    std::memcpy(converted, "LOL\x01\x02\x03\x04", 7);
    TagTakeConvertedBody(image, converted, 7);
    image->convertedCode = 570;
    image->convertedPairedCode = 573;
    image->flags |= kTagWriteConverted;
    return image;
}

struct SizeCase {
    const char* name;
    bool postArea;
    std::function<void(CHalvane&, CHalvane::TagVector&)> build;
    // Counted exactly as written; a sprite is counted at the larger of its loaded and its
    // rewritten size, since the writer of the document's initial lists copies it as loaded.
    bool exact;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kLongName(60, 'n');

const SizeCase kCases[] = {
    {"short export name", false,
     [](CHalvane& document, CHalvane::TagVector& list) {
         list.push_back(NewRecord(2, 3, Bytes(5, 1)));
         document.AddExportAsset(3, const_cast<char*>("abc"), list.back());
     },
     true},
    {"export name whose record takes the long header", false,
     [](CHalvane& document, CHalvane::TagVector& list) {
         list.push_back(NewRecord(2, 3, Bytes(5, 1)));
         document.AddExportAsset(3, const_cast<char*>(kLongName.c_str()), list.back());
     },
     true},
    {"symbol class", false,
     [](CHalvane& document, CHalvane::TagVector& list) {
         list.push_back(NewRecord(2, 4, Bytes(5, 1)));
         document.AddExportSymbols(document.GetSymbolClassTagPtr(), 4,
                                   const_cast<char*>("pkg.Clip"), list.back());
     },
     true},
    {"device sound as a placeholder", true,
     [](CHalvane&, CHalvane::TagVector& list) {
         list.push_back(NewRecord(514, 6, bytes({6, 0, 2})));
     },
     true},
    {"converted lossless image as a placeholder", true,
     [](CHalvane&, CHalvane::TagVector& list) { list.push_back(ConvertedLosslessImage(7)); }, true},
    {"sprite whose tiny device sounds become placeholders", true,
     [](CHalvane&, CHalvane::TagVector& list) {
         std::vector<Bytes> children(5, tag(514, bytes({1})));
         children.push_back(tag(514, {}));
         children.push_back(tag(1, {}));
         const Bytes body = SpriteBody(8, 1, children);
         list.push_back(NewRecord(39, 8, body));
     },
     true},
    {"sprite whose sound starts are left out", false,
     [](CHalvane&, CHalvane::TagVector& list) {
         std::vector<Bytes> children(6, tag(15, concat({u16le(9), bytes({0})})));
         children.push_back(tag(12, Bytes(30, 7)));
         children.push_back(tag(1, {}));
         const Bytes body = SpriteBody(8, 1, children);
         list.push_back(NewRecord(39, 8, body));
     },
     false},
    {"sprite with a nested sprite and a cut child", false,
     [](CHalvane&, CHalvane::TagVector& list) {
         Bytes body = SpriteBody(
             8, 1, {tag(39, SpriteBody(9, 1, {tag(1, {})})), tag(1, {}), bytes({0x3F, 0x03})});
         body.resize(body.size() - 2);
         list.push_back(NewRecord(39, 8, body));
     },
     false},
};

class TagWriterSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(TagWriterSizes, CountHoldsWhatTheTimelineWriterWrites) {
    const SizeCase& c = GetParam();
    CHalvane document;
    document.SetOutputFileSetting(
        c.postArea ? (kFileTypeQXF | kFileTypeTrailingBytes) : kFileTypeSWF, 0, 8);
    CHalvane::TagVector list;
    c.build(document, list);
    const unsigned int counted = document.GetTagsListLength(&list, c.postArea ? 1 : 0, 1);
    std::vector<unsigned char> out(counted + 64, 0xCD);
    // A sprite's timeline: no ShowFrames are added, only its End tag.
    unsigned char* end = document.WriteAllTagsToBuffer(&list, out.data(), 5, nullptr);
    const unsigned int written = static_cast<unsigned int>(end - out.data()) - 2;
    EXPECT_LE(written, counted);
    if (c.exact) {
        EXPECT_EQ(written, counted);
    }
    for (tag_data_s* record : list)
        CSWFInput::FreeTag(record);
}

INSTANTIATE_TEST_SUITE_P(Records, TagWriterSizes, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// In a loaded-only write the post area carries the loaded bodies, even of records that hold a
// converted body: the count follows what the payload writer writes.
TEST(TagWriterSizes, PostAreaCountFollowsTheLoadedOnlyMode) {
    CHalvane document;
    tag_data_s* image = ConvertedLosslessImage(7);
    const Bytes loaded(40, 0x5A);
    auto* body = static_cast<uint8_t*>(std::malloc(loaded.size()));
    std::memcpy(body, loaded.data(), loaded.size());
    TagTakeBody(image, body, static_cast<uint32_t>(loaded.size()));
    document.AddTagToPost(image, image->length);
    document.SetWriteMode(1);
    std::vector<unsigned char> out(128);
    unsigned char* end = document.WriteAllPostTagsToBuffer(document.GetPostTagsPtr(), out.data());
    EXPECT_EQ(Bytes(out.data(), end), loaded);
    EXPECT_GE(document.GetAllPostTagsLength(), loaded.size());
    document.FreeAllPostTags();
    CSWFInput::FreeTag(image);
}

// A PlaceObject2 of character 1 at depth 1 with one stop-on-load clip action, in the form of
// the version: 16-bit event flags before SWF 6, 32-bit from 6 on.
Bytes PlacementWithClipActions(uint8_t version) {
    const Bytes stop = {0x07, 0x00};
    const Bytes events =
        version >= 6
            ? concat({u16le(0), tarvo::test::u32le(1), tarvo::test::u32le(1), tarvo::test::u32le(2),
                      stop, tarvo::test::u32le(0)})
            : concat({u16le(0), u16le(1), u16le(1), tarvo::test::u32le(2), stop, u16le(0)});
    return concat({bytes({0x82}), u16le(1), u16le(1), events});
}

struct RecordFormCase {
    const char* name;
    std::function<tag_data_s*()> make;
    Bytes expected;
    uint8_t fileType = kFileTypeSWF;
};

tag_data_s* WithConvertedBody(tag_data_s* tag, uint16_t convertedCode, bool marked,
                              const Bytes& converted) {
    auto* bytes = static_cast<uint8_t*>(std::malloc(converted.size()));
    std::memcpy(bytes, converted.data(), converted.size());
    TagTakeConvertedBody(tag, bytes, static_cast<uint32_t>(converted.size()));
    tag->convertedCode = convertedCode;
    if (marked)
        tag->flags |= kTagWriteConverted;
    return tag;
}

std::vector<RecordFormCase> RecordFormCases() {
    return {
        {"converted body without a code of its own keeps the record's long header",
         [] {
             return WithConvertedBody(NewRecord(20, 1, {}), 0, true, {1, 2});
         },
         concat({bytes({0x3F, 0x05}), tarvo::test::u32le(2), bytes({1, 2})})},
        {"converted body not marked for writing leaves the longer loaded body",
         [] { return WithConvertedBody(NewRecord(12, 1, Bytes(6, 9)), 12, false, {1}); },
         tag(12, Bytes(6, 9))},
        {"prefix length without a prefix is written as zeros",
         [] {
             tag_data_s* image = WithConvertedBody(NewRecord(21, 1, {}), 21, true, {7, 7});
             image->prefixLength = 2;
             return image;
         },
         tag(21, bytes({0, 0, 7, 7}), true)},
        {"length without a body is written as zeros",
         [] {
             tag_data_s* record = NewRecord(12, 1, {});
             record->length = 3;
             return record;
         },
         tag(12, bytes({0, 0, 0}))},
        {"converted image shorter than its loaded body",
         [] {
             return WithConvertedBody(NewRecord(21, 1, Bytes(40, 3)), 21, true, {5, 5, 5});
         },
         tag(21, bytes({5, 5, 5}), true)},
        {"SWF 5 clip actions rewritten in the 32-bit events of the output",
         [] {
             tag_data_s* place = NewRecord(26, 1, PlacementWithClipActions(5));
             place->fileVersion = 5;
             return place;
         },
         tag(26, PlacementWithClipActions(8))},
        {"record marked skipped",
         [] {
             tag_data_s* record = NewRecord(12, 1, Bytes(6, 9));
             record->writeState = 1;
             return record;
         },
         {}},
        {"converted lossless image in post-area mode", [] { return ConvertedLosslessImage(7); },
         concat({u16le((573 << 6) | 10), u16le(7), tarvo::test::u32le(0), tarvo::test::u32le(9)}),
         kFileTypeQXF | kFileTypeTrailingBytes},
    };
}

// Whatever form a record is in, the header announces exactly the bytes behind it and the
// record's size is exactly what the record writer writes, so that a caller can size its
// buffer from it.
TEST(TagWriterSizes, EveryRecordFormIsCountedAsWritten) {
    for (const RecordFormCase& c : RecordFormCases()) {
        SCOPED_TRACE(c.name);
        CHalvane document;
        document.SetOutputFileSetting(c.fileType, 0, 8);
        tag_data_s* record = c.make();
        std::vector<unsigned char> out(64, 0xCD);
        unsigned char* end = document.WriteTag(out.data(), record);
        EXPECT_EQ(Bytes(out.data(), end), c.expected);
        EXPECT_EQ(document.GetTagLength(record), c.expected.size());
        CSWFInput::FreeTag(record);
    }
}

// Both placeholder writers name the payload that the post area carries for the record: its
// prefix and its converted body.
TEST(TagWriterSizes, PlaceholdersNameTheWholePayload) {
    CHalvane document;
    document.SetOutputFileSetting(kFileTypeQXF | kFileTypeTrailingBytes, 0, 8);
    tag_data_s* image = ConvertedLosslessImage(7);
    image->postValue1 = 40;
    CHalvane::TagVector posted{image};
    std::vector<unsigned char> payload(64);
    const size_t payloadLength = static_cast<size_t>(
        document.WriteAllPostTagsToBuffer(&posted, payload.data()) - payload.data());
    const Bytes expected = concat({u16le((573 << 6) | 10), u16le(7), tarvo::test::u32le(40),
                                   tarvo::test::u32le(static_cast<uint32_t>(payloadLength))});
    for (bool fromRecordWriter : {true, false}) {
        SCOPED_TRACE(fromRecordWriter);
        std::vector<unsigned char> out(32);
        unsigned char* end = fromRecordWriter ? document.WriteTag(out.data(), image)
                                              : document.WriteTagToPostWriteMode(out.data(), image);
        EXPECT_EQ(Bytes(out.data(), end), expected);
    }
    CSWFInput::FreeTag(image);
}

struct OutputChoice {
    const char* name;
    std::function<void(CHalvane&)> choose;
};

// The converter's two outputs, and its QXF output with a post area; each converts the images
// as a write does before its records are counted.
const OutputChoice kOutputChoices[] = {
    {"SWF",
     [](CHalvane& document) {
         document.SetOutputFormat(0, 0, 0, 8, 0.0f, 0, 0);
         document.SetOutputImageFormat(1, 3, 0);
         document.ConvertImages(3, 3, 0, 0, -1, 0);
     }},
    {"QXF",
     [](CHalvane& document) {
         document.SetOutputImageCompFactor(3);
         document.SetOutputFormat(1, 0, 0, 8, 0.0f, 0, 1);
         document.SetOutputSoundFormat(0x3FFFF);
         document.SetOutputImageFormat(1, 3, 1);
         document.ConvertImages(3, 3, 1, 0, -1, 0);
     }},
    {"QXF with a post area",
     [](CHalvane& document) {
         document.SetOutputFormat(1, 0, 1, 8, 0.0f, 0, 1);
         document.SetOutputImageFormat(1, 3, 1);
         document.ConvertImages(3, 3, 1, 1, -1, 0);
     }},
};

// A caller sizes its buffer for one record from the record's count: every record of every real
// movie is counted at what the record writer then writes, clip actions rewritten for the output
// version and converted images included.
TEST(TagWriterSizesCorpus, EveryRecordIsCountedAsTheRecordWriterWritesIt) {
    TARVO_REQUIRE_CORPUS();
    size_t records = 0;
    for (const char* folder : {"swf-tags", "avm1"}) {
        for (const auto& path : tarvo::test::corpusMovies(folder)) {
            Bytes file = tarvo::test::readFile(path);
            for (const OutputChoice& choice : kOutputChoices) {
                SCOPED_TRACE(testing::Message() << path.filename().string() << ", " << choice.name);
                CHalvane document;
                if (document.OpenBuffer(file.data(), static_cast<unsigned>(file.size()), nullptr,
                                        nullptr, nullptr, nullptr, 0, 0) == 0)
                    continue;
                choice.choose(document);
                size_t index = 0;
                for (tag_data_s* record : *document.GetTagsPtr()) {
                    const unsigned int counted = document.GetTagLength(record);
                    // Room for any form the record might take, so that a count that is too
                    // small shows as a difference.
                    std::vector<unsigned char> out(2 * (size_t{record->length} +
                                                        record->prefixLength +
                                                        record->convertedLength) +
                                                   4096);
                    const unsigned char* end = document.WriteTag(out.data(), record);
                    EXPECT_EQ(static_cast<unsigned int>(end - out.data()), counted)
                        << "record " << index << ", code " << record->code;
                    ++index;
                }
                records += index;
            }
        }
    }
    EXPECT_GT(records, 0u);
}

} // namespace
