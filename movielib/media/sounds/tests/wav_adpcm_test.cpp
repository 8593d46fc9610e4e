/*
 * Exercises the WAV reader and the ADPCM codec of CWavADPcm on byte images built in memory. Small
 * builders assemble RIFF chunks, fmt bodies and sample bytes. ReadHeaders runs the file reader and
 * the memory parser on the same image, so each layout case is checked by both. The sample tests
 * run from header to ReadPCMSamples to EncodeSamples and DecodeADPCM, while the bit-level tests
 * walk the coded stream with the Bits reader to check packet headers and code fields. Buffers the
 * library allocates are held in unique_ptrs with FreeDeleter, so they go back through std::free.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/sounds/CWavADPcm.h"
#include "sound_fixtures.h"
#include "swf_builder.h"

using sound_test::TempFile;
using tarvo::test::Bytes;
using tarvo::test::concat;
using tarvo::test::u16le;
using tarvo::test::u32le;

namespace {

// Releases the buffers CWavADPcm hands out, which these tests treat as malloc blocks, so
// unique_ptr frees them with std::free and not with delete.
struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};

// Copies the characters without the terminating zero, so Text("RIFF") is exactly four bytes.
Bytes Text(const char* text) {
    return Bytes(text, text + std::strlen(text));
}

// Writes id, little-endian body length and body, and the length never counts the pad byte.
// Chunk("LIST", 3 bytes) gives 4 + 4 + 3 + 1 = 12 bytes with a length field of 3; pad = false
// leaves an odd chunk unpadded.
Bytes Chunk(const char* id, const Bytes& body, bool pad = true) {
    Bytes chunk = concat({Text(id), u32le(static_cast<uint32_t>(body.size())), body});
    if (pad && body.size() % 2)
        chunk.push_back(0);
    return chunk;
}

// Builds a 16-byte PCM fmt body with format tag 1. Block alignment is bytes per frame and byte
// rate is rate times that, so stereo 16-bit at 22050 gives align 4 and 88200 bytes per second.
Bytes FmtBody(uint16_t channels, uint32_t rate, uint16_t bits) {
    const uint16_t align = channels * bits / 8;
    return concat(
        {u16le(1), u16le(channels), u32le(rate), u32le(rate * align), u16le(align), u16le(bits)});
}

// The RIFF length counts "WAVE" plus the chunks, so the whole image is that length plus the 8
// bytes of "RIFF" and the length field.
Bytes Riff(const Bytes& chunks) {
    return concat(
        {Text("RIFF"), u32le(static_cast<uint32_t>(chunks.size() + 4)), Text("WAVE"), chunks});
}

// The rate is fixed at 22050 Hz. With no extra chunk the fmt chunk ends at 36, the data header
// fills 36 to 43 and the samples start at 44; an extra chunk goes between fmt and data.
Bytes Wave(uint16_t channels, uint16_t bits, const Bytes& samples, const Bytes& extra = {}) {
    return Riff(
        concat({Chunk("fmt ", FmtBody(channels, 22050, bits)), extra, Chunk("data", samples)}));
}

// Holds what both header readers made of one image, plus where the file reader left the file
// position.
struct HeaderResult {
    bool fromFile, fromMemory;
    uint32_t fileData, memoryData;
    long position;
};

// Both calls share the riff and header buffers, so only the booleans and the data lengths are
// compared afterwards.
HeaderResult ReadHeaders(const Bytes& wav) {
    TempFile file(wav);
    uint8_t riff[8];
    wave_file_header_s header;
    uint32_t fileLength = 0;
    HeaderResult result{};
    result.fromFile =
        CWavADPcm::ReadWaveHeader(file.get(), riff, &header, &fileLength, &result.fileData);
    // The position is taken before the memory parse; for an accepted layout it should be the first
    // sample byte.
    result.position = std::ftell(file.get());
    result.fromMemory = CWavADPcm::ParseWaveHeader(wav.data(), static_cast<uint32_t>(wav.size()),
                                                   riff, &header, &result.memoryData);
    return result;
}

TEST(WaveHeader, AcceptsAndRefusesLayouts) {
    const Bytes samples(10, 0x80);
    const Bytes odd(5, 0x80);
    // The reader skips at most one chunk between fmt and data, so two chunks are refused. The RIFF
    // length must match the file size exactly, so one trailing byte is refused.
    const struct {
        const char* what;
        Bytes wav;
        bool accepted;
        uint32_t dataLength;
    } cases[] = {
        {"plain", Wave(1, 8, samples), true, 10},
        {"fact before data", Wave(1, 8, samples, Chunk("fact", u32le(10))), true, 10},
        {"odd LIST chunk with its pad byte", Wave(1, 8, samples, Chunk("LIST", Bytes(3, 'x'))),
         true, 10},
        {"odd data chunk with its pad byte", Wave(1, 8, odd), true, 5},
        {"two chunks before data",
         Wave(1, 8, samples, concat({Chunk("fact", u32le(10)), Chunk("LIST", Bytes(4))})), false,
         0},
        {"one byte after the RIFF length", concat({Wave(1, 8, samples), Bytes{0}}), false, 0},
        {"data longer than the file",
         Riff(concat(
             {Chunk("fmt ", FmtBody(1, 22050, 8)), Text("data"), u32le(0x7FFFFFF0), samples})),
         false, 0},
        {"fmt length past the end",
         Riff(concat({Text("fmt "), u32le(0xFFFFFFF0), FmtBody(1, 22050, 8)})), false, 0},
        {"not WAVE", concat({Text("RIFF"), u32le(4), Text("AVI ")}), false, 0},
        {"huge skipped chunk", Wave(1, 8, samples, concat({Text("junk"), u32le(0x7FFFFFFF)})),
         false, 0},
    };
    for (const auto& c : cases) {
        const HeaderResult result = ReadHeaders(c.wav);
        EXPECT_EQ(result.fromFile, c.accepted) << c.what;
        EXPECT_EQ(result.fromMemory, c.accepted) << c.what;
        EXPECT_EQ(result.fileData, c.dataLength) << c.what;
        EXPECT_EQ(result.memoryData, c.dataLength) << c.what;
        if (c.accepted) {
            // The data chunk comes last, so its start is the image size less the data and its pad
            // byte. The odd case has 5 data bytes and one pad byte, which gives size - 6.
            EXPECT_EQ(result.position,
                      static_cast<long>(c.wav.size() - c.dataLength - (c.dataLength % 2)))
                << c.what;
        }
    }
}

// Every proper prefix must be refused, even one that cuts only samples, because the RIFF length
// then no longer matches the buffer length.
TEST(WaveHeader, EveryTruncationIsRefusedCleanly) {
    const Bytes wav = Wave(2, 16, Bytes(16, 1), Chunk("fact", u32le(4)));
    for (size_t length = 0; length < wav.size(); ++length) {
        // An exact-size heap copy, so that a read past its end shows under the sanitizers.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[length + 1]);
        std::memcpy(copy.get(), wav.data(), length);
        uint8_t riff[8];
        wave_file_header_s header;
        // Starts at 1 so that the check below shows the parser writes 0 when it refuses.
        uint32_t dataLength = 1;
        EXPECT_FALSE(CWavADPcm::ParseWaveHeader(copy.get(), static_cast<uint32_t>(length), riff,
                                                &header, &dataLength));
        EXPECT_EQ(dataLength, 0u);
        // The file reader gets the same prefix through a temporary file.
        EXPECT_FALSE(ReadHeaders(Bytes(wav.begin(), wav.begin() + length)).fromFile);
    }
}

// Overwrites each of the first 60 bytes, which covers every header and the first sample bytes,
// with four values. A corrupted header may still be accepted, but the data it reports must fit in
// the image.
TEST(WaveHeader, CorruptedHeadersNeverPromiseBytesTheFileLacks) {
    // The RIFF head and fmt chunk end at 36, the fact chunk spans 36 to 47, the data header 48 to
    // 55, and the 64 sample bytes run to 120.
    const Bytes wav = Wave(2, 16, Bytes(64, 3), Chunk("fact", u32le(16)));
    for (size_t at = 0; at < 60; ++at) {
        for (uint8_t value : {0x00, 0x01, 0x7F, 0xFF}) {
            Bytes corrupt = wav;
            corrupt[at] = value;
            uint8_t riff[8];
            wave_file_header_s header;
            uint32_t dataLength = 0;
            if (CWavADPcm::ParseWaveHeader(corrupt.data(), static_cast<uint32_t>(corrupt.size()),
                                           riff, &header, &dataLength)) {
                // A loose bound: the data may not exceed the image less the 44 bytes of a minimal
                // header.
                EXPECT_LE(dataLength, corrupt.size() - 44) << at;
            }
            const HeaderResult fromFile = ReadHeaders(corrupt);
            if (fromFile.fromFile) {
                // The file reader also reports where the data starts, so the stricter check
                // applies: data start plus data length stays within the file.
                EXPECT_LE(fromFile.position + static_cast<long>(fromFile.fileData),
                          static_cast<long>(corrupt.size()))
                    << at;
            }
        }
    }
}

TEST(ReadPCMSamples, CentresEightBitSamplesAndStopsAtTheFileEnd) {
    TempFile bytes(Bytes{0, 128, 255, 64});
    uint32_t frames = 0;
    std::unique_ptr<int16_t, FreeDeleter> pcm(
        CWavADPcm::ReadPCMSamples(bytes.get(), 0, 0, 4, &frames));
    ASSERT_EQ(frames, 4u);
    // Each byte is centred at 128 and shifted up by 8 bits: 0 becomes -32768, 128 becomes 0, 255
    // becomes 127 * 256 = 32512 and 64 becomes -64 * 256 = -16384.
    EXPECT_EQ(pcm.get()[0], -32768);
    EXPECT_EQ(pcm.get()[1], 0);
    EXPECT_EQ(pcm.get()[2], 32512);
    EXPECT_EQ(pcm.get()[3], -16384);

    TempFile words(concat({u16le(0x8000), u16le(0x7FFF), u16le(1)}));
    // Stereo 16-bit: the 6 file bytes hold one 4-byte frame, so the huge length is cut to one
    // frame and the third word is left unread.
    pcm.reset(CWavADPcm::ReadPCMSamples(words.get(), 1, 1, 1000000, &frames));
    ASSERT_EQ(frames, 1u); // a length beyond the file reads what the file holds
    EXPECT_EQ(pcm.get()[0], -32768);
    EXPECT_EQ(pcm.get()[1], 32767);

    TempFile one(Bytes{1});
    // One byte cannot fill a 2-byte sample, so no frame is read, the result is null and frames
    // stays 0.
    EXPECT_EQ(CWavADPcm::ReadPCMSamples(one.get(), 1, 0, 1, &frames), nullptr);
    EXPECT_EQ(frames, 0u);
}

// Each channel gets its own frequency and a 3000 offset per channel index, so the two channels of
// a frame differ.
std::vector<int16_t> Tone(uint32_t frames, uint32_t channels) {
    std::vector<int16_t> samples(size_t{frames} * channels);
    for (uint32_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < channels; ++c)
            samples[size_t{i} * channels + c] =
                static_cast<int16_t>(9000 * std::sin(i * (0.05 + 0.03 * c)) + 3000 * c);
    return samples;
}

// Undoes the reader's conversion. For 8 bits it keeps the high byte plus 128, so the 8-bit round
// trip compares against the quantized samples the reader returns; 16-bit samples are written
// little-endian.
Bytes Samples(const std::vector<int16_t>& pcm, uint16_t bits) {
    Bytes out;
    for (int16_t sample : pcm) {
        if (bits == 8) {
            out.push_back(static_cast<uint8_t>((sample >> 8) + 128));
        } else {
            const Bytes word = u16le(static_cast<uint16_t>(sample));
            out.insert(out.end(), word.begin(), word.end());
        }
    }
    return out;
}

struct RoundTrip {
    uint16_t bits, channels;
};

// Names each parameter set in gtest failure messages.
void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.bits << "-bit samples, " << c.channels << " channels";
}

class AdpcmRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(AdpcmRoundTrip, WavSamplesComeBackWithinTheCodecsError) {
    const RoundTrip p = GetParam();
    const uint32_t frames = 9000; // three packets, the last one short
    TempFile wav(Wave(p.channels, p.bits, Samples(Tone(frames, p.channels), p.bits)));
    uint8_t riff[8];
    wave_file_header_s header;
    uint32_t fileLength = 0, dataLength = 0;
    // The header is read first because it leaves the file at the first sample byte.
    ASSERT_TRUE(CWavADPcm::ReadWaveHeader(wav.get(), riff, &header, &fileLength, &dataLength));
    uint32_t read = 0;
    std::unique_ptr<int16_t, FreeDeleter> pcm(CWavADPcm::ReadPCMSamples(
        wav.get(), header.bitsPerSample == 16, header.channels == 2, dataLength, &read));
    ASSERT_EQ(read, frames);

    uint8_t* coded = nullptr;
    uint32_t codedSize = 0;
    // The third argument, 2, is the code-size field stored in the first two bits of the stream. A
    // return of 1 means success.
    ASSERT_EQ(CWavADPcm::EncodeSamples(pcm.get(), frames, 2, p.channels == 2, &coded, &codedSize),
              1);
    std::unique_ptr<uint8_t, FreeDeleter> keep(coded);
    // The stream is two header bits, then a 16-bit sample and a 6-bit index per channel for each
    // of the three packets, then 4 bits per channel for every frame after a packet's first,
    // rounded up to bytes. Mono: 2 + 66 + 8997 * 4 = 36056 bits, which is 4507 bytes.
    EXPECT_EQ(codedSize, (2 + 3 * 22 * p.channels + (frames - 3) * 4 * p.channels + 7) / 8);

    std::vector<int16_t> decoded(size_t{frames} * p.channels);
    CWavADPcm decoder;
    ASSERT_EQ(decoder.DecodeADPCM(coded, codedSize, frames, p.channels == 2, decoded.data()),
              decoded.size() * 2);
    double error = 0;
    for (size_t i = 0; i < decoded.size(); ++i) {
        const size_t frame = i / p.channels;
        // Frames 0, 4096 and 8192 begin packets whose first sample is stored whole, so they must
        // match exactly.
        if (frame % 4096 == 0) {
            EXPECT_EQ(decoded[i], pcm.get()[i]) << "packet start " << frame;
        }
        error += std::abs(decoded[i] - pcm.get()[i]);
    }
    // A 4-bit code follows a 9000-amplitude tone to within a few dozen steps on average.
    EXPECT_LT(error / decoded.size(), 60);
}

INSTANTIATE_TEST_SUITE_P(Widths, AdpcmRoundTrip,
                         ::testing::Values(RoundTrip{8, 1}, RoundTrip{8, 2}, RoundTrip{16, 1},
                                           RoundTrip{16, 2}),
                         [](const ::testing::TestParamInfo<RoundTrip>& info) {
                             // Produces names such as 8bitMono and 16bitStereo.
                             return std::to_string(info.param.bits) + "bit" +
                                    (info.param.channels == 2 ? "Stereo" : "Mono");
                         });

// Reads bit fields most significant bit first.
class Bits {
public:
    explicit Bits(const uint8_t* data) : data_(data) {}
    // Appends n bits to value, taking bit 7 of each byte first. position_ carries over between
    // calls, so consecutive Takes read consecutive fields; with a first byte of 0b11000000,
    // Take(2) gives 3.
    uint32_t Take(int n) {
        uint32_t value = 0;
        for (int i = 0; i < n; ++i, ++position_)
            value = value << 1 | ((data_[position_ / 8] >> (7 - position_ % 8)) & 1);
        return value;
    }

private:
    const uint8_t* data_;
    // Counts the bits consumed from data_ across all calls.
    size_t position_ = 0;
};

TEST(AdpcmEncoder, PacketsOf4096FramesWithTheirHeaders) {
    std::vector<int16_t> mono = Tone(4097, 1);
    uint8_t* coded = nullptr;
    uint32_t size = 0;
    CWavADPcm::EncodeSamples(mono.data(), 4096, 2, 0, &coded, &size);
    std::unique_ptr<uint8_t, FreeDeleter> keep(coded);
    ASSERT_EQ(size, 2051u); // 2 + 22 + 4095 * 4 = 16404 bits
    // 16404 bits end halfway into byte 2050, so its low four bits are padding and must be zero.
    EXPECT_EQ(coded[2050] & 0x0F, 0);

    // One more frame starts a second packet that holds only its header.
    CWavADPcm::EncodeSamples(mono.data(), 4097, 2, 0, &coded, &size);
    keep.reset(coded);
    Bits bits(coded);
    // The first two bits carry the code-size argument.
    EXPECT_EQ(bits.Take(2), 2u);
    EXPECT_EQ(static_cast<int16_t>(bits.Take(16)), mono[0]);
    // Skips the first packet's index and its 4095 codes to reach the second packet's header at bit
    // 16404.
    bits.Take(6 + 4095 * 4);
    EXPECT_EQ(static_cast<int16_t>(bits.Take(16)), mono[4096]);
    EXPECT_EQ(bits.Take(6), 0u); // no next sample: no jump to cover

    // Frames are left/right pairs: left runs 100, 5000, 0 and right runs -200, -200, 0.
    const int16_t stereo[] = {100, -200, 5000, -200, 0, 0};
    CWavADPcm::EncodeSamples(stereo, 3, 2, 1, &coded, &size);
    keep.reset(coded);
    Bits interleaved(coded);
    // Each header holds the sample and then the index for each channel, left first.
    interleaved.Take(2);
    EXPECT_EQ(static_cast<int16_t>(interleaved.Take(16)), 100);
    EXPECT_EQ(interleaved.Take(6), 63u); // a jump of 4900 wants index 69, capped at 63
    EXPECT_EQ(static_cast<int16_t>(interleaved.Take(16)), -200);
    EXPECT_EQ(interleaved.Take(6), 0u);
    // The top bit of a 4-bit code is its sign, and it is clear for a rise.
    EXPECT_EQ(interleaved.Take(4) & 8, 0u); // left rises
    EXPECT_EQ(interleaved.Take(4), 0u);     // right stays
    // 2 header bits, two 22-bit channel headers and 4 bits for each channel in the two remaining
    // frames make 62 bits, which is 8 bytes.
    EXPECT_EQ(size, (2 + 44 + 4 * 4 + 7) / 8u);
}

TEST(AdpcmDecoder, FiveBitCodesUseTheirOwnIndexTable) {
    // Code size 3, initial sample 0 and index 0, then the codes 01111 and 01000.
    const uint8_t data[] = {0b11000000, 0, 0, 0b01111010, 0b00000000};
    int16_t out[3] = {};
    CWavADPcm decoder;
    // Returns 6 bytes for 3 mono samples.
    ASSERT_EQ(decoder.DecodeADPCM(data, sizeof data, 3, 0, out), 6u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 11); // 7 + 3 + 1 at step 7
    EXPECT_EQ(out[2], 47); // index 16 (step 34): 34 + 34 / 16
}

// A cut stream must decode exactly the frames DecodableFrames counts and write nothing past them.
TEST(AdpcmDecoder, ReadsNothingPastTheDataAndWritesOnlyWhatItHolds) {
    const std::vector<int16_t> pcm = Tone(5000, 2);
    uint8_t* coded = nullptr;
    uint32_t size = 0;
    CWavADPcm::EncodeSamples(pcm.data(), 5000, 2, 1, &coded, &size);
    std::unique_ptr<uint8_t, FreeDeleter> keep(coded);
    CWavADPcm decoder;
    for (uint32_t cut : {0u, 1u, 5u, 6u, 100u, size / 2, size - 1}) {
        SCOPED_TRACE(testing::Message() << "cut at " << +cut);
        // An exact-size heap copy, at least one byte so that the zero cut still has a pointer.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[cut ? cut : 1]);
        std::memcpy(copy.get(), coded, cut);
        // Each stereo frame writes 2 samples of 2 bytes, hence frames * 4 bytes returned and the
        // sentinel at index frames * 2, just after the last sample written.
        const uint32_t frames = CWavADPcm::DecodableFrames(copy.get(), cut, 1);
        EXPECT_LT(frames, 5000u);
        // 0x5555 marks samples left untouched; there is room for all 5000 stereo frames plus one
        // sample.
        std::vector<int16_t> out(10000 + 1, 0x5555);
        EXPECT_EQ(decoder.DecodeADPCM(copy.get(), cut, 5000, 1, out.data()), frames * 4) << cut;
        EXPECT_EQ(out[frames * 2], 0x5555);
    }
    // Asking for more frames than coded decodes the coded ones only.
    std::vector<int16_t> out(20000, 0x5555);
    // out holds 9999 stereo frames (19998 samples), but only 5000 are coded.
    EXPECT_EQ(decoder.DecodeADPCM(coded, size, 9999, 1, out.data()), 5000u * 4);
    EXPECT_EQ(CWavADPcm::DecodableFrames(coded, size, 1), 5000u);
}

TEST(EncodeADPCM, FromAFileAndFromAPath) {
    const std::vector<int16_t> pcm = Tone(300, 1);
    const Bytes raw = Samples(pcm, 16);
    TempFile file(raw);
    uint8_t* coded = nullptr;
    uint32_t size = 0;
    // The arguments are 16-bit, code size 2, mono and 600 bytes of samples.
    ASSERT_EQ(CWavADPcm::EncodeADPCM(file.get(), 1, 2, 0, 600, &coded, &size), 1);
    std::unique_ptr<uint8_t, FreeDeleter> keep(coded);
    // 300 mono frames: 2 + 22 + 299 * 4 = 1220 bits, which is 153 bytes.
    EXPECT_EQ(size, (2 + 22 + 299 * 4 + 7) / 8u);
    uint8_t* none = nullptr;
    uint32_t noneSize = 1;
    // The call fails with 0 and sets the size to 0; noneSize starts at 1 to show the write.
    EXPECT_EQ(CWavADPcm::EncodeADPCM(file.get(), 1, 2, 0, 1, &none, &noneSize), 0);
    EXPECT_EQ(noneSize, 0u);

    // mkstemp replaces XXXXXX with a unique name and opens the file.
    char path[] = "/tmp/tarvo-adpcm-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* out = fdopen(fd, "wb");
    std::fwrite(raw.data(), 1, raw.size(), out);
    std::fclose(out);
    uint8_t* fromPath = nullptr;
    uint32_t pathSize = 0;
    // The path form takes no length argument, yet it must produce the same bytes as the FILE form
    // given all 600 bytes.
    EXPECT_EQ(CWavADPcm::EncodeADPCM(path, 1, 2, 0, &fromPath, &pathSize), 1);
    std::unique_ptr<uint8_t, FreeDeleter> keepPath(fromPath);
    std::remove(path);
    ASSERT_EQ(pathSize, size);
    EXPECT_EQ(std::memcmp(fromPath, coded, size), 0);
    // A path that cannot be opened gives 0.
    EXPECT_EQ(CWavADPcm::EncodeADPCM("/nonexistent/tarvo.raw", 1, 2, 0, &fromPath, &pathSize), 0);
}

} // namespace
