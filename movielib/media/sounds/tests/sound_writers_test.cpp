/*
 * Tests the sound conversion and writers: ConvertPCM's mono mixing, resampling and refusals,
 * WriteAMRFile's framing, WriteSMAFFile's chunk layout, and the SMAF helpers (CRC, variable-length
 * numbers, tick counts and the Yamaha ADPCM encoder). Writers hand back their output through an
 * out pointer and return its size; the tests put that block in an Image so it is released with
 * std::free. Tone gives a sine input whose values are known, and BigEndian32 reads the four-byte
 * lengths the SMAF chunks carry.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "media/sounds/amr_format.h"
#include "media/sounds/smaf_format.h"
#include "media/sounds/sound_writers.h"

using namespace halvane::sounds;

namespace {

// Output blocks here are released with std::free, so the unique_ptr needs this deleter rather than
// delete.
struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};
using Image = std::unique_ptr<uint8_t, FreeDeleter>;

// A sine of period samples per cycle; with the defaults, sample 10 is 8000 * sin(pi / 2) = 8000.
std::vector<int16_t> Tone(size_t count, double period = 40.0, int amplitude = 8000) {
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * i / period));
    return samples;
}

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

TEST(ConvertPCM, MixesToMonoAndTreatsBytesAsUnsignedAroundSilence) {
    const uint8_t bytes[] = {128, 0, 255, 192};
    // The fields are given positionally: sample pointer, frame count, rate, stereo flag and bytes
    // per sample, as the refusals further down show.
    pcm_info_s source{const_cast<uint8_t*>(bytes), 4, 8000, 0, 1};
    pcm_info_s target{nullptr, 0, 8000, 0, 2};
    ASSERT_EQ(ConvertPCM(&source, &target), kPcmConverted);
    // ConvertPCM allocates target.samples itself; Image releases it.
    Image keep(static_cast<uint8_t*>(target.samples));
    const auto* mono = static_cast<const int16_t*>(target.samples);
    ASSERT_EQ(target.frames, 4u);
    // Bytes are unsigned around 128 and scaled by 256: 128 gives 0, 0 gives -32768, 255 gives 127
    // * 256 = 32512, 192 gives 64 * 256 = 16384.
    EXPECT_EQ(mono[0], 0);
    EXPECT_EQ(mono[1], -32768);
    EXPECT_EQ(mono[2], 32512);
    EXPECT_EQ(mono[3], 16384);

    const uint8_t stereo[] = {255, 255, 0, 128};
    // Stereo pairs are averaged: (255, 255) gives 32512, and (0, 128) gives (-32768 + 0) / 2 =
    // -16384.
    source = {const_cast<uint8_t*>(stereo), 2, 8000, 1, 1};
    ASSERT_EQ(ConvertPCM(&source, &target), kPcmConverted);
    Image keepStereo(static_cast<uint8_t*>(target.samples));
    mono = static_cast<const int16_t*>(target.samples);
    EXPECT_EQ(mono[0], 32512);
    EXPECT_EQ(mono[1], -16384);
}

TEST(ConvertPCM, ResamplesByTruncatedPositionsAndRefusesWhatItCannotMake) {
    const std::vector<int16_t> ramp = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    pcm_info_s source{const_cast<int16_t*>(ramp.data()), 11, 22050, 0, 2};
    pcm_info_s target{nullptr, 0, 8000, 0, 2};
    ASSERT_EQ(ConvertPCM(&source, &target), kPcmConverted);
    Image keep(static_cast<uint8_t*>(target.samples));
    const auto* out = static_cast<const int16_t*>(target.samples);
    ASSERT_EQ(target.frames, 3u); // 11 * 8000 / 22050
    EXPECT_EQ(out[1], 2);         // trunc(1 * 2.75625)
    // trunc(2 * 2.75625) = trunc(5.5125) = 5.
    EXPECT_EQ(out[2], 5);

    pcm_info_s stereoTarget{nullptr, 0, 8000, 1, 2};
    pcm_info_s byteTarget{nullptr, 0, 8000, 0, 1};
    pcm_info_s noRate{const_cast<int16_t*>(ramp.data()), 11, 0, 0, 2};
    pcm_info_s badWidth{const_cast<int16_t*>(ramp.data()), 11, 8000, 0, 3};
    // Each case breaks one rule: a stereo target, an 8-bit target, a source rate of 0, a width of
    // 3 bytes.
    EXPECT_EQ(ConvertPCM(&source, &stereoTarget), kPcmTargetNotMono);
    EXPECT_EQ(ConvertPCM(&source, &byteTarget), kPcmTarget16BitOnly);
    EXPECT_EQ(ConvertPCM(&noRate, &target), kPcmBadRate);
    EXPECT_EQ(ConvertPCM(&badWidth, &target), kPcmBadSourceWidth);
}

TEST(WriteAMRFile, WritesOneFrameOfTheModeSizePerWholeBlock) {
    const auto speech = Tone(1000);
    // The storage frame size of each mode; modes 9 and -1 are outside 0 to 7 and still give
    // 21-byte frames.
    const struct {
        int mode;
        uint32_t frameBytes;
    } modes[] = {{0, 13}, {1, 14}, {2, 16}, {3, 18}, {4, 20},
                 {5, 21}, {6, 27}, {7, 32}, {9, 21}, {-1, 21}};
    for (const auto& m : modes) {
        SCOPED_TRACE(testing::Message() << "mode " << +m.mode);
        uint8_t* raw = nullptr;
        const uint32_t size = WriteAMRFile(speech.data(), 1000, 0, 2, 8000, m.mode, &raw);
        Image image(raw);
        // 1000 samples at 8000 Hz hold six whole 160-sample blocks (960); the 40 samples left over
        // make no frame.
        ASSERT_EQ(size, 6 + 6 * m.frameBytes) << "mode " << m.mode;
        EXPECT_EQ(std::memcmp(raw, "#!AMR\n", 6), 0);
        // Each storage frame begins with its table-of-contents byte: mode << 3 | quality bit.
        for (uint32_t frame = 0; frame < 6; ++frame)
            EXPECT_EQ(raw[6 + frame * m.frameBytes], NormalisedAmrMode(m.mode) << 3 | 0x04);
    }
}

TEST(WriteAMRFile, ConvertsOtherRatesAndRefusesEmptyOrRatelessInput) {
    const auto stereo = Tone(3200); // 1600 stereo frames at 16000 Hz: 800 at 8000 Hz
    uint8_t* raw = nullptr;
    Image image(raw);
    // 1600 stereo frames at 16000 Hz become 800 mono samples at 8000 Hz, five whole blocks of mode
    // 7's 32 bytes.
    EXPECT_EQ(WriteAMRFile(stereo.data(), 1600, 1, 2, 16000, 7, &raw), 6u + 5 * 32);
    image.reset(raw);
    // No frames and no rate both give size 0 and leave the out pointer null.
    EXPECT_EQ(WriteAMRFile(stereo.data(), 0, 0, 2, 8000, 7, &raw), 0u);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(WriteAMRFile(stereo.data(), 1600, 0, 2, 0, 7, &raw), 0u);
    EXPECT_EQ(raw, nullptr);
}

// Both writers hear 8-bit samples as WAV stores them, unsigned around 128: the same sound as
// 16-bit samples of (byte - 128) x 256.
TEST(SoundWriters, EightBitSamplesAreTheSoundOfTheirCentredValues) {
    const auto tone = Tone(3200);
    std::vector<uint8_t> bytes(tone.size());
    std::vector<int16_t> words(tone.size());
    for (size_t i = 0; i < tone.size(); ++i) {
        // tone >> 8 falls within -32 to 31, so adding 128 keeps every byte in range; words holds
        // exactly what each writer should hear for that byte.
        bytes[i] = static_cast<uint8_t>((tone[i] >> 8) + 128);
        words[i] = static_cast<int16_t>((bytes[i] - 128) * 256);
    }
    // The bytes of the file image that write makes.
    auto image = [](auto write) {
        uint8_t* raw = nullptr;
        const uint32_t size = write(&raw);
        Image keep(raw);
        // A failed write yields an empty vector, so two failures would compare equal; the size
        // check below rules that out for AMR.
        return raw != nullptr ? std::vector<uint8_t>(raw, raw + size) : std::vector<uint8_t>();
    };
    for (uint8_t stereo : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "stereo " << +stereo);
        // The same 3200 values are read as 3200 mono samples or 1600 stereo pairs.
        const uint32_t frames = stereo ? 1600 : 3200;
        auto smaf = [&](const void* samples, uint8_t width) {
            return image([&](uint8_t** raw) {
                return WriteSMAFFile(samples, frames, stereo, width, 8000, raw);
            });
        };
        auto amr = [&](const void* samples, uint8_t width) {
            return image([&](uint8_t** raw) {
                return WriteAMRFile(samples, frames, stereo, width, 8000, 7, raw);
            });
        };
        const auto amrOfBytes = amr(bytes.data(), 1);
        EXPECT_EQ(smaf(bytes.data(), 1), smaf(words.data(), 2)) << "stereo " << int{stereo};
        EXPECT_EQ(amrOfBytes, amr(words.data(), 2)) << "stereo " << int{stereo};
        EXPECT_GT(amrOfBytes.size(), 6u);
    }
}

TEST(SmafFormat, CrcAndNumbers) {
    // Checks the CRC against fixed results for two short inputs.
    EXPECT_EQ(SmafCrc(reinterpret_cast<const uint8_t*>("abc"), 3), 0xAEB5);
    EXPECT_EQ(SmafCrc(reinterpret_cast<const uint8_t*>("123456789"), 9), 0xD64E);
    // Numbers under 128 take one byte; larger ones take two after subtracting 128, the first 0x80
    // with the high seven bits, the second the low seven: 250 - 128 = 122 gives 80 7A, and 16511 -
    // 128 = 16383 gives FF 7F.
    const struct {
        uint32_t value;
        std::vector<uint8_t> bytes;
    } numbers[] = {{0, {0x00}},         {125, {0x7D}},       {127, {0x7F}},
                   {128, {0x80, 0x00}}, {250, {0x80, 0x7A}}, {16511, {0xFF, 0x7F}}};
    for (const auto& n : numbers) {
        std::vector<uint8_t> out;
        AppendSmafNumber(out, n.value);
        EXPECT_EQ(out, n.bytes) << n.value;
    }
    // With the flag true, one tick per 8 samples rounded up: 1000 gives 125 and 1001 gives 126;
    // with it false, one per 16 rounded up, so 1000 gives 63.
    EXPECT_EQ(SmafWaveTicks(1000, true), 125u);
    EXPECT_EQ(SmafWaveTicks(1001, true), 126u);
    EXPECT_EQ(SmafWaveTicks(1000, false), 63u);
    // Even no samples take at least one tick.
    EXPECT_EQ(SmafWaveTicks(0, true), 1u);
    // The count is capped at 16510, one under 16511, the largest two-byte number, and the sequence
    // also writes ticks + 1.
    EXPECT_EQ(SmafWaveTicks(1000000, true), 16510u);
}

TEST(SmafFormat, YamahaAdpcmTracksTheSignalAndNeedsRoom) {
    const auto tone = Tone(400, 40, 12000);
    std::vector<uint8_t> codes(200);
    // Two 4-bit codes go in each byte, so 400 samples fill the 200 bytes exactly and 401 samples
    // need 201 and are refused.
    ASSERT_TRUE(EncodeYamahaAdpcm(tone.data(), tone.size(), codes.data(), codes.size()));
    EXPECT_FALSE(EncodeYamahaAdpcm(tone.data(), 401, codes.data(), codes.size()));
    // Decoding by the same rules follows the tone closely once the step has adapted.
    int predictor = 0, step = 127;
    const int scale[8] = {230, 230, 230, 230, 307, 409, 512, 614};
    double error = 0;
    for (size_t i = 0; i < tone.size(); ++i) {
        // Even samples take the low nibble, odd ones the high nibble.
        const int code = (codes[i / 2] >> (i % 2 ? 4 : 0)) & 15;
        const int magnitude = code & 7;
        // Each magnitude bit adds a fraction of the step on top of step / 8; bit 3 of the code is
        // the sign.
        int delta = step / 8 + (magnitude & 1 ? step / 4 : 0) + (magnitude & 2 ? step / 2 : 0) +
                    (magnitude & 4 ? step : 0);
        predictor = std::clamp(code & 8 ? predictor - delta : predictor + delta, -32768, 32767);
        // The step is scaled by the table over 256 and kept between 127 and 24576, as the encoder
        // must do for the decode to track.
        step = std::clamp((step * scale[magnitude]) >> 8, 127, 24576);
        // The first 100 samples are left out while the step adapts, so the mean is over the
        // remaining 300.
        if (i >= 100)
            error += std::abs(predictor - tone[i]);
    }
    EXPECT_LT(error / 300, 1500);
}

TEST(WriteSMAFFile, BuildsTheChunksAroundTheAdpcmWave) {
    const auto tone = Tone(800);
    uint8_t* raw = nullptr;
    const uint32_t size = WriteSMAFFile(tone.data(), 800, 0, 2, 8000, &raw);
    Image image(raw);
    // 800 samples at 8000 Hz: 400 at 4000 Hz, 200 ADPCM bytes, 25 ticks.
    const uint32_t atsqLength = 14;
    // File header 8, CNTI chunk 8 + 30, track header 8 + 6, AspI chunk 24, Atsq chunk 8 + 14, wave
    // chunk 8 + 200 and a 2-byte CRC.
    ASSERT_EQ(size, 8u + 38 + 8 + 6 + 24 + (8 + atsqLength) + 8 + 200 + 2);
    EXPECT_EQ(std::memcmp(raw, "MMMD", 4), 0);
    EXPECT_EQ(BigEndian32(raw + 4), size - 8);
    EXPECT_EQ(std::memcmp(raw + 8, "CNTI", 4), 0);
    EXPECT_EQ(BigEndian32(raw + 12), 30u);
    EXPECT_EQ(std::memcmp(raw + 21, "M2:\0,A0:", 8), 0);
    const uint8_t* track = raw + 46;
    EXPECT_EQ(std::memcmp(track, "ATR\0", 4), 0);
    // The track length leaves out the track's own 8-byte header and the file's closing CRC.
    EXPECT_EQ(BigEndian32(track + 4), size - 46 - 8 - 2);
    const uint8_t header[] = {0, 0, 0x10, 0, 2, 2};
    EXPECT_EQ(std::memcmp(track + 8, header, 6), 0);
    const uint8_t* seek = track + 14;
    EXPECT_EQ(std::memcmp(seek, "AspI", 4), 0);
    EXPECT_EQ(std::memcmp(seek + 8, "st:\0\0\0\0,sp:", 11), 0);
    // This value follows the length of the sequence chunk: its 8 + 14 bytes less 12.
    EXPECT_EQ(BigEndian32(seek + 19), 8 + atsqLength - 12);
    const uint8_t* sequence = seek + 24;
    // Bytes 25 and 26 are the wave's tick count and one more, each a one-byte number since both
    // are under 128.
    const uint8_t expectedSequence[] = {'A',  't', 's', 'q', 0,  0,    0, 14, 1, 0, 0x37,
                                        0x7F, 1,   1,   25,  26, 0xFF, 0, 0,  0, 0, 0};
    EXPECT_EQ(std::memcmp(sequence, expectedSequence, sizeof expectedSequence), 0);
    const uint8_t* wave = sequence + 8 + atsqLength;
    EXPECT_EQ(std::memcmp(wave, "Awa\x01", 4), 0);
    EXPECT_EQ(BigEndian32(wave + 4), 200u);
    const uint16_t crc = SmafCrc(raw, size - 2);
    // The CRC covers every byte before it and is stored high byte first.
    EXPECT_EQ(raw[size - 2], crc >> 8);
    EXPECT_EQ(raw[size - 1], crc & 0xFF);
}

TEST(WriteSMAFFile, LongWavesTakeTwoByteTickNumbers) {
    // 4000 samples at 4000 Hz: 2000 ADPCM bytes, 250 ticks.
    const auto tone = Tone(4000);
    uint8_t* raw = nullptr;
    const uint32_t size = WriteSMAFFile(tone.data(), 4000, 0, 2, 4000, &raw);
    Image image(raw);
    // The 116 fixed bytes of a short wave grow by 2 when both tick numbers take two bytes.
    ASSERT_EQ(size, 118u + 2000);
    const uint8_t* sequence = raw + 46 + 14 + 24;
    // The sequence chunk grows from 14 to 16 bytes for the two longer numbers.
    EXPECT_EQ(BigEndian32(sequence + 4), 16u);
    // 250 and 251 ticks as two-byte numbers: 250 - 128 = 122 = 0x7A, then 0x7B.
    const uint8_t ticks[] = {0x80, 0x7A, 0x80, 0x7B, 0xFF};
    EXPECT_EQ(std::memcmp(sequence + 14, ticks, sizeof ticks), 0);
    // The AspI value follows the longer sequence: 16 + 8 - 12 = 12.
    EXPECT_EQ(BigEndian32(raw + 46 + 14 + 19), 16u + 8 - 12);
}

TEST(WriteSMAFFile, SizesEveryPartForAnyRate) {
    const auto tone = Tone(2000);
    for (uint32_t rate : {1000u, 3999u, 4000u, 11025u, 44100u}) {
        SCOPED_TRACE(testing::Message() << "rate " << +rate);
        uint8_t* raw = nullptr;
        const uint32_t size = WriteSMAFFile(tone.data(), 1000, 1, 2, rate, &raw);
        Image image(raw);
        // The count of samples at 4000 Hz, rounded down to even so they fill whole ADPCM bytes; at
        // 3999 Hz, 1000 * 4000 / 3999 = 1000, 500 bytes.
        const uint64_t samples = (1000 * uint64_t{4000} / rate) & ~uint64_t{1};
        // At least, since long waves can need two-byte tick numbers.
        ASSERT_GE(size, 116u + samples / 2) << rate;
        EXPECT_EQ(BigEndian32(raw + 4), size - 8);
    }
    uint8_t* raw = nullptr;
    // A rate of 0 and a width of 3 bytes are both refused with size 0.
    EXPECT_EQ(WriteSMAFFile(tone.data(), 1000, 0, 2, 0, &raw), 0u);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(WriteSMAFFile(tone.data(), 1000, 0, 3, 8000, &raw), 0u);
}

} // namespace
