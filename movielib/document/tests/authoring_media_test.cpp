// Media authoring: event sounds from memory and from WAV and MP3 files, streamed MP3, device
// fonts and text fields, each written into a movie and read back by the independent walker.

#include "CHalvane.h"
#include "CSWFSound.h"
#include "SWFTextRecords.h"
#include "corpus.h"
#include "movie_tags.h"
#include "swf_builder.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using tarvo::test::Bytes;
using tarvo::test::concat;
using tarvo::test::movie;
using tarvo::test::MovieTag;
using tarvo::test::tag;
using tarvo::test::u16le;
using tarvo::test::u32le;

// Exercises the sound, font and text-field authoring calls of CHalvane and CSWFSound. Each test
// builds or opens a movie, adds media through the document's API, and writes it with
// writer_test::Write. It then inspects the tag bodies that tarvo::test::movieTags splits back out,
// often reopening the written bytes to check that the library reads them again. Expected layouts
// are computed here on their own terms: WalkMpeg1Layer3 finds MP3 frames by their headers, so
// DefineSound bodies and stream blocks can be compared with slices of the fixture file. Refusal
// tests capture the written bytes before the call and compare them afterwards to show that nothing
// changed.
constexpr uint16_t kDefineShape = 2;
constexpr uint16_t kShowFrame = 1;
constexpr uint16_t kDefineSound = 14;
// This code is only compared with tag_data_s::code on the document's own records. The device-sound
// tests never look for it in written output.
constexpr uint16_t kDeviceSound = 514;
constexpr uint16_t kSoundStreamBlock = 19;
constexpr uint16_t kSoundStreamHead2 = 45;
constexpr uint16_t kPlaceObject2 = 26;
constexpr uint16_t kDefineEditText = 37;
constexpr uint16_t kDefineFont2 = 48;
// These are sound-type values for AddSound and SetSoundData. The WAV-file calls here pass 0
// instead, and the AMR device file passes 16384.
constexpr uint32_t kTypePCM = 8;
constexpr uint32_t kTypeMP3 = 32;

// Climbs from this source file's directory through tests and document to movielib, then descends
// into media/sounds/tests/data. This only works where __FILE__ still names a path that exists when
// the tests run.
std::filesystem::path SoundFixture(const std::string& name) {
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "media" /
           "sounds" / "tests" / "data" / name;
}

// The deleter lets File close its stream when it goes out of scope; a std::tmpfile stream is also
// removed on close.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Gives the sound readers a FILE* holding exactly these bytes. The rewind puts the read position
// back at byte 0, since fwrite leaves it at the end.
File TempFileOf(const Bytes& bytes) {
    File file(std::tmpfile());
    std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    std::rewind(file.get());
    return file;
}

// Little-endian, as SWF stores its fields; for example the bytes 0x7F 0x06 give 0x067F = 1663.
uint16_t U16(const Bytes& body, size_t at) {
    return static_cast<uint16_t>(body[at] | body[at + 1] << 8);
}

// The low half comes from the first two bytes and the high half from the next two.
uint32_t U32(const Bytes& body, size_t at) {
    return U16(body, at) | static_cast<uint32_t>(U16(body, at + 2)) << 16;
}

// A canonical 44-byte WAV header and its samples.
Bytes Wave(uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& samples) {
    // Bytes per sample frame: two channels of 16 bits give 4, so 16 sample bytes are 4 frames.
    const uint16_t blockAlign = static_cast<uint16_t>(channels * (bits / 8));
    // The RIFF size of 36 + data counts "WAVE", the 8-byte fmt chunk header, its 16-byte body and
    // the 8-byte data header. Format tag 1 is PCM, and the byte rate is rate × blockAlign.
    return concat({Bytes{'R', 'I', 'F', 'F'}, u32le(static_cast<uint32_t>(36 + samples.size())),
                   Bytes{'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}, u32le(16), u16le(1),
                   u16le(channels), u32le(rate), u32le(rate * blockAlign), u16le(blockAlign),
                   u16le(bits), Bytes{'d', 'a', 't', 'a'},
                   u32le(static_cast<uint32_t>(samples.size())), samples});
}

// The MP3 frames of a file as a reader of the published frame header finds them: MPEG-1
// layer III only, which is what the fixture holds.
struct Mp3Frames {
    // Offset of the first sync pattern, so any bytes before it, such as a leading tag, are
    // skipped.
    size_t firstOffset = 0;
    // Byte length of each whole frame, in file order, counting from firstOffset.
    std::vector<size_t> lengths;
};

// Frame length follows the MPEG-1 layer III rule 144000 × kbps / rate, plus one byte when the
// padding bit is set. For example, 128 kbps at 44100 Hz gives 417 bytes, or 418 with padding.
Mp3Frames WalkMpeg1Layer3(const Bytes& file) {
    // Indexed by the top four bits of the third header byte; entries are in kbit/s.
    static const int kBitrates[] = {0,   32,  40,  48,  56,  64,  80, 96,
                                    112, 128, 160, 192, 224, 256, 320};
    // Indexed by bits 2–3 of the third header byte.
    static const int kRates[] = {44100, 48000, 32000};
    Mp3Frames frames;
    size_t at = 0;
    // Finds the first 0xFF followed by a byte whose top three bits are set.
    while (at + 1 < file.size() && !(file[at] == 0xFF && (file[at + 1] & 0xE0) == 0xE0))
        ++at;
    frames.firstOffset = at;
    // Accepts only headers whose second byte is 0xFA or 0xFB; the low bit is the protection flag.
    // The walk ends at the first header of any other kind, so trailing data is not counted.
    while (at + 4 <= file.size() && file[at] == 0xFF && (file[at + 1] & 0xFE) == 0xFA) {
        const int bitrate = kBitrates[file[at + 2] >> 4];
        const int rate = kRates[(file[at + 2] >> 2) & 3];
        const size_t length = 144000 * bitrate / rate + ((file[at + 2] >> 1) & 1);
        // A final frame cut short by the end of the file is left out of lengths.
        if (at + length > file.size())
            break;
        frames.lengths.push_back(length);
        at += length;
    }
    return frames;
}

// A movie opened from bytes, written as SWF and read back by the walker.
struct Authored {
    // A version-8 movie with a single ShowFrame and no characters, so ids handed out by the
    // document start at 1.
    Bytes source = movie(8, {tag(kShowFrame, {})});
    // Must stay declared after source: members initialize in declaration order, and opened reads
    // source.
    writer_test::OpenedMovie opened{source};

    CHalvane& document() { return opened.document; }

    // Writes the document at the given SWF version with the other Write arguments zero, then
    // splits the output into tags.
    std::vector<MovieTag> WrittenTags(unsigned char version = 8) {
        return tarvo::test::movieTags(writer_test::Write(document(), 0, 0, 0, version));
    }
};

// Returns the nth match (0-based) of code in written order, or nullptr when there are fewer
// matches. The && means nth is decremented only on tags with the right code.
const MovieTag* FindTag(const std::vector<MovieTag>& tags, uint16_t code, size_t nth = 0) {
    for (const MovieTag& tag : tags)
        if (tag.code == code && nth-- == 0)
            return &tag;
    return nullptr;
}

TEST(MediaAuthoring, WavMp3FontAndTextFieldReopenFromAnEmptyMovie) {
    Authored movieUnderTest;
    CHalvane& document = movieUnderTest.document();
    // Sixteen bytes of 16-bit stereo samples make four sample frames.
    const Bytes samples = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0};
    File wav = TempFileOf(Wave(2, 22050, 16, samples));
    unsigned short wavId = 0;
    ASSERT_NE(document.AddSound(wav.get(), nullptr, 0, &wavId, 0, 0, 0, 1, 0), nullptr);

    const Bytes mp3Bytes = tarvo::test::readFile(SoundFixture("mpeg1-44100-stereo.mp3"));
    ASSERT_FALSE(mp3Bytes.empty());
    File mp3 = TempFileOf(mp3Bytes);
    unsigned short mp3Id = 0;
    ASSERT_NE(document.AddSound(mp3.get(), nullptr, 0, &mp3Id, kTypeMP3, 0, 0, 1, 0), nullptr);

    char fontName[] = "Arial";
    const unsigned short fontId = document.AddBrowserFont(fontName);
    char text[] = "hello";
    tagRGBA red{255, 0, 0, 255};
    char variable[] = "field";
    char instance[] = "label";
    const unsigned short fieldId =
        document.AddTextField(text, fontName, 12, &red, _VyRect{0, 0, 100, 20}, 0, nullptr,
                              variable, nullptr, instance, nullptr, 0);
    // Ids are given out in call order from 1, because the source movie defines no character.
    EXPECT_EQ(wavId, 1);
    EXPECT_EQ(mp3Id, 2);
    EXPECT_EQ(fontId, 3);
    EXPECT_EQ(fieldId, 4);

    const std::vector<MovieTag> written = movieUnderTest.WrittenTags();
    // The sounds are expected in the order they were added: index 0 is the WAV and index 1 the
    // MP3.
    const MovieTag* pcm = FindTag(written, kDefineSound, 0);
    ASSERT_NE(pcm, nullptr);
    EXPECT_EQ(U16(pcm->body, 0), wavId);
    EXPECT_EQ(pcm->body[2], 0x3B); // uncompressed little-endian, 22 kHz, 16-bit, stereo
    // The count is per channel: 16 bytes / 4 bytes per frame = 4.
    EXPECT_EQ(U32(pcm->body, 3), samples.size() / 4);
    // The samples follow the 7-byte header (id, flags, count) unchanged.
    EXPECT_EQ(Bytes(pcm->body.begin() + 7, pcm->body.end()), samples);

    const MovieTag* mpeg = FindTag(written, kDefineSound, 1);
    ASSERT_NE(mpeg, nullptr);
    const Mp3Frames frames = WalkMpeg1Layer3(mp3Bytes);
    // More than four frames are needed, so a single-frame fixture cannot pass by accident.
    ASSERT_GT(frames.lengths.size(), 4u);
    EXPECT_EQ(mpeg->body[2], 0x2F); // MP3, 44 kHz, 16-bit, stereo, from the first frame
    // The sample count counts the samples of the frames, 1152 each.
    EXPECT_EQ(U32(mpeg->body, 3), 1152u * frames.lengths.size());
    EXPECT_EQ(U16(mpeg->body, 7), 0); // seek samples of file data
    // After the 9-byte header the body is the file from its first frame to its end. Only the bytes
    // before the first sync pattern are dropped.
    EXPECT_EQ(Bytes(mpeg->body.begin() + 9, mpeg->body.end()),
              Bytes(mp3Bytes.begin() + static_cast<long>(frames.firstOffset), mp3Bytes.end()));

    const MovieTag* font = FindTag(written, kDefineFont2);
    ASSERT_NE(font, nullptr);
    // DefineFont2 puts the id first, then a flags byte and a language byte before the name's
    // length at offset 4.
    EXPECT_EQ(U16(font->body, 0), fontId);
    EXPECT_EQ(font->body[4], 5); // the name's bytes, no NUL, as Flash stores them
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&font->body[5]), 5), "Arial");

    const MovieTag* field = FindTag(written, kDefineEditText);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(U16(field->body, 0), fieldId);
    const std::string fieldBytes(field->body.begin(), field->body.end());
    // The string is built with an explicit length of 12, so its embedded NULs are part of the
    // pattern. The variable name and the initial text must appear NUL-terminated and adjacent.
    EXPECT_NE(fieldBytes.find(std::string("field\0hello\0", 12)), std::string::npos);
    const MovieTag* place = FindTag(written, kPlaceObject2);
    ASSERT_NE(place, nullptr);
    // The field is also placed: a flags byte and a 16-bit depth come before the character id at
    // offset 3.
    EXPECT_EQ(U16(place->body, 3), fieldId);

    // The library reads them back too: the text field uses the font it found by name.
    writer_test::OpenedMovie reopened(writer_test::Write(document, 0, 0, 0, 8));
    // The written bytes must parse again before the library's own lookups are checked.
    ASSERT_TRUE(reopened.opened);
    EXPECT_EQ(reopened.document.GetSoundCount(), 2);
    // IsExistFontName returns the id of the font it finds under that name.
    EXPECT_EQ(reopened.document.IsExistFontName(fontName), fontId);
    EXPECT_STREQ(reopened.document.GetTextFieldsText(reopened.document.GetTextTag(fieldId)),
                 "hello");
}

TEST(MediaAuthoring, TextFieldFlagsFollowWhatIsGiven) {
    struct Case {
        const char* name;
        const char* text;
        uint16_t expectedFlags;
    };
    // The two expected values differ only in 0x0080, which is set when the text is not empty.
    for (const Case& c : {Case{"empty text", "", 0x1241}, Case{"with text", "a", 0x12C1}}) {
        SCOPED_TRACE(c.name);
        Authored authored;
        char fontName[] = "Verdana";
        // The field names this font again, so it is expected to reuse the font rather than add
        // one.
        const unsigned short fontId = authored.document().AddBrowserFont(fontName);
        std::string text = c.text;
        authored.document().AddTextField(text.data(), fontName, 10, nullptr, _VyRect{0, 0, 1, 1}, 0,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        const std::vector<MovieTag> written = authored.WrittenTags();
        // The existing font is used: no second one.
        EXPECT_EQ(FindTag(written, kDefineFont2, 1), nullptr);
        const MovieTag* field = FindTag(written, kDefineEditText);
        ASSERT_NE(field, nullptr);
        const Bytes& body = field->body;
        // Flags follow the id and the bounds RECT of 5 + 4 x nbits bits.
        const size_t rectBytes = (5 + 4 * (body[2] >> 3) + 7) / 8;
        EXPECT_EQ(U16(body, 2 + rectBytes), c.expectedFlags);
        // The font id follows the flags, and the font height follows the font id.
        EXPECT_EQ(U16(body, 4 + rectBytes), fontId);
        EXPECT_EQ(U16(body, 6 + rectBytes), 200); // 10 pixels in twips
    }
}

// A body in the caller's memory has no zero byte past its end: a text that runs to the end is
// not handed out as a C string, while a record's body (which has one) still gives it.
TEST(MediaAuthoring, ATextFieldsTextMustEndInsideTheCallersBuffer) {
    Authored authored;
    char fontName[] = "Verdana";
    std::string text = "hello";
    authored.document().AddTextField(text.data(), fontName, 10, nullptr, _VyRect{0, 0, 1, 1}, 0,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    const std::vector<MovieTag> written = authored.WrittenTags();
    const MovieTag* field = FindTag(written, kDefineEditText);
    ASSERT_NE(field, nullptr);
    Bytes body = field->body;
    // The written body ends with the text's terminating zero.
    ASSERT_EQ(body.back(), 0);
    // With the full length, the zero lies inside the range given, so the text is returned.
    EXPECT_STREQ(authored.document().GetTextFieldsText(body.data(), body.size()), "hello");
    EXPECT_EQ(authored.document().GetTextFieldsText(body.data(), body.size() - 1), nullptr);
}

TEST(MediaAuthoring, FontNamesLongerThanTheLengthByteAreCut) {
    Authored authored;
    // The name is longer than the single length byte of DefineFont2 can count.
    std::string name(300, 'n');
    authored.document().AddBrowserFont(name.data());
    const std::vector<MovieTag> written = authored.WrittenTags();
    const MovieTag* font = FindTag(written, kDefineFont2);
    ASSERT_NE(font, nullptr);
    // The length byte saturates at 255 rather than wrapping to 300 − 256 = 44.
    EXPECT_EQ(font->body[4], 255);
    // Five bytes before the name, the 255 name bytes, and four bytes after it; no glyph data
    // follows.
    EXPECT_EQ(font->body.size(), 5u + 255 + 4);
    // The last name byte kept is still part of the name, with no terminator stored.
    EXPECT_EQ(font->body[5 + 254], 'n');
    writer_test::OpenedMovie reopened(writer_test::Write(authored.document(), 0, 0, 0, 8));
    std::string cut(255, 'n');
    // The reopened library finds the font under the cut name, with id 1.
    EXPECT_EQ(reopened.document.IsExistFontName(cut.data()), 1);
}

TEST(MediaAuthoring, SoundsFromMemoryHaveTheirHeaderLayout) {
    struct Case {
        const char* name;
        unsigned char device;
        uint32_t type;
        uint8_t swfFlags;
        uint8_t deviceCode;
        size_t header;
        uint16_t code;
    };
    // Header sizes: DefineSound is id, flags and count (7 bytes), plus a 2-byte seek for MP3 (9).
    // Each device form is one byte longer than its DefineSound counterpart (8 and 10).
    const Case cases[] = {
        {"DefineSound MP3", 0, kTypeMP3, 0x22, 7, 9, kDefineSound},
        {"DefineSound PCM", 0, kTypePCM, 0x3A, 7, 7, kDefineSound},
        {"device sound PCM", 1, kTypePCM, 0x22, 7, 8, kDeviceSound},
        {"device sound MP3", 1, kTypeMP3, 0x22, 2, 10, kDeviceSound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHalvane document;
        // An opaque body of 100 bytes. The sample count passed is 50, and that is what the header
        // must carry.
        Bytes data(100, 0x55);
        tag_data_s* sound = document.AddSound(data.data(), 100, nullptr, 0, nullptr, c.type, 50,
                                              c.swfFlags, c.deviceCode, c.device, 80, 2, 1);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->code, c.code);
        EXPECT_EQ(sound->length, c.header + 100);
        EXPECT_EQ(sound->subHeaderSize, c.header);
        // Bit 0 of apiFlags is set on a sound added through this memory form.
        EXPECT_EQ(sound->apiFlags & 1, 1);
        const Bytes body(sound->body, sound->body + sound->length);
        // A device sound carries its device code at offset 2, straight after the id.
        if (c.device) {
            EXPECT_EQ(body[2], c.deviceCode);
        }
        if (c.type == kTypeMP3) {
            // MP3 headers end in a seek of 1663 samples, the same value the stream tests start
            // their carry from.
            EXPECT_EQ(U16(body, c.header - 2), 1663);
        }
        // The sample count sits just before the seek for MP3, or closes the header otherwise.
        EXPECT_EQ(U32(body, c.header - (c.type == kTypeMP3 ? 6 : 4)), 50u);
    }
}

// Flags whose format contradicts the layout of the body, or name a format SWF does not define,
// are refused: no sound is added or replaced, the id is not given out, the movie writes as
// before.
TEST(MediaAuthoring, MemorySoundsWhoseFlagsContradictTheirBodyAreRefused) {
    Authored authored;
    CHalvane& document = authored.document();
    Bytes data(64, 0x55);
    // A valid PCM sound held in the document, so the refused calls below have a real record to
    // replace.
    tag_data_s* held = document.AddSound(data.data(), 64, nullptr, 0, nullptr, kTypePCM, 32, 0x3A,
                                         0, 0, 100, 0, 1);
    ASSERT_NE(held, nullptr);
    // The written bytes before any refused call; they must be identical at the end.
    const Bytes before = writer_test::Write(document, 0, 0, 0, 8);
    struct Case {
        const char* name;
        uint32_t type;
        uint8_t swfFlags;
        uint8_t deviceCode;
        unsigned char device;
    };
    // The format is the top four bits of the flags byte: 0x3F names 3 and 0x2F names 2, the pairs
    // the last two calls accept. 0xFF and 0x7A name 15 and 7.
    const Case cases[] = {
        {"MP3 data under the flags of raw PCM", kTypeMP3, 0x3F, 0, 0},
        {"PCM data under MP3 flags", kTypePCM, 0x2F, 0, 0},
        {"a format SWF does not define", kTypePCM, 0xFF, 0, 0},
        {"format 7", kTypePCM, 0x7A, 0, 0},
        {"a device sound of MP3 data under another code", kTypeMP3, 0x22, 7, 1},
        {"a device sound of PCM under the MP3 code", kTypePCM, 0, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The id is preset to 7 so that any write to it by a refused call shows.
        unsigned short id = 7;
        EXPECT_EQ(document.AddSound(data.data(), 64, nullptr, 0, &id, c.type, 32, c.swfFlags,
                                    c.deviceCode, c.device, 100, 0, 1),
                  nullptr);
        EXPECT_EQ(id, 7);
        // Both memory forms of the setter must refuse, whatever the toLoaded argument.
        for (unsigned char toLoaded : {0, 1}) {
            EXPECT_EQ(document.SetSoundData(held, data.data(), 64, nullptr, 0, nullptr, c.type, 32,
                                            c.swfFlags, c.deviceCode, c.device, 100, 0, toLoaded,
                                            1),
                      nullptr);
        }
    }
    // Byte-for-byte equality shows that no refused call added, replaced or renumbered anything.
    EXPECT_EQ(writer_test::Write(document, 0, 0, 0, 8), before);
    // The formats the flags name for the layout given are taken.
    EXPECT_NE(document.AddSound(data.data(), 64, nullptr, 0, nullptr, kTypeMP3, 32, 0x2F, 0, 0, 100,
                                0, 1),
              nullptr);
    EXPECT_NE(document.AddSound(data.data(), 64, nullptr, 0, nullptr, kTypePCM, 32, 0x3F, 0, 0, 100,
                                0, 1),
              nullptr);
}

TEST(MediaAuthoring, MemoryMp3WithoutFlagsTakesTheFlagsOfItsFirstFrame) {
    const Bytes mp3 = tarvo::test::readFile(SoundFixture("mpeg1-44100-stereo.mp3"));
    ASSERT_FALSE(mp3.empty());
    CHalvane document;
    Bytes data = mp3;
    // Passing flags 0 asks the document to derive them from the data.
    tag_data_s* sound = document.AddSound(data.data(), static_cast<unsigned>(data.size()), nullptr,
                                          0, nullptr, kTypeMP3, 0, 0, 0, 0, 100, 0, 1);
    ASSERT_NE(sound, nullptr);
    // The same flags the file form produced for this fixture.
    EXPECT_EQ(sound->body[2], 0x2F);
}

TEST(MediaAuthoring, SoundIdsNameSoundsOnlyAndRaiseTheNextId) {
    Bytes source = movie(
        8, {tag(kDefineShape, concat({u16le(1), Bytes{0x00, 0, 0, 0}})), tag(kShowFrame, {})});
    writer_test::OpenedMovie opened(source);
    CHalvane& document = opened.document;
    Bytes data(10, 1);
    unsigned short shapeId = 1;
    // Naming the shape's id is refused, and the shape keeps its record.
    EXPECT_EQ(document.AddSound(data.data(), 10, nullptr, 0, &shapeId, kTypePCM, 10, 0x3A, 0, 0,
                                100, 0, 1),
              nullptr);
    EXPECT_EQ(document.GetTag(1)->code, kDefineShape);

    // 40 is above any id in use, so taking it moves the next free id past it, to 41.
    unsigned short high = 40;
    tag_data_s* sound =
        document.AddSound(data.data(), 10, nullptr, 0, &high, kTypePCM, 10, 0x3A, 0, 0, 100, 0, 1);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->characterId, 40);
    EXPECT_EQ(document.GetNextId(), 41);

    // The same id again replaces that sound's body: the memory form follows toLoaded.
    Bytes other(12, 2);
    // With no record given, the id picks the sound, and the record found is returned.
    tag_data_s* again = document.SetSoundData(nullptr, other.data(), 12, nullptr, 0, &high,
                                              kTypePCM, 12, 0x3A, 0, 0, 90, 0, 0, 1);
    EXPECT_EQ(again, sound);
    // 17 is the 7-byte header plus the first 10 data bytes.
    EXPECT_EQ(sound->length, 17u);          // the loaded body stays
    // 19 is the 7-byte header plus the 12 new bytes.
    EXPECT_EQ(sound->convertedLength, 19u); // the new one is the converted body
}

TEST(MediaAuthoring, ConvertedSoundBodiesAreWrittenAndOwned) {
    Authored authored;
    CHalvane& document = authored.document();
    Bytes data(10, 1);
    tag_data_s* sound = document.AddSound(data.data(), 10, nullptr, 0, nullptr, kTypePCM, 10, 0x3A,
                                          0, 0, 100, 0, 1);
    ASSERT_NE(sound, nullptr);
    Bytes replacement(6, 9);
    // toLoaded 0 sends the new body to the converted form rather than over the loaded one.
    ASSERT_EQ(document.SetSoundData(sound, replacement.data(), 6, nullptr, 0, nullptr, kTypePCM, 6,
                                    0x3A, 0, 0, 50, 0, 0, 1),
              sound);
    EXPECT_EQ(sound->flags & (kTagOwnsConvertedBody | kTagWriteConverted),
              kTagOwnsConvertedBody | kTagWriteConverted);
    const std::vector<MovieTag> tags = authored.WrittenTags();
    const MovieTag* written = FindTag(tags, kDefineSound);
    ASSERT_NE(written, nullptr);
    // The writer emits the converted body: a 7-byte header plus the 6 replacement bytes, ending
    // with their value 9.
    EXPECT_EQ(written->body.size(), 13u);
    EXPECT_EQ(written->body[12], 9);
}

TEST(MediaAuthoring, FileSoundsRefuseWhatTheyCannotRead) {
    const Bytes samples(8, 0);
    struct Case {
        const char* name;
        Bytes file;
        long position;
    };
    const Case cases[] = {
        {"no channels", Wave(0, 22050, 16, samples), 0},
        {"samples under 8 bits", Wave(1, 22050, 4, samples), 0},
        {"not a WAV file", Bytes(40, 'x'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHalvane document;
        File file = TempFileOf(c.file);
        EXPECT_EQ(document.AddSound(file.get(), nullptr, 0, nullptr, 0, 0, 0, 1, 0), nullptr);
        // A refusal leaves the document with no sound record.
        EXPECT_EQ(document.GetSoundCount(), 0);
    }
    // A device sound file read from a position past its start comes up short.
    CHalvane document;
    // A 64-byte device file, read with sound type 16384.
    File device = TempFileOf(Bytes(64, 3));
    std::fseek(device.get(), 10, SEEK_SET);
    EXPECT_EQ(document.AddSound(device.get(), nullptr, 0, nullptr, 16384, 0, 1, 1, 0), nullptr);
    // The same file read from its start is accepted.
    std::rewind(device.get());
    tag_data_s* amr = document.AddSound(device.get(), nullptr, 0, nullptr, 16384, 0, 1, 1, 0);
    ASSERT_NE(amr, nullptr);
    EXPECT_EQ(amr->code, kDeviceSound);
    EXPECT_EQ(amr->body[2], 8); // AMR's device code
    // The recorded sample count equals the file's 64 bytes here.
    EXPECT_EQ(amr->sampleCount, 64u);
}

TEST(MediaAuthoring, FileFormReplacesTheLoadedBodyOfTheSoundItsIdNames) {
    CHalvane document;
    Bytes data(10, 1);
    unsigned short id = 0;
    tag_data_s* sound =
        document.AddSound(data.data(), 10, nullptr, 0, &id, kTypePCM, 10, 0x3A, 0, 0, 100, 0, 1);
    ASSERT_NE(sound, nullptr);
    // Mono 8-bit gives a block align of 1, so the three bytes are three samples.
    File wav = TempFileOf(Wave(1, 11025, 8, Bytes{10, 20, 30}));
    // The id picks the sound, and with toLoaded 1 the file's samples replace the loaded body.
    EXPECT_EQ(document.SetSoundData(wav.get(), nullptr, nullptr, 0, &id, 0, 0, 0, 0, 1, 0), sound);
    // Seven header bytes plus three samples, the last of which is 30 at offset 9.
    EXPECT_EQ(sound->length, 10u);
    EXPECT_EQ(sound->body[9], 30);
    // No converted body was made.
    EXPECT_EQ(sound->convertedLength, 0u);
}

// 44100 Hz at 12 frames per second: 3675 samples per movie frame, and the first block owes
// 3675 + 1663 = 5338 samples, which takes 4 frames of 1152 and leaves 730.
TEST(MediaAuthoring, Mp3StreamsCutWholeFramesIntoBlocks) {
    const Bytes mp3Bytes = tarvo::test::readFile(SoundFixture("mpeg1-44100-stereo.mp3"));
    ASSERT_FALSE(mp3Bytes.empty());
    const Mp3Frames frames = WalkMpeg1Layer3(mp3Bytes);
    Authored authored;
    CHalvane& document = authored.document();
    File mp3 = TempFileOf(mp3Bytes);
    // The head call returns 1 for this fixture, and each block call below returns 0.
    EXPECT_EQ(document.AddSoundStreamHead(mp3.get(), 1, 12.0f, 0.0f), 1u);
    const unsigned blocks = 3;
    for (unsigned block = 0; block < blocks; ++block)
        EXPECT_EQ(document.AddSoundStreamBlock(), 0u);

    const std::vector<MovieTag> written = authored.WrittenTags();
    const MovieTag* head = FindTag(written, kSoundStreamHead2);
    ASSERT_NE(head, nullptr);
    // Bytes 2–3 hold 0x0E5B = 3675 samples per block, and bytes 4–5 hold 0x067F = 1663 as the
    // initial seek. Byte 1 repeats the MP3 flags of the DefineSound test.
    EXPECT_EQ(head->body, (Bytes{0x0F, 0x2F, 0x5B, 0x0E, 0x7F, 0x06}));
    size_t at = frames.firstOffset;
    size_t frame = 0;
    // The carry into the first block is the head's seek.
    int delay = 1663;
    for (unsigned block = 0; block < blocks; ++block) {
        SCOPED_TRACE(block);
        const MovieTag* written_block = FindTag(written, kSoundStreamBlock, block);
        ASSERT_NE(written_block, nullptr);
        int owed = 3675 + delay;
        size_t taken = 0, bytes = 0;
        // Frames are taken while more than one frame is owed. For block 0: 5338 → 4186 → 3034 →
        // 1882 → 730, so four frames are taken.
        while (owed > 1152) {
            bytes += frames.lengths[frame + taken++];
            owed -= 1152;
        }
        EXPECT_EQ(U16(written_block->body, 0), 1152 * taken);
        // Each block's seek is what the previous block left owed.
        EXPECT_EQ(U16(written_block->body, 2), delay);
        EXPECT_EQ(Bytes(written_block->body.begin() + 4, written_block->body.end()),
                  Bytes(mp3Bytes.begin() + static_cast<long>(at),
                        mp3Bytes.begin() + static_cast<long>(at + bytes)));
        if (block == 0) {
            EXPECT_EQ(taken, 4u);
            EXPECT_EQ(owed, 730);
        }
        // The next block resumes where this one's bytes and frames ended.
        at += bytes;
        frame += taken;
        delay = owed;
    }
}

// A stream that runs out rewinds, and the next block starts again from its first frame; a
// block's seek samples never pass the samples it carries, so a block without frames skips
// nothing and no seek runs out of its signed 16 bits.
TEST(MediaAuthoring, AUsedUpMp3StreamStartsAgainFromItsFirstFrame) {
    const Bytes fixture = tarvo::test::readFile(SoundFixture("mpeg1-44100-stereo.mp3"));
    ASSERT_FALSE(fixture.empty());
    const Mp3Frames all = WalkMpeg1Layer3(fixture);
    // Only ten frames, so the stream runs out well within sixteen blocks.
    constexpr size_t kFrames = 10;
    ASSERT_GE(all.lengths.size(), kFrames);
    std::vector<Bytes> frames;
    // Slices out the first ten whole frames, using the offsets found by the walker.
    for (size_t i = 0, at = all.firstOffset; i < kFrames; at += all.lengths[i++])
        frames.emplace_back(fixture.begin() + static_cast<long>(at),
                            fixture.begin() + static_cast<long>(at + all.lengths[i]));
    Authored authored;
    CHalvane& document = authored.document();
    Bytes stream;
    for (const Bytes& frame : frames)
        stream.insert(stream.end(), frame.begin(), frame.end());
    File mp3 = TempFileOf(stream);
    ASSERT_EQ(document.AddSoundStreamHead(mp3.get(), 1, 12.0f, 0.0f), 1u);
    constexpr unsigned kBlocks = 16;
    for (unsigned block = 0; block < kBlocks; ++block)
        document.AddSoundStreamBlock();

    const std::vector<MovieTag> written = authored.WrittenTags();
    // 3675 samples per movie frame are owed; a block takes 1152-sample frames while more than
    // one frame is owed, and stops where the stream runs out.
    size_t next = 0;
    int carried = 1663;
    std::vector<size_t> framesPerBlock;
    for (unsigned block = 0; block < kBlocks; ++block) {
        SCOPED_TRACE(block);
        const MovieTag* record = FindTag(written, kSoundStreamBlock, block);
        ASSERT_NE(record, nullptr);
        int owed = 3675 + carried;
        Bytes expected;
        size_t taken = 0;
        // When the frames are used up, the model rewinds to frame 0 and ends the block with what
        // it has taken; the amount owed carries over.
        while (owed > 1152) {
            if (next == kFrames) {
                next = 0;
                break;
            }
            expected.insert(expected.end(), frames[next].begin(), frames[next].end());
            ++next;
            ++taken;
            owed -= 1152;
        }
        const uint16_t sampleCount = U16(record->body, 0);
        const auto seek = static_cast<int16_t>(U16(record->body, 2));
        EXPECT_EQ(sampleCount, 1152 * taken);
        // For example, block 6 takes no frame, so its seek is 0 even though 673 samples were
        // carried. Block 7 then owes 3675 + 4348 = 8023 samples and takes six frames.
        EXPECT_EQ(seek, std::min<int>(carried, sampleCount));
        EXPECT_GE(seek, 0);
        EXPECT_EQ(Bytes(record->body.begin() + 4, record->body.end()), expected);
        framesPerBlock.push_back(taken);
        carried = owed;
    }
    // The pattern repeats because the ten-frame stream is used up and restarts.
    EXPECT_EQ(framesPerBlock,
              (std::vector<size_t>{4, 3, 3, 4, 3, 3, 0, 6, 4, 0, 6, 3, 1, 6, 3, 1}));
}

TEST(MediaAuthoring, StreamLengthIsMeasuredFilledOrRefusedByCapacity) {
    const Bytes mp3Bytes = tarvo::test::readFile(SoundFixture("mpeg1-44100-stereo.mp3"));
    ASSERT_FALSE(mp3Bytes.empty());
    const Mp3Frames frames = WalkMpeg1Layer3(mp3Bytes);
    // The first block takes four frames, as traced in the stream test: 5338 samples owed.
    const size_t firstBlock =
        frames.lengths[0] + frames.lengths[1] + frames.lengths[2] + frames.lengths[3];
    Authored authored;
    CHalvane& document = authored.document();
    File mp3 = TempFileOf(mp3Bytes);
    document.AddSoundStreamHead(mp3.get(), 1, 12.0f, 0.0f);
    // With no buffer, the call only measures the block's length in bytes.
    EXPECT_EQ(document.GetStreamSoundLength(nullptr), firstBlock);
    std::vector<uint8_t> small(firstBlock - 1);
    // One byte too few: nothing is written and 0 is returned.
    EXPECT_EQ(document.GetStreamSoundLength(small.data(), static_cast<unsigned>(small.size())), 0u);
    // The one-argument form with a buffer returns 0 as well.
    EXPECT_EQ(document.GetStreamSoundLength(small.data()), 0u);
    std::vector<uint8_t> room(firstBlock + 100, 0xEE);
    EXPECT_EQ(document.GetStreamSoundLength(room.data(), static_cast<unsigned>(room.size())),
              firstBlock);
    EXPECT_EQ(Bytes(room.begin(), room.begin() + static_cast<long>(firstBlock)),
              Bytes(mp3Bytes.begin() + static_cast<long>(frames.firstOffset),
                    mp3Bytes.begin() + static_cast<long>(frames.firstOffset + firstBlock)));
    // The 0xEE filler just past the block is untouched, so exactly firstBlock bytes were written.
    EXPECT_EQ(room[firstBlock], 0xEE);
}

TEST(MediaAuthoring, Mp3BlockWritersNeverPassTheirCapacity) {
    const Bytes mp3Bytes = tarvo::test::readFile(SoundFixture("mpeg1-44100-stereo.mp3"));
    ASSERT_FALSE(mp3Bytes.empty());
    const Mp3Frames frames = WalkMpeg1Layer3(mp3Bytes);
    File mp3 = TempFileOf(mp3Bytes);
    CSWFSound sound;
    // Positions the stream at the first frame header, skipping whatever comes before it.
    std::fseek(mp3.get(), static_cast<long>(frames.firstOffset), SEEK_SET);
    std::vector<uint8_t> frame(frames.lengths[0] - 1);
    // The capacity is one byte short of the frame, so the call returns -2.
    EXPECT_EQ(sound.GoNextMP3Frame(mp3.get(), frame.data(), static_cast<uint32_t>(frame.size())),
              -2);
    // The refused read leaves the file position where it was.
    EXPECT_EQ(std::ftell(mp3.get()), static_cast<long>(frames.firstOffset));

    std::rewind(mp3.get());
    sound.SetStreamFilePtr(mp3.get());
    // Sets up the stream state, at 12 frames per second, that FillStreamBlock_mp3 reads from.
    ASSERT_NE(sound.GetStreamFlagFromMp3File(mp3.get(), 12.0f, 0.0f), 0);
    const size_t twoFrames = frames.lengths[0] + frames.lengths[1];
    std::vector<uint8_t> block(twoFrames + 10);
    // Room for two frames plus ten bytes takes exactly two whole frames and no part of a third.
    EXPECT_EQ(sound.FillStreamBlock_mp3(block.data(), static_cast<uint32_t>(block.size())),
              twoFrames);
    EXPECT_EQ(sound.GetNumSamples(), 2 * 1152);
    EXPECT_FALSE(sound.IsFinished());
}

TEST(MediaAuthoring, FontsForDeviceOnlyAndTextFieldsOfOldVersionsKeepTheirBytes) {
    CHalvane document;
    char name[] = "Arial";
    // AddFont with 0 returns 0 and adds no font record.
    EXPECT_EQ(document.AddFont(name, 0), 0);
    EXPECT_TRUE(document.GetFontTagsPtr()->empty());
    // Version 5 output, under which the field below keeps its text bytes as given.
    document.SetOutputVersion(5);
    char text[] = "caf\xE9";
    const unsigned short id = document.AddTextField(text, name, 10, nullptr, _VyRect{0, 0, 1, 1}, 0,
                                                    nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    // The field's font is created by this call, so a font record exists afterwards.
    tag_data_s* field = document.GetTextTag(id);
    ASSERT_NE(field, nullptr);
    // The last five bytes are the four text bytes, with 0xE9 unchanged, followed by the
    // terminating zero.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field->body + field->length - 5)),
              std::string("caf\xE9"));
    // The font of a version-5 output has no wide codes.
    EXPECT_EQ(document.GetFontTagsPtr()->front()->body[2], 0);
}

// A WAV file of any format tag, with the 40-byte extensible fmt chunk when a sub-format is
// given.
Bytes WaveOf(uint16_t formatTag, uint16_t channels, uint32_t rate, uint16_t bits,
             const Bytes& samples, uint16_t subFormat = 0) {
    // Bits are rounded up to whole bytes, so 4-bit samples take one byte per channel.
    const uint16_t blockAlign = static_cast<uint16_t>(channels * ((bits + 7) / 8));
    Bytes fmt = concat({u16le(formatTag), u16le(channels), u32le(rate), u32le(rate * blockAlign),
                        u16le(blockAlign), u16le(bits)});
    // The extension is 22 bytes: valid bits, a zero channel mask, then the sub-format. Its code
    // fills the first two bytes and fourteen fixed bytes follow, giving the 40-byte fmt chunk.
    if (subFormat)
        fmt = concat({fmt, u16le(22), u16le(bits), u32le(0), u16le(subFormat),
                      Bytes{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38,
                            0x9B, 0x71}});
    const Bytes body = concat(
        {Bytes{'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}, u32le(static_cast<uint32_t>(fmt.size())),
         fmt, Bytes{'d', 'a', 't', 'a'}, u32le(static_cast<uint32_t>(samples.size())), samples});
    // The RIFF size counts everything after itself, starting with "WAVE".
    return concat({Bytes{'R', 'I', 'F', 'F'}, u32le(static_cast<uint32_t>(body.size())), body});
}

constexpr uint16_t kWavePcm = 1;
constexpr uint16_t kWaveExtensible = 0xFFFE;

// Each rate SWF names takes its own two rate bits; the sample count is per channel.
TEST(MediaAuthoring, WavSoundsTakeTheRateBitsOfTheirOwnRate) {
    // With 24 sample bytes, the count is 24 / (channels × bytes per sample); for example, stereo
    // 16-bit gives 6.
    const Bytes samples(24, 0x40);
    const struct {
        uint32_t rate;
        uint16_t channels, bits, formatTag, subFormat;
        uint8_t flags;
        uint32_t sampleCount;
    } rows[] = {
        {5512, 1, 8, kWavePcm, 0, 0x30, 24},          {5513, 2, 16, kWavePcm, 0, 0x33, 6},
        {11025, 1, 16, kWavePcm, 0, 0x36, 12},        {22050, 2, 8, kWavePcm, 0, 0x39, 12},
        {44100, 2, 16, kWavePcm, 0, 0x3F, 6},         {5500, 1, 8, kWavePcm, 0, 0x30, 24},
        {44100, 1, 16, kWaveExtensible, 1, 0x3E, 12},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.rate << " Hz, " << row.channels << " x " << row.bits
                                        << " bits, tag " << row.formatTag);
        Authored authored;
        File wav = TempFileOf(
            WaveOf(row.formatTag, row.channels, row.rate, row.bits, samples, row.subFormat));
        unsigned short id = 0;
        ASSERT_NE(authored.document().AddSound(wav.get(), nullptr, 0, &id, 0, 0, 0, 1, 0), nullptr);
        const std::vector<MovieTag> written = authored.WrittenTags();
        const MovieTag* sound = FindTag(written, kDefineSound);
        ASSERT_NE(sound, nullptr);
        ASSERT_EQ(sound->body.size(), 7u + samples.size());
        EXPECT_EQ(U16(sound->body, 0), id);
        EXPECT_EQ(sound->body[2], row.flags);
        EXPECT_EQ(U32(sound->body, 3), row.sampleCount);
    }
}

// A file that DefineSound cannot hold as it is adds nothing: the movie writes as before.
TEST(MediaAuthoring, SoundFilesDefineSoundCannotHoldAreRefused) {
    // The source movie for these cases comes from the test corpus.
    TARVO_REQUIRE_CORPUS();
    const Bytes samples(48, 0x40);
    const struct {
        const char* name;
        Bytes file;
        uint32_t soundType;
    } rows[] = {
        {"48 kHz", WaveOf(kWavePcm, 1, 48000, 16, samples), 0},
        {"32 kHz", WaveOf(kWavePcm, 2, 32000, 16, samples), 0},
        {"8 kHz", WaveOf(kWavePcm, 1, 8000, 8, samples), 0},
        {"24-bit samples", WaveOf(kWavePcm, 1, 22050, 24, samples), 0},
        {"32-bit samples", WaveOf(kWavePcm, 1, 22050, 32, samples), 0},
        {"float samples", WaveOf(3, 1, 22050, 32, samples), kTypePCM},
        {"four channels", WaveOf(kWavePcm, 4, 22050, 16, samples), 0},
        {"IMA ADPCM coding", WaveOf(0x11, 1, 22050, 4, samples), 0},
        {"MS ADPCM coding", WaveOf(2, 2, 22050, 4, samples), 0},
        {"extensible float", WaveOf(kWaveExtensible, 2, 44100, 32, samples, 3), 0},
        {"no MPEG audio frame", Bytes(600, 'x'), kTypeMP3},
        {"an ID3 tag and no frame",
         concat({Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 10}, Bytes(300, 0)}), kTypeMP3},
    };
    // A movie that already holds one sound, which ReplaceSound is given as its target.
    const Bytes source =
        tarvo::test::readFile(tarvo::test::corpusDir() / "swf-tags" / "DefineSound.swf");
    ASSERT_FALSE(source.empty());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writer_test::OpenedMovie opened(source);
        CHalvane& document = opened.document;
        ASSERT_NE(opened.opened, 0u);
        ASSERT_EQ(document.GetSoundCount(), 1);
        tag_data_s* held = document.GetSoundTagsPtr()->front();
        const Bytes before = writer_test::Write(document, 0, 0, 0, 8);
        // Every row must be refused whether or not the ADPCM argument is set.
        for (unsigned char adpcm : {0, 1}) {
            File file = TempFileOf(row.file);
            unsigned short id = 7;
            EXPECT_EQ(document.AddSound(file.get(), nullptr, 0, &id, row.soundType, 0, 0, 1, adpcm),
                      nullptr);
            EXPECT_EQ(id, 7);
            // AddSound read from the file, so it is rewound before ReplaceSound reads it again.
            std::rewind(file.get());
            EXPECT_EQ(document.ReplaceSound(held, file.get(), row.soundType, 0, 0, 1, adpcm),
                      nullptr);
        }
        // The document writes exactly as it did before any call.
        EXPECT_EQ(writer_test::Write(document, 0, 0, 0, 8), before);
    }
}

// Only a sound record takes a sound: an image or a shape handed in is refused and stays as
// it was, whichever form of the setter is called.
TEST(MediaAuthoring, SoundSettersRefuseRecordsThatAreNoSound) {
    TARVO_REQUIRE_CORPUS();
    const Bytes wave = Wave(1, 22050, 16, Bytes(16, 1));
    Bytes data(10, 1);
    for (const char* name : {"DefineBitsJpeg2-MX.swf", "DefineShape.swf"}) {
        SCOPED_TRACE(name);
        const Bytes source = tarvo::test::readFile(tarvo::test::corpusDir() / "swf-tags" / name);
        ASSERT_FALSE(source.empty());
        writer_test::OpenedMovie opened(source);
        CHalvane& document = opened.document;
        ASSERT_NE(opened.opened, 0u);
        tag_data_s* character = nullptr;
        for (tag_data_s* tag : *document.GetTagsPtr())
            if (tag->code == 21 || tag->code == kDefineShape) {
                character = tag;
                break;
            }
        ASSERT_NE(character, nullptr);
        const uint16_t code = character->code;
        const Bytes before = writer_test::Write(document, 0, 0, 0, 8);
        // Every form of the setter is tried with both toLoaded values.
        for (unsigned char toLoaded : {0, 1}) {
            File file = TempFileOf(wave);
            EXPECT_EQ(document.ReplaceSound(character, file.get(), 0, 0, 0, toLoaded, 0), nullptr);
            std::rewind(file.get());
            EXPECT_EQ(document.SetSoundData(file.get(), character, nullptr, 0, nullptr, 0, 0, 0,
                                            toLoaded, 1, 0),
                      nullptr);
            EXPECT_EQ(document.SetSoundData(character, data.data(), 10, nullptr, 0, nullptr,
                                            kTypePCM, 10, 0x3A, 0, 0, 100, 0, toLoaded, 1),
                      nullptr);
        }
        // The record's code is unchanged, so it was not turned into a sound.
        EXPECT_EQ(character->code, code);
        EXPECT_EQ(document.GetSoundCount(), 0);
        EXPECT_EQ(writer_test::Write(document, 0, 0, 0, 8), before);
    }
}

// Reading a block ahead, measured or filled, leaves the stream as it was: the blocks written
// afterwards are those of a stream that nobody read ahead.
TEST(MediaAuthoring, ReadingABlockAheadLeavesTheStreamAsItWas) {
    const Bytes mp3Bytes = tarvo::test::readFile(SoundFixture("mpeg1-44100-stereo.mp3"));
    ASSERT_FALSE(mp3Bytes.empty());
    // Builds three blocks of one stream, optionally reading each block ahead first, and returns
    // the written tags.
    auto blocks = [&](bool readAhead) {
        Authored authored;
        CHalvane& document = authored.document();
        File mp3 = TempFileOf(mp3Bytes);
        document.AddSoundStreamHead(mp3.get(), 1, 12.0f, 0.0f);
        std::vector<uint8_t> room(8192);
        for (int block = 0; block < 3; ++block) {
            if (readAhead) {
                // Measures, then fills, then measures again. Both measurements must agree with the
                // fill, so neither read moves the stream.
                const unsigned measured = document.GetStreamSoundLength(nullptr);
                EXPECT_NE(measured, 0u);
                EXPECT_EQ(
                    document.GetStreamSoundLength(room.data(), static_cast<unsigned>(room.size())),
                    measured);
                EXPECT_EQ(document.GetStreamSoundLength(nullptr), measured);
            }
            document.AddSoundStreamBlock();
        }
        return authored.WrittenTags();
    };
    const std::vector<MovieTag> plain = blocks(false);
    const std::vector<MovieTag> readAhead = blocks(true);
    for (size_t block = 0; block < 3; ++block) {
        SCOPED_TRACE(block);
        const MovieTag* expected = FindTag(plain, kSoundStreamBlock, block);
        const MovieTag* written = FindTag(readAhead, kSoundStreamBlock, block);
        ASSERT_NE(expected, nullptr);
        ASSERT_NE(written, nullptr);
        // Each block carries frame data beyond its 4-byte header, so matching blocks cannot both
        // be empty.
        EXPECT_GT(expected->body.size(), 4u);
        EXPECT_EQ(written->body, expected->body);
    }
}

} // namespace
