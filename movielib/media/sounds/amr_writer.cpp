// Writes PCM as an AMR-NB file ("#!AMR" and one frame per 20 ms) through opencore-amrnb.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <opencore-amrnb/interf_enc.h>

#include "media/sounds/amr_format.h"
#include "media/sounds/pcm_conversion.h"
#include "media/sounds/sound_writers.h"

namespace halvane::sounds {
namespace {

constexpr char kAmrMagic[] = "#!AMR\n";
constexpr uint32_t kAmrMagicLength = sizeof kAmrMagic - 1;

// Storage-format frame bytes (the frame header byte included) of modes 0 to 7 (RFC 4867).
constexpr uint32_t kAmrFrameBytes[kAmrModeCount] = {13, 14, 16, 18, 20, 21, 27, 32};

// AMR-NB codes 8000 Hz mono 16-bit speech; anything else goes through the converter.
bool speechSamples(const void* samples, uint32_t frames, uint8_t stereo, uint8_t width,
                   uint32_t sampleRate, std::vector<int16_t>& speech) {
    pcm_info_s source{const_cast<void*>(samples), frames, sampleRate, stereo, width};
    if (!MixToMono16(source, speech))
        return false;
    speech = Resample(std::move(speech), sampleRate, kAmrSampleRate);
    return true;
}

} // namespace

uint32_t AmrFrameBytes(int mode) {
    return kAmrFrameBytes[NormalisedAmrMode(mode)];
}

int NormalisedAmrMode(int mode) {
    return mode >= 0 && mode < kAmrModeCount ? mode : kAmrDefaultMode;
}

} // namespace halvane::sounds

using namespace halvane::sounds;

uint32_t WriteAMRFile(const void* samples, uint32_t frames, uint8_t stereo, uint8_t width,
                      uint32_t sampleRate, int mode, uint8_t** image) {
    *image = nullptr;
    if (frames == 0 || samples == nullptr || sampleRate == 0)
        return 0;
    std::vector<int16_t> speech;
    if (!speechSamples(samples, frames, stereo, width, sampleRate, speech))
        return 0;
    mode = NormalisedAmrMode(mode);
    const size_t blocks = speech.size() / kAmrBlockSamples;
    const uint32_t frameBytes = AmrFrameBytes(mode);
    auto* file = static_cast<uint8_t*>(std::malloc(kAmrMagicLength + blocks * frameBytes));
    void* encoder = Encoder_Interface_init(0);
    if (file == nullptr || encoder == nullptr) {
        std::free(file);
        if (encoder != nullptr)
            Encoder_Interface_exit(encoder);
        return 0;
    }
    std::memcpy(file, kAmrMagic, kAmrMagicLength);
    size_t written = kAmrMagicLength;
    for (size_t block = 0; block < blocks; ++block) {
        // Room for the largest frame the encoder can produce, whatever the mode.
        uint8_t frame[64];
        const int produced = Encoder_Interface_Encode(
            encoder, static_cast<Mode>(mode), speech.data() + block * kAmrBlockSamples, frame, 0);
        const size_t copied = produced > 0 ? std::min<size_t>(produced, frameBytes) : 0;
        std::memcpy(file + written, frame, copied);
        written += copied;
    }
    Encoder_Interface_exit(encoder);
    *image = file;
    return static_cast<uint32_t>(written);
}
