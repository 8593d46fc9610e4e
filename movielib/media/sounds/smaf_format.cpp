// SMAF pieces: Yamaha ADPCM encoding, the chunk CRC and variable-length numbers.

#include "media/sounds/smaf_format.h"

#include <algorithm>

namespace halvane::sounds {
namespace {

// Step multipliers in 1/256, chosen by magnitude: codes 0 to 3 shrink the step to about 0.9 times
// its size, and code 7 grows it 2.4 times (614 / 256).
constexpr int kYamahaStepScale[8] = {230, 230, 230, 230, 307, 409, 512, 614};
constexpr int kYamahaMinStep = 127;
constexpr int kYamahaMaxStep = 24576;
constexpr uint32_t kSmafMaxTicks = 16510;

struct YamahaAdpcmState {
    int predictor = 0;
    int step = kYamahaMinStep;

    uint8_t Encode(int sample) {
        int diff = sample - predictor;
        const bool negative = diff < 0;
        if (negative)
            diff = -diff;
        // The step never drops below 127, so step / 4 is at least 31 and never zero. The
        // difference is counted in quarter steps, capped at 7.
        const int magnitude = std::min(7, diff / (step / 4));
        // Rebuilds the quantised difference from the code bits. With step 127 and a difference of
        // 100, magnitude 3 gives 15 + 31 + 63 = 109.
        int delta = step / 8;
        if (magnitude & 1)
            delta += step / 4;
        if (magnitude & 2)
            delta += step / 2;
        if (magnitude & 4)
            delta += step;
        // Clamping holds the predictor inside the int16 sample range.
        predictor = std::clamp(negative ? predictor - delta : predictor + delta, -32768, 32767);
        step =
            std::clamp((step * kYamahaStepScale[magnitude]) >> 8, kYamahaMinStep, kYamahaMaxStep);
        return static_cast<uint8_t>((negative ? 8 : 0) | magnitude);
    }
};

} // namespace

bool EncodeYamahaAdpcm(const int16_t* samples, size_t count, uint8_t* output, size_t outputSize) {
    if (outputSize < (count + 1) / 2)
        return false;
    YamahaAdpcmState state;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t code = state.Encode(samples[i]);
        // Even samples set a whole byte and odd ones OR in the high nibble, so the output need not
        // be zeroed first.
        if (i % 2 == 0)
            output[i / 2] = code;
        else
            output[i / 2] |= static_cast<uint8_t>(code << 4);
    }
    return true;
}

uint16_t SmafCrc(const uint8_t* data, size_t length) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= static_cast<uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return static_cast<uint16_t>(~crc);
}

void AppendSmafNumber(std::vector<uint8_t>& out, uint32_t value) {
    if (value < 128) {
        out.push_back(static_cast<uint8_t>(value));
        return;
    }
    // 200 gives rest 72 and the bytes 0x80, 0x48; the two-byte form reaches 16511 at 0xFF, 0x7F.
    const uint32_t rest = value - 128;
    out.push_back(static_cast<uint8_t>((rest >> 7) | 0x80));
    out.push_back(static_cast<uint8_t>(rest & 0x7F));
}

uint32_t SmafWaveTicks(uint32_t adpcmBytes, bool mono) {
    // A tick of the 4 ms timebase (code 2) is 16 samples at 4000 Hz: 8 bytes of mono ADPCM.
    const uint64_t bytesPerTick = mono ? 8 : 16;
    // Rounded up: 100 mono ADPCM bytes make 13 ticks.
    const uint64_t ticks = (uint64_t{adpcmBytes} + bytesPerTick - 1) / bytesPerTick;
    // Always at least one tick, and at most 16510, so that the sequence's ticks + 1 still fits the
    // two-byte number.
    return static_cast<uint32_t>(std::clamp<uint64_t>(ticks, 1, kSmafMaxTicks));
}

} // namespace halvane::sounds
