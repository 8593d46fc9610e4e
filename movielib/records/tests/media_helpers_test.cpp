/*
 * Covers the media and text helpers of CSWFInput and the zlib helpers of CSWFOutput. The topics
 * are image type names and checks, the choice of converted image type, device image magics, bitmap
 * tag headers, sound flag decoding, WAV header parsing and building, compression round trips,
 * search and replace, and export-name lookup. Most tests are table-driven and preset outputs to
 * values such as 0xEE or 9, so a field the code never wrote shows up as that value.
 */
#include "CSWFInput.h"
#include "CSWFOutput.h"

#include "case_rows.h"
#include "swf_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using tarvo::test::Bytes;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::cstring;
using tarvo::test::u16le;
using tarvo::test::u32le;

TEST(ImageTypes, NamesAndChecks) {
    // Unknown types such as 21 and 207 get an empty string, never a null pointer, since
    // EXPECT_STREQ compares the text.
    const std::pair<int, const char*> names[] = {{1, "24 Bit"},       {3, "16 Bit"},
                                                 {11, "16 Bit(3.1)"}, {21, ""},
                                                 {22, "Lossy(qxf)"},  {101, "Lossy(swf)"},
                                                 {102, "Lossless"},   {204, "GLES DXT NVIDIA"},
                                                 {206, "GLES PVRTC"}, {207, ""}};
    for (auto [type, name] : names)
        EXPECT_STREQ(CSWFInput::GetImageTypeName(type), name) << type;

    struct Case {
        unsigned type;
        uint8_t result, isDevice, kind, mode, quality;
    };
    // For accepted device types the code sets quality to 3; for 101 and 102 quality stays at its
    // preset 9. Rejected types leave isDevice and kind at 0xEE, but mode is still set to 5.
    const Case cases[] = {{1, 1, 1, 2, 5, 3},       {2, 1, 1, 2, 2, 3},
                          {11, 1, 1, 2, 1, 3},      {22, 1, 1, 1, 5, 3},
                          {101, 1, 0, 1, 5, 9},     {102, 1, 0, 2, 5, 9},
                          {203, 1, 1, 2, 5, 3},     {21, 0, 0xEE, 0xEE, 5, 9},
                          {0, 0, 0xEE, 0xEE, 5, 9}, {70000, 0, 0xEE, 0xEE, 5, 9}};
    for (const Case& c : cases) {
        uint8_t isDevice = 0xEE, kind = 0xEE, quality = 9, mode = 0;
        EXPECT_EQ(CSWFInput::CheckImageType(c.type, &isDevice, &kind, &quality, &mode), c.result)
            << c.type;
        EXPECT_EQ(isDevice, c.isDevice) << c.type;
        EXPECT_EQ(kind, c.kind) << c.type;
        EXPECT_EQ(mode, c.mode) << c.type;
        EXPECT_EQ(quality, c.quality) << c.type;
    }
}

TEST(ImageTypes, ConvertedTypeChoice) {
    struct Case {
        const char* name;
        uint16_t code;
        uint8_t mask;
        int8_t toQXF;
        uint8_t version;
        uint8_t imageType;
        unsigned result, chosen;
        uint8_t compressionKind;
        uint16_t pair;
    };
    // For lossless to QXF the version picks the type: 1 gives 11 with kind 1, 2 gives 2 with kind
    // 2, and 0 gives 3 with kind 2. A zero mask returns 0 and chooses nothing.
    const Case cases[] = {
        {"JPEG2 to QXF", 21, 3, 1, 8, 0, 1, 22, 0, 513},
        {"JPEG2 to SWF", 21, 3, 0, 8, 0, 1, 101, 0, 513},
        {"lossless to QXF 1", 20, 3, 1, 1, 0, 1, 11, 1, 570},
        {"lossless to QXF 2", 20, 3, 1, 2, 0, 1, 2, 2, 570},
        {"lossless to QXF 0", 20, 3, 1, 0, 0, 1, 3, 2, 570},
        {"lossless to SWF", 20, 3, 0, 1, 0, 1, 102, 0, 570},
        {"lossless, chosen type", 36, 3, 1, 8, 11, 1, 11, 1, 570},
        {"lossless, GLES", 36, 3, 1, 8, 201, 1, 201, 2, 570},
        {"lossy to lossless", 21, 2, 1, 8, 0, 1, 3, 2, 513},
        {"lossy keeps kind", 21, 0x10, 1, 8, 0, 1, 22, 0, 513},
        {"lossless keeps kind", 20, 0x10, 0, 8, 0, 1, 102, 0, 570},
        {"lossless to lossy", 20, 1, 1, 8, 0, 1, 22, 0, 570},
        {"no mask", 21, 0, 1, 8, 0, 0, 0, 0, 0},
        {"lossy, lossy not asked", 21, 4, 1, 8, 0, 0, 0, 0, 513},
    };
    CSWFInput in;
    for (const Case& c : cases) {
        // The 0xFFFF preset shows whether pair was written; it is checked only when a mask is
        // given.
        uint16_t pair = 0xFFFF;
        uint8_t kind = 0;
        unsigned chosen = 0;
        EXPECT_EQ(in.GetImageConvertTag(c.code, 0, 1, &pair, c.mask, c.toQXF, c.version,
                                        c.imageType, &kind, &chosen),
                  c.result)
            << c.name;
        EXPECT_EQ(chosen, c.chosen) << c.name;
        EXPECT_EQ(kind, c.compressionKind) << c.name;
        if (c.mask) {
            EXPECT_EQ(pair, c.pair) << c.name;
        }
    }
}

TEST(ImageTypes, NewImageFormatFollowsAMatchingConvertedBody) {
    CSWFInput in;
    uint8_t converted[1] = {};
    tag_data_s tag{};
    tag.code = 20;
    tag.convertedCode = 570;
    tag.convertedBody = converted;
    tag.convertedType = 3;
    uint16_t newCode = 0, pair = 0;
    uint8_t kind = 9;
    unsigned chosen = 0;
    // The tag already carries a converted body of code 570 and type 3, so that result is taken:
    // newCode 570, chosen 3, and pair set to the tag's own code 20.
    EXPECT_EQ(in.GetNewImageFormat(&tag, 1, 8, 3, 0, 3, &newCode, &pair, &kind, &chosen), 1);
    EXPECT_EQ(newCode, 570);
    EXPECT_EQ(chosen, 3u);
    EXPECT_EQ(pair, 20);
}

TEST(ImageTypes, DeviceMagics) {
    CSWFInput in;
    const std::pair<const char*, uint8_t> magics[] = {
        {"VYI", 22}, {"VYR", 22}, {"LOL", 11}, {"UCL", 3}, {"JPG", 0}};
    for (auto [magic, type] : magics) {
        uint8_t data[4] = {};
        std::memcpy(data, magic, 3);
        EXPECT_EQ(in.GetImageSubType(data), type) << magic;
    }
    uint8_t bindct[13] = {'V', 'Y', 'I', 2, 0x01, 0x02, 0x00, 0x30, 0, 0, 0, 0, 77};
    uint16_t width = 0, height = 0;
    uint8_t byte3 = 0, byte12 = 0;
    // Width and height are read big-endian from bytes 4–5 (01 02 gives 0x0102) and 6–7 (00 30
    // gives 0x30); bytes 3 and 12 are returned as they are.
    EXPECT_EQ(in.GetImageInfoOfBINDCT(bindct, &width, &height, &byte3, &byte12), 1);
    EXPECT_EQ(width, 0x0102);
    EXPECT_EQ(height, 0x30);
    EXPECT_EQ(byte3, 2);
    EXPECT_EQ(byte12, 77);
    bindct[0] = 'X';
    // A body whose magic is not VYI is refused with 0.
    EXPECT_EQ(in.GetImageInfoOfBINDCT(bindct, &width, &height, &byte3, &byte12), 0);
}

// The 0xEE and 0xEEEE defaults reveal any field the parser left untouched.
struct HeaderFields {
    uint16_t id = 0xEEEE, width = 0xEEEE, height = 0xEEEE;
    uint8_t format = 0xEE, colourTableSize = 0xEE;
    unsigned subHeaderSize = 0xEE, alphaOffset = 0xEE;
    uint32_t mediaType = 0xEE;
    int remaining = 0;
};

HeaderFields parseHeader(uint16_t code, Bytes body) {
    // As with lent tag bodies, a zero byte sits just past the range handed to the reader.
    body.push_back(0);
    CSWFInput in;
    in.SetInputBufferPtr(body.data(), body.data() + body.size() - 1);
    tag_data_s tag{};
    tag.mediaType = 0xEE;
    HeaderFields f;
    f.id = in.ParseBitmapTagHeader(&tag, code, &f.width, &f.height, &f.format, &f.colourTableSize,
                                   &f.subHeaderSize, &f.alphaOffset);
    // The returned id and the id stored in the tag must agree.
    EXPECT_EQ(tag.characterId, f.id);
    f.mediaType = tag.mediaType;
    f.remaining = in.GetRemainBytes();
    return f;
}

TEST(BitmapHeaders, EveryForm) {
    {
        const HeaderFields f = parseHeader(21, concat({u16le(7), Bytes(4, 0xFF)}));
        EXPECT_EQ(f.id, 7);
        EXPECT_EQ(f.mediaType, 101u);
        // This form reads only the 2-byte id, so the sub-header is 2 bytes and the media type is
        // 101.
        EXPECT_EQ(f.subHeaderSize, 2u);
    }
    {
        const HeaderFields f = parseHeader(35, concat({u16le(7), u32le(1234)}));
        // The four bytes after the id are read as the alpha offset: 1234.
        EXPECT_EQ(f.alphaOffset, 1234u);
    }
    {
        const HeaderFields f =
            parseHeader(20, concat({u16le(3), bytes({3}), u16le(10), u16le(20), bytes({15})}));
        EXPECT_EQ(f.format, 3);
        EXPECT_EQ(f.width, 10);
        EXPECT_EQ(f.height, 20);
        EXPECT_EQ(f.colourTableSize, 15);
        // Format 3 carries a colour-table byte: 2 id + 1 format + 2 width + 2 height + 1 table =
        // 8.
        EXPECT_EQ(f.subHeaderSize, 8u);
        EXPECT_EQ(f.mediaType, 102u);
    }
    {
        const HeaderFields f =
            parseHeader(36, concat({u16le(3), bytes({5}), u16le(10), u16le(20), bytes({15})}));
        // With format 5 there is no table byte, so its size is 0, the header is 7 bytes, and the
        // trailing byte is left unread.
        EXPECT_EQ(f.colourTableSize, 0);
        EXPECT_EQ(f.subHeaderSize, 7u);
        EXPECT_EQ(f.remaining, 1);
    }
    {
        const HeaderFields f =
            parseHeader(513, concat({u16le(9), bytes({'V', 'Y', 'I', 2, 0, 40, 0, 30, 1, 2})}));
        EXPECT_EQ(f.format, 22);
        EXPECT_EQ(f.mediaType, 22u);
        EXPECT_EQ(f.width, 40);
        EXPECT_EQ(f.height, 30);
        // The sub-header is the 2-byte id plus the 8-byte device header; width and height come
        // big-endian from 00 28 and 00 1E, and format and media type come from the VYI magic.
        EXPECT_EQ(f.subHeaderSize, 10u);
        EXPECT_EQ(f.remaining, 2);
    }
    {
        const HeaderFields f = parseHeader(570, concat({u16le(9), bytes({'U', 'C', 'L', 4, 1}),
                                                        u16le(16), u16le(8), bytes({15})}));
        // Here the media type is the byte after the UCL magic, 4.
        EXPECT_EQ(f.mediaType, 4u);
        EXPECT_EQ(f.width, 16);
        EXPECT_EQ(f.height, 8);
        EXPECT_EQ(f.format, 15);
        EXPECT_EQ(f.subHeaderSize, 2u);
    }
    {
        const HeaderFields f = parseHeader(
            570, concat({u16le(9), bytes({'L', 'O', 'L', 1, 0}), u16le(16), u16le(8), bytes({0})}));
        EXPECT_EQ(f.mediaType, 11u);
    }
    {
        const HeaderFields f = parseHeader(571, concat({u16le(9), u16le(16), u16le(8)}));
        EXPECT_EQ(f.width, 16);
        // This form is id, width and height: 6 bytes.
        EXPECT_EQ(f.subHeaderSize, 6u);
    }
}

TEST(BitmapHeaders, ShortDeviceImageBodiesGiveZeroFields) {
    // Under 10 bytes: the device header is not there, and nothing past the body is read.
    for (size_t size = 2; size < 10; ++size) {
        Bytes body = concat({u16le(9), bytes({'V', 'Y', 'I', 2, 0, 40, 0, 30})});
        body.resize(size);
        const HeaderFields f = parseHeader(513, body);
        EXPECT_EQ(f.format, 0) << size;
        EXPECT_EQ(f.width, 0) << size;
        EXPECT_EQ(f.height, 0) << size;
        EXPECT_EQ(f.mediaType, 0u) << size;
        EXPECT_EQ(f.remaining, 0) << size;
    }
    const HeaderFields f = parseHeader(570, concat({u16le(9), bytes({'U', 'C', 'L'})}));
    // With only the magic present, width is zeroed but mediaType keeps its 0xEE preset.
    EXPECT_EQ(f.mediaType, 0xEEu);
    EXPECT_EQ(f.width, 0);
    EXPECT_EQ(f.remaining, 0);
}

TEST(SoundFlags, TypesRatesAndSizes) {
    struct Case {
        uint16_t code;
        uint8_t byte;
        uint8_t bit5;
        unsigned type, rate;
        uint8_t bytesPerSample, stereo;
    };
    const Case cases[] = {
        {14, 0x2E, 1, 32, 44100, 2, 0},      {14, 0x3F, 1, 8, 44100, 2, 1},
        {14, 0x00, 0, 8, 5500, 1, 0},        {14, 0x1A, 0, 16, 22050, 2, 0},
        {14, 0x60, 1, 0, 5500, 1, 0},        {14, 0xF0, 1, 1073741824, 5500, 1, 0},
        {14, 0x40, 0, 0, 5500, 1, 0},        {514, 0x0D, 0, 0, 0, 1, 0},
        {514, 0x0E, 0, 0, 0, 1, 0},          {515, 0x08, 0, 16384, 0, 1, 0},
        {514, 0x2F, 1, 1073741824, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(tarvo::test::rowOf(cases, c));
        // Each output is preset to 9 so that every case shows it was written; every case in the
        // table returns 1.
        uint8_t bit5 = 9, bytesPerSample = 9, stereo = 9;
        unsigned type = 9, rate = 9;
        EXPECT_EQ(CSWFInput::ParseSoundFlags(c.code, c.byte, &bit5, &type, &rate, &bytesPerSample,
                                             &stereo),
                  1);
        EXPECT_EQ(bit5, c.bit5) << c.code << " " << int(c.byte);
        EXPECT_EQ(type, c.type) << c.code << " " << int(c.byte);
        EXPECT_EQ(rate, c.rate) << c.code << " " << int(c.byte);
        EXPECT_EQ(bytesPerSample, c.bytesPerSample) << c.code << " " << int(c.byte);
        EXPECT_EQ(stereo, c.stereo) << c.code << " " << int(c.byte);
    }
    const std::pair<uint8_t, unsigned> deviceTypes[] = {
        {0, 8}, {3, 1}, {6, 64}, {11, 8192}, {12, 131072}, {13, 262144}, {14, 524288}, {0xF2, 32}};
    for (auto [byte, type] : deviceTypes)
        EXPECT_EQ(CSWFInput::GetSoundType(byte, 1), type) << int(byte);
    EXPECT_EQ(CSWFInput::GetSoundType(0x60, 0), 524288u);
}

// A RIFF image with the given chunks after "fmt ".
Bytes waveFile(std::initializer_list<Bytes> chunks) {
    // A 16-bit stereo PCM fmt chunk at 22050 Hz: byte rate 22050 × 2 × 2 = 88200, block align 4.
    Bytes fmt = concat({bytes({'f', 'm', 't', ' '}), u32le(16), u16le(1), u16le(2), u32le(22050),
                        u32le(88200), u16le(4), u16le(16)});
    Bytes body = concat({bytes({'W', 'A', 'V', 'E'}), fmt});
    for (const Bytes& chunk : chunks)
        body.insert(body.end(), chunk.begin(), chunk.end());
    // The RIFF size field is the length of everything after its own 8 bytes.
    return concat({bytes({'R', 'I', 'F', 'F'}), u32le(static_cast<uint32_t>(body.size())), body});
}

Bytes chunk(const char* id, Bytes data) {
    // Id, 4-byte size, then the data, with no pad byte added.
    return concat({Bytes(id, id + 4), u32le(static_cast<uint32_t>(data.size())), data});
}

TEST(WaveFiles, HeaderParsing) {
    struct Case {
        const char* name;
        Bytes file;
        uint8_t result;
        unsigned dataSize;
    };
    // 8 + 4 + 24 + 8 + 100 = 144 bytes; cutting 60 gives 84, the RIFF size becomes 76, and 84 − 44
    // = 40 data bytes remain, which is the size the parser reports.
    Bytes truncated = waveFile({chunk("data", Bytes(100, 1))});
    truncated.resize(truncated.size() - 60);
    truncated[4] = static_cast<uint8_t>(truncated.size() - 8);
    // One LIST chunk before data is skipped, but two extra chunks make the parse fail.
    const Case cases[] = {
        {"plain", waveFile({chunk("data", Bytes(6, 1))}), 1, 6},
        {"LIST before data", waveFile({chunk("LIST", Bytes(10, 0)), chunk("data", Bytes(4, 1))}), 1,
         4},
        {"two extra chunks",
         waveFile({chunk("LIST", Bytes(2, 0)), chunk("fact", Bytes(4, 0)), chunk("data", {})}), 0,
         0},
        {"data shorter than declared", truncated, 1, 40},
        {"no data chunk", waveFile({}), 0, 0},
        {"too short", bytes({'R', 'I', 'F'}), 0, 0},
    };
    CSWFInput in;
    for (const Case& c : cases) {
        Bytes file = c.file;
        wave_file_header_s header{};
        unsigned dataSize = 99;
        EXPECT_EQ(in.ParseWaveFileHeader(file.data(), static_cast<unsigned>(file.size()), &header,
                                         &dataSize),
                  c.result)
            << c.name;
        if (c.result) {
            EXPECT_EQ(dataSize, c.dataSize) << c.name;
            EXPECT_EQ(header.sampleRate, 22050u) << c.name;
            EXPECT_EQ(header.channels, 2) << c.name;
        }
    }
    Bytes wrongSize = waveFile({chunk("data", Bytes(6, 1))});
    // Changing the RIFF size by one makes it disagree with the buffer length, and the header is
    // refused.
    wrongSize[4] ^= 1;
    wave_file_header_s header{};
    unsigned dataSize = 0;
    EXPECT_EQ(in.ParseWaveFileHeader(wrongSize.data(), static_cast<unsigned>(wrongSize.size()),
                                     &header, &dataSize),
              0);
}

TEST(WaveFiles, FilledFromADefineSoundTag) {
    // id, format (PCM little-endian, 44100 Hz, 16 bit, stereo), sample count, four samples
    Bytes body = concat({u16le(3), bytes({0x3F}), u32le(1), bytes({1, 2, 3, 4})});
    tag_data_s tag{};
    tag.code = 14;
    tag.body = body.data();
    tag.length = static_cast<uint32_t>(body.size());
    CSWFInput in;
    uint8_t* file = nullptr;
    unsigned size = 0;
    uint8_t* end = in.FillWaveFileBuffer(&tag, &file, &size);
    ASSERT_NE(file, nullptr);
    // 44 header bytes plus 4 samples gives 48; the RIFF size is 40 and the byte rate is 44100 × 4
    // = 176400.
    EXPECT_EQ(size, 48u);
    EXPECT_EQ(end, file + 48);
    const Bytes expected = concat(
        {bytes({'R', 'I', 'F', 'F'}), u32le(40), bytes({'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}),
         u32le(16), u16le(1), u16le(2), u32le(44100), u32le(176400), u16le(4), u16le(16),
         bytes({'d', 'a', 't', 'a'}), u32le(4), bytes({1, 2, 3, 4})});
    EXPECT_EQ(Bytes(file, file + size), expected);
    wave_file_header_s header{};
    unsigned dataSize = 0;
    EXPECT_EQ(in.ParseWaveFileHeader(file, size, &header, &dataSize), 1);
    EXPECT_EQ(dataSize, 4u);
    // The caller owns the buffer FillWaveFileBuffer returned through file, and releases it with
    // std::free.
    std::free(file);

    // The static form never copies more samples than it is given.
    uint8_t buffer[50];
    std::memset(buffer, 0xAA, sizeof buffer);
    uint8_t samples[2] = {7, 8};
    // Only the 2 samples given are copied to offsets 44–45, zeros fill up to the size of 48, and
    // byte 48 keeps 0xAA.
    CSWFInput::FillWaveFileBuffer(buffer, 48, samples, 2, 14, 0x3F);
    EXPECT_EQ((Bytes{buffer[44], buffer[45], buffer[46], buffer[47], buffer[48]}),
              (Bytes{7, 8, 0, 0, 0xAA}));
    // A size of 43 is below the 44-byte header, and the call returns the buffer start.
    EXPECT_EQ(CSWFInput::FillWaveFileBuffer(buffer, 43, samples, 2, 14, 0x3F), buffer);
}

TEST(ZlibBuffers, RoundTripAndFailures) {
    Bytes movie = concat({bytes({'F', 'W', 'S', 8}), u32le(1000)});
    for (int i = 0; i < 992; ++i)
        movie.push_back(static_cast<uint8_t>(i % 7));
    uint8_t* packed = nullptr;
    const unsigned packedSize =
        CSWFOutput::compressAllBuffer(movie.data(), static_cast<int>(movie.size()), 0, &packed);
    ASSERT_GT(packedSize, 0u);
    ASSERT_NE(packed, nullptr);
    Bytes unpacked(992);
    // The packed result is a zlib stream of the 992 bytes after the 8-byte header, which is why it
    // is compared from movie.begin() + 8.
    EXPECT_EQ(CSWFInput::DecompressBuffer(packed, packedSize, unpacked.data(), 992), 992u);
    EXPECT_TRUE(std::equal(unpacked.begin(), unpacked.end(), movie.begin() + 8));
    // Too little room, and a stream cut short, are failures.
    EXPECT_EQ(CSWFInput::DecompressBuffer(packed, packedSize, unpacked.data(), 991), 0u);
    EXPECT_EQ(CSWFInput::DecompressBuffer(packed, packedSize / 2, unpacked.data(), 992), 0u);
    std::free(packed);

    uint8_t one = 'x';
    uint8_t* out = reinterpret_cast<uint8_t*>(&one);
    // One byte does not compress: the call returns 0 and sets the output pointer to null.
    EXPECT_EQ(CSWFOutput::CompressBuffer(&one, 1, &out), 0u);
    EXPECT_EQ(out, nullptr);
    uint8_t small[4];
    EXPECT_EQ(CSWFInput::CompressBuffer(movie.data(), 1000, small, sizeof small), 0u);
    // Seven bytes is shorter than the 8-byte header, so nothing is compressed.
    EXPECT_EQ(CSWFOutput::compressAllBuffer(movie.data(), 7, 0, &out), 0u);
}

TEST(TextHelpers, SearchAndReplace) {
    CSWFInput in;
    char text[] = "a.b.c";
    char dot[] = ".";
    char colons[] = "::";
    EXPECT_EQ(in.GetTextFoundCount(text, dot), 2u);
    EXPECT_EQ(in.GetTextFoundCount(text, nullptr), 0u);
    // Two dots each grow by one byte: 5 + 2 = 7. With a null replacement they are deleted: 5 − 2 =
    // 3.
    EXPECT_EQ(in.GetNewTextLength(text, 5, dot, colons), 7u);
    EXPECT_EQ(in.GetNewTextLength(text, 5, dot, nullptr), 3u);
    char out[16] = {};
    // The return value points just past the last byte written, out + 7.
    EXPECT_EQ(in.ReplaceTextData(text, 5, dot, colons, out), out + 7);
    EXPECT_STREQ(out, "a::b::c");
    char* made = nullptr;
    unsigned madeLength = 0;
    EXPECT_EQ(in.GetNewText(text, 5, dot, nullptr, &made, &madeLength), 1);
    EXPECT_STREQ(made, "abc");
    EXPECT_EQ(madeLength, 3u);
    std::free(made);
    char empty[] = "";
    // An empty search string changes nothing, so the length stays 5; a null search makes
    // GetNewText return 0.
    EXPECT_EQ(in.GetNewTextLength(text, 5, empty, colons), 5u); // an empty search replaces nothing
    EXPECT_EQ(in.GetNewText(text, 5, nullptr, colons, &made, &madeLength), 0);
}

TEST(TextHelpers, LengthBoundsTheSearchOfUnterminatedText) {
    // Five bytes without a terminator inside a larger block: nothing past them is looked at.
    char block[] = {'x', '.', 'y', '.', 'z', '.', '.', '.', 0};
    char dot[] = ".";
    char colons[] = "::";
    CSWFInput in;
    // Only the first five bytes are searched, so just two of the six dots count: 5 + 2 = 7.
    EXPECT_EQ(in.GetNewTextLength(block, 5, dot, colons), 7u);
    char out[32] = {};
    EXPECT_EQ(in.ReplaceTextData(block, 5, dot, colons, out), out + 7);
    EXPECT_STREQ(out, "x::y::z");
    char* made = nullptr;
    unsigned madeLength = 0;
    // With length 3 only "x.y" is used, which gives "x::y".
    EXPECT_EQ(in.GetNewText(block, 3, dot, colons, &made, &madeLength), 1);
    EXPECT_STREQ(made, "x::y");
    std::free(made);
}

TEST(TextHelpers, TrimAndWhiteSpace) {
    CSWFInput in;
    char text[] = "ab  ";
    // The trailing spaces are cut in place and the call reports 1.
    EXPECT_EQ(in.TrimRight(text, 4), 1u);
    EXPECT_STREQ(text, "ab");
    // NUL counts as white space along with tab, newline, carriage return and space.
    for (char c : {'\0', '\t', '\n', '\r', ' '})
        EXPECT_EQ(CSWFInput::IsWhiteSpace(c), 1) << int(c);
    EXPECT_EQ(CSWFInput::IsWhiteSpace('a'), 0);
}

TEST(TextHelpers, ExportAssetsNames) {
    // Count 2, then (id, name) entries.
    Bytes body = concat({u16le(2), u16le(1), cstring("First"), u16le(2), cstring("SecondClip")});
    struct Case {
        const char* name;
        uint8_t found;
    };
    // Matching ignores case but needs the whole name: "Second" does not match "SecondClip", and an
    // empty name matches nothing.
    const Case cases[] = {{"secondclip", 1}, {"FIRST", 1}, {"Second", 0}, {"", 0}};
    for (const Case& c : cases) {
        CSWFInput in;
        in.SetInputBufferPtr(body.data(), body.data() + body.size());
        EXPECT_EQ(in.IsEqualExportAssetsName(const_cast<char*>(c.name)), c.found) << c.name;
    }
    // A count larger than the entries present stops at the end.
    Bytes cut = concat({u16le(500), u16le(1), cstring("A")});
    CSWFInput in;
    in.SetInputBufferPtr(cut.data(), cut.data() + cut.size());
    EXPECT_EQ(in.IsEqualExportAssetsName(const_cast<char*>("")), 0);
}

} // namespace
