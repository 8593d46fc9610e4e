/*
 * Tests CSWFSound's reading of MP3 data against libmad: header parsing and frame lengths, finding
 * the first frame past ID3v2 tags and junk, walking frame by frame, and filling stream blocks of
 * whole frames to suit a movie frame rate. The fixtures are checked against libmad's scan of the
 * same bytes, while synthetic streams from MpegFrames pin exact numbers. Info gathers every
 * out-parameter of GetMP3Info so the file and buffer forms can be compared, and TempFile supplies
 * a FILE* standing at the start of the bytes.
 */
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "CSWFSound.h"
#include "sound_fixtures.h"

using sound_test::Bytes;
using sound_test::MpegFrames;
using sound_test::MpegHeaderWord;
using sound_test::TempFile;
using tarvo::test::concat;

namespace {

// Starting values show which outputs a call left unwritten; dataOffset stays -1 unless a frame was
// found.
struct Info {
    int result = 0;
    uint8_t version = 1, layer = 0, padding = 0, stereo = 0, rateCode = 0, valid = 0, flag = 0;
    int sampleRate = 0, bitrate = 0;
    long dataOffset = -1;
    unsigned long total = 0;
};

Info FileInfo(FILE* file) {
    CSWFSound sound;
    Info i;
    i.result =
        sound.GetMP3Info(file, &i.version, &i.layer, &i.padding, &i.stereo, &i.sampleRate,
                         &i.rateCode, &i.bitrate, &i.dataOffset, &i.valid, &i.total, 0, &i.flag);
    return i;
}

Info BufferInfo(const uint8_t* data, uint32_t length) {
    CSWFSound sound;
    Info i;
    i.result =
        sound.GetMP3Info(data, length, &i.version, &i.layer, &i.padding, &i.stereo, &i.sampleRate,
                         &i.rateCode, &i.bitrate, &i.dataOffset, &i.valid, &i.total, 0, &i.flag);
    return i;
}

// An ID3v2 header: "ID3", major version, revision 0, flags and the size as four 7-bit bytes,
// followed by size zero bytes.
Bytes Id3v2(uint8_t major, uint8_t flags, uint32_t size) {
    Bytes tag = {'I',
                 'D',
                 '3',
                 major,
                 0,
                 flags,
                 static_cast<uint8_t>(size >> 21 & 0x7F),
                 static_cast<uint8_t>(size >> 14 & 0x7F),
                 static_cast<uint8_t>(size >> 7 & 0x7F),
                 static_cast<uint8_t>(size & 0x7F)};
    // Version 4 with flag 0x10 carries a 10-byte footer after the body, so 1000 bytes of body make
    // 1020 in all.
    tag.resize(10 + size + (major == 4 && (flags & 0x10) ? 10 : 0), 0);
    return tag;
}

// MPEG-1 layer III, 128 kbps, 44100 Hz, joint stereo: 417-byte frames.
const uint32_t kMpeg1Word = 0xFFFB9044;

TEST(CSWFSound, FixturesMeasureAsLibmadReadsThem) {
    for (const auto& fixture : sound_test::Mp3Fixtures()) {
        SCOPED_TRACE(fixture.name);
        const Bytes mp3 = sound_test::ReadFixture(fixture.name);
        const auto mad = sound_test::ScanWithLibmad(mp3);
        ASSERT_FALSE(mad.offsets.empty());
        TempFile file(mp3);

        const Info info = FileInfo(file.get());
        ASSERT_EQ(info.result, 1);
        EXPECT_EQ(info.valid, 1);
        // The first frame begins just past the ID3v2 tag: 125 for the tagged fixture, 0 for the
        // rest.
        EXPECT_EQ(info.dataOffset, static_cast<long>(mad.offsets.front()));
        EXPECT_EQ(info.dataOffset, static_cast<long>(fixture.id3v2Length));
        EXPECT_EQ(info.version, fixture.version);
        EXPECT_EQ(info.sampleRate, static_cast<int>(fixture.sampleRate));
        EXPECT_EQ(info.stereo, fixture.stereo);
        // For MPEG-1 stereo this is 0x22 | 12 | 1 = 0x2F; for MPEG-2 mono, 0x22 | 8 = 0x2A.
        EXPECT_EQ(info.flag, 0x22 | (16 - 4 * fixture.version) | fixture.stereo);
        const size_t last = mad.offsets.size() - 1;
        // The total spans the first frame's start to the last whole frame's end, so bytes after
        // the last frame do not count.
        EXPECT_EQ(info.total, mad.offsets[last] + mad.lengths[last] - mad.offsets.front());
        // GetMP3Info leaves the file standing at the first frame.
        EXPECT_EQ(std::ftell(file.get()), info.dataOffset);

        // Frame by frame: the same frame starts as libmad's.
        CSWFSound sound;
        std::vector<long> starts;
        // A positive result means a frame was passed, so the position before each call is that
        // frame's start.
        for (long at = std::ftell(file.get()); sound.GoNextMP3Frame(file.get(), nullptr) > 0;
             at = std::ftell(file.get()))
            starts.push_back(at);
        EXPECT_EQ(starts, std::vector<long>(mad.offsets.begin(), mad.offsets.end()));

        int channels = 0, rate = 0, bitrate = 0, frames = 0, seconds = -1;
        ASSERT_TRUE(CSWFSound::ScanMp3HeaderFromBuffer(mp3.data(),
                                                       static_cast<uint32_t>(mp3.size()), &channels,
                                                       &rate, &bitrate, &frames, &seconds));
        EXPECT_EQ(frames, static_cast<int>(mad.offsets.size()));
        EXPECT_EQ(channels, fixture.stereo ? 2 : 1);
        EXPECT_EQ(rate, static_cast<int>(fixture.sampleRate));
        EXPECT_EQ(seconds, 0);
    }
}

TEST(CSWFSound, StreamBlocksCarryLibmadsSamplesInWholeFrames) {
    for (const auto& fixture : sound_test::Mp3Fixtures()) {
        SCOPED_TRACE(fixture.name);
        const Bytes mp3 = sound_test::ReadFixture(fixture.name);
        const auto mad = sound_test::ScanWithLibmad(mp3);
        TempFile file(mp3);
        CSWFSound sound;
        sound.SetStreamFilePtr(file.get());
        sound.SetStreamType(1);
        ASSERT_EQ(sound.GetStreamFlagFromMp3File(file.get(), 12, 0),
                  0x22 | (16 - 4 * fixture.version) | fixture.stereo);
        // Samples per movie frame are the rate over the 12 frames a second, so 44100 Hz gives
        // 3675.
        EXPECT_EQ(sound.GetSamplesPerFrame(), static_cast<int>(fixture.sampleRate / 12));
        uint64_t samples = 0, bytes = 0;
        std::vector<uint8_t> block(64 * 1024);
        size_t frameIndex = 0;
        while (!sound.IsFinished()) {
            const long at = sound.GetCurStreamFilePos();
            const uint32_t taken = sound.FillStreamBlock_mp3(block.data());
            if (taken > 0) {
                // Each block begins at a frame start and holds whole frames.
                ASSERT_LT(frameIndex, mad.offsets.size());
                EXPECT_EQ(at, static_cast<long>(mad.offsets[frameIndex]));
                EXPECT_EQ(std::memcmp(block.data(), mp3.data() + at, taken), 0);
            }
            // Moves past every frame that the block covered so the next block's start is compared
            // with the right frame.
            while (frameIndex < mad.offsets.size() &&
                   mad.offsets[frameIndex] < static_cast<size_t>(at) + taken)
                ++frameIndex;
            samples += static_cast<uint64_t>(sound.GetNumSamples());
            bytes += taken;
        }
        // The block sample counts must add up to libmad's header count and to what its full decode
        // produces.
        EXPECT_EQ(samples, mad.samples);
        EXPECT_EQ(samples, sound_test::DecodedSamplesWithLibmad(mp3));
        EXPECT_EQ(bytes, mad.offsets.back() + mad.lengths.back() - mad.offsets.front());
        // When the stream finishes, its position is back at the first frame.
        EXPECT_EQ(sound.GetCurStreamFilePos(), static_cast<long>(mad.offsets.front()));
    }
}

TEST(CSWFSound, FirstBlockAt44100HzAnd12FramesASecond) {
    TempFile file(MpegFrames(kMpeg1Word, 417, 20));
    CSWFSound sound;
    sound.SetStreamFilePtr(file.get());
    EXPECT_EQ(sound.GetStreamFlagFromMp3File(file.get(), 12, 0), 0x2F);
    EXPECT_EQ(sound.GetSamplesPerFrame(), 3675);
    // 3675 owed plus the starting delay of 1663 makes 5338; four frames of 1152 give 4608, and the
    // 730 left over becomes the delay.
    EXPECT_EQ(sound.FillStreamBlock_mp3(nullptr), 4u * 417);
    EXPECT_EQ(sound.GetNumSamples(), 4 * 1152);
    EXPECT_EQ(sound.GetDelay(), 730);
}

TEST(CSWFSound, StreamHeadsThatFailLeaveNothingToFill) {
    TempFile good(MpegFrames(kMpeg1Word, 417, 20));
    TempFile junk(Bytes(500, 0x11));
    CSWFSound sound;
    // A movie frame rate of 0 has no samples per frame.
    EXPECT_EQ(sound.GetStreamFlagFromMp3File(good.get(), 0, 0), 0);
    EXPECT_EQ(sound.FillStreamBlock_mp3(good.get(), nullptr), 0u);
    std::rewind(good.get());
    ASSERT_EQ(sound.GetStreamFlagFromMp3File(good.get(), 12, 0), 0x2F);
    // A later head without a frame must not keep the earlier stream's frame size.
    EXPECT_EQ(sound.GetStreamFlagFromMp3File(junk.get(), 12, 0), 0);
    EXPECT_EQ(sound.FillStreamBlock_mp3(junk.get(), nullptr), 0u);
    EXPECT_EQ(sound.GetNumSamples(), 0);
    CSWFSound fresh;
    EXPECT_EQ(fresh.FillStreamBlock_mp3(nullptr), 0u); // no head at all
}

TEST(CSWFSound, Mpeg2StreamAt22050Hz) {
    // MPEG-2 layer III, 64 kbps, 22050 Hz, stereo: 72 * 64000 / 22050 = 208 bytes.
    const uint32_t word = MpegHeaderWord(2, 1, 8, 0, false, false);
    TempFile file(MpegFrames(word, 208, 10));
    CSWFSound sound;
    EXPECT_EQ(sound.GetStreamFlagFromMp3File(file.get(), 12, 0), 0x2B);
    // 22050 / 12 = 1837.5, truncated.
    EXPECT_EQ(sound.GetSamplesPerFrame(), 1837);
    // 1837 + 1663 = 3500 samples owed: six frames of 576, 44 left over.
    EXPECT_EQ(sound.FillStreamBlock_mp3(file.get(), nullptr), 6u * 208);
    EXPECT_EQ(sound.GetDelay(), 44);
}

TEST(CSWFSound, SkipsSecondsOfSoundAtTheStart) {
    TempFile file(MpegFrames(kMpeg1Word, 417, 100));
    CSWFSound sound;
    // One second at 44100 Hz is 38 whole frames of 1152 samples.
    ASSERT_EQ(sound.GetStreamFlagFromMp3File(file.get(), 12, 1.0f), 0x2F);
    // 38 * 1152 = 43776 fits within 44100 samples, while 39 frames (44928) would pass one second.
    EXPECT_EQ(std::ftell(file.get()), 38 * 417);
    EXPECT_EQ(sound.FillStreamBlock_mp3(file.get(), nullptr), 4u * 417);
}

TEST(CSWFSound, TagsAndJunkBeforeTheFirstFrame) {
    const Bytes frames = MpegFrames(kMpeg1Word, 417, 3);
    // Expected offsets: a 10-byte header plus 1000, the same plus a 10-byte footer, 7 junk bytes,
    // and 10 + 20 + 3 = 33.
    const struct {
        const char* what;
        Bytes file;
        long offset;
    } cases[] = {
        {"no tag", frames, 0},
        {"ID3v2.3 of 1000 bytes", concat({Id3v2(3, 0, 1000), frames}), 1010},
        {"ID3v2.4 with a footer", concat({Id3v2(4, 0x10, 1000), frames}), 1020},
        {"junk", concat({Bytes(7, 0x20), frames}), 7},
        {"tag then junk", concat({Id3v2(3, 0, 20), Bytes{1, 2, 3}, frames}), 33},
    };
    for (const auto& c : cases) {
        TempFile file(c.file);
        CSWFSound sound;
        long offset = -1;
        uint8_t flag = 0;
        EXPECT_EQ(sound.GetMP3SoundFlags(file.get(), 0, &offset, &flag), 1) << c.what;
        EXPECT_EQ(offset, c.offset) << c.what;
        EXPECT_EQ(flag, 0x2F) << c.what;
        // GetMP3SoundFlags puts the file back where it found it.
        EXPECT_EQ(std::ftell(file.get()), 0) << c.what;
        const Info info = FileInfo(file.get());
        EXPECT_EQ(info.dataOffset, c.offset) << c.what;
        EXPECT_EQ(info.total, 3u * 417) << c.what;
        const Info inMemory = BufferInfo(c.file.data(), static_cast<uint32_t>(c.file.size()));
        EXPECT_EQ(inMemory.dataOffset, c.offset) << c.what;
        // The buffer form reports one 417-byte frame here where the file form reports all three.
        EXPECT_EQ(inMemory.total, 417u) << c.what;
    }
}

TEST(CSWFSound, TheTagIsMeasuredFromWhereTheSearchStarts) {
    const Bytes file = concat({Bytes(100, 0), Id3v2(3, 0, 1000), MpegFrames(kMpeg1Word, 417, 2)});
    TempFile mp3(file);
    std::fseek(mp3.get(), 100, SEEK_SET);
    CSWFSound sound;
    long offset = -1;
    uint8_t flag = 0;
    ASSERT_EQ(sound.GetMP3SoundFlags(mp3.get(), 0, &offset, &flag), 1);
    // 100 + 1010: the offset is from the file's start, though the tag was found at the search's
    // starting point.
    EXPECT_EQ(offset, 1110);
    EXPECT_EQ(std::ftell(mp3.get()), 100);
}

TEST(CSWFSound, FileLengthWithoutTheTag) {
    const Bytes file = concat({Id3v2(3, 0, 1000), MpegFrames(kMpeg1Word, 417, 2)});
    TempFile mp3(file);
    CSWFSound sound;
    // Two frames, with the 1010-byte tag taken off.
    EXPECT_EQ(sound.GetMP3FileLength(mp3.get()), file.size() - 1010);
    EXPECT_EQ(std::ftell(mp3.get()), 1010); // it stood inside the tag
    std::fseek(mp3.get(), 1200, SEEK_SET);
    // Standing past the tag, the position is kept.
    EXPECT_EQ(sound.GetMP3FileLength(mp3.get()), file.size() - 1010);
    EXPECT_EQ(std::ftell(mp3.get()), 1200);
    std::rewind(mp3.get());
    int tagLength = 0;
    // GetMP3Size takes the tag off the size it is given and reports the tag's length.
    EXPECT_EQ(sound.GetMP3Size(mp3.get(), 5000, &tagLength), 5000 - 1010);
    EXPECT_EQ(tagLength, 1010);
}

TEST(CSWFSound, TruncatedLastFrameIsNotCounted) {
    Bytes file = MpegFrames(kMpeg1Word, 417, 5);
    // The last frame loses 100 bytes, so only four whole frames remain.
    file.resize(file.size() - 100);
    TempFile mp3(file);
    EXPECT_EQ(FileInfo(mp3.get()).total, 4u * 417);
    CSWFSound sound;
    std::fseek(mp3.get(), 4 * 417, SEEK_SET);
    std::vector<uint8_t> frame(417);
    // A frame that runs past the end gives 0 and leaves the position where it was.
    EXPECT_EQ(sound.GoNextMP3Frame(mp3.get(), frame.data()), 0);
    EXPECT_EQ(std::ftell(mp3.get()), 4 * 417);
    // 300 bytes hold no whole 417-byte frame: the header still parses but the total is 0.
    const Info inMemory = BufferInfo(file.data(), 300);
    EXPECT_EQ(inMemory.result, 1);
    EXPECT_EQ(inMemory.total, 0u);
}

TEST(CSWFSound, FrameWalkFollowsEveryLayerAsLibmadDoes) {
    for (uint32_t versionBits : {3u, 2u}) {
        for (uint32_t layerBits : {3u, 2u}) {
            SCOPED_TRACE(versionBits * 10 + layerBits);
            const uint32_t word = MpegHeaderWord(versionBits, layerBits, 10, 0, true, true);
            uint8_t version = 1, layer, padding, stereo, rateCode, flag;
            int rate, bitrate;
            ASSERT_EQ(CSWFSound::ParseMP3Flags(word, &version, &layer, &padding, &stereo, &rate,
                                               &rateCode, &bitrate, 0, &flag),
                      1);
            const int length =
                CSWFSound::CalcMP3FrameLength(version, layer, bitrate, rate, padding);
            const Bytes frames = MpegFrames(word, static_cast<uint32_t>(length), 6);
            const auto mad = sound_test::ScanWithLibmad(frames);
            ASSERT_EQ(mad.lengths.size(), 6u);
            EXPECT_EQ(static_cast<size_t>(length), mad.lengths[0]);
            TempFile file(frames);
            EXPECT_EQ(FileInfo(file.get()).total, frames.size());
        }
    }
}

TEST(CSWFSound, ParseMP3FlagsValues) {
    uint8_t version = 1, layer = 0, padding = 0, stereo = 0, rateCode = 0, flag = 0;
    int rate = 0, bitrate = 0;
    // MPEG-1 layer I, bitrate index 12: 384 kbps; padding counts a 4-byte slot.
    ASSERT_EQ(CSWFSound::ParseMP3Flags(MpegHeaderWord(3, 3, 12, 0, true, false), &version, &layer,
                                       &padding, &stereo, &rate, &rateCode, &bitrate, 0, &flag),
              1);
    EXPECT_EQ(bitrate, 384);
    EXPECT_EQ(layer, 1);
    EXPECT_EQ(padding, 4);
    EXPECT_EQ(flag, 0x2F);
    // MPEG-2.5 mono: rate code 4.
    ASSERT_EQ(CSWFSound::ParseMP3Flags(MpegHeaderWord(0, 1, 2, 2, false, true), &version, &layer,
                                       &padding, &stereo, &rate, &rateCode, &bitrate, 0, &flag),
              1);
    EXPECT_EQ(version, 3);
    EXPECT_EQ(rate, 8000);
    EXPECT_EQ(flag, 0x26);
    // A reserved version keeps the caller's version and rate code and reads its tables.
    version = 2;
    rateCode = 8;
    ASSERT_EQ(CSWFSound::ParseMP3Flags(MpegHeaderWord(1, 1, 8, 0, false, false), &version, &layer,
                                       &padding, &stereo, &rate, &rateCode, &bitrate, 0, &flag),
              1);
    EXPECT_EQ(version, 2);
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(bitrate, 64);
    // Layer bits 0, bitrate index 15 and rate index 3 are reserved or not allowed in an MPEG
    // header, so each word is refused.
    for (uint32_t word :
         {MpegHeaderWord(3, 0, 9, 0, false, false), MpegHeaderWord(3, 1, 15, 0, false, false),
          MpegHeaderWord(3, 1, 9, 3, false, false)})
        EXPECT_EQ(CSWFSound::ParseMP3Flags(word, &version, &layer, &padding, &stereo, &rate,
                                           &rateCode, &bitrate, 0, &flag),
                  0);
}

TEST(CSWFSound, NextSyncAndMissingSync) {
    // The lone 0xFF at offset 2 is no sync, since the byte after it is 3; the real frame starts at
    // 5.
    TempFile file(concat({Bytes{1, 2, 0xFF, 3, 4}, MpegFrames(kMpeg1Word, 417, 1)}));
    CSWFSound sound;
    // With no frame at the current position it gives -1 and does not move.
    EXPECT_EQ(sound.GoNextMP3Frame(file.get(), nullptr), -1);
    EXPECT_EQ(std::ftell(file.get()), 0);
    // Moves to the next sync and returns its offset, 5.
    EXPECT_EQ(sound.GotoNextMP3Sync(file.get()), 5);
    EXPECT_EQ(std::ftell(file.get()), 5);
    EXPECT_EQ(sound.GoNextMP3Frame(file.get(), nullptr), 417);
    // After the only frame there is nothing left: 0, and no further sync either.
    EXPECT_EQ(sound.GoNextMP3Frame(file.get(), nullptr), 0);
    EXPECT_EQ(sound.GotoNextMP3Sync(file.get()), 0);
}

TEST(CSWFSound, InitVarsRestoresTheStartingState) {
    CSWFSound sound;
    sound.SetMP3Header(5, 100, 32000, 7);
    EXPECT_EQ(sound.GetSampleRate(), 32000);
    sound.InitVars();
    // 1663 is the same starting delay the stream tests count with.
    EXPECT_EQ(sound.GetDelay(), 1663);
    EXPECT_EQ(sound.GetSamplesPerFrame(), 0);
    EXPECT_EQ(sound.GetNumSamples(), 0);
    EXPECT_EQ(sound.IsFinished(), 0);
    EXPECT_EQ(sound.GetStreamBlocksMaxLength(), 0u);
    EXPECT_EQ(sound.GetStreamFlagFromFLV(nullptr, 12, 0), 0);
    EXPECT_EQ(sound.GetCurStreamFilePos(), -1);
}

// A head set by hand names no version: the rate tells MPEG-1 (1152 samples a layer III frame,
// 32 kHz included) from MPEG-2 and 2.5 (576).
TEST(CSWFSound, HeadSetByHandTakesTheFrameSamplesOfItsRate) {
    const struct {
        int rate;
        uint32_t frames, samplesPerFrame;
    } cases[] = {{32000, 2, 1152}, {44100, 2, 1152}, {24000, 5, 576}, {8000, 5, 576}};
    for (const auto& c : cases) {
        TempFile file(MpegFrames(kMpeg1Word, 417, 20));
        CSWFSound sound;
        sound.SetMP3Header(0, 3000, c.rate, 0);
        EXPECT_EQ(sound.FillStreamBlock_mp3(file.get(), nullptr), 417 * c.frames) << c.rate;
        EXPECT_EQ(sound.GetNumSamples(), static_cast<int>(c.frames * c.samplesPerFrame)) << c.rate;
    }
}

TEST(CSWFSound, TruncatedAndCorruptedDataFailsCleanly) {
    const Bytes mp3 = sound_test::ReadFixture("mpeg2-22050-mono-id3.mp3");
    // Every 13th length from empty to the whole file; each call must stay within the bytes it is
    // given.
    for (size_t length = 0; length <= mp3.size(); length += 13) {
        // Exact-size heap copies, so that a read past their end shows under the sanitizers.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[length ? length : 1]);
        std::memcpy(copy.get(), mp3.data(), length);
        BufferInfo(copy.get(), static_cast<uint32_t>(length));
        int channels, rate, bitrate, frames, seconds;
        CSWFSound::ScanMp3HeaderFromBuffer(copy.get(), static_cast<uint32_t>(length), &channels,
                                           &rate, &bitrate, &frames, &seconds);
        TempFile file(Bytes(mp3.begin(), mp3.begin() + length));
        const Info info = FileInfo(file.get());
        // Whatever is found, the measured total never exceeds the bytes present.
        EXPECT_LE(info.total, length);
    }
    Bytes corrupt = mp3;
    for (size_t i = 0; i < corrupt.size(); i += 29)
        corrupt[i] = static_cast<uint8_t>(corrupt[i] * 7 + 1);
    TempFile file(corrupt);
    CSWFSound sound;
    sound.SetStreamFilePtr(file.get());
    // At most 100 blocks, so a stream that never finishes cannot hang the test.
    if (sound.GetStreamFlagFromMp3File(file.get(), 12, 0) != 0)
        for (int block = 0; block < 100 && !sound.IsFinished(); ++block)
            sound.FillStreamBlock_mp3(nullptr);
    // 64 zero bytes hold no frame, so GetMP3Info reports 0.
    EXPECT_EQ(BufferInfo(Bytes(64, 0x00).data(), 64).result, 0);
}

} // namespace
