/*
 * Checks MPEG audio header decoding and ID3 tag probing. A parameterized table of header fields is
 * run against the published sample rates, bitrates, frame lengths and samples per frame. Reserved
 * or out-of-table fields must be refused. The frame lengths are then cross-checked by letting
 * libmad walk frames of zeros built from each version and layer. ProbeId3Tag must classify ID3v1
 * and ID3v2 headers and give their total lengths.
 */
#include <string>

#include <gtest/gtest.h>

#include "case_rows.h"
#include "media/sounds/id3_probe.h"
#include "media/sounds/mpeg_audio_header.h"
#include "sound_fixtures.h"

using namespace halvane::sounds;
using sound_test::MpegHeaderWord;

namespace {

// Version bits: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5; layer bits: 3 layer I, 2 layer II, 1 layer III.
struct HeaderCase {
    // The raw field values that MpegHeaderWord packs into a header word, followed by the values
    // DecodeMpegAudioHeader should report for them.
    uint32_t versionBits, layerBits, bitrateIndex, rateIndex;
    bool padded;
    uint32_t sampleRate, bitrateKbps, frameBytes, samplesPerFrame;
};

// gtest calls this to print a failing parameter in place of its raw bytes.
void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << "version bits " << c.versionBits << ", layer bits " << c.layerBits << ", bitrate index "
        << c.bitrateIndex << ", rate index " << c.rateIndex << (c.padded ? ", padded" : "");
}

// Builds the test name from the bits. kVersions is indexed by version bits (1 is reserved), and
// the layer number is 4 minus the layer bits. For example, {3, 1, 9, 0, padded} becomes
// "mpeg1_layer3_bitrate9_rate0_padded".
std::string HeaderCaseName(const ::testing::TestParamInfo<HeaderCase>& info) {
    const HeaderCase& c = info.param;
    static const char* const kVersions[] = {"mpeg25", "reserved", "mpeg2", "mpeg1"};
    return std::string(kVersions[c.versionBits]) + "_layer" + std::to_string(4 - c.layerBits) +
           "_bitrate" + std::to_string(c.bitrateIndex) + "_rate" + std::to_string(c.rateIndex) +
           (c.padded ? "_padded" : "");
}

class MpegHeaderTable : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(MpegHeaderTable, DecodesThePublishedValues) {
    const HeaderCase& c = GetParam();
    MpegAudioHeader header;
    ASSERT_TRUE(DecodeMpegAudioHeader(
        MpegHeaderWord(c.versionBits, c.layerBits, c.bitrateIndex, c.rateIndex, c.padded, false),
        header));
    EXPECT_EQ(header.sampleRate, c.sampleRate);
    EXPECT_EQ(header.bitrateKbps, c.bitrateKbps);
    EXPECT_EQ(header.frameBytes, c.frameBytes);
    EXPECT_EQ(header.samplesPerFrame, c.samplesPerFrame);
}

// The frame bytes follow the same formulas as the row comments. For example, the MPEG-1 layer III
// row at 32000 Hz and 64 kbps gives 144 * 64000 / 32000 = 288 bytes.
INSTANTIATE_TEST_SUITE_P(
    Layers, MpegHeaderTable,
    ::testing::Values(
        // MPEG-1 layer III 128 kbps 44100: 144 * 128000 / 44100 = 417 (+1 padded).
        HeaderCase{3, 1, 9, 0, false, 44100, 128, 417, 1152},
        HeaderCase{3, 1, 9, 0, true, 44100, 128, 418, 1152},
        // MPEG-1 layer III at 32000 Hz still carries 1152 samples.
        HeaderCase{3, 1, 5, 2, false, 32000, 64, 288, 1152},
        // Layer I: (12 * 384000 / 48000 + 1) * 4 slots of 4 bytes.
        HeaderCase{3, 3, 12, 1, false, 48000, 384, 384, 384},
        HeaderCase{3, 3, 12, 1, true, 48000, 384, 388, 384},
        // MPEG-1 layer II: 144 * 192000 / 48000.
        HeaderCase{3, 2, 10, 1, false, 48000, 192, 576, 1152},
        // MPEG-2 layer II keeps 144 (1152 samples); layer III halves it to 72.
        HeaderCase{2, 2, 8, 0, false, 22050, 64, 417, 1152},
        HeaderCase{2, 1, 8, 0, false, 22050, 64, 208, 576},
        // MPEG-2 layer I: 12 * 256000 / 24000 = 128 slots.
        HeaderCase{2, 3, 14, 1, false, 24000, 256, 512, 384},
        // MPEG-2.5 layer III 8 kbps at 8000 Hz: 72 * 8000 / 8000.
        HeaderCase{0, 1, 1, 2, false, 8000, 8, 72, 576},
        // Free format: no computable length.
        HeaderCase{3, 1, 0, 0, false, 44100, 0, 0, 1152}),
    HeaderCaseName);

TEST(MpegHeader, RefusesWhatNoTableHolds) {
    MpegAudioHeader header;
    // 0x7FFB9000 clears the top bit of the 11-bit sync. The rows after it use reserved version
    // bits 1, reserved layer bits 0, bitrate index 15 and rate index 3, in that order.
    EXPECT_FALSE(DecodeMpegAudioHeader(0x7FFB9000u, header)); // no sync
    EXPECT_FALSE(DecodeMpegAudioHeader(MpegHeaderWord(1, 1, 9, 0, false, false), header));
    EXPECT_FALSE(DecodeMpegAudioHeader(MpegHeaderWord(3, 0, 9, 0, false, false), header));
    EXPECT_FALSE(DecodeMpegAudioHeader(MpegHeaderWord(3, 1, 15, 0, false, false), header));
    EXPECT_FALSE(DecodeMpegAudioHeader(MpegHeaderWord(3, 1, 9, 3, false, false), header));
}

// For each valid version and layer, libmad must find 4 frames. The second frame's length must
// equal frameBytes, and the total samples must equal 4 times samplesPerFrame.
TEST(MpegHeader, FrameLengthsAgreeWithLibmadForEveryLayerAndVersion) {
    // Frames of zeros behind each header word: libmad walks them by its own length rules.
    for (uint32_t versionBits : {3u, 2u, 0u}) {
        for (uint32_t layerBits : {3u, 2u, 1u}) {
            if (versionBits == 0 && layerBits != 1)
                continue; // MPEG-2.5 is defined for layer III only
            for (bool padded : {false, true}) {
                const uint32_t word = MpegHeaderWord(versionBits, layerBits, 8, 1, padded, true);
                MpegAudioHeader header;
                ASSERT_TRUE(DecodeMpegAudioHeader(word, header));
                const auto frames =
                    sound_test::ScanWithLibmad(sound_test::MpegFrames(word, header.frameBytes, 4));
                ASSERT_EQ(frames.lengths.size(), 4u) << std::hex << word;
                EXPECT_EQ(frames.lengths[1], header.frameBytes) << std::hex << word;
                EXPECT_EQ(frames.samples, 4u * header.samplesPerFrame) << std::hex << word;
            }
        }
    }
}

// ID3v1 "TAG" always gives 128 bytes. ID3v2 gives the 10-byte header plus the syncsafe size: 0x07
// * 128 + 0x68 = 1000, so 1010. Flag 0x10 adds a 10-byte footer in version 4 (1020) but not in
// version 3. Version 5, a size byte with its top bit set, flags 0xFF, a reversed magic or a header
// cut to 4 bytes all give kNoId3 with length 0.
TEST(Id3Probe, ClassifiesTagHeaders) {
    using B = tarvo::test::Bytes;
    struct Case {
        B head;
        Id3Kind kind;
        uint32_t length;
    } cases[] = {
        {B{'T', 'A', 'G', 0, 0, 0, 0, 0, 0, 0}, kId3v1, 128},
        // Syncsafe 1000 = 0x07 0x68.
        {B{'I', 'D', '3', 3, 0, 0, 0, 0, 0x07, 0x68}, kId3v2, 1010},
        {B{'I', 'D', '3', 4, 0, 0x10, 0, 0, 0x07, 0x68}, kId3v2, 1020},
        {B{'I', 'D', '3', 3, 0, 0x10, 0, 0, 0x07, 0x68}, kId3v2, 1010},
        {B{'I', 'D', '3', 5, 0, 0, 0, 0, 0x07, 0x68}, kNoId3, 0},
        {B{'I', 'D', '3', 3, 0, 0, 0, 0, 0x80, 0x68}, kNoId3, 0},
        {B{'I', 'D', '3', 3, 0xFF, 0, 0, 0, 0, 0}, kNoId3, 0},
        {B{'3', 'D', 'I', 4, 0, 0, 0, 0, 0x07, 0x68}, kNoId3, 0},
        {B{'I', 'D', '3', 3}, kNoId3, 0}, // truncated header
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(tarvo::test::rowOf(cases, c));
        const Id3Probe probe = ProbeId3Tag(c.head.data(), c.head.size());
        EXPECT_EQ(probe.kind, c.kind);
        EXPECT_EQ(probe.length, c.length);
    }
}

} // namespace
