#pragma once

// MPEG audio frame headers (MPEG 1, 2 and 2.5, layers I to III): rates, bitrates, frame lengths.

#include <cstdint>

// The published MPEG audio frame header (ISO 11172-3, ISO 13818-3 and the MPEG-2.5 extension),
// decoded once here so that every reader of MP3 data agrees on frame lengths and sample counts.
namespace halvane::sounds {

enum MpegVersion : uint8_t { kMpeg1 = 1, kMpeg2 = 2, kMpeg25 = 3 };

// The decoder delay of a usual MP3 encoder, in samples: what a sound's seek samples and a
// stream's first block start with.
constexpr int kMp3EncoderDelay = 1663;

// GoNextMP3Frame's result for a frame longer than the room left.
constexpr int kMp3FrameDoesNotFit = -2;

struct MpegAudioHeader {
    uint8_t version = 0;          // kMpeg1, kMpeg2 or kMpeg25
    uint8_t layer = 0;            // 1 to 3
    uint8_t padded = 0;           // the padding bit: one more slot in this frame
    uint8_t stereo = 0;           // 0 only for the single-channel mode
    uint32_t sampleRate = 0;      // Hz
    uint32_t bitrateKbps = 0;     // 0 for free format
    uint32_t frameBytes = 0;      // header included; 0 for free format
    uint32_t samplesPerFrame = 0; // per channel
};

// True when the 11 top bits of a big-endian header word are the frame sync.
inline bool HasMpegSync(uint32_t word) {
    return (word & 0xFFE00000u) == 0xFFE00000u;
}

// Fields of a header word, by the bit layout of the standard.
inline uint32_t MpegVersionBits(uint32_t word) {
    return (word >> 19) & 3;
}
inline uint32_t MpegLayerBits(uint32_t word) {
    return (word >> 17) & 3;
}
inline uint32_t MpegBitrateIndex(uint32_t word) {
    return (word >> 12) & 15;
}
inline uint32_t MpegRateIndex(uint32_t word) {
    return (word >> 10) & 3;
}

// Table values; an index outside the tables (bitrate 15, rate 3) gives 0.
uint32_t MpegSampleRate(uint8_t version, uint32_t rateIndex);
uint32_t MpegBitrateKbps(uint8_t version, uint8_t layer, uint32_t bitrateIndex);

// Samples per channel in one frame: 384 for layer I, 1152 for layer II and for MPEG-1
// layer III, 576 for MPEG-2 and 2.5 layer III.
uint32_t MpegSamplesPerFrame(uint8_t version, uint8_t layer);

// Bytes of one frame, header included: a frame holds samplesPerFrame / 8 bytes per bit/s and
// second, in slots of 4 bytes for layer I and 1 byte otherwise; padding adds one slot.
// 0 when the rate is 0 (free format has no computable length).
uint32_t MpegFrameBytes(uint8_t version, uint8_t layer, uint32_t bitrateKbps, uint32_t sampleRate,
                        bool padded);

// Decodes a header word; false without a sync, for a reserved version or layer and for the
// indexes that no table holds (bitrate 15, rate 3).
bool DecodeMpegAudioHeader(uint32_t word, MpegAudioHeader& header);

} // namespace halvane::sounds
