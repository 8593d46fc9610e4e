// PCM conversions: 8 to 16 bits, mixing to mono and resampling.

#include "media/sounds/pcm_conversion.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace halvane::sounds {
namespace {

int16_t average(int left, int right) {
    // The sum of two int16 values fits in int, so halving it always lands back in int16 range:
    // 32767 and 32767 give 32767.
    return static_cast<int16_t>((left + right) >> 1);
}

// Writes mono by index, so mono must already hold frames entries. Stereo input is read as
// interleaved left-right byte pairs.
void mixBytes(const uint8_t* samples, uint32_t frames, bool stereo, std::vector<int16_t>& mono) {
    for (uint32_t i = 0; i < frames; ++i) {
        if (stereo)
            mono[i] = average(Pcm8To16(samples[2 * i]), Pcm8To16(samples[2 * i + 1]));
        else
            mono[i] = Pcm8To16(samples[i]);
    }
}

void mixWords(const int16_t* samples, uint32_t frames, bool stereo, std::vector<int16_t>& mono) {
    if (!stereo) {
        // Mono 16-bit input is already the result and is copied whole.
        std::memcpy(mono.data(), samples, size_t{frames} * sizeof(int16_t));
        return;
    }
    for (uint32_t i = 0; i < frames; ++i)
        mono[i] = average(samples[2 * i], samples[2 * i + 1]);
}

} // namespace

bool MixToMono16(const pcm_info_s& source, std::vector<int16_t>& mono) {
    if (source.width != 1 && source.width != 2)
        return false;
    // Zero frames with no sample pointer is accepted and yields an empty result.
    if (source.frames > 0 && source.samples == nullptr)
        return false;
    // Sized before the helpers run, because they write by index rather than append.
    mono.assign(source.frames, 0);
    if (source.frames == 0)
        return true;
    if (source.width == 1)
        mixBytes(static_cast<const uint8_t*>(source.samples), source.frames, source.stereo, mono);
    else
        mixWords(static_cast<const int16_t*>(source.samples), source.frames, source.stereo, mono);
    return true;
}

std::vector<int16_t> Resample(std::vector<int16_t> mono, uint32_t sourceRate, uint32_t targetRate) {
    // sourceRate must be non-zero; ConvertPCM checks both rates before calling.
    if (sourceRate == targetRate)
        return mono;
    // The 64-bit product keeps the multiplication from overflowing. For example, 1000 frames from
    // 8000 to 4000 Hz give 500 frames, and sample k takes mono[2k].
    const uint64_t targetFrames = uint64_t{mono.size()} * targetRate / sourceRate;
    std::vector<int16_t> resampled(targetFrames);
    for (uint64_t k = 0; k < targetFrames; ++k)
        resampled[k] = mono[k * sourceRate / targetRate];
    return resampled;
}

} // namespace halvane::sounds

using namespace halvane::sounds;

int ConvertPCM(const pcm_info_s* source, pcm_info_s* target) {
    if (target->width != 2)
        return kPcmTarget16BitOnly;
    if (target->stereo)
        return kPcmTargetNotMono;
    if (source->sampleRate == 0 || target->sampleRate == 0)
        return kPcmBadRate;
    std::vector<int16_t> mono;
    if (!MixToMono16(*source, mono))
        return kPcmBadSourceWidth;
    const std::vector<int16_t> resampled =
        Resample(std::move(mono), source->sampleRate, target->sampleRate);
    // Allocates at least one byte, so a null pointer only means allocation failure; an empty
    // result still returns a buffer, with frames set to 0.
    void* samples = std::malloc(resampled.empty() ? 1 : resampled.size() * sizeof(int16_t));
    if (samples == nullptr)
        return kPcmNoMemory;
    if (!resampled.empty())
        std::memcpy(samples, resampled.data(), resampled.size() * sizeof(int16_t));
    // The target takes a malloc'd buffer, which is to be released with free.
    target->samples = samples;
    target->frames = static_cast<uint32_t>(resampled.size());
    return kPcmConverted;
}
