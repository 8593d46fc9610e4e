/*
 * Tests how CFlashParser edits tag bodies. It rewrites edit-text fields with ReplaceTextField,
 * reads and renames DefineFont2 and DefineFont3 names, replaces or drops export names, and filters
 * button sound bodies through a callback. Most tests wrap a body in a TagRecord, lend it to the
 * parser, and check whether the result went to a converted body, with the write and ownership
 * flags, or replaced the body itself. Names the parser hands back either point into the body or
 * are copies the parser keeps. Several tests check that such a pointer lies inside the current
 * body after a rewrite.
 */
#include "parser_test_owner.h"

#include "CFlashParser.h"
#include "CSWFOutput.h"
#include "swf_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace parser_test;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::cstring;
using tarvo::test::u16le;
using tarvo::test::u32le;

// A zero-width RECT takes one byte when read, but the writer puts out two bytes for the same empty
// rectangle, so a rewritten body grows by one here.
const Bytes kNoRect = bytes({0x00});
const Bytes kWrittenEmptyRect = bytes({0x08, 0x00}); // how the writer writes (0, 0, 0, 0)

// A DefineEditText body: id 1, an empty RECT, flags and the given fields.
Bytes editText(uint16_t flags, const Bytes& fields, const Bytes& rect = kNoRect) {
    return concat({u16le(1), rect, u16le(flags), fields});
}

struct EditFixture : ::testing::Test {
    CFlashParser parser{nullptr};
};

// The new text goes after the variable name and the flags gain 0x0080. With no bounds given, the
// RECT is still rewritten, in its two-byte form.
TEST_F(EditFixture, NewTextBecomesTheConvertedBody) {
    TagRecord record(37, editText(0x0000, cstring("v")));
    record.Lend(parser);
    std::string text = "hello";
    EXPECT_EQ(parser.ReplaceTextField(record.get(), text.data(), 0, -1, nullptr, nullptr), 1);
    EXPECT_EQ(record.converted(),
              editText(0x0080, concat({cstring("v"), cstring("hello")}), kWrittenEmptyRect));
    EXPECT_TRUE(record->flags & kTagWriteConverted);
    EXPECT_TRUE(record->flags & kTagOwnsConvertedBody);
}

struct FontOptionCase {
    int fontOption;
    Bytes expected;
};

// Colour comes before the maximum length, in the old body and in the new one; dropping the
// font drops its id, class name and height.
TEST_F(EditFixture, FontOptionColourAndOrderOfFields) {
    // Option 0 below clears 0x0001 and 0x8000 along with the font id, class name and height;
    // 0x0004 and 0x0002 stay with the colour and the maximum length.
    const uint16_t flags = 0x0001 | 0x0004 | 0x0002 | 0x8000;
    const Bytes old = editText(flags, concat({u16le(2), cstring("Cls"), u16le(240),
                                              bytes({1, 2, 3, 4}), u16le(9), cstring("v")}));
    tagRGBA red = {255, 0, 0, 255};
    const FontOptionCase cases[] = {
        {-1, editText(flags,
                      concat({u16le(2), cstring("Cls"), u16le(240), bytes({255, 0, 0, 255}),
                              u16le(9), cstring("v")}),
                      kWrittenEmptyRect)},
        {0, editText(0x0004 | 0x0002, concat({bytes({255, 0, 0, 255}), u16le(9), cstring("v")}),
                     kWrittenEmptyRect)},
    };
    // Font option -1 keeps the font fields and flags and only swaps the colour 1 2 3 4 for red.
    for (const FontOptionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "font option " << +c.fontOption);
        TagRecord record(37, old);
        record.Lend(parser);
        EXPECT_EQ(parser.ReplaceTextField(record.get(), nullptr, 1, c.fontOption, &red, nullptr),
                  1);
        EXPECT_EQ(record.body(), c.expected) << c.fontOption;
    }
}

// Replacing the body in place moves the variable name with it, so that the record never
// points into the freed body.
TEST_F(EditFixture, InPlaceKeepsTheNameInTheNewBody) {
    TagRecord record(37, editText(0x0080, concat({cstring("var"), cstring("old")})));
    const Bytes original = record.body();
    // The record takes over a malloc'd copy, so the parser can replace the body it owns in place.
    auto* owned = static_cast<uint8_t*>(std::malloc(original.size() + 1));
    std::memcpy(owned, original.data(), original.size());
    owned[original.size()] = 0;
    TagTakeBody(record.get(), owned, static_cast<uint32_t>(original.size()));
    uint16_t frame = 0;
    // ParseTag sets record->name to the variable name inside the body.
    parser.ParseTag(record.get(), &frame, 1, 0);
    ASSERT_STREQ(record->name, "var");

    record.Lend(parser);
    std::string text = "new";
    _VyRect bounds = {0, 0, 20, 20};
    // With the third argument 1 the body is replaced in place instead of going to a converted
    // body. The write flag therefore stays clear, and name has to be moved into the new body.
    EXPECT_EQ(parser.ReplaceTextField(record.get(), text.data(), 1, -1, nullptr, &bounds), 1);
    EXPECT_STREQ(record->name, "var");
    EXPECT_GE(reinterpret_cast<uint8_t*>(record->name), record->body);
    EXPECT_LT(reinterpret_cast<uint8_t*>(record->name), record->body + record->length);
    EXPECT_FALSE(record->flags & kTagWriteConverted);
    CSWFOutput rect;
    rect.WriteRect(&bounds);
    EXPECT_EQ(record.body(),
              concat({u16le(1), Bytes(rect.GetBuffer(), rect.GetBuffer() + rect.GetBufferSize()),
                      u16le(0x0080), cstring("var"), cstring("new")}));
}

TEST_F(EditFixture, NothingToDoWithoutText) {
    TagRecord record(37, editText(0, cstring("v")));
    record.Lend(parser);
    record->flags |= kTagWriteConverted;
    // No text, no colour, no bounds and no font in the body for option 0 to drop leave nothing to
    // change. It returns 0 and clears the write flag left from before.
    EXPECT_EQ(parser.ReplaceTextField(record.get(), nullptr, 0, 0, nullptr, nullptr), 0);
    EXPECT_FALSE(record->flags & kTagWriteConverted);
}

TEST_F(EditFixture, TextTagsAndOthers) {
    TagRecord field(37, editText(0x0080, concat({cstring("v"), cstring("hi")})));
    field.Lend(parser);
    char* name = nullptr;
    char* text = nullptr;
    unsigned length = 0;
    // The length is that of the text, 2 for "hi"; a tag of another code yields 0.
    EXPECT_EQ(parser.ParseTextTag(field.get(), &name, &text, &length, 0), 1);
    EXPECT_STREQ(name, "v");
    EXPECT_STREQ(text, "hi");
    EXPECT_EQ(length, 2u);
    TagRecord shape(2, u16le(1));
    shape.Lend(parser);
    EXPECT_EQ(parser.ParseTextTag(shape.get(), &name, &text, &length, 0), 0);
}

// DefineFont2 as Flash writes it: the name length counts the name's NUL and the glyph count
// follows the name bytes directly.
Bytes font2(const std::string& nameBytes) {
    // The name starts at byte 5 of the body, after the two-byte id, two single bytes and the
    // length byte; the words 1, 4 and 0x21 follow it.
    return concat({u16le(1), bytes({0x84, 0x01, static_cast<int>(nameBytes.size())}),
                   Bytes(nameBytes.begin(), nameBytes.end()), u16le(1), u16le(4), u16le(0x21)});
}

TEST_F(EditFixture, ReadsFontNamesOfThePublishedLayout) {
    TagRecord record(48, font2(std::string("Verdana\0", 8)));
    record.Lend(parser);
    char* name = nullptr;
    // The name bytes hold a NUL, so the name is handed back in place.
    EXPECT_EQ(parser.ParseDefineFont2(record.get(), &name, 0), 1);
    EXPECT_STREQ(name, "Verdana");
    EXPECT_EQ(parser.GetWord(), 4); // the glyph count was read right after the name
}

// Flash MX counts no NUL in the name: the parser hands out a copy of its own, which outlives
// the body, and reads what follows the name as it stands.
TEST_F(EditFixture, ReadsFontNamesWithoutTheirNul) {
    Bytes unterminated = font2("Verdana");
    char* parsed = nullptr;
    char* named = nullptr;
    {
        TagRecord record(48, unterminated);
        record.Lend(parser);
        // The name holds no NUL, so the parser hands back a copy, which still reads "Verdana"
        // after the record and its body are gone.
        EXPECT_EQ(parser.ParseDefineFont2(record.get(), &parsed, 0), 1);
        EXPECT_EQ(parser.GetWord(), 4); // the glyph count right after the name bytes
        EXPECT_EQ(parser.GetFontName(unterminated.data(),
                                     static_cast<unsigned>(unterminated.size()), &named),
                  1);
    }
    EXPECT_STREQ(parsed, "Verdana");
    EXPECT_EQ(named, parsed); // one copy per distinct name

    // GetFontName reads the body it is given, wherever the input stood.
    Bytes arial = font2(std::string("Arial\0", 6));
    EXPECT_EQ(parser.GetFontName(arial.data(), static_cast<unsigned>(arial.size()), &named), 1);
    // "Arial\0" holds its NUL, so the name is read in place at byte 5 of the given buffer.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(named), arial.data() + 5);
    // A null body, or a name longer than the body, still returns 1 but hands back null. The cut at
    // 9 leaves four of the name's seven bytes.
    EXPECT_EQ(parser.GetFontName(nullptr, 0, &named), 1);
    EXPECT_EQ(named, nullptr);
    Bytes cut = font2("Verdana");
    cut.resize(9); // the name runs past the body
    EXPECT_EQ(parser.GetFontName(cut.data(), static_cast<unsigned>(cut.size()), &named), 1);
    EXPECT_EQ(named, nullptr);
    // Those calls leave the earlier copy untouched.
    EXPECT_STREQ(parsed, "Verdana");
}

TEST_F(EditFixture, ReplacesAFontName) {
    TagRecord record(48, font2(std::string("Verdana\0", 8)));
    record.Lend(parser);
    std::string arial = "Arial";
    // The new name is written without a NUL: "Verdana\0" is 8 bytes and "Arial" 5, so the
    // converted body is 3 bytes shorter.
    EXPECT_EQ(parser.ReplaceFontName(record.get(), arial.data()), 1);
    EXPECT_EQ(record.converted(), font2("Arial"));
    EXPECT_EQ(record.converted().size(), record.body().size() - 3);
    EXPECT_TRUE(record->flags & kTagWriteConverted);
}

struct FontRefusalCase {
    Bytes body;
    std::string name;
};

TEST_F(EditFixture, RefusesImpossibleFontNames) {
    // A length of 40 with six bytes left, and a new name of 256 bytes that a one-byte length
    // cannot hold, are both refused with 0 and no converted body.
    const FontRefusalCase cases[] = {
        // a name length that runs past the body
        {concat({u16le(1), bytes({0, 1, 40}), cstring("Short")}), "Arial"},
        {font2(std::string("A\0", 2)), std::string(256, 'n')},
    };
    for (const FontRefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        TagRecord record(48, c.body);
        record.Lend(parser);
        std::string name = c.name;
        EXPECT_EQ(parser.ReplaceFontName(record.get(), name.data()), 0);
        EXPECT_EQ(record->convertedBody, nullptr);
    }
}

Bytes exports(uint16_t count, std::initializer_list<std::pair<uint16_t, const char*>> entries) {
    // The count is written as given, so it may disagree with the entries that follow.
    Bytes out = u16le(count);
    for (const auto& entry : entries) {
        const Bytes e = concat({u16le(entry.first), cstring(entry.second)});
        out.insert(out.end(), e.begin(), e.end());
    }
    return out;
}

struct ExportCase {
    Bytes body;
    uint16_t id;
    const char* name;
    Bytes expected;
};

TEST_F(EditFixture, ReplacesAndDropsExportNames) {
    // An empty name and a null name both drop the entry and lower the count. An id absent from the
    // list leaves the entries as they are and sets the count to those present.
    const ExportCase cases[] = {
        {exports(2, {{3, "hero"}, {4, "villain"}}), 3, "", exports(1, {{4, "villain"}})},
        {exports(2, {{3, "hero"}, {4, "villain"}}), 4, nullptr, exports(1, {{3, "hero"}})},
        {exports(2, {{3, "hero"}, {4, "villain"}}), 3, "star",
         exports(2, {{3, "star"}, {4, "villain"}})},
        // a count larger than the entries present keeps only the entries there
        {exports(5, {{3, "hero"}, {4, "villain"}}), 9, "x",
         exports(2, {{3, "hero"}, {4, "villain"}})},
    };
    for (const ExportCase& c : cases) {
        SCOPED_TRACE(c.name);
        TagRecord record(56, c.body);
        uint16_t frame = 0;
        // ParseTag runs first so that record->name is set; the test then checks it points inside
        // the rewritten body, which the record owns.
        parser.ParseTag(record.get(), &frame, 1, 0);
        record.Lend(parser);
        std::string name = c.name ? c.name : "";
        EXPECT_EQ(parser.ReplaceExportAssetName(record.get(), c.id, c.name ? name.data() : nullptr),
                  1);
        EXPECT_EQ(record.body(), c.expected);
        EXPECT_TRUE(record->flags & kTagOwnsBody);
        ASSERT_NE(record->name, nullptr);
        EXPECT_GE(reinterpret_cast<uint8_t*>(record->name), record->body);
        EXPECT_LT(reinterpret_cast<uint8_t*>(record->name), record->body + record->length);
    }
    // An empty list has nothing to replace or drop, so the call returns 0.
    TagRecord empty(56, u16le(0));
    empty.Lend(parser);
    EXPECT_EQ(parser.ReplaceExportAssetName(empty.get(), 1, nullptr), 0);
}

struct KeepContext {
    std::vector<uint16_t> refused;
};

// Accepts a sound unless its id is in the context's refused list; the third argument is ignored.
unsigned char Keep(void* context, unsigned short soundId, unsigned char) {
    const auto& refused = static_cast<KeepContext*>(context)->refused;
    return std::find(refused.begin(), refused.end(), soundId) == refused.end();
}

TEST(ButtonSoundFilter, KeepsOnlyAcceptedSounds) {
    const Bytes info = concat({bytes({0x0C}), u16le(2), bytes({1}), u32le(0), u16le(1), u16le(2)});
    // The button id 9, then four slots, each a u16 sound id followed by its info when the id is
    // not zero: 3 with info, 0, 5 with the info byte 0x00, and 0.
    Bytes body = concat({u16le(9), u16le(3), info, u16le(0), u16le(5), bytes({0x00}), u16le(0)});
    Bytes out(body.size());
    KeepContext refuse5 = {{5}};
    const unsigned size = CFlashParser::ReAllocDefineButtonSound(
        body.data(), static_cast<unsigned>(body.size()), out.data(), &refuse5, &Keep);
    // Refusing 5 turns its slot into a zero id and drops its info byte.
    const Bytes expected = concat({u16le(9), u16le(3), info, u16le(0), u16le(0), u16le(0)});
    ASSERT_EQ(size, expected.size());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + size), expected);

    KeepContext refuseAll = {{3, 5}};
    // When every sound is refused only the two-byte id is left, not four zero slots.
    EXPECT_EQ(CFlashParser::ReAllocDefineButtonSound(
                  body.data(), static_cast<unsigned>(body.size()), out.data(), &refuseAll, &Keep),
              2u);
}

// A body cut anywhere is copied within its own size (the sanitizer build checks the writes).
TEST(ButtonSoundFilter, CutBodiesStayWithinTheirSize) {
    const Bytes body = concat({u16le(9), u16le(3), bytes({0x0F}), u32le(1), u32le(2), u16le(3),
                               bytes({1}), Bytes(8, 7), u16le(4), bytes({0})});
    KeepContext keepAll;
    for (size_t cut = 0; cut <= body.size(); ++cut) {
        Bytes src(body.begin(), body.begin() + cut);
        // The output block is exactly as large as the cut, or one byte for an empty cut so that
        // malloc still yields a block.
        auto* dst = static_cast<uint8_t*>(std::malloc(cut ? cut : 1));
        const unsigned size = CFlashParser::ReAllocDefineButtonSound(
            src.data(), static_cast<unsigned>(cut), dst, &keepAll, &Keep);
        EXPECT_LE(size, cut);
        std::free(dst);
    }
}

} // namespace

namespace {

// Every DefineFont2 and DefineFont3 of the real movies: a name that holds its NUL is read in
// place, one without is the parser's copy of its bytes, and a renamed body keeps everything after
// the name as it was.
TEST(FontNamesOfRealMovies, ReadAndReplace) {
    TARVO_REQUIRE_CORPUS();
    size_t fonts = 0;
    for (const auto& path : tarvo::test::corpusMovies("swf-tags")) {
        std::optional<Movie> movie = LoadMovie(path);
        if (!movie)
            continue;
        CSWFInput reader;
        reader.SetInputBufferPtr(movie->tags(), movie->end());
        while (tag_data_s* tag = reader.ReadTag(0, 1)) {
            const uint16_t code = tag->code;
            // A length above 5 makes sure the name length byte at body[4] exists.
            if ((code == 48 || code == 75) && tag->length > 5) {
                ++fonts;
                CFlashParser parser(nullptr);
                parser.SetInputBufferPtr(tag->body, tag->body + tag->length);
                char* name = nullptr;
                parser.ParseDefineFont2(tag, &name, 0);
                // Flash MX leaves the NUL out of the name; later versions count it in.
                const size_t nameLength = tag->body[4];
                const bool terminated = std::memchr(tag->body + 5, 0, nameLength) != nullptr;
                ASSERT_NE(name, nullptr) << path.filename();
                // The name is read in place exactly when its bytes contain a NUL; c_str below
                // compares only up to that NUL.
                EXPECT_EQ(reinterpret_cast<uint8_t*>(name) == tag->body + 5, terminated);
                const char* stored = reinterpret_cast<const char*>(tag->body + 5);
                EXPECT_EQ(std::string(name), std::string(stored, nameLength).c_str());
                const size_t nameEnd = 5 + nameLength;
                const Bytes rest(tag->body + nameEnd, tag->body + tag->length);

                // The input is pointed at the tag again because ParseDefineFont2 moved it past the
                // name.
                parser.SetInputBufferPtr(tag->body, tag->body + tag->length);
                std::string renamed = "Renamed";
                EXPECT_EQ(parser.ReplaceFontName(tag, renamed.data()), 1);
                // The renamed body is the 5 header bytes, the seven bytes of "Renamed" with no
                // NUL, and the untouched rest, which starts at byte 12.
                ASSERT_EQ(tag->convertedLength, 5 + 7 + rest.size());
                EXPECT_EQ(tag->convertedBody[4], 7);
                EXPECT_EQ(Bytes(tag->convertedBody + 12, tag->convertedBody + tag->convertedLength),
                          rest);
            }
            CSWFInput::FreeTag(tag);
            // A tag of code 0 ends the list, and it is freed before the loop stops.
            if (code == 0)
                break;
        }
    }
    // At least three fonts must turn up across the corpus.
    EXPECT_GE(fonts, 3u);
}

} // namespace
