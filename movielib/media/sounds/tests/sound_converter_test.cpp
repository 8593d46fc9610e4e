/*
 * Tests CSoundConverter against hand-built sound records. Sound type bits must map to SWF flag
 * bytes, QXF device codes and names. DefineSound (code 14) and device sound (code 514) bodies must
 * parse into sound_data_s. GetPCMData, in its record and tag forms, must return PCM for raw, ADPCM
 * and device sounds, and only the data or size for MP3 and other codings. Every MP3 DefineSound in
 * the test corpus is also parsed and cross-checked with libmad and CSWFSound::GetMP3Info.
 */
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <mad.h>

#include "CSWFSound.h"
#include "CSoundConverter.h"
#include "corpus.h"
#include "media/sounds/CWavADPcm.h"
#include "movie_tags.h"
#include "swf_builder.h"

using tarvo::test::Bytes;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::u16le;
using tarvo::test::u32le;

namespace {

// Reads records through the converter's own record parser.
class SoundRecords : public CSoundConverter {
public:
    using CSoundConverter::ParseSoundData;
};

// The tag points into the caller's body without copying it, so the body must outlive the tag. An
// empty body gives a null pointer.
tag_data_s Record(uint16_t code, Bytes& body, uint32_t subHeaderSize = 0) {
    tag_data_s tag{};
    tag.code = code;
    tag.body = body.empty() ? nullptr : body.data();
    tag.length = static_cast<uint32_t>(body.size());
    tag.subHeaderSize = subHeaderSize;
    return tag;
}

struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};

// A flag byte packs the format in bits 7-4, the rate index in bits 3-2, 16-bit in bit 1 and stereo
// in bit 0. For PCM at 22050 Hz, 16-bit stereo, that is 0x30 | 2 << 2 | 0x02 | 0x01 = 0x3B. When a
// QXF device code is wanted instead, MP3 and AMR return false and set only the code.
TEST(CSoundConverter, FlagBytesAndDeviceCodes) {
    const struct {
        uint32_t type;
        uint16_t rate;
        uint8_t size, stereo, qxf;
        bool result;
        uint8_t flag, code;
    } cases[] = {
        {8, 22050, 2, 1, 0, true, 0x3B, 0},     // PCM
        {32, 44100, 2, 1, 1, false, 0, 2},      // MP3 on a device: the code alone
        {8, 44100, 1, 0, 1, true, 0x0C, 0},     // device PCM: format 0
        {16, 11025, 2, 0, 0, true, 0x16, 0},    // ADPCM
        {32, 44100, 2, 0, 0, true, 0x2E, 0},    // MP3
        {524288, 5500, 2, 0, 0, true, 0x62, 0}, // Nellymoser
        {8, 5512, 2, 0, 0, true, 0x32, 0},      // 5.5 kHz as files round it, either way
        {8, 5513, 1, 1, 0, true, 0x31, 0},      //
        {1073741824, 8000, 1, 1, 0, true, 0xF5, 0}, {16384, 8000, 2, 0, 1, false, 0, 8}, // AMR
        {262144, 8000, 2, 0, 1, true, 0x06, 0}, // PCM(LE) has no device code of its own
        {0x7FFFFFFE, 8000, 2, 0, 1, false, 0, 15},
    };
    for (const auto& c : cases) {
        // 0xAA marks the flag and code as unset, so the test can see which of the two the call
        // writes.
        uint8_t flag = 0xAA, code = 0xAA;
        EXPECT_EQ(
            CSoundConverter::GetSoundFlag(c.type, c.rate, c.size, c.stereo, &flag, &code, c.qxf),
            c.result)
            << c.type;
        EXPECT_EQ(flag, c.flag) << c.type;
        EXPECT_EQ(code, c.code) << c.type;
    }
    const struct {
        int rate;
        uint8_t index;
    } rates[] = {{0, 0},     {5500, 0},  {5501, 1},  {5512, 0},  {5513, 0},  {5514, 1}, {11025, 1},
                 {11026, 2}, {22050, 2}, {22051, 3}, {44100, 3}, {44101, 0}, {48000, 0}};
    // Rates map by upper bounds: up to 5500 gives 0, up to 11025 gives 1, up to 22050 gives 2 and
    // up to 44100 gives 3. The 5.5 kHz file roundings 5512 and 5513 also give 0, while 5501 gives
    // 1, and rates above 44100 wrap to 0.
    for (const auto& r : rates)
        EXPECT_EQ(CSoundConverter::GetSoundRateIndexForSWF(r.rate), r.index) << r.rate;

    // The types are paired by position with the expected codes, so 1 maps to 3 and 8 (PCM) to 0. A
    // value with two bits set, such as 3, gives 0, and 0x7FFFFFFD gives 15.
    const uint32_t types[] = {1,     2,     4,     8,      16,     32,     64,
                              128,   256,   512,   1024,   2048,   4096,   8192,
                              16384, 32768, 65536, 131072, 262144, 524288, 1073741824};
    const uint8_t codes[] = {3, 4, 5, 0, 1, 2, 6, 7, 7, 7, 7, 15, 15, 11, 8, 9, 10, 12, 0, 0, 15};
    for (size_t i = 0; i < std::size(types); ++i)
        EXPECT_EQ(CSoundConverter::GetQXFSoundFlag(types[i]), codes[i]) << types[i];
    EXPECT_EQ(CSoundConverter::GetQXFSoundFlag(0x7FFFFFFD), 15);
    EXPECT_EQ(CSoundConverter::GetQXFSoundFlag(3), 0);

    // For MP3 (32), the short overload returns false but still writes flag 0x20 in SWF mode and
    // code 2 in device mode. The overload that also takes rate, size and stereo builds the full
    // 0x3B.
    uint8_t flag = 1, code = 1;
    EXPECT_FALSE(CSoundConverter::GetSoundFlagFromType(32, &flag, &code, 0));
    EXPECT_EQ(flag, 0x20);
    EXPECT_FALSE(CSoundConverter::GetSoundFlagFromType(32, &flag, &code, 1));
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(CSoundConverter::GetSoundFlagFromType(8, 22050, 1000, 1, &flag, &code, 0));
    EXPECT_EQ(flag, 0x3B);
}

// Unknown inputs give an empty string rather than null: type 3, device codes 13 and 16, and the
// flag byte 0x2E.
TEST(CSoundConverter, Names) {
    EXPECT_STREQ(CSoundConverter::GetSoundTypeName(256), "EVRC(BE)");
    EXPECT_STREQ(CSoundConverter::GetSoundTypeName(1073741824), "DEVICE");
    EXPECT_STREQ(CSoundConverter::GetSoundTypeName(3), "");
    EXPECT_STREQ(CSoundConverter::GetSoundTypeNameByQXFFlag(8), "AMR");
    EXPECT_STREQ(CSoundConverter::GetSoundTypeNameByQXFFlag(13), "");
    EXPECT_STREQ(CSoundConverter::GetSoundTypeNameByQXFFlag(16), "");
    EXPECT_STREQ(CSoundConverter::GetSoundTypeNameBySWFFlag(0x30), "PCM");
    EXPECT_STREQ(CSoundConverter::GetSoundTypeNameBySWFFlag(0x60), "NELLY");
    EXPECT_STREQ(CSoundConverter::GetSoundTypeNameBySWFFlag(0x2E), "");
}

// A DefineSound body is a u16 id, a flag byte and a u32 sample count, with the data at offset 7.
// Flag 0x3F reads as PCM at 44100 Hz, 16-bit stereo. A device body puts a device code byte before
// the flag, so data starts at 8, and an MP3 device body adds a u16 seek count, so data starts at
// 10.
TEST(CSoundConverter, ParsesDefineSoundAndDeviceSoundRecords) {
    SoundRecords records;
    Bytes pcm = concat({u16le(7), bytes({0x3F}), u32le(2), Bytes(8, 1)});
    tag_data_s tag = Record(14, pcm);
    sound_data_s sound = records.ParseSoundData(&tag, 0);
    EXPECT_EQ(sound.characterId, 7);
    EXPECT_EQ(sound.soundType, 8u);
    EXPECT_EQ(sound.sampleRate, 44100u);
    EXPECT_EQ(sound.sampleSize, 2);
    EXPECT_EQ(sound.stereo, 1);
    EXPECT_EQ(sound.flag, 0x3F);
    EXPECT_EQ(sound.pcmSize, 8u);
    EXPECT_EQ(sound.data, pcm.data() + 7);
    EXPECT_EQ(sound.dataSize, 8u);

    pcm[2] = 0x6F;
    // With the flag's high nibble changed to 6, the parser reports sound type 0.
    EXPECT_EQ(records.ParseSoundData(&tag, 0).soundType, 0u);

    Bytes device = concat({u16le(9), bytes({13, 0x3E}), u32le(16), Bytes(4, 0)});
    tag = Record(514, device);
    sound = records.ParseSoundData(&tag, 1);
    EXPECT_EQ(sound.soundType, 0u);
    EXPECT_EQ(sound.flag, 13);
    EXPECT_EQ(sound.deviceCode, 13);
    EXPECT_EQ(sound.sampleRate, 44100u);

    Bytes mp3 = concat({u16le(9), bytes({2, 0x2E}), u32le(1152), u16le(576), Bytes(5, 0xFF)});
    tag = Record(514, mp3);
    sound = records.ParseSoundData(&tag, 1);
    EXPECT_EQ(sound.soundType, 32u);
    EXPECT_EQ(sound.seekSamples, 576);
    EXPECT_EQ(sound.data, mp3.data() + 10);
    EXPECT_EQ(sound.dataSize, 5u);
    // A record that says where its data starts (the parser's sub-header) is taken at its word.
    tag.subHeaderSize = 8;
    // A nonzero sub-header size moves the data start to offset 8, even though the MP3 layout would
    // put it at 10.
    EXPECT_EQ(records.ParseSoundData(&tag, 1).data, mp3.data() + 8);
}

// The full header is 7 bytes. Every body from 0 to 7 bytes must yield no data pointer and a zero
// size, with or without a sub-header, and GetPCMData must then return null.
TEST(CSoundConverter, ShortBodiesReadZerosAndNoData) {
    SoundRecords records;
    const Bytes full = concat({u16le(7), bytes({0x3F}), u32le(2), Bytes(8, 1)});
    for (size_t length = 0; length <= 7; ++length) {
        Bytes body(full.begin(), full.begin() + length);
        for (uint32_t subHeader : {0u, 7u}) {
            SCOPED_TRACE(testing::Message() << "sub-header " << +subHeader);
            tag_data_s tag = Record(14, body, subHeader);
            const sound_data_s sound = records.ParseSoundData(&tag, 0);
            EXPECT_EQ(sound.dataSize, 0u) << length;
            EXPECT_EQ(sound.data, nullptr) << length;
            uint32_t size = 1;
            uint8_t isPCM = 0, allocated = 0;
            sound_data_s copy = sound;
            EXPECT_EQ(CSoundConverter::GetPCMData(&copy, &size, &isPCM, &allocated), nullptr);
        }
    }
}

// The header claims a million samples, but only 10 data bytes follow. A 16-bit stereo frame takes
// 4 bytes, so 2 whole frames fit and 8 bytes are reported. The pointer goes straight into the
// body, with nothing allocated.
TEST(CSoundConverter, PcmSamplesAreBoundedByTheData) {
    Bytes body = concat({u16le(1), bytes({0x3F}), u32le(1000000), Bytes(10, 5)});
    tag_data_s tag = Record(14, body, 7);
    SoundRecords records;
    sound_data_s sound = records.ParseSoundData(&tag, 0);
    uint32_t size = 0;
    uint8_t isPCM = 0, allocated = 0;
    EXPECT_EQ(CSoundConverter::GetPCMData(&sound, &size, &isPCM, &allocated), body.data() + 7);
    EXPECT_EQ(size, 8u); // two whole stereo 16-bit frames of the ten bytes
    EXPECT_EQ(isPCM, 1);
    EXPECT_EQ(allocated, 0);
}

TEST(CSoundConverter, AdpcmSoundsDecodeToNewSamples) {
    std::vector<int16_t> samples(3000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>((i * 37) % 2000 - 1000);
    uint8_t* coded = nullptr;
    uint32_t codedSize = 0;
    CWavADPcm::EncodeSamples(samples.data(), 1500, 2, 1, &coded, &codedSize);
    std::unique_ptr<uint8_t, FreeDeleter> keep(coded);
    // Flag 0x1B is ADPCM at 22050 Hz, 16-bit stereo.
    Bytes body = concat({u16le(1), bytes({0x1B}), u32le(1500), Bytes(coded, coded + codedSize)});
    tag_data_s tag = Record(14, body, 7);

    SoundRecords records;
    sound_data_s sound = records.ParseSoundData(&tag, 0);
    uint32_t size = 0;
    uint8_t isPCM = 0, allocated = 0;
    std::unique_ptr<void, FreeDeleter> pcm(
        CSoundConverter::GetPCMData(&sound, &size, &isPCM, &allocated));
    ASSERT_NE(pcm, nullptr);
    EXPECT_EQ(size, 1500u * 4);
    EXPECT_EQ(isPCM, 1);
    EXPECT_EQ(allocated, 1);
    std::vector<int16_t> expected(3000);
    CWavADPcm decoder;
    decoder.DecodeADPCM(coded, codedSize, 1500, 1, expected.data());
    EXPECT_EQ(std::memcmp(pcm.get(), expected.data(), size), 0);

    // A sample count far beyond the data decodes what the data holds, no more.
    Bytes huge = concat({u16le(1), bytes({0x1B}), u32le(0xFFFFFFFF), Bytes(coded, coded + 40)});
    tag = Record(14, huge, 7);
    sound = records.ParseSoundData(&tag, 0);
    pcm.reset(CSoundConverter::GetPCMData(&sound, &size, &isPCM, &allocated));
    EXPECT_EQ(size, CWavADPcm::DecodableFrames(coded, 40, 1) * 4);

    CSoundConverter converter;
    // The tag form takes the flag byte from placeFlags.
    tag.placeFlags = 0x1B;
    pcm.reset(converter.GetPCMData(&tag, &size, &isPCM, &allocated));
    EXPECT_EQ(size, CWavADPcm::DecodableFrames(coded, 40, 1) * 4);

    // A record holding a converted body is read from that body.
    Bytes loaded = concat({u16le(1), bytes({0x3F}), u32le(2), Bytes(8, 9)});
    tag = Record(14, loaded, 7);
    tag.placeFlags = 0x3F;
    tag.soundSetting = 0x1B;
    tag.convertedCode = 14;
    tag.convertedBody = body.data();
    tag.convertedLength = static_cast<uint32_t>(body.size());
    tag.convertedPartLength = 7;
    allocated = 0;
    pcm.reset(converter.GetPCMData(&tag, &size, &isPCM, &allocated));
    EXPECT_EQ(allocated, 1);
    ASSERT_EQ(size, 1500u * 4);
    EXPECT_EQ(std::memcmp(pcm.get(), expected.data(), size), 0);
}

TEST(CSoundConverter, DeviceSoundTagsAreReadAsTheRecordLayerReadsTheirCode) {
    // A device PCM sound: the record layer gives device codes 8-bit mono samples.
    Bytes body = concat({u16le(3), bytes({0, 0x3F}), u32le(4), Bytes(16, 7)});
    tag_data_s tag = Record(514, body, 8);
    tag.placeFlags = 0;
    CSoundConverter converter;
    uint32_t size = 0;
    uint8_t isPCM = 0, allocated = 0;
    EXPECT_EQ(converter.GetPCMData(&tag, &size, &isPCM, &allocated), body.data() + 8);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(isPCM, 1);
    // Device code 13 names no coding here: the data comes back as it is.
    tag.placeFlags = 13;
    isPCM = 1;
    EXPECT_EQ(converter.GetPCMData(&tag, &size, &isPCM, &allocated), body.data() + 8);
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(isPCM, 0);
}

TEST(CSoundConverter, Mp3AndOtherCodingsGiveNoPcm) {
    // Flag 0x2E is MP3 at 44100 Hz, 16-bit mono. The reported size is 1152 samples * 2 bytes =
    // 2304, and no PCM is returned.
    Bytes body = concat({u16le(1), bytes({0x2E}), u32le(1152), u16le(0), Bytes(20, 0)});
    tag_data_s tag = Record(14, body, 7);
    SoundRecords records;
    sound_data_s sound = records.ParseSoundData(&tag, 0);
    uint32_t size = 0;
    uint8_t isPCM = 7, allocated = 7;
    EXPECT_EQ(CSoundConverter::GetPCMData(&sound, &size, &isPCM, &allocated), nullptr);
    EXPECT_EQ(size, 2304u);
    EXPECT_EQ(isPCM, 7); // left as the caller set it
    EXPECT_EQ(allocated, 7);
    // Type 1 (melody) also gives no PCM, and here isPCM is cleared to 0.
    sound.soundType = 1;
    EXPECT_EQ(CSoundConverter::GetPCMData(&sound, &size, &isPCM, &allocated), nullptr);
    EXPECT_EQ(isPCM, 0);
    // The tag form hands back the sound data itself, with the data's size.
    CSoundConverter converter;
    tag.placeFlags = 0x2E;
    EXPECT_EQ(converter.GetPCMData(&tag, &size, &isPCM, &allocated), body.data() + 7);
    // 22 bytes are everything after the 7-byte header: the 2 seek-count bytes and 20 data bytes.
    EXPECT_EQ(size, 22u);
}

// The DefineSound bodies of a movie, those of its sprites included.
std::vector<Bytes> DefineSounds(const Bytes& movie) {
    std::vector<Bytes> sounds;
    for (tarvo::test::MovieTag& tag : tarvo::test::movieTags(movie))
        if (tag.code == 14)
            sounds.push_back(std::move(tag.body));
    return sounds;
}

TEST(CSoundConverter, EveryMp3DefineSoundOfTheCorpusParses) {
    TARVO_REQUIRE_CORPUS();
    int mp3Sounds = 0;
    for (const char* folder : {"swf-tags", "avm1"}) {
        for (const auto& path : tarvo::test::corpusMovies(folder)) {
            for (Bytes body : DefineSounds(tarvo::test::readFile(path))) {
                // Keeps bodies whose flag nibble is 2 (MP3) and that are long enough for the
                // 7-byte header and the u16 seek count.
                if (body.size() < 9 || body[2] >> 4 != 2)
                    continue;
                SCOPED_TRACE(path.string());
                ++mp3Sounds;
                tag_data_s tag = Record(14, body, 7); // the parser's sub-header
                SoundRecords records;
                const sound_data_s sound = records.ParseSoundData(&tag, 0);
                EXPECT_EQ(sound.characterId, body[0] | body[1] << 8);
                EXPECT_EQ(sound.soundType, 32u);
                EXPECT_EQ(sound.sampleCount, static_cast<uint32_t>(body[3] | body[4] << 8 |
                                                                   body[5] << 16 | body[6] << 24));
                EXPECT_EQ(sound.seekSamples, body[7] | body[8] << 8);
                EXPECT_EQ(sound.data, body.data() + 7);
                EXPECT_EQ(sound.dataSize, body.size() - 7);

                // The frames after the seek samples: libmad's reading of the first header
                // agrees with the record's flag byte.
                const uint8_t* frames = body.data() + 9;
                const uint32_t framesLength = static_cast<uint32_t>(body.size() - 9);
                mad_stream stream;
                mad_header header;
                mad_stream_init(&stream);
                mad_header_init(&header);
                Bytes padded(frames, frames + framesLength);
                // libmad needs MAD_BUFFER_GUARD bytes after the data to decode a header near the
                // end.
                padded.resize(padded.size() + MAD_BUFFER_GUARD, 0);
                mad_stream_buffer(&stream, padded.data(), padded.size());
                ASSERT_EQ(mad_header_decode(&header, &stream), 0);
                EXPECT_EQ(sound.stereo, header.mode != MAD_MODE_SINGLE_CHANNEL);
                // The record's rate is expected per MPEG version, not at the header's exact rate.
                // For example, a 32000 Hz MPEG-1 stream still expects 44100.
                const uint32_t familyRate = header.flags & MAD_FLAG_MPEG_2_5_EXT ? 11025
                                            : header.flags & MAD_FLAG_LSF_EXT    ? 22050
                                                                                 : 44100;
                EXPECT_EQ(sound.sampleRate, familyRate);
                mad_header_finish(&header);
                mad_stream_finish(&stream);

                CSWFSound mp3;
                uint8_t version = 1, layer, padding, stereo, rateCode, valid, flag;
                int rate, bitrate;
                long offset;
                unsigned long total;
                ASSERT_EQ(mp3.GetMP3Info(frames, framesLength, &version, &layer, &padding, &stereo,
                                         &rate, &rateCode, &bitrate, &offset, &valid, &total, 0,
                                         &flag),
                          1);
                // The first frame must start at offset 0, and the flag GetMP3Info derives must
                // equal the record's own flag byte. Its bitrate is in kbps, while libmad's is in
                // bits per second.
                EXPECT_EQ(offset, 0);
                EXPECT_EQ(flag, body[2]);
                EXPECT_EQ(static_cast<unsigned>(rate), header.samplerate);
                EXPECT_EQ(static_cast<unsigned long>(bitrate) * 1000, header.bitrate);
            }
        }
    }
    EXPECT_GE(mp3Sounds, 4); // sound.swf holds two, two other avm1 movies one each
}

} // namespace
