// CWavADPcm: SWF ADPCM encoding, 2 to 5 bits per sample in packets of 4096 sample frames.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "media/sounds/CWavADPcm.h"

namespace {

// The IMA ADPCM step table.
constexpr int kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// The last index of the 89-entry step table. clampIndex keeps every kStepTable read within it.
constexpr int kLastStepIndex = 88;
constexpr int kLargestInitialIndex = 63; // the packet header holds the index in 6 bits

// Index changes by code magnitude (the code without its sign bit), per code size.
constexpr int kIndexTable2[] = {-1, 2};
// The table for an n-bit code has 2^(n-1) entries, one per magnitude. kIndexTables is indexed by
// code size minus 2, so sizes 2 to 5 map to entries 0 to 3.
constexpr int kIndexTable3[] = {-1, -1, 2, 4};
constexpr int kIndexTable4[] = {-1, -1, -1, -1, 2, 4, 6, 8};
constexpr int kIndexTable5[] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};
constexpr const int* kIndexTables[] = {kIndexTable2, kIndexTable3, kIndexTable4, kIndexTable5};

// Each frame whose number is a multiple of 4096 starts a packet. It stores a raw 16-bit sample and
// a 6-bit step index per channel in place of a code.
constexpr uint32_t kPacketFrames = 4096;
// The stream opens with this field holding the code size minus 2, so it can name 2 to 5 bits.
constexpr int kCodeSizeBits = 2;
constexpr int kInitialSampleBits = 16;
constexpr int kInitialIndexBits = 6;
// The encoder only writes 4-bit codes, so its header field is always 2.
constexpr int kEncoderCodeBits = 4;

int clampSample(int sample) {
    return std::clamp(sample, -32768, 32767);
}
int clampIndex(int index) {
    return std::clamp(index, 0, kLastStepIndex);
}

// The smallest step that covers the jump to the next sample, so a packet starts well tuned.
int initialStepIndex(int sample, int nextSample) {
    const int jump = std::abs(nextSample - sample);
    int index = 0;
    while (index < kLastStepIndex && kStepTable[index] < jump)
        ++index;
    return std::min(index, kLargestInitialIndex);
}

struct ChannelState {
    int predictor = 0;
    int index = 0;
};

// Works out the 3 magnitude bits the same way decodeSample rebuilds them and moves the predictor
// by the same amount, so the encoder tracks the decoder. For example, with step 7 (index 0),
// predictor 0 and sample 10: bit 4 is set (diff 3 left) and bit 2 is set (3 >= 3). The code is 6,
// the predictor becomes 0 + 7 + 3 = 10 and the index becomes 0 + 6.
uint32_t encodeSample(ChannelState& channel, int sample) {
    int step = kStepTable[channel.index];
    int diff = sample - channel.predictor;
    const uint32_t sign = diff < 0 ? 8 : 0;
    if (sign)
        diff = -diff;
    uint32_t code = 0;
    int vpdiff = step >> 3;
    for (uint32_t bit = 4; bit != 0; bit >>= 1) {
        if (diff >= step) {
            code |= bit;
            vpdiff += step;
            if (bit != 1)
                diff -= step;
        }
        step >>= 1;
    }
    channel.predictor = clampSample(sign ? channel.predictor - vpdiff : channel.predictor + vpdiff);
    channel.index = clampIndex(channel.index + kIndexTable4[code]);
    return sign | code;
}

// The step multiples that the magnitude bits name, from the highest down, and what is left of
// the step after them, moved in the direction of the sign bit.
void decodeSample(ChannelState& channel, uint32_t code, uint32_t signBit, const int* indexTable) {
    // For 4-bit codes this sums step, step>>1 and step>>2 for the set bits, then adds step>>3.
    // That equals the encoder's vpdiff, so decoding reproduces the encoder's predictor.
    int step = kStepTable[clampIndex(channel.index)];
    int delta = 0;
    for (uint32_t bit = signBit >> 1; bit != 0; bit >>= 1) {
        if (code & bit)
            delta += step;
        step >>= 1;
    }
    delta += step;
    channel.predictor =
        clampSample(code & signBit ? channel.predictor - delta : channel.predictor + delta);
    // The index change comes from the magnitude alone; the sign bit is masked off.
    channel.index = clampIndex(channel.index + indexTable[code & (signBit - 1)]);
}

// Bits of sample frame n (from 0) for the given code size.
uint64_t frameBits(uint32_t n, uint32_t channels, uint32_t codeBits) {
    const uint32_t perChannel =
        n % kPacketFrames == 0 ? kInitialSampleBits + kInitialIndexBits : codeBits;
    return uint64_t{perChannel} * channels;
}

// Reads the code-size field from the top two bits of the first byte and adds 2, as DecodeADPCM
// does.
uint32_t codeBitsOf(const uint8_t* data) {
    return (data[0] >> 6) + 2u;
}

} // namespace

// Samples are interleaved 16-bit values, frames times channels of them. The width argument is
// ignored, and each channel keeps its own predictor and index.
void CWavADPcm::WriteADPCM(CBitStreamBase* writer, const int16_t* samples, uint32_t frames,
                           uint8_t /*width*/, uint8_t stereo) {
    const uint32_t channels = stereo ? 2 : 1;
    ChannelState state[2];
    writer->WriteBits(kEncoderCodeBits - 2, kCodeSizeBits);
    for (uint32_t frame = 0; frame < frames; ++frame) {
        for (uint32_t c = 0; c < channels; ++c) {
            const int sample = samples[size_t{frame} * channels + c];
            if (frame % kPacketFrames != 0) {
                writer->WriteBits(static_cast<int>(encodeSample(state[c], sample)),
                                  kEncoderCodeBits);
                continue;
            }
            // The step index is tuned to the jump to the next frame. The last frame has no next
            // frame and compares with itself, which gives index 0.
            const int next =
                frame + 1 < frames ? samples[(size_t{frame} + 1) * channels + c] : sample;
            state[c].predictor = sample;
            state[c].index = initialStepIndex(sample, next);
            // Masking keeps the two's-complement bits of a negative sample within the 16-bit
            // field.
            writer->WriteBits(sample & 0xFFFF, kInitialSampleBits);
            writer->WriteBits(state[c].index, kInitialIndexBits);
        }
    }
    writer->FlushBits();
}

// Copies the finished bit stream into a malloc block that the caller frees. A failed malloc
// returns 0 with a null block and size 0.
int CWavADPcm::EncodeSamples(const int16_t* samples, uint32_t frames, uint8_t width, uint8_t stereo,
                             uint8_t** out, uint32_t* size) {
    CBitStreamBase writer;
    WriteADPCM(&writer, samples, frames, width, stereo);
    *size = writer.GetBufferSize();
    *out = static_cast<uint8_t*>(std::malloc(*size));
    if (*out == nullptr) {
        *size = 0;
        return 0;
    }
    std::memcpy(*out, writer.GetBuffer(), *size);
    return 1;
}

// The outputs are cleared first, so every failure leaves them null and 0. The samples read from
// the file are freed whether or not encoding succeeds.
int CWavADPcm::EncodeADPCM(FILE* file, uint8_t is16Bit, uint8_t width, uint8_t stereo,
                           uint32_t byteLength, uint8_t** out, uint32_t* size) {
    *out = nullptr;
    *size = 0;
    uint32_t frames = 0;
    int16_t* samples = ReadPCMSamples(file, is16Bit, stereo, byteLength, &frames);
    if (samples == nullptr)
        return 0;
    const int result = EncodeSamples(samples, frames, width, stereo, out, size);
    std::free(samples);
    return result;
}

int CWavADPcm::EncodeADPCM(const char* path, uint8_t is16Bit, uint8_t width, uint8_t stereo,
                           uint8_t** out, uint32_t* size) {
    *out = nullptr;
    *size = 0;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return 0;
    // The sample reader stops at the end of the file, so the whole file needs no measuring.
    const int result = EncodeADPCM(file, is16Bit, width, stereo, UINT32_MAX, out, size);
    std::fclose(file);
    return result;
}

// Counts the frames the data can fully hold. For example, with 40 bytes, mono and 4-bit codes: 318
// bits remain after the code-size field, and a whole packet needs 22 + 4095 * 4 = 16402 bits. So
// there are no whole packets, and the frames are 1 + (318 - 22) / 4 = 75.
uint32_t CWavADPcm::DecodableFrames(const uint8_t* data, uint32_t dataSize, uint8_t stereo) {
    if (data == nullptr || dataSize == 0)
        return 0;
    const uint32_t channels = stereo ? 2 : 1;
    const uint32_t codeBits = codeBitsOf(data);
    // Multiplying in 64 bits keeps a 4 GB buffer from overflowing.
    const uint64_t bits = uint64_t{dataSize} * 8 - kCodeSizeBits;
    // Whole packets first, then the frames of the last one.
    const uint64_t packetBits = frameBits(0, channels, codeBits) +
                                uint64_t{kPacketFrames - 1} * frameBits(1, channels, codeBits);
    const uint64_t packets = bits / packetBits;
    uint64_t rest = bits % packetBits;
    uint64_t frames = packets * kPacketFrames;
    if (rest >= frameBits(0, channels, codeBits)) {
        rest -= frameBits(0, channels, codeBits);
        frames += 1 + rest / frameBits(1, channels, codeBits);
    }
    // The count can exceed 32 bits only for huge inputs, so it is clamped.
    return static_cast<uint32_t>(std::min<uint64_t>(frames, UINT32_MAX));
}

uint32_t CWavADPcm::DecodeADPCM(const uint8_t* data, uint32_t dataSize, uint32_t frames,
                                uint8_t stereo, int16_t* output) {
    // Capping frames at what the data holds keeps every GetBits call within dataSize. The output
    // must have room for frames times channels int16 values.
    frames = std::min(frames, DecodableFrames(data, dataSize, stereo));
    if (frames == 0)
        return 0;
    const uint32_t channels = stereo ? 2 : 1;
    SetInputBufferPtr(const_cast<uint8_t*>(data), const_cast<uint8_t*>(data) + dataSize);
    InitBits();
    const uint32_t codeBits = GetBits(kCodeSizeBits) + 2;
    // The sign is the top bit of each code, for example 8 for 4-bit codes.
    const uint32_t signBit = 1u << (codeBits - 1);
    const int* indexTable = kIndexTables[codeBits - 2];
    ChannelState state[2];
    int16_t* out = output;
    for (uint32_t frame = 0; frame < frames; ++frame) {
        for (uint32_t c = 0; c < channels; ++c) {
            ChannelState& channel = state[c];
            if (frame % kPacketFrames == 0) {
                // The packet's first sample is read as a signed 16-bit value and emitted as it
                // stands.
                channel.predictor = GetSBits(kInitialSampleBits);
                channel.index = static_cast<int>(GetBits(kInitialIndexBits));
            } else {
                decodeSample(channel, GetBits(static_cast<int>(codeBits)), signBit, indexTable);
            }
            *out++ = static_cast<int16_t>(channel.predictor);
        }
    }
    // Returns a byte count: 2 bytes for each int16 written across all channels.
    return static_cast<uint32_t>((out - output) * sizeof(int16_t));
}
