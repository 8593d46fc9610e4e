// CSoundConverter: the sound data records of sound tags and their samples as PCM.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "CSoundConverter.h"
#include "media/sounds/CWavADPcm.h"
#include "media/sounds/sound_types.h"
#include "records/tag_codes.h"

using namespace halvane::sounds;

namespace {

uint32_t saturated(uint64_t value) {
    return static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX));
}

// u16 id, [u8 device code], u8 flag byte, u32 sample count, [MP3: u16 seek samples].
uint64_t soundHeaderBytes(uint8_t isQXF, uint32_t soundType) {
    return 7 + (isQXF ? 1 : 0) + (soundType == kSoundMP3 ? 2 : 0);
}

uint32_t channelCount(const sound_data_s& sound) {
    return sound.stereo ? 2 : 1;
}

// Bytes of the stored samples, cut to the whole sample frames that the data holds.
uint32_t storedPcmBytes(const sound_data_s& sound) {
    const uint64_t frameBytes = uint64_t{sound.sampleSize} * channelCount(sound);
    if (frameBytes == 0)
        return 0;
    const uint64_t declared = frameBytes * sound.sampleCount;
    const uint64_t present = uint64_t{sound.dataSize} / frameBytes * frameBytes;
    return saturated(std::min(declared, present));
}

// The body a tag's sound is read from, with the code and format byte that describe it: its
// converted body when it has one.
struct SoundBody {
    uint16_t code;
    uint8_t formatByte;
    uint8_t* body;
    uint32_t length;
    uint32_t headerSize;
};

SoundBody selectSoundBody(const tag_data_s* tag) {
    if (tag->convertedBody != nullptr && tag->convertedLength > 0) {
        return {tag->convertedCode, tag->soundSetting, tag->convertedBody, tag->convertedLength,
                tag->convertedPartLength};
    }
    return {tag->code, tag->placeFlags, tag->body, tag->body ? tag->length : 0, tag->subHeaderSize};
}

} // namespace

CSoundConverter::CSoundConverter() : sound_() {}
CSoundConverter::~CSoundConverter() = default;

sound_data_s CSoundConverter::ParseSoundData(tag_data_s* tag, uint8_t isQXF) {
    sound_data_s sound{};
    uint8_t* body = tag->body;
    const uint32_t length = body ? tag->length : 0;
    SetInputBufferPtr(body, body + length);
    sound.characterId = GetWord();
    sound.isQXF = isQXF;
    const uint8_t deviceCode = isQXF ? GetByte() : 0;
    ParseSoundFlag(&sound, GetByte(), deviceCode);
    sound.sampleCount = GetDWord();
    sound.pcmSize = saturated(uint64_t{channelCount(sound)} * (sound.sampleSize > 1 ? 2 : 1) *
                              sound.sampleCount);
    if (sound.soundType == kSoundMP3)
        sound.seekSamples = GetWord();
    // A record the library built says where its data begins; else it follows the header
    // fields, also when a short body ends inside them.
    const uint64_t dataOffset =
        tag->subHeaderSize > 0 ? tag->subHeaderSize : soundHeaderBytes(isQXF, sound.soundType);
    if (dataOffset < length) {
        sound.data = body + dataOffset;
        sound.dataSize = length - static_cast<uint32_t>(dataOffset);
    }
    return sound;
}

void* CSoundConverter::GetPCMData(sound_data_s* sound, uint32_t* size, uint8_t* isPCM,
                                  uint8_t* allocated) {
    const uint32_t channels = channelCount(*sound);
    uint32_t frames = sound->sampleCount;
    if (sound->soundType == kSoundPCM) {
        *size = storedPcmBytes(*sound);
    } else if (sound->soundType == kSoundADPCM) {
        // ADPCM always decodes to 16 bits; only the frames that the data holds are decoded, so
        // that a sample count alone cannot make a large buffer.
        frames = std::min(frames,
                          CWavADPcm::DecodableFrames(sound->data, sound->dataSize, sound->stereo));
        *size = saturated(uint64_t{2} * channels * frames);
    } else {
        *size = saturated(uint64_t{sound->sampleSize} * channels * frames);
    }
    if (*size == 0)
        return nullptr;
    switch (sound->soundType) {
    case kSoundPCM:
        *isPCM = 1;
        return sound->data;
    case kSoundADPCM: {
        auto* samples = static_cast<int16_t*>(std::calloc(*size / 2, sizeof(int16_t)));
        if (samples == nullptr) {
            *size = 0;
            return nullptr;
        }
        CWavADPcm decoder;
        decoder.DecodeADPCM(sound->data, sound->dataSize, frames, sound->stereo, samples);
        *isPCM = 1;
        *allocated = 1;
        return samples;
    }
    case kSoundMP3:
        return nullptr;
    default:
        *isPCM = 0;
        return nullptr;
    }
}

void* CSoundConverter::GetPCMData(tag_data_s* tag, uint32_t* size, uint8_t* isPCM,
                                  uint8_t* allocated) {
    const SoundBody chosen = selectSoundBody(tag);
    tag_data_s view{};
    view.code = chosen.code;
    view.body = chosen.body;
    view.length = chosen.length;
    view.subHeaderSize = chosen.headerSize;
    const bool isDevice =
        chosen.code == tag_code::DeviceSound || chosen.code == tag_code::DeviceSoundReference;
    sound_data_s sound = ParseSoundData(&view, isDevice);
    // The record's own format byte decides the coding, as the record layer reads it.
    uint8_t bit5 = 0;
    unsigned type = 0, rate = 0;
    ParseSoundFlags(chosen.code, chosen.formatByte, &bit5, &type, &rate, &sound.sampleSize,
                    &sound.stereo);
    sound.soundType = type;
    sound.sampleRate = rate;
    void* samples = GetPCMData(&sound, size, isPCM, allocated);
    if (samples != nullptr)
        return samples;
    // No PCM: the record's sound data as it is, with its own size.
    *size = sound.dataSize;
    return sound.data;
}
