// Sound records: CSoundConverter's reading of DefineSound and device sound bodies and the PCM
// it gives for them, and the record layer's DefineSound parser.

#include "CFlashParser.h"
#include "CSoundConverter.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"
#include "parser_owner.h"

#include <cstdlib>

namespace {

class SoundReader : public CSoundConverter {
public:
    using CSoundConverter::ParseSoundData;
};

void readPcm(sound_data_s sound) {
    uint32_t pcmSize = 0;
    uint8_t isPCM = 0, allocated = 0;
    void* pcm = CSoundConverter::GetPCMData(&sound, &pcmSize, &isPCM, &allocated);
    tarvo::fuzz::touch(pcm, pcm ? pcmSize : 0);
    if (allocated)
        std::free(pcm);
}

} // namespace

// Byte 0 bit 0: a device sound (514) instead of DefineSound (14); the rest is the body.
int tarvo::fuzz::sound_define::fuzzOne(const uint8_t* data, size_t size) {
    InputCursor input(data, size);
    const bool device = input.byte() & 1;
    const uint16_t code = device ? 514 : 14;
    HeapBytes body(input.data(), input.size(), true);
    tag_data_s* tag = newTagRecord(code, body.data(), static_cast<uint32_t>(body.size()));

    SoundReader reader;
    const sound_data_s sound = reader.ParseSoundData(tag, device ? 1 : 0);
    touch(sound.data, sound.data ? sound.dataSize : 0);
    readPcm(sound);

    uint32_t pcmSize = 0;
    uint8_t isPCM = 0, allocated = 0;
    void* pcm = reader.GetPCMData(tag, &pcmSize, &isPCM, &allocated);
    touch(pcm, pcm ? pcmSize : 0);
    if (allocated)
        std::free(pcm);

    uint16_t tagCode = code, id = 0;
    uint8_t isDevice = 0, formatByte = 0, deviceCode = 0;
    unsigned soundType = 0, sampleCount = 0, headerSize = 0;
    CFlashParser::ParseDefineSound(tag, &tagCode, &id, &isDevice, &soundType, &sampleCount,
                                   &formatByte, &deviceCode, &headerSize);
    CSWFInput::FreeTag(tag);
    return 0;
}
