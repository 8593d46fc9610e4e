// MPEG audio frame headers (MPEG 1, 2 and 2.5, layers I to III): rates, bitrates, frame lengths.

#include "media/sounds/mpeg_audio_header.h"

namespace halvane::sounds {
namespace {

// Indexed by the header's rate index 0 to 2. MpegSampleRate shifts these right once for MPEG-2 and
// twice for MPEG-2.5, so index 1 under MPEG-2.5 gives 48000 >> 2 = 12000 Hz.
constexpr uint32_t kMpeg1Rates[3] = {44100, 48000, 32000};

// kbps by bitrate index 0 to 14; index 0 is free format.
constexpr uint16_t kMpeg1Bitrates[3][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // layer III
};
constexpr uint16_t kMpeg2Bitrates[2][15] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256}, // layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},      // layers II and III
};

bool isKnownVersion(uint8_t version) {
    return version >= kMpeg1 && version <= kMpeg25;
}
bool isKnownLayer(uint8_t layer) {
    return layer >= 1 && layer <= 3;
}

// Version bits 11 MPEG-1, 10 MPEG-2, 00 MPEG-2.5; 01 is reserved (0).
uint8_t versionFromBits(uint32_t bits) {
    // Indexed by the two masked version bits; the reserved pattern 01 maps to 0, which
    // DecodeMpegAudioHeader rejects.
    static constexpr uint8_t kVersions[4] = {kMpeg25, 0, kMpeg2, kMpeg1};
    return kVersions[bits & 3];
}

// Layer bits 11 layer I, 10 layer II, 01 layer III; 00 is reserved (0).
uint8_t layerFromBits(uint32_t bits) {
    // Reverses the coding: bits 3 give layer 1, bits 2 give layer 2 and bits 1 give layer 3 (4 -
    // 1). The bits arrive already masked to 0..3.
    return static_cast<uint8_t>(bits == 0 ? 0 : 4 - bits);
}

} // namespace

uint32_t MpegSampleRate(uint8_t version, uint32_t rateIndex) {
    if (!isKnownVersion(version) || rateIndex > 2)
        return 0;
    // MPEG-2 halves the MPEG-1 rates and MPEG-2.5 halves them again.
    return kMpeg1Rates[rateIndex] >> (version - 1);
}

uint32_t MpegBitrateKbps(uint8_t version, uint8_t layer, uint32_t bitrateIndex) {
    if (!isKnownVersion(version) || !isKnownLayer(layer) || bitrateIndex > 14)
        return 0;
    if (version == kMpeg1)
        return kMpeg1Bitrates[layer - 1][bitrateIndex];
    return kMpeg2Bitrates[layer == 1 ? 0 : 1][bitrateIndex];
}

uint32_t MpegSamplesPerFrame(uint8_t version, uint8_t layer) {
    if (layer == 1)
        return 384;
    // Only layer III outside MPEG-1 has half-size frames; layer II stays at 1152 in every version.
    if (layer == 3 && version != kMpeg1)
        return 576;
    return 1152;
}

uint32_t MpegFrameBytes(uint8_t version, uint8_t layer, uint32_t bitrateKbps, uint32_t sampleRate,
                        bool padded) {
    if (sampleRate == 0 || !isKnownLayer(layer))
        return 0;
    const uint64_t bitsPerSecond = uint64_t{bitrateKbps} * 1000;
    const uint32_t slotBytes = layer == 1 ? 4 : 1;
    const uint64_t bytesPerSlotRate = MpegSamplesPerFrame(version, layer) / 8 / slotBytes;
    const uint64_t slots = bytesPerSlotRate * bitsPerSecond / sampleRate + (padded ? 1 : 0);
    return static_cast<uint32_t>(slots * slotBytes);
}

bool DecodeMpegAudioHeader(uint32_t word, MpegAudioHeader& header) {
    if (!HasMpegSync(word))
        return false;
    const uint8_t version = versionFromBits(MpegVersionBits(word));
    const uint8_t layer = layerFromBits(MpegLayerBits(word));
    const uint32_t bitrateIndex = MpegBitrateIndex(word);
    const uint32_t rateIndex = MpegRateIndex(word);
    // Bitrate index 0 (free format) passes this check and yields bitrateKbps 0.
    if (version == 0 || layer == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    header.version = version;
    header.layer = layer;
    header.padded = (word >> 9) & 1;
    // The channel mode sits in bits 7 and 6; only mode 3, single channel, counts as not stereo.
    header.stereo = ((word >> 6) & 3) != 3;
    header.sampleRate = MpegSampleRate(version, rateIndex);
    header.bitrateKbps = MpegBitrateKbps(version, layer, bitrateIndex);
    header.samplesPerFrame = MpegSamplesPerFrame(version, layer);
    header.frameBytes =
        MpegFrameBytes(version, layer, header.bitrateKbps, header.sampleRate, header.padded);
    return true;
}

} // namespace halvane::sounds
