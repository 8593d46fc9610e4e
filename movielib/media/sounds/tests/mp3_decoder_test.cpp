/*
 * Checks the MP3 decoder against libmad on fixture files. The whole-buffer form (DecodeInMemory)
 * should give libmad's sample count as 16-bit stereo pairs and a matching WAV header. The FILE
 * form should write that same PCM behind a 44-byte WAV header and report progress. Cut, corrupt
 * and undecodable inputs should still end in whole stereo frames. The incremental MP3Decoder API
 * is fed in reused pieces, and its output must stay within the caller's buffer.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "case_rows.h"
#include "media/sounds/mp3_decoder.h"
#include "sound_fixtures.h"

using sound_test::Bytes;

namespace {

// Frees the malloc block that DecodeMP3File hands back through its output pointer.
struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};

struct Decoded {
    int status = -1;
    Bytes pcm;
    wav_pcm_header_s header{};
    std::string message;
};

// Owns the decoder's output through a unique_ptr from the moment the call returns, so the block is
// freed once the PCM has been copied into result.pcm. The status, header and message are kept for
// the tests to check.
Decoded DecodeInMemory(const Bytes& mp3) {
    Decoded result;
    uint8_t* output = nullptr;
    size_t size = 0;
    char message[256] = {};
    result.status = DecodeMP3File(mp3.data(), mp3.size(), &output, &size, &result.header, message,
                                  sizeof message, nullptr);
    std::unique_ptr<uint8_t, FreeDeleter> keep(output);
    result.pcm.assign(output, output + size);
    result.message = message;
    return result;
}

// Sample index counts 16-bit values, not frames: value n sits in bytes 2n and 2n+1, low byte
// first.
int16_t SampleAt(const Bytes& pcm, size_t index) {
    return static_cast<int16_t>(pcm[2 * index] | pcm[2 * index + 1] << 8);
}

// Holds the last frame number passed to CountProgress, so a test can compare the final count with
// libmad's frame count.
unsigned long g_progressFrames = 0;
int CountProgress(unsigned long frame, unsigned long, const mad_header*) {
    g_progressFrames = frame;
    return 0;
}

TEST(DecodeMP3File, MemoryFormGivesLibmadsSampleCountAsStereoPairs) {
    for (const auto& fixture : sound_test::Mp3Fixtures()) {
        SCOPED_TRACE(fixture.name);
        const Bytes mp3 = sound_test::ReadFixture(fixture.name);
        const Decoded decoded = DecodeInMemory(mp3);
        ASSERT_EQ(decoded.status, kMp3Decoded) << decoded.message;
        // Every decoded sample comes out as a left and right int16, so 4 bytes stand for each
        // sample that libmad counts.
        EXPECT_EQ(decoded.pcm.size(), sound_test::DecodedSamplesWithLibmad(mp3) * 4);
        EXPECT_EQ(decoded.header.sampleRate, fixture.sampleRate);
        EXPECT_EQ(decoded.header.channels, 2);
        EXPECT_EQ(decoded.header.dataLength, decoded.pcm.size());
        // 36 is the 44-byte WAV header less the 8 bytes of "RIFF" and the length field.
        EXPECT_EQ(decoded.header.riffLength, decoded.pcm.size() + 36);
        const auto frames = sound_test::ScanWithLibmad(mp3).offsets.size();
        // rfind(..., 0) == 0 checks that the message starts with the frame count, without
        // searching the rest of it.
        EXPECT_EQ(decoded.message.rfind(std::to_string(frames) + " frames decoded (0:00.", 0), 0u)
            << decoded.message;
    }
}

TEST(DecodeMP3File, MonoStreamsGiveLeftAndRightApartOnlyByTheDither) {
    const Decoded decoded = DecodeInMemory(sound_test::ReadFixture("mpeg1-32000-mono.mp3"));
    ASSERT_EQ(decoded.status, kMp3Decoded);
    size_t differing = 0;
    // Each stereo frame is 4 bytes, so frame f holds values 2f (left) and 2f+1 (right).
    for (size_t frame = 0; frame < decoded.pcm.size() / 4; ++frame) {
        const int left = SampleAt(decoded.pcm, 2 * frame);
        const int right = SampleAt(decoded.pcm, 2 * frame + 1);
        EXPECT_LE(std::abs(left - right), 2); // each dither moves a sample by under one step
        differing += left != right;
    }
    EXPECT_GT(differing, 0u); // each sample draws its own dither
}

TEST(DecodeMP3File, FileFormWritesAWavFileAndReportsProgress) {
    const Bytes mp3 = sound_test::ReadFixture("mpeg2-22050-mono-id3.mp3");
    FILE* input = std::fopen(sound_test::FixturePath("mpeg2-22050-mono-id3.mp3").c_str(), "rb");
    FILE* output = std::tmpfile();
    ASSERT_TRUE(input && output);
    char message[256] = {};
    g_progressFrames = 0;
    EXPECT_EQ(DecodeMP3File(input, output, true, message, sizeof message, CountProgress),
              kMp3Decoded);
    const long length = std::ftell(output);
    Bytes wav(length);
    std::rewind(output);
    ASSERT_EQ(std::fread(wav.data(), 1, wav.size(), output), wav.size());
    std::fclose(input);
    std::fclose(output);

    const Decoded inMemory = DecodeInMemory(mp3);
    // The file form's output must be exactly a 44-byte header followed by the same PCM as the
    // whole-buffer form.
    ASSERT_EQ(wav.size(), 44 + inMemory.pcm.size());
    EXPECT_EQ(std::memcmp(wav.data() + 44, inMemory.pcm.data(), inMemory.pcm.size()), 0);
    // Expected header for 22050 Hz stereo 16-bit PCM. 0x22 0x56 is 22050 little-endian. The byte
    // rate 22050 * 4 = 88200 = 0x15888 gives 0x88 0x58 0x01 0x00. Block align is 4 and there are
    // 16 bits per sample. The RIFF length is filled in below, and the data length is left out of
    // the 40 compared bytes.
    const uint8_t header[] = {'R',  'I',  'F', 'F', 0, 0, 0,  0, 'W', 'A', 'V',  'E',  'f', 'm',
                              't',  ' ',  16,  0,   0, 0, 1,  0, 2,   0,   0x22, 0x56, 0,   0,
                              0x88, 0x58, 1,   0,   4, 0, 16, 0, 'd', 'a', 't',  'a'};
    Bytes expected(header, header + sizeof header);
    // The RIFF length field counts everything after its own 8 bytes.
    const uint32_t riff = static_cast<uint32_t>(length - 8);
    for (int i = 0; i < 4; ++i)
        expected[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    EXPECT_EQ(Bytes(wav.begin(), wav.begin() + 40), expected);
    // The progress callback's last frame number must equal the number of frames libmad finds.
    EXPECT_EQ(g_progressFrames, sound_test::ScanWithLibmad(mp3).offsets.size());
}

TEST(DecodeMP3File, TruncatedAndCorruptInputEndsCleanly) {
    const Bytes mp3 = sound_test::ReadFixture("mpeg1-44100-stereo.mp3");
    ASSERT_GT(mp3.size(), 417u) << "fixture not found";
    // The cuts are: empty input, 3 bytes (inside the first header), 417 bytes (one 128 kbps 44100
    // Hz layer III frame, as in the frame-size table below), half the file and all but one byte.
    // Each one must still count as decoded and leave whole stereo frames.
    for (size_t cut : {size_t{0}, size_t{3}, size_t{417}, mp3.size() / 2, mp3.size() - 1}) {
        SCOPED_TRACE(testing::Message() << "cut at " << +cut);
        const Decoded decoded = DecodeInMemory(Bytes(mp3.begin(), mp3.begin() + cut));
        EXPECT_EQ(decoded.status, kMp3Decoded) << cut;
        EXPECT_EQ(decoded.pcm.size() % 4, 0u);
    }
    Bytes corrupt = mp3;
    // Flipping every 37th byte from offset 100 damages frames throughout the file. Only a write
    // failure is ruled out; any other status is accepted.
    for (size_t i = 100; i < corrupt.size(); i += 37)
        corrupt[i] ^= 0x5A;
    const Decoded decoded = DecodeInMemory(corrupt);
    EXPECT_NE(decoded.status, kMp3WriteFailed);
    EXPECT_EQ(decoded.pcm.size() % 4, 0u);

    // Inputs around the size of the decoder's input buffer that libmad cannot consume
    // (free-format headers with no frame length, noise) end without overrunning it.
    Bytes freeFormat;
    // Repeats a header whose bitrate index is 0 (free format) until the input is just past 40960
    // bytes. The frame length then cannot be computed from any header.
    while (freeFormat.size() < 40960 + 6)
        freeFormat.insert(freeFormat.end(), {0xFF, 0xFB, 0x00, 0x00, 0x00, 0x00});
    // A linear congruential generator gives the same noise bytes on every run, so a failure can be
    // reproduced.
    uint32_t noise = 12345;
    Bytes random(40960 * 2 + 3);
    for (uint8_t& byte : random)
        byte = static_cast<uint8_t>((noise = noise * 1103515245u + 12345u) >> 24);
    for (const Bytes& input : {freeFormat, random}) {
        SCOPED_TRACE(testing::Message() << "input of " << input.size() << " bytes");
        const Decoded odd = DecodeInMemory(input);
        EXPECT_NE(odd.status, kMp3WriteFailed);
        EXPECT_EQ(odd.pcm.size() % 4, 0u);
    }
}

// Each valid header must give its frame length in bytes and its samples per frame. For example,
// MPEG-1 layer III at 128 kbps and 44100 Hz gives 144 * 128000 / 44100 = 417 bytes. Reserved
// fields, bitrate index 15, rate index 3 and a missing sync make the call return false.
TEST(MP3Decoder, FrameSizeFollowsThePublishedRules) {
    const struct {
        uint8_t header[4];
        bool valid;
        uint32_t bytes, samples;
    } cases[] = {
        {{0xFF, 0xFB, 0x90, 0x64}, true, 417, 1152}, // MPEG-1 layer III 128 kbps 44100
        {{0xFF, 0xFF, 0xC4, 0x00}, true, 384, 384},  // MPEG-1 layer I 384 kbps 48000
        {{0xFF, 0xF5, 0x80, 0x00}, true, 417, 1152}, // MPEG-2 layer II 64 kbps 22050
        {{0xFF, 0xE3, 0x18, 0x00}, true, 72, 576},   // MPEG-2.5 layer III 8 kbps 8000
        {{0xFF, 0xEB, 0x90, 0x64}, false, 0, 0},     // reserved version
        {{0xFF, 0xF9, 0x90, 0x64}, false, 0, 0},     // reserved layer
        {{0xFF, 0xFB, 0xF0, 0x64}, false, 0, 0},     // bitrate index 15
        {{0xFF, 0xFB, 0x9C, 0x64}, false, 0, 0},     // sampling-rate index 3
        {{0xFF, 0x1B, 0x90, 0x64}, false, 0, 0},     // no sync
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(tarvo::test::rowOf(cases, c));
        uint32_t bytes = 0, samples = 0;
        EXPECT_EQ(MP3DecoderFrameSize(c.header, &bytes, &samples), c.valid);
        if (c.valid) {
            EXPECT_EQ(bytes, c.bytes);
            EXPECT_EQ(samples, c.samples);
        }
    }
}

// Feeds the file in 700-byte pieces through one buffer that is overwritten with 0xAA after each
// feed. A result of -1 asks for more input, other negative results are skipped, and positive
// results are byte counts of stereo 16-bit output.
TEST(MP3Decoder, DecodesFramesFedInPiecesThatTheCallerReuses) {
    const Bytes mp3 = sound_test::ReadFixture("mpeg1-44100-stereo.mp3");
    MP3Decoder* decoder = MP3DecoderCreate();
    ASSERT_NE(decoder, nullptr);
    MP3DecoderInit(decoder);
    // An empty feed must accept nothing.
    EXPECT_EQ(MP3DecoderFeed(decoder, mp3.data(), 0), 0u);
    Bytes piece(700);
    // Room for one MPEG-1 layer III frame: 1152 samples of two 16-bit channels.
    Bytes pcm(1152 * 4);
    size_t offset = 0;
    uint64_t samples = 0;
    // One reused piece buffer: the decoder may keep nothing that points into it.
    auto feedNext = [&] {
        const size_t count = std::min(piece.size(), mp3.size() - offset);
        std::memcpy(piece.data(), mp3.data() + offset, count);
        offset += count;
        MP3DecoderFeed(decoder, piece.data(), count);
        std::memset(piece.data(), 0xAA, piece.size());
    };
    feedNext();
    for (;;) {
        const int written = MP3DecoderDecodeFrame(decoder, pcm.data(), pcm.size());
        if (written == -1) {
            if (offset == mp3.size())
                break;
            feedNext();
            if (offset == mp3.size()) {
                // libmad needs MAD_BUFFER_GUARD bytes after the last frame before it will decode
                // that frame, so zeros follow the final piece.
                const uint8_t guard[MAD_BUFFER_GUARD] = {};
                MP3DecoderFeed(decoder, guard, sizeof guard);
            }
            continue;
        }
        if (written < 0)
            continue; // the Info frame and lost syncs are skipped
        samples += static_cast<uint32_t>(written) / 4;
    }
    MP3DecoderDestroy(decoder);
    // libmad decodes the Info frame as silence; the frame decoder reports it as a frame too.
    EXPECT_EQ(samples, sound_test::DecodedSamplesWithLibmad(mp3));
}

// Gives the decoder 100 bytes of a 101-byte buffer. Byte 100 is a 0xEE sentinel that must survive
// the decode. The loop keeps decoding past -2 results until a frame produces output.
TEST(MP3Decoder, LimitsOutputToTheCallersBuffer) {
    const Bytes mp3 = sound_test::ReadFixture("mpeg1-32000-mono.mp3");
    MP3Decoder* decoder = MP3DecoderCreate();
    MP3DecoderInit(decoder);
    MP3DecoderFeed(decoder, mp3.data(), mp3.size());
    Bytes pcm(101, 0xEE);
    int written = -2;
    while (written == -2)
        written = MP3DecoderDecodeFrame(decoder, pcm.data(), 100);
    EXPECT_EQ(written, 100); // 50 mono samples
    EXPECT_EQ(pcm[100], 0xEE);
    // Finish is called twice in a row, so a second call on a finished decoder must be harmless.
    MP3DecoderFinish(decoder);
    MP3DecoderFinish(decoder);
    MP3DecoderDestroy(decoder);
}

} // namespace
