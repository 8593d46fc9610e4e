// The SWF ADPCM decoder on any data, asked for the frames the data holds and for more.

#include "CWavADPcm.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"

#include <algorithm>
#include <vector>

// Byte 0: bit 0 stereo; the next 16 bits are the extra frames asked for beyond those the data
// holds.
int tarvo::fuzz::sound_adpcm::fuzzOne(const uint8_t* data, size_t size) {
    InputCursor input(data, size);
    const uint8_t stereo = input.byte() & 1;
    const uint32_t extraFrames = input.u16();
    HeapBytes sound(input.data(), input.size());
    const uint32_t dataSize = static_cast<uint32_t>(sound.size());

    const uint32_t holds = CWavADPcm::DecodableFrames(sound.data(), dataSize, stereo);
    const uint32_t frames = std::min<uint32_t>(holds + extraFrames, 1u << 22);
    std::vector<int16_t> output(size_t{frames} * (stereo ? 2 : 1) + 1);
    CWavADPcm decoder;
    const uint32_t written =
        decoder.DecodeADPCM(sound.data(), dataSize, frames, stereo, output.data());
    if (written > (output.size() - 1) * sizeof(int16_t))
        __builtin_trap();
    return 0;
}
