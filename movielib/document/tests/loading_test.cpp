// Opening and merging movies built byte by byte: background flags, the constant table, export
// names, library imports, deferred parsing, wrapped payloads and the merge modes.

#include "CHalvane.h"
#include "ObjectControl.h"
#include "document_fixtures.h"
#include "movie_tags.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace document_test;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::cstring;
using tarvo::test::movie;
using tarvo::test::tag;
using tarvo::test::u16le;
using tarvo::test::u32le;

// Opens the bytes from memory with every optional argument null or zero. The tests expect the
// result to be the declared movie length on success and 0 when the bytes are refused.
unsigned Open(CHalvane& doc, Bytes& data) {
    return doc.OpenBuffer(data.data(), static_cast<unsigned>(data.size()), nullptr, nullptr,
                          nullptr, nullptr, 0, 0);
}

// Runs an open operation on the bytes as a FILE*.
template <typename Operation> unsigned WithFile(const Bytes& data, Operation operation) {
    // Writes the bytes to an anonymous temporary file so that the FILE* entry points can read
    // them. The file is closed as soon as the operation returns, so the operation must not keep
    // the handle.
    FILE* file = std::tmpfile();
    std::fwrite(data.data(), 1, data.size(), file);
    // fwrite leaves the position at the end of the data. Without rewinding, the operation would
    // start reading at end of file.
    std::rewind(file);
    unsigned result = operation(file);
    std::fclose(file);
    return result;
}

// Builds one 0x88 action record: the opcode, a u16 length of the rest, then a u16 count and the
// NUL-terminated strings. For {"a", "b"} the pool is 02 00 61 00 62 00, six bytes, so the record
// is 88 06 00 followed by those six bytes.
Bytes ConstantPool(std::initializer_list<std::string> strings) {
    Bytes pool = u16le(static_cast<uint16_t>(strings.size()));
    for (const std::string& text : strings) {
        Bytes s = cstring(text);
        pool.insert(pool.end(), s.begin(), s.end());
    }
    // The length is taken after the loop, so it covers the count and every string, but not the
    // opcode or the length field itself.
    return concat({bytes({0x88}), u16le(static_cast<uint16_t>(pool.size())), pool});
}

// The strings of tag 600 as the document builds it from its constant table.
std::vector<std::string> ConstantTable(CHalvane& doc) {
    // The constant pool tag is rebuilt from the document's current table before it is read.
    // Without this call, the tag would not reflect strings added by later opens.
    doc.AddConstantPoolTag();
    tag_data_s* table = doc.GetConstantPoolTag();
    std::vector<std::string> strings;
    // The body holds a u16 little-endian string count, followed by the strings back to back,
    // starting at offset 2.
    const char* text = reinterpret_cast<const char*>(table->body + 2);
    for (unsigned i = 0; i < static_cast<unsigned>(table->body[0] | table->body[1] << 8); ++i) {
        strings.emplace_back(text);
        // Steps past the string just read and its NUL to reach the next one.
        text += strings.back().size() + 1;
    }
    return strings;
}

// Builds a sprite tag (code 39) whose header gives the id and a frame count of 1. The children
// follow, and an empty code-0 tag closes the sprite's own tag list.
Bytes Sprite(uint16_t id, std::initializer_list<Bytes> children) {
    Bytes body = concat({u16le(id), u16le(1)});
    for (const Bytes& child : children)
        body.insert(body.end(), child.begin(), child.end());
    Bytes end = tag(0, {});
    body.insert(body.end(), end.begin(), end.end());
    return tag(39, body);
}

// Builds a do-action tag (code 12) holding one 0x83 action, with a trailing 0 that ends the action
// list. The action length of 27 is the 25 bytes of "fscommand:setHighQuality" with its NUL, plus
// the level character and its NUL.
Bytes HighQuality(char level) {
    return tag(12, concat({bytes({0x83}), u16le(27), cstring("fscommand:setHighQuality"),
                           cstring(std::string(1, level)), bytes({0})}));
}

// The background tag (code 9) comes before the first ShowFrame in one movie and after it in the
// other. Reopening the same document shows that the flag follows the movie opened last.
TEST(Loading, BackgroundColourBeforeTheFirstFrameIsNoted) {
    Bytes early = movie(8, {tag(9, bytes({1, 2, 3})), tag(1, {})});
    Bytes late = movie(8, {tag(1, {}), tag(9, bytes({1, 2, 3})), tag(1, {})}, 2);
    CHalvane doc;
    ASSERT_EQ(Open(doc, early), early.size());
    EXPECT_EQ(doc.GetOutputFileHeaderPtr()->backgroundFlags & kBackgroundSetByMovie, 1);
    EXPECT_EQ(doc.IsFileOpened(), 1);
    EXPECT_EQ(doc.IsTagParsed(), 1);
    ASSERT_EQ(Open(doc, late), late.size());
    // The reopened movie's background tag follows a ShowFrame, so the flag bit is clear, even
    // though the earlier open had set it.
    EXPECT_EQ(doc.GetOutputFileHeaderPtr()->backgroundFlags & kBackgroundSetByMovie, 0);
    EXPECT_EQ(doc.GetFrameCount(), 2);
    EXPECT_EQ(doc.GetTagsPtr()->size(), 4u);
}

// Duplicates are dropped, and new strings are appended in the order their tags stand in the movie.
// "gamma" comes from the second pool. "epsilon" comes from the sprite, which stands before the
// init action. "delta" comes from the init action, whose "alpha" is already present.
TEST(Loading, ConstantPoolsGiveOneTableInOrderOfFirstAppearance) {
    Bytes first = tag(12, concat({ConstantPool({"alpha", "beta"}), bytes({0x07, 0})}));
    Bytes second = tag(12, concat({ConstantPool({"beta", "gamma"}), bytes({0})}));
    // An init-action tag (code 59) starts with the u16 sprite id (4 here) before its actions.
    Bytes init = tag(59, concat({u16le(4), ConstantPool({"delta", "alpha"}), bytes({0})}));
    Bytes inSprite = Sprite(4, {tag(12, concat({ConstantPool({"epsilon"}), bytes({0})}))});
    Bytes data = movie(8, {first, second, inSprite, init, tag(1, {})});
    CHalvane doc;
    ASSERT_EQ(Open(doc, data), data.size());
    EXPECT_EQ(ConstantTable(doc),
              (std::vector<std::string>{"alpha", "beta", "gamma", "epsilon", "delta"}));
    // The copy of the action inside the sprite is in the action list too.
    EXPECT_EQ(doc.GetActionTagsPtr()->size(), 4u);
    // Four action records are kept: the two top-level actions, the sprite's copy, and the init
    // action. The sprite's first action carries the copy flag.
    EXPECT_EQ(doc.GetActionTag(4, 0)->flags & kTagSpriteActionCopy, kTagSpriteActionCopy);
}

// In the first tag the pool's declared length of 40 runs past the tag body, so "lost" never
// reaches the table. In the second, a length of 6 covers the count and "one\0" only, so "two"
// behind the 0x96 action is not read. In the third, a length of 5 covers the count plus 'c', 'u',
// 't' with no NUL, and "cut" is still kept.
TEST(Loading, ConstantPoolStringsStayInsideTheirActionAndTheBlock) {
    // An action length past the block's end ends the scan of the block.
    Bytes past = tag(12, concat({bytes({0x88}), u16le(40), u16le(1), cstring("lost")}));
    // The pool claims three strings but its action ends after the first: the next action's
    // bytes are not strings.
    Bytes claims = tag(12, concat({bytes({0x88}), u16le(6), u16le(3), cstring("one"), bytes({0x96}),
                                   u16le(4), cstring("two"), bytes({0})}));
    // The last string runs to the end of its action without a terminator.
    Bytes open = tag(12, concat({bytes({0x88}), u16le(5), u16le(1), bytes({'c', 'u', 't'})}));
    Bytes data = movie(8, {past, claims, open, tag(1, {})});
    CHalvane doc;
    ASSERT_EQ(Open(doc, data), data.size());
    EXPECT_EQ(ConstantTable(doc), (std::vector<std::string>{"one", "cut"}));
}

// Each document's table stands alone: a document opened again keeps its strings and adds only
// new ones, and a document made where another was destroyed, or beside another, starts empty.
TEST(Loading, EachDocumentKeepsItsOwnConstantTable) {
    Bytes ab = movie(8, {tag(12, concat({ConstantPool({"a", "b"}), bytes({0})})), tag(1, {})});
    Bytes bc = movie(8, {tag(12, concat({ConstantPool({"b", "c"}), bytes({0})})), tag(1, {})});
    const std::vector<std::string> abc{"a", "b", "c"};
    const std::vector<std::string> onlyBc{"b", "c"};
    {
        // Opening a second movie into the same document adds only "c", because "b" is already in
        // the table from the first open.
        CHalvane reopened;
        ASSERT_EQ(Open(reopened, ab), ab.size());
        ASSERT_EQ(Open(reopened, bc), bc.size());
        EXPECT_EQ(ConstantTable(reopened), abc);
    }
    // Repeated create-and-destroy rounds check that no strings survive from a destroyed document
    // into a new one.
    for (int round = 0; round < 3; ++round) {
        auto fresh = std::make_unique<CHalvane>();
        ASSERT_EQ(Open(*fresh, bc), bc.size());
        EXPECT_EQ(ConstantTable(*fresh), onlyBc);
    }
    CHalvane first, second;
    ASSERT_EQ(Open(first, ab), ab.size());
    ASSERT_EQ(Open(second, bc), bc.size());
    // Reopening the first document after the second has opened shows that opening one document
    // leaves the other's table untouched.
    ASSERT_EQ(Open(first, bc), bc.size());
    EXPECT_EQ(ConstantTable(first), abc);
    EXPECT_EQ(ConstantTable(second), onlyBc);
}

// One export tag names two ids "Logo" and "logo". The other case uses two tags naming "Logo" and
// "LOGO". Both later names are refused even though they differ only in letter case. The first id
// keeps its name, the second gets none, and only one export tag stays listed.
TEST(Loading, RedundantExportNameKeepsTheFirstAndSetsTheLastError) {
    Bytes exports =
        tag(56, concat({u16le(2), u16le(1), cstring("Logo"), u16le(2), cstring("logo")}));
    Bytes twoTags = concat({tag(56, concat({u16le(1), u16le(1), cstring("Logo")})),
                            tag(56, concat({u16le(1), u16le(2), cstring("LOGO")}))});
    for (const Bytes& names : {exports, twoTags}) {
        SCOPED_TRACE(testing::Message() << "export tags of " << names.size() << " bytes");
        Bytes data = movie(8, {shapeTag(1), shapeTag(2), names, tag(1, {})});
        CHalvane doc;
        ASSERT_EQ(Open(doc, data), data.size());
        EXPECT_STREQ(doc.GetTag(1)->name, "Logo");
        EXPECT_EQ(doc.GetTag(2)->name, nullptr);
        EXPECT_STREQ(doc.GetLastErrorText(), "Export name is redundant");
        EXPECT_EQ(doc.GetExportAssetsTagPtr()->size(), 1u);
    }
}

// The sprite's record takes the name given by the placement that places it. kTagOwnsName marks
// that the record holds its own copy of that string.
TEST(Loading, DefiningRecordKeepsItsOwnCopyOfThePlacementName) {
    Bytes data = movie(8, {Sprite(3, {}), placeTag(3, 1, "walker"), tag(1, {})});
    CHalvane doc;
    ASSERT_EQ(Open(doc, data), data.size());
    tag_data_s* sprite = doc.GetSpriteTag(3);
    ASSERT_NE(sprite->name, nullptr);
    EXPECT_STREQ(sprite->name, "walker");
    EXPECT_EQ(sprite->flags & kTagOwnsName, kTagOwnsName);
}

// Imported as a library, the movie adds no frames. Neither ShowFrame is kept as a record, so only
// the shape and one other record remain.
TEST(Loading, LibraryImportKeepsNoShowFrame) {
    Bytes data = movie(8, {shapeTag(1), tag(1, {}), tag(1, {})}, 2);
    CHalvane doc;
    ASSERT_EQ(WithFile(data, [&](FILE* f) { return doc.ImportLibrary(f, 0); }), data.size());
    EXPECT_EQ(doc.GetFrameCount(), 0);
    for (tag_data_s* tag : *doc.GetTagsPtr())
        EXPECT_NE(tag->code, 1);
    EXPECT_EQ(doc.GetTagsPtr()->size(), 2u);
}

TEST(Loading, ReloadReadsDeferredTagsOnlyWhileTheBytesAreThere) {
    Bytes data = movie(8, {shapeTag(1), tag(1, {})});
    CHalvane doc;
    ASSERT_EQ(Open(doc, data), data.size());
    // Tags were already parsed during the normal open, so a non-forced reload does nothing,
    // returns 0 and leaves the three records.
    EXPECT_EQ(doc.ReloadFlashTags(0), 0u);
    EXPECT_EQ(doc.GetTagsPtr()->size(), 3u);

    // With post-parsing on, the open only records the file. The tags stay empty and unparsed until
    // ReloadFlashTags reads them from the kept buffer.
    doc.SetPostParsing(1);
    ASSERT_EQ(Open(doc, data), data.size());
    EXPECT_EQ(doc.IsFileOpened(), 1);
    EXPECT_EQ(doc.IsTagParsed(), 0);
    EXPECT_TRUE(doc.GetTagsPtr()->empty());
    EXPECT_EQ(doc.ReloadFlashTags(0), 1u);
    EXPECT_EQ(doc.GetTagsPtr()->size(), 3u);
    EXPECT_EQ(doc.IsTagParsed(), 1);

    // After OpenFile the bytes are gone: a deferred load is refused.
    ASSERT_EQ(WithFile(data, [&](FILE* f) { return doc.OpenFile(f, nullptr, 0, 0); }), data.size());
    EXPECT_TRUE(doc.GetTagsPtr()->empty());
    EXPECT_EQ(doc.ReloadFlashTags(0), 0u);
    EXPECT_TRUE(doc.GetTagsPtr()->empty());
}

// A forced reload reads on from where the reader stands, behind the tags already loaded: the
// frame control records, placed clips and background of those tags stay, so the movie is
// written as a fresh document writes it, however often the reload runs.
TEST(Loading, ForcedReloadAfterACompleteLoadKeepsTheMovie) {
    // Sound 1 (code 14) with format byte 0, a sample count of 4 and four data bytes.
    const Bytes sound = tag(14, concat({u16le(1), bytes({0x00}), u32le(4), bytes({1, 2, 3, 4})}));
    // StartSound (code 15) for sound 1 with sound-info flags 0.
    const Bytes startSound = tag(15, concat({u16le(1), bytes({0x00})}));
    // Sprite 2 with one ShowFrame and its closing End tag, written out by hand rather than through
    // Sprite.
    const Bytes sprite = tag(39, concat({u16le(2), u16le(1), tag(1, {}), tag(0, {})}));
    // PlaceObject2 (code 26) with only the has-character flag 0x02, at depth 1, placing sprite 2.
    const Bytes placeSprite = tag(26, concat({bytes({0x02}), u16le(1), u16le(2)}));
    Bytes data = movie(8, {tag(9, bytes({0x10, 0x20, 0x30})), sound, sprite, startSound,
                           placeSprite, tag(1, {}), startSound, tag(1, {})});
    CHalvane fresh;
    ASSERT_EQ(Open(fresh, data), data.size());
    CHalvane reloaded;
    ASSERT_EQ(Open(reloaded, data), data.size());
    size_t startSounds = 0;
    for (const tarvo::test::MovieTag& written :
         tarvo::test::movieTags(WrittenWithOutputSettings(fresh, 0)))
        startSounds += written.code == 15 ? 1 : 0;
    // The fresh document writes both StartSounds. The reloaded document must match this output, so
    // neither start may be dropped or doubled.
    ASSERT_EQ(startSounds, 2u);
    for (int reload = 1; reload <= 2; ++reload) {
        SCOPED_TRACE(testing::Message() << "reload " << reload);
        // A forced reload returns 1 and must leave exactly as many records as a single load.
        // Running it twice checks that repeated reloads do not accumulate records.
        EXPECT_EQ(reloaded.ReloadFlashTags(1), 1u);
        EXPECT_EQ(reloaded.GetTagsPtr()->size(), fresh.GetTagsPtr()->size());
        // The output is compared for both values of the QXF argument, so both write paths are
        // checked against the fresh document.
        for (signed char toQXF : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "QXF " << int{toQXF});
            const Bytes expected = WrittenWithOutputSettings(fresh, toQXF);
            EXPECT_EQ(WrittenWithOutputSettings(reloaded, toQXF), expected);
        }
    }
}

// What the caller authored between a deferred open and its load stays: a movie clip under
// construction is still the caller's to end, and the movie holds it once ended.
TEST(Loading, ADeferredLoadKeepsAClipStartedSinceTheOpen) {
    Bytes data = movie(8, {shapeTag(1), tag(1, {})});
    CHalvane doc;
    doc.SetPostParsing(1);
    ASSERT_EQ(Open(doc, data), data.size());
    // The clip is started before the deferred load and ended after it. The load must not discard a
    // clip that is still open.
    sprite_tag_s* clip = doc.StartMovieClip(0, 0);
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(doc.ReloadFlashTags(0), 1u);
    doc.AddShowFrameTag(clip, 1);
    const tag_data_s* sprite = doc.EndMovieClip(clip, nullptr, 1, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(sprite, nullptr);
    size_t sprites = 0;
    for (const tarvo::test::MovieTag& written :
         tarvo::test::movieTags(WrittenWithOutputSettings(doc, 0)))
        sprites += written.code == 39 ? 1 : 0;
    // The movie itself holds no sprite, so the one sprite tag written must be the caller's clip.
    EXPECT_EQ(sprites, 1u);
}

TEST(Loading, UnparsedWrappedPayloadOpensNothing) {
    Bytes data = wrapPayload(4, 1, movie(8, {tag(1, {})}));
    CHalvane doc;
    // Both the buffer path and the FILE* path return 0 for a wrapped payload that is not
    // unwrapped, and the document stays unopened.
    EXPECT_EQ(Open(doc, data), 0u);
    EXPECT_EQ(WithFile(data, [&](FILE* f) { return doc.OpenFile(f, nullptr, 0, 0); }), 0u);
    EXPECT_EQ(doc.IsFileOpened(), 0);
    // "FWS", version 8, then only three of the four length bytes: seven bytes, one short of the
    // eight-byte header. OpenFile refuses it with 0.
    Bytes tooShort = bytes({'F', 'W', 'S', 8, 7, 0, 0});
    EXPECT_EQ(WithFile(tooShort, [&](FILE* f) { return doc.OpenFile(f, nullptr, 0, 0); }), 0u);
}

Bytes WithoutLast(const Bytes& data, size_t count) {
    // Drops the last count bytes; count must not exceed the size.
    return Bytes(data.begin(), data.end() - static_cast<std::ptrdiff_t>(count));
}

// A movie cut off before its declared length still opens with the tags that it holds, and the
// document's last error says that the rest is missing. Movies that end without an End tag at
// their declared length, or hold more bytes than they declare, are no cut movies.
TEST(Loading, MovieEndingBeforeItsDeclaredLengthIsTheLastError) {
    const Bytes whole = movie(8, {shapeTag(1), placeTag(1, 1), tag(1, {})});
    const Bytes withoutEnd = WithoutLast(whole, 2);
    // The frame fields start with a stage rectangle of 11000 by 8000.
    const Bytes frame = frameFields(rectRecord(0, 11000, 0, 8000), 0, 12, 1);
    const Bytes longerDeclared =
        plainMovie("FWS", 8, concat({frame, shapeTag(1), tag(1, {}), tag(0, {})}), 100);
    const struct {
        const char* name;
        Bytes data;
        bool cutOff;
    } kCases[] = {
        {"whole", whole, false},
        {"cut inside a record", WithoutLast(whole, 5), true},
        {"cut between two records", withoutEnd, true},
        {"cut in the frame fields", Bytes(whole.begin(), whole.begin() + 10), true},
        {"no End tag at its declared length", plainMovie("FWS", 8, concat({frame, shapeTag(1)})),
         false},
        {"last record running past its declared length",
         plainMovie("FWS", 8, concat({frame, shapeTag(1), u16le(2 << 6 | 63), u32le(1000)})),
         false},
        {"bytes past its declared length", concat({whole, Bytes(40, 0xAB)}), false},
        {"End tag before its declared length", longerDeclared, false},
        {"compressed, whole", compressMovie(whole, "CWS"), false},
        {"compressed, cut", WithoutLast(compressMovie(whole, "CWS"), 12), true},
        {"compressed, inflating short", compressMovie(withoutEnd, "CWS"), true},
        {"compressed, End tag before its declared length", compressMovie(longerDeclared, "CWS"),
         false},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        Bytes data = row.data;
        // The declared length is the little-endian u32 at bytes 4 to 7. Byte 7 is cast to unsigned
        // because an int-promoted byte of 0x80 or more shifted left by 24 would overflow a signed
        // int.
        const unsigned declared =
            data[4] | data[5] << 8 | data[6] << 16 | static_cast<unsigned>(data[7]) << 24;
        CHalvane doc;
        // Every case, cut or not, compressed or not, must return the declared length from both
        // open paths, not the number of bytes actually present.
        EXPECT_EQ(Open(doc, data), declared);
        EXPECT_EQ(WithFile(data, [&](FILE* f) { return doc.OpenFile(f, nullptr, 0, 0); }),
                  declared);
        // Only cut movies set the last error. Every other case must leave it null, because the
        // same document was opened through both paths.
        if (row.cutOff)
            EXPECT_STREQ(doc.GetLastErrorText(), "Movie ends before its declared length");
        else
            EXPECT_EQ(doc.GetLastErrorText(), nullptr);
    }
}

Bytes Lossless(uint16_t id, uint8_t seed) {
    // A lossless image (code 20) written with the long-length header that the last argument asks
    // for. Two calls with the same seed give bodies that match after the id.
    return tag(20, concat({u16le(id), bytes({3, 1, 0, 1, 0, 0, seed, seed, seed})}), true);
}

// The merged ids move up by the base's highest id, 1: merged image 2 becomes 3 and shape 3 becomes
// 4. Merged image 1 matches base image 1 byte for byte, so it is shared: ref id 2 points to 1 and
// only one new image is listed. The merged background and metadata are dropped, and the one frame
// from each movie gives 2.
TEST(Loading, MergedMovieSharesIdenticalImagesAndDropsItsBackgroundAndMetadata) {
    Bytes base = movie(8, {Lossless(1, 7), tag(1, {})});
    Bytes merged = movie(8, {tag(9, bytes({0, 0, 0})), tag(77, cstring("meta")), Lossless(1, 7),
                             Lossless(2, 9), shapeTag(3), placeTag(3, 1), tag(1, {})});
    CHalvane doc;
    ASSERT_EQ(Open(doc, base), base.size());
    ASSERT_EQ(WithFile(merged, [&](FILE* f) { return doc.AddFile(f); }), merged.size());
    EXPECT_EQ(doc.GetImageTagsPtr()->size(), 2u);
    EXPECT_EQ(doc.GetImageTagsPtr()->back()->characterId, 3);
    EXPECT_EQ(doc.GetRefId(2), 1);
    EXPECT_EQ(doc.GetMetaDataTag(), nullptr);
    for (tag_data_s* tag : *doc.GetTagsPtr())
        EXPECT_NE(tag->code, 9);
    EXPECT_NE(doc.GetShapeTag(4), nullptr);
    EXPECT_EQ(doc.GetFrameCount(), 2);
    EXPECT_EQ(doc.GetMaxTagId(), 4);
}

TEST(Loading, MergedPlaceholderSharedWithAnImageLeavesThePostList) {
    // The main movie holds a lossless image whose bytes after its id equal the merged
    // placeholder's post values, so the placeholder is shared away after the parser filed it.
    Bytes postValues = concat({u32le(0), u32le(4)});
    // Lossless image 1: format 5, 1 x 1, then the placeholder's body as its data.
    Bytes base =
        movie(8, {tag(20, concat({u16le(1), bytes({5, 1, 0, 1, 0}), u16le(2), postValues}), true),
                  tag(1, {})});
    // Placeholder tag 573 for id 1 carries the two u32 post values 0 and 4. Base image 1 holds the
    // same eight bytes after its id, so it matches the placeholder.
    Bytes body =
        concat({frameFields(rectRecord(0, 2000, 0, 2000), 0, 12, 1), qxfFields(0, 0, 0, 0, 0),
                tag(573, concat({u16le(1), postValues})), tag(1, {}), tag(0, {})});
    Bytes qxf = plainMovie("QXF", 5, body);
    // Four bytes after the movie body form the post area that the placeholder's values 0 and 4
    // cover.
    qxf.insert(qxf.end(), {'U', 'C', 'L', 1});
    CHalvane doc;
    ASSERT_EQ(Open(doc, base), base.size());
    // The expected count is the eight-byte header plus the body. The appended post bytes are not
    // counted.
    ASSERT_EQ(WithFile(qxf, [&](FILE* f) { return doc.AddFile(f); }), body.size() + 8);
    EXPECT_EQ(doc.GetImageTagsPtr()->size(), 1u);
    EXPECT_TRUE(doc.GetPostTagsPtr()->empty());
}

TEST(Loading, PostAreaPayloadsFillTheirPlaceholders) {
    // Tag 515 for id 1 has post values 0 and 3, and tag 573 for id 2 has 3 and 5. The values read
    // as offset and length into the bytes appended after the body: 'a', 'b', 'c' for the sound,
    // and 'U', 'C', 'L', 1, 2 for the image.
    Bytes body = concat({frameFields(rectRecord(0, 2000, 0, 2000), 0, 12, 1),
                         qxfFields(0, 0, 0, 0, 0), tag(515, concat({u16le(1), u32le(0), u32le(3)})),
                         tag(573, concat({u16le(2), u32le(3), u32le(5)})), tag(1, {}), tag(0, {})});
    Bytes qxf = plainMovie("QXF", 5, body);
    qxf.insert(qxf.end(), {'a', 'b', 'c', 'U', 'C', 'L', 1, 2});
    CHalvane doc;
    ASSERT_EQ(Open(doc, qxf), body.size() + 8);
    EXPECT_EQ(doc.GetOpenedFileType(), 0x12);
    tag_data_s* sound = doc.GetTag(1);
    tag_data_s* image = doc.GetTag(2);
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(image, nullptr);
    // A filled placeholder changes its code: 515 becomes 514 and 573 becomes 570. Its body is the
    // post-area slice.
    EXPECT_EQ(sound->code, 514);
    EXPECT_EQ(Bytes(sound->body, sound->body + sound->length), bytes({'a', 'b', 'c'}));
    EXPECT_EQ(image->code, 570);
    EXPECT_EQ(image->length, 5u);
    EXPECT_EQ(image->writeState & 4, 0);
    // Every placeholder was filled, so none is left waiting in the post list.
    EXPECT_TRUE(doc.GetPostTagsPtr()->empty());
}

TEST(Loading, MovieMergedAsASpritePacksItsTimeline) {
    Bytes base = movie(8, {shapeTag(1), placeTag(1, 1), tag(1, {})});
    // The merged movie places shape 1 at depth 1, sets high quality and has two frames. After the
    // merge its shape becomes id 2 and the wrapping sprite gets id 3.
    Bytes merged =
        movie(8, {shapeTag(1), placeTag(1, 1), HighQuality('2'), tag(1, {}), tag(1, {})}, 2);
    CHalvane doc;
    ASSERT_EQ(Open(doc, base), base.size());
    ASSERT_EQ(WithFile(merged, [&](FILE* f) { return doc.AddFileAsSubSprite(f); }), merged.size());
    // The merged frames go into the sprite, so the document keeps its own single frame, and the
    // merged high-quality setting is not kept.
    EXPECT_EQ(doc.GetFrameCount(), 1);
    EXPECT_EQ(doc.GetHighQualityTag(), nullptr);
    tag_data_s* sprite = doc.GetSpriteTag(3);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->depth, 2) << "above the opened movie's own placement at depth 1";
    EXPECT_EQ(sprite->spriteFrameCount, 2);
    ASSERT_GE(sprite->length, 6u);
    // The sprite body starts with its id 3, then its frame count 2, and its last two bytes are the
    // closing End tag 00 00.
    EXPECT_EQ(sprite->body[0] | sprite->body[1] << 8, 3);
    EXPECT_EQ(sprite->body[2] | sprite->body[3] << 8, 2);
    EXPECT_EQ(sprite->body[sprite->length - 2] | sprite->body[sprite->length - 1], 0);
    EXPECT_NE(doc.GetShapeTag(2), nullptr);
    // The new sprite is placed by a PlaceObject2 record appended last in the document.
    tag_data_s* placement = doc.GetTagsPtr()->back();
    EXPECT_EQ(placement->code, 26);
    EXPECT_EQ(placement->characterId, 3);
}

Bytes WrittenMovie(CHalvane& doc) {
    unsigned char* out = nullptr;
    // The writer allocates the buffer and reports its size. The caller copies the bytes and
    // releases the buffer with std::free.
    const unsigned size = doc.WriteToBuffer(&out, 0, 0, 0, 8, _VyRect{0, 0, 10, 10}, 12, 1);
    Bytes written(out, out + size);
    std::free(out);
    return written;
}

// The index of the first written tag of the code whose body starts with the id.
size_t WrittenIndexOf(const std::vector<tarvo::test::MovieTag>& tags, uint16_t code, uint16_t id) {
    // Only tags whose body holds at least the two id bytes are compared.
    for (size_t i = 0; i < tags.size(); ++i)
        if (tags[i].code == code && tags[i].body.size() >= 2 &&
            (tags[i].body[0] | tags[i].body[1] << 8) == id)
            return i;
    // Returning the tag count when nothing matches lets callers check presence with a less-than
    // comparison.
    return tags.size();
}

// A display-list tag that no sprite holds (a definition, or a tag that names one) keeps its place
// among the merged movie's definitions, ahead of the merged sprite 3 that follows it.
TEST(Loading, MovieMergedAsASpriteKeepsItsOtherTimelineTagsAheadOfItsSprites) {
    // Video stream id 2 (code 60), which sprite 3 places.
    const Bytes videoStream =
        tag(60, concat({u16le(2), u16le(1), u16le(16), u16le(16), bytes({0, 2})}));
    // Button id 2 (code 34). Its button sound tag (code 17) names button 2 and sound 5 for the
    // first state, followed by seven zero bytes.
    const Bytes button = tag(34, concat({u16le(2), bytes({0}), u16le(0), bytes({0x0F}), u16le(1),
                                         u16le(1), bytes({0, 0, 0})}));
    // Sound id 5, which the button sound tag names.
    const Bytes sound = tag(14, concat({u16le(5), bytes({0x3E}), u32le(4), bytes({1, 2, 3, 4})}));
    const struct {
        const char* name;
        std::vector<Bytes> definitions;
        uint16_t code;
        uint16_t id;
    } kCases[] = {
        {"DefineVideoStream", {videoStream}, 60, 2},
        {"DefineButtonSound",
         {button, sound, tag(17, concat({u16le(2), u16le(5), Bytes(7, 0)}))},
         17,
         2},
        {"NameCharacter", {tag(40, concat({u16le(1), cstring("box")}))}, 40, 1},
        {"FreeCharacter", {tag(3, u16le(1))}, 3, 1},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        Bytes tags = shapeTag(1);
        for (const Bytes& definition : row.definitions)
            tags = concat({tags, definition});
        const Bytes merged = movie(
            8, {tags, Sprite(3, {placeTag(row.id, 1), tag(1, {})}), placeTag(3, 1), tag(1, {})});
        CHalvane doc;
        ASSERT_EQ(WithFile(merged, [&](FILE* f) { return doc.AddFileAsSubSprite(f); }),
                  merged.size());
        const std::vector<tarvo::test::MovieTag> written =
            tarvo::test::movieTags(WrittenMovie(doc));
        const size_t moved = WrittenIndexOf(written, row.code, row.id);
        EXPECT_LT(moved, written.size());
        // The written tag for the case's code and id must exist and must come before sprite 3
        // (code 39, id 3).
        EXPECT_LT(moved, WrittenIndexOf(written, 39, 3));
    }
}

// A sprite's frame count is 16 bits: a movie of more ShowFrames is refused as a whole, with the
// document left as it was, instead of being packed under a wrapped count.
TEST(Loading, MovieOfMoreFramesThanASpriteHoldsIsNotMergedAsASprite) {
    const Bytes showFrame = tag(1, {});
    // The merged header declares 65535 frames in every round. Only the number of ShowFrame tags
    // actually present varies around the 16-bit limit.
    for (const uint32_t frames : {65535u, 65536u, 65537u}) {
        SCOPED_TRACE(frames);
        Bytes timeline = placeTag(1, 1);
        for (uint32_t i = 0; i < frames; ++i)
            timeline.insert(timeline.end(), showFrame.begin(), showFrame.end());
        const Bytes merged = movie(8, {shapeTag(1), timeline}, 65535);
        Bytes base = movie(8, {shapeTag(1), placeTag(1, 1), tag(1, {})});
        CHalvane doc;
        ASSERT_EQ(Open(doc, base), base.size());
        const Bytes before = WrittenMovie(doc);
        const size_t tagsBefore = doc.GetTagsPtr()->size();
        const unsigned short depthBefore = doc.GetLastDepth();
        const unsigned result =
            WithFile(merged, [&](FILE* f) { return doc.AddFileAsSubSprite(f); });
        // At 65535 frames or fewer the merge goes through. The packed sprite's frame count, both
        // in its record and in body bytes 2 and 3, equals the ShowFrames read.
        if (frames <= 65535) {
            EXPECT_EQ(result, merged.size());
            const tag_data_s* sprite = doc.GetSpriteTag(3);
            ASSERT_NE(sprite, nullptr);
            EXPECT_EQ(sprite->spriteFrameCount, frames);
            EXPECT_EQ(static_cast<uint32_t>(sprite->body[2] | sprite->body[3] << 8), frames);
            EXPECT_EQ(doc.GetLastErrorText(), nullptr);
            continue;
        }
        // Above the limit, the merge returns 0 and sets the error text. The tag count, highest id,
        // last depth and written bytes all match what they were before the merge.
        EXPECT_EQ(result, 0u);
        EXPECT_STREQ(doc.GetLastErrorText(), "Movie has more frames than a sprite can hold");
        EXPECT_EQ(doc.GetTagsPtr()->size(), tagsBefore);
        EXPECT_EQ(doc.GetMaxTagId(), 1);
        EXPECT_EQ(doc.GetLastDepth(), depthBefore);
        EXPECT_EQ(WrittenMovie(doc), before);
    }
}

TEST(Loading, MergeWithActionDropsTheMergedFrames) {
    Bytes base = movie(8, {shapeTag(1), tag(1, {})});
    Bytes merged = movie(8, {shapeTag(1), tag(1, {}), tag(1, {})}, 2);
    CHalvane doc;
    ASSERT_EQ(Open(doc, base), base.size());
    // The header receives the merged movie's own data: frameCount is 2 there, while the document
    // stays at its single frame.
    FlashFileHeader_s header{};
    unsigned short existing = 0;
    ASSERT_EQ(
        WithFile(merged,
                 [&](FILE* f) { return doc.AddFileAsSpriteWithAction(f, &header, &existing); }),
        merged.size());
    EXPECT_EQ(doc.GetFrameCount(), 1);
    EXPECT_EQ(header.frameCount, 2);
    EXPECT_EQ(doc.GetTagsPtr()->size(), 5u);
}

// Sprite 4 is placed by the main timeline and by sprite 5, and sprite 5 is placed by the main
// timeline.
TEST(Loading, SpritesAreFiledByTheTimelineThatPlacesThem) {
    Bytes data = movie(8, {Sprite(4, {}), placeTag(4, 1), Sprite(5, {placeTag(4, 1)}),
                           placeTag(5, 2), tag(1, {})});
    CHalvane doc;
    ASSERT_EQ(Open(doc, data), data.size());
    CHalvane::TagVectorMap* levels = doc.GetSpritesLevel();
    // The map is keyed by the placing timeline, with 0 for the main timeline. Each entry lists the
    // sprites that timeline places, in order of placement.
    ASSERT_EQ(levels->count(0), 1u);
    ASSERT_EQ(levels->count(5), 1u);
    EXPECT_EQ(*levels->at(0), (CHalvane::TagVector{doc.GetSpriteTag(4), doc.GetSpriteTag(5)}));
    EXPECT_EQ(*levels->at(5), CHalvane::TagVector{doc.GetSpriteTag(4)});
}

TEST(Loading, SoundStartsVibrationsIdentifierAndRequiredVersionBecomeDocumentRecords) {
    Bytes sound = tag(14, concat({u16le(1), bytes({0x3E}), u32le(4), bytes({1, 2, 3, 4})}));
    // StartSound flag 0x04 means a u16 loop count follows, here 3.
    Bytes start = tag(15, concat({u16le(1), bytes({0x04}), u16le(3)}));
    // StartSound flag 0x20 stops the sound, which the list records as a stop.
    Bytes stop = tag(15, concat({u16le(1), bytes({0x20})}));
    // The movie has two frames. The sound, the start and tags 562, 700 and 800 come before the
    // first ShowFrame; the stop and tag 563 come before the second.
    Bytes body = concat({frameFields(rectRecord(0, 2000, 0, 2000), 0, 12, 2),
                         qxfFields(0, 0, 0, 0, 0), sound, start, tag(562, u16le(50)),
                         tag(700, cstring("0123456789")), tag(800, bytes({2, 1, 7, 0})), tag(1, {}),
                         stop, tag(563, {}), tag(1, {}), tag(0, {})});
    Bytes qxf = plainMovie("QXF", 5, body);
    CHalvane doc;
    ASSERT_EQ(Open(doc, qxf), qxf.size());
    CHalvane::ObjCtrlVector sounds, vibrations;
    ASSERT_EQ(doc.GetSoundControlList(&sounds, 0), 2);
    EXPECT_EQ(sounds[0]->kind, kCtrlStart);
    // The start is filed under frame 1 and the stop under frame 2, matching the ShowFrame that
    // follows each.
    EXPECT_EQ(sounds[0]->startFrame, 1);
    EXPECT_EQ(sounds[0]->loops, 3);
    EXPECT_EQ(sounds[1]->kind, kCtrlStop);
    EXPECT_EQ(sounds[1]->endFrame, 2);
    ASSERT_EQ(doc.GetVibrationControlList(&vibrations, 0), 2);
    EXPECT_EQ(vibrations[0]->deviceOnly, 1);
    ASSERT_EQ(doc.GetCIDListPtr()->size(), 1u);
    // The id is compared over its first 10 bytes, the characters of "0123456789" without the NUL.
    EXPECT_EQ(std::string(doc.GetCIDListPtr()->front()->id, 10), "0123456789");
    EXPECT_EQ(doc.IsRequiredLibVersionWrite(), 1);
    for (tag_data_s* record : *doc.GetTagsPtr()) {
        if (record->code == 700) {
            EXPECT_EQ(record->writeState, 1);
        }
    }
    EXPECT_EQ(doc.GetFrameCount(), 2);
}

// Merged ids are shifted by the base's highest id, 65000. Shape 1000 would become 66000, which is
// past the 16-bit id space.
TEST(Loading, MergeWhoseIdsLeaveTheIdSpaceIsRefused) {
    Bytes base = movie(8, {shapeTag(65000), tag(1, {})});
    Bytes merged = movie(8, {shapeTag(1000), placeTag(1000, 1), tag(1, {})});
    CHalvane doc;
    ASSERT_EQ(Open(doc, base), base.size());
    // The merge is refused with 0, and base shape 65000 is still there as a code-2 record.
    EXPECT_EQ(WithFile(merged, [&](FILE* f) { return doc.AddFile(f); }), 0u);
    EXPECT_EQ(doc.GetTag(65000)->code, 2);
    for (tag_data_s* record : *doc.GetTagsPtr())
        EXPECT_NE(record->characterId, static_cast<uint16_t>(65000 + 1000));
}

} // namespace
