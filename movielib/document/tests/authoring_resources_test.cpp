// Resource queries and editing: the images, sounds and fonts of real movies against an
// independent walk of their tags, exported bodies, replacements written and read back, removal
// of every character in turn, find and replace, and the small rules of each query.

#include "CFlashParser.h"
#include "CHalvane.h"
#include "ObjectControl.h"
#include "corpus.h"
#include "document_fixtures.h"
#include "movie_tags.h"
#include "swf_builder.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

using tarvo::test::Bytes;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::cstring;
using tarvo::test::movie;
using tarvo::test::MovieTag;
using tarvo::test::tag;
using tarvo::test::u16le;

constexpr uint16_t kShowFrame = 1;
constexpr uint16_t kDoAction = 12;
constexpr uint16_t kDefineSound = 14;
constexpr uint16_t kDefineBitsJPEG2 = 21;
constexpr uint16_t kDefineEditText = 37;
constexpr uint16_t kDefineSprite = 39;
constexpr uint16_t kDefineFont2 = 48;
constexpr uint16_t kDefineFont3 = 75;
constexpr uint16_t kExportAssets = 56;

// Reads a little-endian 16-bit value at the offset, so bytes 0x34 0x12 give 0x1234. It does no
// bounds check: every caller first makes sure the body holds two bytes at that offset.
uint16_t U16(const Bytes& body, size_t at) {
    return static_cast<uint16_t>(body[at] | body[at + 1] << 8);
}

// Bytes before the image data of a bitmap body, by the published layouts.
size_t ImageSubHeader(const MovieTag& image) {
    switch (image.code) {
    case 20:
    case 36:
        // Codes 20 and 36 put 7 bytes before the pixels: id (2), format (1), width (2) and height
        // (2). Format 3 adds one color-table-size byte, giving 8. Every other image code starts
        // its data right after the 2-byte id.
        return image.body.size() > 2 && image.body[2] == 3 ? 8 : 7;
    default:
        return 2;
    }
}

// These are the codes this file treats as bitmap definitions; the content-totals test below uses
// the same five codes.
bool IsImageCode(uint16_t code) {
    return code == 6 || code == 20 || code == 21 || code == 35 || code == 36;
}

// The top-level tags of a movie: the walker lists each sprite's children after it.
std::vector<MovieTag> TopLevelTags(const Bytes& file) {
    // movieTags lists each sprite's child tags right after the sprite. This pass keeps each tag it
    // meets and then skips as many following entries as the sprite's children account for.
    std::vector<MovieTag> all = tarvo::test::movieTags(file);
    std::vector<MovieTag> top;
    size_t skip = 0;
    Bytes plain;
    for (const MovieTag& tag : all) {
        if (skip > 0) {
            --skip;
            continue;
        }
        top.push_back(tag);
        // A DefineSprite body begins with its id and frame count (four bytes) and then its child
        // tags. A shorter body is still kept, but no entries are skipped after it.
        if (tag.code == kDefineSprite && tag.body.size() >= 4) {
            Bytes children(tag.body.begin() + 4, tag.body.end());
            // Count the children the walker listed: a movie of the sprite's body alone.
            Bytes alone = movie(8, {});
            // Drops the empty movie's End tag, so the sprite's children (which end with their own
            // End) become the whole tag list.
            alone.resize(alone.size() - 2); // its End tag
            alone.insert(alone.end(), children.begin(), children.end());
            const uint32_t length = static_cast<uint32_t>(alone.size());
            // Writes the new size into the header's 32-bit file length at bytes 4 to 7, so the
            // walker reads to the end of the children. memcpy stores it in the host's byte order.
            std::memcpy(&alone[4], &length, 4);
            // The number of tags the walker finds in the children alone is the number of entries
            // that follow the sprite in the full walk.
            skip = tarvo::test::movieTags(alone).size();
        }
    }
    return top;
}

// Every movie of both corpus folders.
std::vector<std::filesystem::path> CorpusPaths() {
    std::vector<std::filesystem::path> paths = tarvo::test::corpusMovies("swf-tags");
    for (auto& path : tarvo::test::corpusMovies("avm1"))
        paths.push_back(std::move(path));
    return paths;
}

// Decodes JPEG data with libjpeg; true when every scanline came out.
struct JpegError {
    // The error manager must stay the first member: error_exit casts common->err back to a
    // JpegError to reach the jump buffer.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

bool LibjpegDecodes(const Bytes& data) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    // Replaces libjpeg's default error exit with a jump back to the setjmp below, so a stream that
    // fails to decode returns false instead of leaving the process.
    error.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<JpegError*>(common->err)->jump, 1);
    };
    // Silences warning output, so a test run prints only its own lines.
    error.manager.output_message = [](j_common_ptr) {};
    // setjmp returns nonzero only when error_exit jumps back; the decompressor is then destroyed
    // before false is returned.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    // One row buffer, output_width × output_components bytes, is reused for every scanline.
    std::vector<uint8_t> row(static_cast<size_t>(info.output_width) * info.output_components);
    // Reads every scanline. Any decoding failure jumps out through error_exit, so reaching
    // jpeg_finish_decompress means every row came out.
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// SWF JPEG data may hold its tables and its image as two streams, the first ending where the
// second begins (EOI then SOI, also at the very start); a player reads them as one stream.
Bytes AsOneJpegStream(const Bytes& jpeg) {
    Bytes joined;
    // For example, FF D9 FF D8 X at the start becomes FF D8 X, and A FF D9 FF D8 B in the middle
    // becomes A B.
    for (size_t at = 0; at < jpeg.size(); ++at) {
        if (at + 3 < jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] == 0xD9 &&
            jpeg[at + 2] == 0xFF && jpeg[at + 3] == 0xD8) {
            // Moves to the last byte of the four-byte pair; the loop's increment then steps past
            // it.
            at += 3;
            // When the pair opens the data, the stream must still begin with SOI, so SOI alone is
            // kept. Elsewhere both markers are dropped.
            if (joined.empty())
                joined = {0xFF, 0xD8};
            continue;
        }
        joined.push_back(jpeg[at]);
    }
    return joined;
}

Bytes Exported(CHalvane& document, unsigned char kind, unsigned short id, unsigned* written) {
    // The temporary file starts empty and is removed when it is closed.
    FILE* file = std::tmpfile();
    *written = document.ExportResourceToFile(file, kind, id);
    // The file started empty, so the position after export is its size. A short read-back yields
    // an empty result, which then fails the caller's comparison.
    Bytes bytes(static_cast<size_t>(std::ftell(file)));
    std::rewind(file);
    if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
        bytes.clear();
    std::fclose(file);
    return bytes;
}

TEST(ResourceQueries, FindEveryImageSoundAndFontOfTheCorpusAsAWalkDoes) {
    TARVO_REQUIRE_CORPUS();
    unsigned images = 0, sounds = 0, fonts = 0, unterminatedFonts = 0, jpegs = 0;
    for (const auto& path : CorpusPaths()) {
        writer_test::OpenedMovie opened(tarvo::test::readFile(path));
        // Movies the document cannot open are skipped rather than failed, so the counts cover
        // opened movies only.
        if (!opened.opened)
            continue;
        SCOPED_TRACE(path.filename().string());
        CHalvane& document = opened.document;
        // Only top-level tags are walked, because the per-movie totals checked against
        // GetImageCount and GetSoundCount count definitions at the top level.
        const std::vector<MovieTag> tags = TopLevelTags(opened.bytes);
        unsigned imageCount = 0, soundCount = 0;
        for (const MovieTag& tag : tags) {
            // A body shorter than a character id defines nothing that can be looked up, so it is
            // skipped.
            if (tag.body.size() < 2)
                continue;
            const uint16_t id = U16(tag.body, 0);
            if (IsImageCode(tag.code)) {
                ++imageCount;
                ++images;
                const size_t header = ImageSubHeader(tag);
                unsigned size = 0;
                // GetImageData returns the body past the sub-header, so it must equal the walk's
                // body cut at ImageSubHeader.
                unsigned char* data = document.GetImageData(id, &size);
                ASSERT_NE(data, nullptr) << "image " << id;
                EXPECT_EQ(Bytes(data, data + size),
                          Bytes(tag.body.begin() + header, tag.body.end()));
                EXPECT_GE(document.GetImagePos(id), 0);
                unsigned short equal = 0;
                // IsExistImage reports in equal the id of a held image with the same bytes. A
                // movie may hold duplicates, so the data found under that id is compared, not the
                // id itself.
                EXPECT_EQ(document.IsExistImage(data, size, &equal, 0, 0), 1);
                unsigned equalSize = 0;
                unsigned char* equalData = document.GetImageData(equal, &equalSize);
                EXPECT_EQ(Bytes(equalData, equalData + equalSize), Bytes(data, data + size));
                unsigned written = 0;
                // Export kind 8 writes the whole image tag body, id included, and returns its byte
                // count.
                const Bytes exported = Exported(document, 8, id, &written);
                EXPECT_EQ(exported, tag.body);
                EXPECT_EQ(written, tag.body.size());
                if (tag.code == kDefineBitsJPEG2) {
                    ++jpegs;
                    EXPECT_EQ(U16(exported, 0), id);
                    // Skips the 2-byte id. The JPEG2 data may hold its tables and its image as two
                    // streams, so they are joined before libjpeg decodes them.
                    EXPECT_TRUE(LibjpegDecodes(
                        AsOneJpegStream(Bytes(exported.begin() + 2, exported.end()))));
                }
            } else if (tag.code == kDefineSound) {
                ++soundCount;
                ++sounds;
                int code = 0;
                unsigned size = 0;
                unsigned char* data = document.GetSoundData(id, &code, &size);
                ASSERT_NE(data, nullptr) << "sound " << id;
                EXPECT_EQ(code, kDefineSound);
                // Sound data starts after the id (2 bytes), the format flags (1) and the 32-bit
                // sample count (4).
                EXPECT_EQ(Bytes(data, data + size), Bytes(tag.body.begin() + 7, tag.body.end()));
                // The name derived from the file's flag byte at offset 2 must match the name the
                // document gives the loaded record.
                const char* expected = CHalvane::GetSoundTypeNameBySWFFlag(tag.body[2]);
                EXPECT_EQ(CHalvane::GetSoundTypeName(document.GetSoundTag(id)), expected);
                unsigned written = 0;
                EXPECT_EQ(Exported(document, 32, id, &written), tag.body);
            } else if ((tag.code == kDefineFont2 || tag.code == kDefineFont3) &&
                       tag.body.size() > 5) {
                // FontNameLen bytes, with the NUL that later versions count in or without it.
                const size_t length = tag.body[4];
                // body[4] is the name length after the id, flags and language bytes; the name is
                // read from offset 5 and capped at the body's end. It is cut at the first NUL, so
                // a length of 8 over "Verdana\0" and a length of 7 over "Verdana" both give
                // "Verdana".
                const std::string stored(tag.body.begin() + 5,
                                         tag.body.begin() + 5 +
                                             std::min(length, tag.body.size() - 5));
                std::string name = stored.substr(0, stored.find('\0'));
                ++fonts;
                // Counts names stored without a NUL; the final check needs more than ten of them,
                // so that form is really exercised.
                unterminatedFonts += stored.find('\0') == std::string::npos ? 1 : 0;
                EXPECT_STREQ(document.GetFontName(id), name.c_str());
                if (tag.code == kDefineFont2) {
                    // IsExistFontName may return any font with that name, so the name under the
                    // returned id is compared, not the id.
                    const unsigned short found = document.IsExistFontName(name.data());
                    EXPECT_STREQ(document.GetFontName(found), name.c_str());
                }
            }
        }
        // Per movie, the document's counts must equal the walk's top-level counts.
        EXPECT_EQ(document.GetImageCount(), imageCount);
        unsigned total = 0;
        // With the out-parameter and argument 3, both the returned count and total must equal the
        // walked image count.
        EXPECT_EQ(document.GetImageCount(&total, 3), imageCount);
        EXPECT_EQ(total, imageCount);
        EXPECT_EQ(document.GetSoundCount(), soundCount);
    }
    // These totals ensure the corpus reached every branch above: JPEG2 decoding, sounds, fonts and
    // NUL-less names.
    EXPECT_GT(images, 0u);
    EXPECT_GT(jpegs, 0u);
    EXPECT_GT(unterminatedFonts, 10u);
    EXPECT_GT(sounds, 0u);
    EXPECT_GT(fonts, 0u);
    std::printf("%u images (%u JPEG2), %u sounds, %u named fonts of the corpus found\n", images,
                jpegs, sounds, fonts);
}

// The written movie with the replacements against the movie written without them: the
// replaced tags change, every other tag stays byte for byte.
// The content totals of every corpus movie: the body bytes of its sound tags (DefineSound and
// the blocks of streamed sound), video tags (DefineVideoStream, VideoFrame) and image tags
// (DefineBits and its JPEG and lossless forms), sprites' children included, as a walk sums them.
TEST(ResourceQueries, ContentTotalsCountTheBodiesOfSoundVideoAndImageTags) {
    TARVO_REQUIRE_CORPUS();
    // 14 and 19 are DefineSound and the streamed-sound block; 60 and 61 are DefineVideoStream and
    // VideoFrame; the image codes match IsImageCode.
    const std::set<uint16_t> soundCodes = {14, 19};
    const std::set<uint16_t> videoCodes = {60, 61};
    const std::set<uint16_t> imageCodes = {6, 20, 21, 35, 36};
    unsigned sound = 0, video = 0, image = 0;
    for (const auto& path : CorpusPaths()) {
        writer_test::OpenedMovie opened(tarvo::test::readFile(path));
        if (!opened.opened)
            continue;
        SCOPED_TRACE(path.filename().string());
        unsigned sounds = 0, videos = 0, images = 0;
        // Unlike TopLevelTags, this walk includes sprites' children, so sound streamed inside a
        // sprite is summed as well.
        for (const MovieTag& t : tarvo::test::movieTags(opened.bytes)) {
            const auto length = static_cast<unsigned>(t.body.size());
            // count() is 0 or 1 and the three sets do not overlap, so each tag's body length is
            // added to at most one total.
            sounds += soundCodes.count(t.code) ? length : 0;
            videos += videoCodes.count(t.code) ? length : 0;
            images += imageCodes.count(t.code) ? length : 0;
        }
        EXPECT_EQ(opened.document.GetSoundTagsSize(), sounds);
        EXPECT_EQ(opened.document.GetVideoTagsSize(), videos);
        EXPECT_EQ(opened.document.GetImageTagsSize(), images);
        sound += sounds;
        video += videos;
        image += images;
    }
    EXPECT_GT(sound, 0u);
    EXPECT_GT(video, 0u);
    EXPECT_GT(image, 0u);
}

// The font part of a DefineEditText as the file holds it: its flags, and the font id, font
// class and height that HasFont (0x0001) and HasFontClass (0x8000) bring.
struct FieldFont {
    uint16_t flags = 0;
    uint16_t fontId = 0;
    std::string fontClass;
    uint16_t height = 0;
    bool operator==(const FieldFont& other) const {
        return flags == other.flags && fontId == other.fontId && fontClass == other.fontClass &&
               height == other.height;
    }
};

FieldFont FontOfField(const Bytes& body) {
    FieldFont font;
    // The rect holds a 5-bit field size n and then four n-bit values, rounded up to whole bytes.
    // For example, body[2] = 0x78 gives n = 15, 65 bits and 9 bytes, so the flags sit at offset
    // 11.
    const size_t rectBytes = body.size() > 2 ? (5 + 4 * (body[2] >> 3) + 7) / 8 : 0;
    size_t at = 2 + rectBytes;
    // Reads at the current offset and always advances two bytes; a read past the body yields 0
    // rather than failing.
    auto u16 = [&body, &at] {
        const uint16_t value = at + 2 <= body.size() ? U16(body, at) : 0;
        at += 2;
        return value;
    };
    font.flags = u16();
    if (font.flags & 0x0001)
        font.fontId = u16();
    if ((font.flags & 0x8000) && at < body.size()) {
        // The font class is read as a NUL-terminated string starting at the offset, and the offset
        // then moves past it and its NUL.
        font.fontClass = reinterpret_cast<const char*>(body.data() + at);
        at += font.fontClass.size() + 1;
    }
    // The height is present when either HasFont or HasFontClass is set, so the mask combines both
    // bits.
    if (font.flags & 0x8001)
        font.height = u16();
    return font;
}

// The exported parser names every DefineFont2 and DefineFont3 of the corpus as the document
// does, with or without the NUL in the name's bytes; the names stay valid while the parser
// lives, after the fonts that follow have been read.
TEST(ResourceQueries, TheParserNamesEveryFontOfTheCorpusAsTheDocumentDoes) {
    TARVO_REQUIRE_CORPUS();
    unsigned fonts = 0, named = 0;
    for (const auto& path : CorpusPaths()) {
        writer_test::OpenedMovie opened(tarvo::test::readFile(path));
        if (!opened.opened)
            continue;
        SCOPED_TRACE(path.filename().string());
        CFlashParser parser(nullptr);
        // The pointers are kept so they can be checked after every later font has gone through the
        // same parser.
        std::vector<std::pair<const char*, std::string>> names; // the parser's, the document's
        for (tag_data_s* font : *opened.document.GetTagsPtr()) {
            if (font->code != kDefineFont2 && font->code != kDefineFont3)
                continue;
            ++fonts;
            const char* documents = opened.document.GetFontName(font);
            ASSERT_NE(documents, nullptr);
            // The parser reads only this font's body, from its start to start plus length.
            parser.SetInputBufferPtr(font->body, font->body + font->length);
            char* parsed = nullptr;
            // Both calls must succeed and give the same pointer, so GetFontName returns the name
            // that ParseDefineFont2 stored.
            EXPECT_EQ(parser.ParseDefineFont2(nullptr, &parsed, 0), 1);
            char* read = nullptr;
            EXPECT_EQ(parser.GetFontName(font->body, font->length, &read), 1);
            EXPECT_EQ(read, parsed);
            named += parsed ? 1 : 0;
            names.emplace_back(parsed, documents);
        }
        // Checked only after the loop: a name parsed earlier must still read correctly after later
        // fonts were parsed. EXPECT_EQ here compares the char pointer with the std::string by
        // content.
        for (const auto& [parsed, documents] : names) {
            ASSERT_NE(parsed, nullptr);
            EXPECT_EQ(parsed, documents);
        }
    }
    // Over 90 fonts must be met, and every one of them must be named.
    EXPECT_GT(fonts, 90u);
    EXPECT_EQ(named, fonts);
    std::printf("%u of %u fonts of the corpus named by the parser\n", named, fonts);
}

// A movie of Flash MX stores "Verdana" without a NUL: the name reads, the font is found by it,
// and a text field in that font uses it instead of adding a second font.
TEST(ResourceQueries, AFontNameWithoutItsNulIsReadFoundAndUsed) {
    TARVO_REQUIRE_CORPUS();
    writer_test::OpenedMovie opened(
        tarvo::test::readFile(tarvo::test::corpusDir() / "swf-tags" / "DefineEditText-MX.swf"));
    ASSERT_TRUE(opened.opened);
    CHalvane& document = opened.document;
    tag_data_s* font = nullptr;
    // Takes the last DefineFont2 among the document's font tags.
    for (tag_data_s* tag : *document.GetFontTagsPtr())
        if (tag->code == kDefineFont2)
            font = tag;
    ASSERT_NE(font, nullptr);
    ASSERT_GT(font->length, 12u);
    // body[4] is the name length; 7 covers just the letters of "Verdana", with no terminator.
    ASSERT_EQ(font->body[4], 7); // "Verdana", no NUL
    EXPECT_STREQ(document.GetFontName(font->characterId), "Verdana");
    char verdana[] = "Verdana";
    // A lookup by name must find that font's id, even though its stored bytes lack the NUL.
    EXPECT_EQ(document.IsExistFontName(verdana), font->characterId);
    char text[] = "hello";
    const unsigned short field =
        document.AddTextField(text, verdana, 12, nullptr, _VyRect{0, 0, 10, 10}, 0, nullptr,
                              nullptr, nullptr, nullptr, nullptr, 0);
    ASSERT_NE(field, 0);
    unsigned fonts = 0;
    // In the written movie, the new field's font id must be the loaded font's id, and exactly one
    // DefineFont2 must remain.
    for (const MovieTag& t : tarvo::test::movieTags(writer_test::Write(document, 0, 0, 0, 0))) {
        fonts += t.code == kDefineFont2 ? 1 : 0;
        if (t.code == kDefineEditText && U16(t.body, 0) == field) {
            EXPECT_EQ(FontOfField(t.body).fontId, font->characterId);
        }
    }
    EXPECT_EQ(fonts, 1u);
}

TEST(ResourceReplacement, ReplacedImageSoundAndTextReopenAndNothingElseChanges) {
    TARVO_REQUIRE_CORPUS();
    const std::filesystem::path folder = tarvo::test::corpusDir() / "swf-tags";
    struct Case {
        const char* movie;
        uint16_t code;
    };
    // The JPEG data of a DefineBitsJPEG3: id, alpha offset, then that many bytes of JPEG.
    const Bytes jpegDonor = tarvo::test::readFile(folder / "DefineBitsJpeg3.swf");
    // Bytes 2 and 3 are read as the low 16 bits of the alpha offset, and the JPEG is that many
    // bytes from offset 6. If the donor holds several JPEG3 tags, the last one wins.
    Bytes newJpeg;
    for (const MovieTag& tag : TopLevelTags(jpegDonor))
        if (tag.code == 35 && tag.body.size() > 6)
            newJpeg.assign(tag.body.begin() + 6,
                           tag.body.begin() + 6 + (tag.body[2] | tag.body[3] << 8));
    ASSERT_FALSE(newJpeg.empty());
    // The three cases replace an image (code 21), a sound and a text field, one per opened movie.
    for (const Case& c : {Case{"DefineBitsJpeg2-MX.swf", 21}, Case{"DefineSound.swf", kDefineSound},
                          Case{"DefineEditText-MX.swf", kDefineEditText}}) {
        SCOPED_TRACE(c.movie);
        const Bytes file = tarvo::test::readFile(folder / c.movie);
        // The same bytes are opened twice: baseline is written unedited as the reference, and
        // edited receives the replacement.
        writer_test::OpenedMovie baseline(file);
        writer_test::OpenedMovie edited(file);
        ASSERT_TRUE(baseline.opened && edited.opened);
        CHalvane& document = edited.document;
        Bytes expectedBody;
        uint16_t replacedCode = 0;
        if (c.code == 21) {
            tag_data_s* image = document.GetImageTagsPtr()->front();
            // Replaces the first image with the donor JPEG under code 21; a return of 1 means it
            // was accepted.
            ASSERT_EQ(document.ReplaceImageData(image->characterId, 21, newJpeg.data(),
                                                static_cast<unsigned>(newJpeg.size()), 1, 1, 0, 0,
                                                0, 1, nullptr, nullptr),
                      1);
            // The expected JPEG2 body is the character id followed by the new JPEG bytes.
            expectedBody = concat({u16le(image->characterId), newJpeg});
            replacedCode = 21;
            // The record reads as the new image.
            unsigned size = 0;
            unsigned char* data = document.GetImageData(image, &size);
            EXPECT_EQ(Bytes(data, data + size), newJpeg);
        } else if (c.code == kDefineSound) {
            tag_data_s* sound = document.GetSoundTagsPtr()->front();
            Bytes samples(64, 0x42);
            // Sets 64 bytes of samples on the first sound; the call returns the same record on
            // success.
            ASSERT_EQ(document.SetSoundData(sound, samples.data(), 64, nullptr, 0, nullptr, 8, 32,
                                            0x3E, 0, 0, 100, 0, 1, 1),
                      sound);
            // The expected body is the id, the flag byte 0x3E passed above, the sample count 32 as
            // four little-endian bytes, and then the samples.
            expectedBody = concat({u16le(sound->characterId), bytes({0x3E, 32, 0, 0, 0}), samples});
            replacedCode = kDefineSound;
        } else {
            tag_data_s* text = document.GetTextTagsPtr()->front();
            char newText[] = "replaced";
            // This case leaves expectedBody empty, so any changed DefineEditText is counted
            // without a body comparison; its text is checked after reopening.
            ASSERT_NE(document.ReplaceTextW(text->characterId, newText, 0, -1, nullptr, nullptr),
                      nullptr);
            replacedCode = kDefineEditText;
        }
        // Both movies are written with the same arguments, so only the edit can make them differ.
        const std::vector<MovieTag> before =
            tarvo::test::movieTags(writer_test::Write(baseline.document, 0, 0, 0, 8));
        const Bytes after = writer_test::Write(document, 0, 0, 0, 8);
        const std::vector<MovieTag> changed = tarvo::test::movieTags(after);
        // The comparison runs tag for tag, so both movies must have the same count and the same
        // code at each index.
        ASSERT_EQ(before.size(), changed.size());
        unsigned replaced = 0;
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(before[i].code, changed[i].code);
            // A differing tag of the replaced code is counted as the replacement; every other tag
            // must match byte for byte, and exactly one may differ.
            if (changed[i].code == replacedCode && before[i].body != changed[i].body) {
                ++replaced;
                if (!expectedBody.empty()) {
                    EXPECT_EQ(changed[i].body, expectedBody);
                }
            } else {
                EXPECT_EQ(before[i].body, changed[i].body) << "tag " << i;
            }
        }
        EXPECT_EQ(replaced, 1u);
        // The edited bytes must open again, which shows the replacement was written as a readable
        // tag.
        writer_test::OpenedMovie reopened(after);
        ASSERT_TRUE(reopened.opened);
        if (c.code == kDefineEditText) {
            EXPECT_STREQ(
                reopened.document.GetTextFieldsText(reopened.document.GetTextTagsPtr()->front()),
                "replaced");
        }
    }
}

// Every character of every movie is removed in turn; after each removal the display items are
// closed, sprites parsed again and the movie written, which ASan watches for freed records.
TEST(ResourceEditing, RemovingEachCharacterInTurnLeavesNoDanglingRecord) {
    TARVO_REQUIRE_CORPUS();
    unsigned removed = 0;
    for (const auto& path : tarvo::test::corpusMovies("swf-tags")) {
        writer_test::OpenedMovie opened(tarvo::test::readFile(path));
        if (!opened.opened)
            continue;
        SCOPED_TRACE(path.filename().string());
        CHalvane& document = opened.document;
        // The ids are copied first, because each removal takes its id out of the map being read.
        std::vector<unsigned short> ids;
        for (const auto& entry : *document.GetTagIdsPtr())
            ids.push_back(static_cast<unsigned short>(entry.first));
        for (unsigned short id : ids) {
            // Every listed id must be removed with a result of 1, after which no lookup by id
            // finds it.
            ASSERT_EQ(document.RemoveRealTag(id, 1, 1), 1);
            ++removed;
            EXPECT_EQ(document.GetTag(id), nullptr);
            EXPECT_EQ(document.GetImageTag(id), nullptr);
            EXPECT_EQ(document.GetSoundTag(id), nullptr);
            EXPECT_EQ(document.GetSpriteTag(id), nullptr);
            // Walks every display item still listed for each timeline and frame, passing its id
            // and depth to RemoveDisplayItemAtList.
            for (auto& [timeline, frames] : *document.GetImageDispList())
                for (auto& [frame, items] : *frames)
                    for (object_ctrl_s* item : *items)
                        document.RemoveDisplayItemAtList(28, timeline, item->characterId,
                                                         item->depth, frame + 2, 0, 0);
            // Iterates over a copy, because parsing a sprite's resources may change the sprite
            // list.
            for (tag_data_s* sprite : std::vector<tag_data_s*>(*document.GetSpritesTagsPtr()))
                document.ParseResourcesInSprite(sprite);
            // No sprite still listed in any level may carry code 0xFFFF.
            for (auto& [level, sprites] : *document.GetSpritesLevel())
                for (tag_data_s* sprite : *sprites)
                    EXPECT_NE(sprite->code, 0xFFFF);
            EXPECT_FALSE(writer_test::Write(document, 0, 0, 0, 8).empty());
        }
        // Once every id is gone, the map is empty, and removing a gone id (or 1 when the movie had
        // none) returns 0.
        EXPECT_TRUE(document.GetTagIdsPtr()->empty());
        EXPECT_EQ(document.RemoveRealTag(ids.empty() ? 1 : ids.front(), 0, 0), 0);
    }
    EXPECT_GT(removed, 50u);
}

TEST(ResourceEditing, RemovingTheHighestIdGivesItOutAgain) {
    Bytes source =
        movie(8, {document_test::shapeTag(1), document_test::shapeTag(2), tag(kShowFrame, {})});
    writer_test::OpenedMovie opened(source);
    CHalvane& document = opened.document;
    ASSERT_EQ(document.RemoveRealTag(2, 0, 0), 1);
    // Removing id 2 frees the top id, so GetNextId hands out 2 again; the shape and define lists
    // each drop to one record.
    EXPECT_EQ(document.GetNextId(), 2);
    EXPECT_EQ(document.GetShapeTagsPtr()->size(), 1u);
    EXPECT_EQ(document.GetDefineTagsPtr()->size(), 1u);
}

// A character is removed by its id alone, also where tags that refer to the id (an init action,
// a placement) come before its definition: the definition leaves the written movie, the tags
// that refer to it stay.
TEST(ResourceEditing, RemovingByIdTakesTheDefinitionWhereverItsReferencesStand) {
    const Bytes sprite =
        tag(kDefineSprite, concat({u16le(4), u16le(1), tag(kShowFrame, {}), tag(0, {})}));
    // Tag 59 refers to sprite 4 by id, followed by a single zero byte.
    const Bytes init = tag(59, concat({u16le(4), bytes({0})}));
    struct Case {
        const char* name;
        Bytes movie;
        uint16_t id;
        uint16_t definingCode;
        uint16_t referringCode;
    };
    const Case cases[] = {
        {"init action before the sprite", movie(8, {init, sprite, tag(kShowFrame, {})}), 4,
         kDefineSprite, 59},
        {"init action after the sprite", movie(8, {sprite, init, tag(kShowFrame, {})}), 4,
         kDefineSprite, 59},
        {"placement before the shape",
         movie(8, {document_test::placeTag(3, 1), document_test::shapeTag(3), tag(kShowFrame, {})}),
         3, 2, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writer_test::OpenedMovie opened(c.movie);
        ASSERT_TRUE(opened.opened);
        CHalvane& document = opened.document;
        // FindTag must return the definition even when a referring tag with the same id comes
        // first.
        ASSERT_NE(document.FindTag(c.id), nullptr);
        EXPECT_EQ(document.FindTag(c.id)->code, c.definingCode);
        ASSERT_EQ(document.RemoveRealTag(c.id, 1, 1), 1);
        EXPECT_EQ(document.FindTag(c.id), nullptr);
        std::map<uint16_t, int> written;
        // Counts codes in the written movie: the definition must be absent and the referring tag
        // written once.
        for (const MovieTag& t : tarvo::test::movieTags(writer_test::Write(document, 0, 0, 0, 0)))
            ++written[t.code];
        EXPECT_EQ(written[c.definingCode], 0);
        EXPECT_EQ(written[c.referringCode], 1);
    }
}

TEST(ResourceEditing, RemoveByTypeMatchesUrlsWithinTheBody) {
    CHalvane document;
    CHalvane::TagVector list;
    // GetURL "http://x" with an empty target; a block too short to hold the prefix; another code.
    Bytes getUrl = concat({bytes({0x83, 11, 0}), cstring("http://x"), cstring(""), bytes({0})});
    // The list holds raw records from AllocTag; whatever is left must be freed by the caller, as
    // the last line does.
    list.push_back(CHalvane::AllocTag(kDoAction, 0, 0, getUrl.data(),
                                      static_cast<unsigned>(getUrl.size()), 0, nullptr, 0));
    Bytes shortBlock = {0x83, 1};
    list.push_back(CHalvane::AllocTag(kDoAction, 0, 0, shortBlock.data(), 2, 0, nullptr, 0));
    list.push_back(CHalvane::AllocTag(kShowFrame, 0, 0, nullptr, 0, 0, nullptr, 0));
    char prefix[] = "http://";
    // The prefix matches only the GetURL block; the short block's 0x83 has no room for a URL and
    // stays, so one tag is removed.
    EXPECT_EQ(document.RemoveRealTagByType(&list, kDoAction, prefix), 1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->length, 2u);
    // With a null prefix any DoAction matches: this call takes the short block, and the next finds
    // none and returns 0.
    EXPECT_EQ(document.RemoveRealTagByType(&list, kDoAction, nullptr), 1);
    EXPECT_EQ(document.RemoveRealTagByType(&list, kDoAction, nullptr), 0);
    ASSERT_EQ(list.size(), 1u);
    // Only the ShowFrame record remains, and it is freed here.
    CHalvane::FreeTag(list[0]);
}

TEST(ResourceEditing, SortsAndListRemovals) {
    CHalvane document;
    CHalvane::TagVector list;
    for (unsigned short id : {3, 1, 2})
        list.push_back(CHalvane::AllocTag(2, id, 0, nullptr, 0, 0, nullptr, 0));
    // Order 0 sorts ids descending (3, 2, 1) and returns 1; order 1 sorts them ascending.
    EXPECT_EQ(document.SortTags(&list, 0), 1);
    EXPECT_EQ(list[0]->characterId, 3);
    EXPECT_EQ(list[1]->characterId, 2);
    EXPECT_EQ(list[2]->characterId, 1);
    document.SortTags(&list, 1);
    EXPECT_EQ(list[0]->characterId, 1);
    tag_data_s* found = nullptr;
    unsigned category = 0;
    // Removes id 2 from the list and hands its record back through found, with its category; the
    // caller then owns and frees it.
    EXPECT_EQ(document.RemoveRealTag(&list, 2, &found, &category, 0), 1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->characterId, 2);
    EXPECT_EQ(category, CSWFInput::GetTagCategory(2));
    CHalvane::FreeTag(found);
    // An id not in the list returns 0 and sets found to null.
    EXPECT_EQ(document.RemoveRealTag(&list, 9, &found, nullptr, 1), 0);
    EXPECT_EQ(found, nullptr);
    for (tag_data_s* tag : list)
        CHalvane::FreeTag(tag);
}

Bytes EditText(uint16_t id, const std::string& text) {
    // The flags set only 0x0080, with no font bits as FontOfField reads them, so the variable name
    // "v" and the initial text follow directly.
    return tag(kDefineEditText, concat({u16le(id), document_test::rectRecord(0, 20, 0, 20),
                                        u16le(0x0080), cstring("v"), cstring(text)}));
}

Bytes SpriteWithAction(uint16_t id) {
    // A GetURL action holding "ab" twice, followed by an End action byte.
    Bytes action = concat({bytes({0x83, 6, 0}), cstring("ab"), cstring("ab"), bytes({0})});
    // Sprite with one frame: DoAction, ShowFrame, then u16le(0) as the End tag header.
    return tag(kDefineSprite, concat({u16le(id), u16le(1), tag(kDoAction, action),
                                      tag(kShowFrame, {}), u16le(0)}));
}

TEST(ResourceTexts, FindAndReplaceFollowsEachCategory) {
    Bytes source =
        movie(8, {EditText(1, "cabab"), SpriteWithAction(2),
                  tag(kExportAssets,
                      concat({u16le(2), u16le(1), cstring("abab"), u16le(2), cstring("xyzxyz")})),
                  tag(kShowFrame, {})});
    writer_test::OpenedMovie opened(source);
    ASSERT_TRUE(opened.opened);
    CHalvane& document = opened.document;
    char find[] = "ab";
    char replacement[] = "xyz";
    // In the text-field category (0x1000) only the first occurrence is replaced: "cabab" becomes
    // "cxyzab".
    EXPECT_EQ(document.ReplaceTexts(find, replacement, 0x1000), 1u);
    EXPECT_STREQ(document.GetTextFieldsNewText(document.GetTextTag(1)), "cxyzab");
    // The second name would take the first's new name: it keeps its own.
    EXPECT_EQ(document.ReplaceTexts(find, replacement, 0x4000), 1u);
    EXPECT_STREQ(document.IsExistExportAsset(1), "abab");
    char empty[] = "";
    // An empty or null find string changes nothing and returns 0, even with every category bit in
    // 0x1FFFF set.
    EXPECT_EQ(document.ReplaceTexts(empty, replacement, 0x1FFFF), 0u);
    EXPECT_EQ(document.ReplaceTexts(nullptr, replacement, 0x1FFFF), 0u);

    // Each action tag counts, changed or not, and parsing the sprite again adds no copies.
    const size_t actions = document.GetActionTagsPtr()->size();
    // The sprite's DoAction is the only action tag held.
    ASSERT_EQ(actions, 1u);
    document.ParseResourcesInSprite(document.GetSpriteTag(2));
    document.ParseResourcesInSprite(document.GetSpriteTag(2));
    EXPECT_EQ(document.GetActionTagsPtr()->size(), actions);
    char absent[] = "zz";
    // In the action category (0x10000) the result is the number of action tags, so the absent "zz"
    // still returns 1.
    EXPECT_EQ(document.ReplaceTexts(absent, replacement, 0x10000), actions);
    EXPECT_EQ(document.ReplaceTexts(find, replacement, 0x10000), actions);
    tag_data_s* copy = document.GetActionTagsPtr()->front();
    // Both "ab" strings become "xyz", each one byte longer, so the converted body is 2 bytes
    // longer than the loaded one.
    EXPECT_EQ(copy->convertedLength, copy->length + 2);
}

// The text fields of every corpus movie, each field's initial text replaced through find and
// replace: every field keeps its flags, font id, font class and height in the written movie.
TEST(ResourceTexts, FindAndReplaceKeepsTheFontOfEveryField) {
    TARVO_REQUIRE_CORPUS();
    unsigned fields = 0, withFont = 0;
    for (const char* folder : {"swf-tags", "avm1"}) {
        for (const auto& path : tarvo::test::corpusMovies(folder)) {
            const Bytes source = tarvo::test::readFile(path);
            std::map<uint16_t, FieldFont> before;
            // Each field's font part is read from the source bytes before opening, keyed by field
            // id.
            for (const MovieTag& t : tarvo::test::movieTags(source))
                if (t.code == kDefineEditText && t.body.size() >= 2)
                    before.emplace(U16(t.body, 0), FontOfField(t.body));
            if (before.empty())
                continue;
            writer_test::OpenedMovie opened(source);
            if (!opened.opened)
                continue;
            SCOPED_TRACE(path.filename().string());
            CHalvane& document = opened.document;
            unsigned changed = 0;
            for (tag_data_s* field : *document.GetTextTagsPtr()) {
                const char* text = document.GetTextFieldsText(field);
                if (!text || !*text)
                    continue;
                // The first character of the field's initial text is the find string and "#" the
                // replacement; fields whose call returns nonzero are counted.
                std::string find(text, 1);
                char replacement[] = "#";
                changed += document.ReplaceTexts(find.data(), replacement, 0x1000) > 0 ? 1 : 0;
            }
            if (changed == 0)
                continue;
            for (const MovieTag& t :
                 tarvo::test::movieTags(writer_test::Write(document, 0, 0, 0, 0))) {
                if (t.code != kDefineEditText || t.body.size() < 2)
                    continue;
                const uint16_t id = U16(t.body, 0);
                // Every field id in the written movie must also be in the source.
                ASSERT_TRUE(before.count(id)) << "field " << id;
                const FieldFont& expected = before[id];
                const FieldFont written = FontOfField(t.body);
                // The flags are compared on their own as well, so a failure shows them apart from
                // the whole font part.
                EXPECT_EQ(written.flags, expected.flags) << "field " << id;
                EXPECT_TRUE(written == expected) << "field " << id;
                ++fields;
                withFont += (expected.flags & 0x0001) ? 1 : 0;
            }
        }
    }
    std::printf("[ find and replace ] %u fields written, %u of them with a font\n", fields,
                withFont);
    // More than 20 written fields must carry HasFont, so the font id path is really covered.
    EXPECT_GT(withFont, 20u);
}

// Only a DefineButton2 holds condition actions after its sub-header; the bytes of a DefineButton
// are never read as one, even when they look like a GetURL.
TEST(ResourceTexts, ButtonsWithoutConditionActionsAreCountedAndLeftAlone) {
    Bytes button =
        concat({u16le(1), bytes({0x83, 6, 0}), cstring("ab"), cstring("ab"), bytes({0})});
    Bytes source = movie(8, {tag(7, button), tag(kShowFrame, {})});
    writer_test::OpenedMovie opened(source);
    ASSERT_TRUE(opened.opened);
    char find[] = "ab";
    char replacement[] = "xyz";
    // The button category (0x2000) still counts the button as 1 but leaves its converted body
    // unset.
    EXPECT_EQ(opened.document.ReplaceTexts(find, replacement, 0x2000), 1u);
    EXPECT_EQ(opened.document.GetButtonTag(1)->convertedBody, nullptr);
}

TEST(ResourceTexts, ExportNamesTakeEveryOccurrence) {
    // Export id 1 is named "abab", holding the find string twice.
    Bytes source = movie(8, {document_test::shapeTag(1),
                             tag(kExportAssets, concat({u16le(1), u16le(1), cstring("abab")})),
                             tag(kShowFrame, {})});
    writer_test::OpenedMovie opened(source);
    char find[] = "ab";
    char replacement[] = "xyz";
    // Export names replace every occurrence, so "abab" becomes "xyzxyz".
    EXPECT_EQ(opened.document.ReplaceTexts(find, replacement, 0x4000), 1u);
    EXPECT_STREQ(opened.document.IsExistExportAsset(1), "xyzxyz");
}

TEST(ResourceQueries, ShortBodiesAndSoundNames) {
    CHalvane document;
    // An image record whose body length is 1, too short even for an id.
    tag_data_s* image = CHalvane::AllocTag(21, 1, 0, nullptr, 1, 2, nullptr, 0);
    unsigned size = 7;
    // size starts at 7 to show that a failed lookup resets it to 0.
    EXPECT_EQ(document.GetImageData(image, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(document.IsExistImage(image, nullptr), 0);
    // A sound body of length 2 has no format byte, so no type name comes back.
    tag_data_s* sound = CHalvane::AllocTag(kDefineSound, 1, 0, nullptr, 2, 0, nullptr, 0);
    EXPECT_EQ(CHalvane::GetSoundTypeName(sound), nullptr);
    CHalvane::FreeTag(image);
    CHalvane::FreeTag(sound);

    // Flag-byte lookups: 0x3C names PCM and 0x40 names nothing; the unsigned overload names 32 MP3
    // and 256 nothing; the two-argument form gives AMR; QXF flag 13 names nothing.
    EXPECT_STREQ(CHalvane::GetSoundTypeNameBySWFFlag(0x3C), "PCM");
    EXPECT_EQ(CHalvane::GetSoundTypeNameBySWFFlag(0x40), nullptr);
    EXPECT_EQ(CHalvane::GetSoundTypeName(256u), nullptr);
    EXPECT_STREQ(CHalvane::GetSoundTypeName(32u), "MP3");
    EXPECT_STREQ(CHalvane::GetSoundTypeName(8, 1), "AMR");
    EXPECT_EQ(CHalvane::GetSoundTypeNameByQXFFlag(13), nullptr);
    unsigned total = 9;
    // An empty document reports 0 images and resets total from 9 to 0.
    EXPECT_EQ(document.GetImageCount(&total, 0), 0u);
    EXPECT_EQ(total, 0u);
}

TEST(ResourceImages, DroppingAReplacedImageReturnsToTheLoadedOne) {
    TARVO_REQUIRE_CORPUS();
    const Bytes file =
        tarvo::test::readFile(tarvo::test::corpusDir() / "swf-tags" / "DefineBitsJpeg2-MX.swf");
    writer_test::OpenedMovie opened(file);
    ASSERT_TRUE(opened.opened);
    CHalvane& document = opened.document;
    tag_data_s* image = document.GetImageTagsPtr()->front();
    const uint16_t id = image->characterId;
    // Before any replacement there is nothing to drop, so the result is 0.
    EXPECT_EQ(document.DropReplacedImage(id), 0);
    unsigned size = 0;
    unsigned char* data = document.GetImageData(image, &size);
    Bytes jpeg(data, data + size);
    // Replaces the image with its own data under code 21, which gives the record a converted body.
    ASSERT_EQ(
        document.ReplaceImageData(id, 21, jpeg.data(), size, 1, 1, 0, 0, 0, 0, nullptr, nullptr),
        1);
    EXPECT_NE(image->convertedBody, nullptr);
    // Dropping returns 1 and clears the converted body, the kTagWriteConverted flag and apiFlags
    // bits 0xC0.
    EXPECT_EQ(document.DropReplacedImage(id), 1);
    EXPECT_EQ(image->convertedBody, nullptr);
    EXPECT_EQ(image->flags & kTagWriteConverted, 0);
    EXPECT_EQ(image->apiFlags & 0xC0, 0);
}

// New image data in a code that defines no bitmap character would turn the image's record into
// another tag (JPEGTables, 8, among them) and take the character out of the movie: refused, with
// the movie as it was, into the loaded body and into the converted one alike.
TEST(ResourceImages, ImageDataOfACodeThatDefinesNoImageIsRefused) {
    TARVO_REQUIRE_CORPUS();
    const Bytes file =
        tarvo::test::readFile(tarvo::test::corpusDir() / "swf-tags" / "DefineBitsJpeg2-MX.swf");
    // Each listed code is tried with both values of the tenth argument, into the loaded body and
    // into the converted one.
    for (const uint16_t code : {8, 2, 6, 90, 0}) {
        for (const unsigned char toLoaded : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "code " << code << ", to loaded " << int{toLoaded});
            writer_test::OpenedMovie opened(file);
            ASSERT_TRUE(opened.opened);
            CHalvane& document = opened.document;
            // The movie is written before the attempt; after a refusal the record keeps code 21,
            // has no converted body and writes byte for byte the same.
            const Bytes before = writer_test::Write(document, 0, 0, 0, 8);
            tag_data_s* image = document.GetImageTagsPtr()->front();
            unsigned size = 0;
            unsigned char* data = document.GetImageData(image, &size);
            Bytes jpeg(data, data + size);
            EXPECT_EQ(document.ReplaceImageData(image->characterId, code, jpeg.data(), size, 1, 1,
                                                0, 0, 0, toLoaded, nullptr, nullptr),
                      0);
            EXPECT_EQ(image->code, 21);
            EXPECT_EQ(image->convertedBody, nullptr);
            EXPECT_EQ(writer_test::Write(document, 0, 0, 0, 8), before);
        }
    }
}

// A movie merged into itself shares its images and fonts instead of copying them.
TEST(ResourceImages, MergedImagesAndFontsEqualToHeldOnesAreShared) {
    TARVO_REQUIRE_CORPUS();
    for (const char* name : {"DefineBitsJpeg2-MX.swf", "DefineFont2-CS6.swf"}) {
        SCOPED_TRACE(name);
        const Bytes file = tarvo::test::readFile(tarvo::test::corpusDir() / "swf-tags" / name);
        writer_test::OpenedMovie opened(file);
        ASSERT_TRUE(opened.opened);
        CHalvane& document = opened.document;
        // Image and font counts are taken before the same bytes are opened again.
        const size_t images = document.GetImageTagsPtr()->size();
        const size_t fonts = document.GetFontTagsPtr()->size();
        Bytes again = file;
        // Opens the same bytes a second time with 1 as the seventh argument; afterwards the image
        // and font counts are unchanged and the reference-id map is not empty.
        ASSERT_TRUE(document.OpenBuffer(again.data(), static_cast<unsigned>(again.size()), nullptr,
                                        nullptr, nullptr, nullptr, 1, 0));
        EXPECT_EQ(document.GetImageTagsPtr()->size(), images);
        EXPECT_EQ(document.GetFontTagsPtr()->size(), fonts);
        EXPECT_FALSE(document.GetRefTagIdsPtr()->empty());
    }
}

} // namespace
