// Writes PCM as a SMAF (MMF) file of Yamaha ADPCM at 4000 Hz.

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "media/sounds/pcm_conversion.h"
#include "media/sounds/smaf_format.h"
#include "media/sounds/sound_writers.h"

// The six-character device code of the content-info options; a build may name its device.
#ifndef HALVANE_SMAF_DEVICE_CODE
#define HALVANE_SMAF_DEVICE_CODE "HALVAN"
#endif

namespace halvane::sounds {
namespace {

static_assert(sizeof(HALVANE_SMAF_DEVICE_CODE) == 7, "the SMAF device code has six characters");

class SmafBuilder {
public:
    void Bytes(const void* data, size_t length) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        out_.insert(out_.end(), bytes, bytes + length);
    }
    void Text(const char* text) { Bytes(text, std::strlen(text)); }
    void Byte(uint8_t value) { out_.push_back(value); }
    void U16(uint32_t value) {
        Byte(static_cast<uint8_t>(value >> 8));
        Byte(static_cast<uint8_t>(value));
    }
    void U32(uint32_t value) {
        U16(value >> 16);
        U16(value & 0xFFFF);
    }
    void Chunk(const char* id, const std::vector<uint8_t>& body) {
        Text(id);
        U32(static_cast<uint32_t>(body.size()));
        Bytes(body.data(), body.size());
    }
    // Appends count zero bytes for the caller to fill and returns where they start.
    uint8_t* Area(size_t count) {
        out_.resize(out_.size() + count);
        return out_.data() + out_.size() - count;
    }
    void Reserve(size_t total) { out_.reserve(total); }
    std::vector<uint8_t>& Data() { return out_; }

private:
    std::vector<uint8_t> out_;
};

// Content info: class 0, type 1, code type 0, copy status 0, copy counts 0, then the options.
std::vector<uint8_t> contentInfoChunk() {
    SmafBuilder chunk;
    for (uint8_t value : {0, 1, 0, 0, 0})
        chunk.Byte(value);
    chunk.Text("M2:");
    chunk.Byte(0);
    chunk.Text(",A0:" HALVANE_SMAF_DEVICE_CODE ",A2:" HALVANE_SMAF_DEVICE_CODE ",");
    return chunk.Data();
}

// One note-on of the wave lasting the whole sound, then the end of the sequence.
std::vector<uint8_t> sequenceChunk(uint32_t ticks) {
    std::vector<uint8_t> sequence = {0x01, 0x00, 0x37, 0x7F, 0x01, 0x01};
    AppendSmafNumber(sequence, ticks);
    AppendSmafNumber(sequence, ticks + 1);
    sequence.insert(sequence.end(), {0xFF, 0, 0, 0, 0, 0});
    return sequence;
}

// Seek points: start 0 and stop at the sequence's end (its sub-chunk length minus 12).
std::vector<uint8_t> seekPointChunk(uint32_t sequenceLength) {
    SmafBuilder chunk;
    chunk.Text("st:");
    chunk.U32(0);
    chunk.Text(",sp:");
    chunk.U32(8 + sequenceLength - 12);
    chunk.Text(",");
    return chunk.Data();
}

constexpr size_t kChunkHeaderBytes = 8; // four-byte id, four-byte length
constexpr size_t kTrackHeaderBytes = 6;

// The whole file around the Yamaha ADPCM coding of the samples, which is written once, in its
// place inside the wave chunk. Empty when the coding fails.
std::vector<uint8_t> smafFile(const std::vector<int16_t>& mono) {
    const size_t adpcmBytes = mono.size() / 2;
    const std::vector<uint8_t> info = contentInfoChunk();
    const std::vector<uint8_t> sequence =
        sequenceChunk(SmafWaveTicks(static_cast<uint32_t>(adpcmBytes), true));
    const std::vector<uint8_t> seek = seekPointChunk(static_cast<uint32_t>(sequence.size()));
    const size_t trackLength = kTrackHeaderBytes + kChunkHeaderBytes + seek.size() +
                               kChunkHeaderBytes + sequence.size() + kChunkHeaderBytes + adpcmBytes;
    const size_t crcBytes = 2;
    const size_t fileLength = kChunkHeaderBytes + kChunkHeaderBytes + info.size() +
                              kChunkHeaderBytes + trackLength + crcBytes;

    SmafBuilder file;
    file.Reserve(fileLength);
    file.Text("MMMD");
    file.U32(static_cast<uint32_t>(fileLength - kChunkHeaderBytes));
    file.Chunk("CNTI", info);
    file.Text("ATR");
    file.Byte(0); // track 0
    file.U32(static_cast<uint32_t>(trackLength));
    // Format type 0, sequence type 0, wave type 0x10 (mono, 4-bit ADPCM), timebases D and G 2.
    for (uint8_t value : {0x00, 0x00, 0x10, 0x00, 0x02, 0x02})
        file.Byte(value);
    file.Chunk("AspI", seek);
    file.Chunk("Atsq", sequence);
    file.Text("Awa");
    file.Byte(0x01); // wave 1
    file.U32(static_cast<uint32_t>(adpcmBytes));
    if (!EncodeYamahaAdpcm(mono.data(), mono.size(), file.Area(adpcmBytes), adpcmBytes))
        return {};
    file.U16(SmafCrc(file.Data().data(), file.Data().size()));
    return std::move(file.Data());
}

void makeEven(std::vector<int16_t>& samples) {
    samples.resize(samples.size() & ~size_t{1});
}

} // namespace
} // namespace halvane::sounds

using namespace halvane::sounds;

uint32_t WriteSMAFFile(const void* samples, uint32_t frames, uint8_t stereo, uint8_t width,
                       uint32_t sampleRate, uint8_t** image) {
    *image = nullptr;
    if (sampleRate == 0)
        return 0;
    std::vector<int16_t> mono;
    if (!MixToMono16(pcm_info_s{const_cast<void*>(samples), frames, sampleRate, stereo, width},
                     mono))
        return 0;
    makeEven(mono);
    mono = Resample(std::move(mono), sampleRate, kSmafSampleRate);
    makeEven(mono);
    const std::vector<uint8_t> file = smafFile(mono);
    if (file.empty())
        return 0;
    auto* copy = static_cast<uint8_t*>(std::malloc(file.size()));
    if (copy == nullptr)
        return 0;
    std::memcpy(copy, file.data(), file.size());
    *image = copy;
    return static_cast<uint32_t>(file.size());
}
