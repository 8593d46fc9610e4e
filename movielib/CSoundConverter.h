#pragma once

// CSoundConverter: sound codings of SWF and QXF, their flags, names and PCM samples.

#include <cstdint>

#include "CSWFInput.h"
#include "HalvaneExport.h"
#include "SoundData.h"

// The library's knowledge of sound codings: translates between the sound type bit, the flag
// byte of an SWF DefineSound and the device sound code of a QXF sound, names them, parses sound
// records and returns their samples as PCM where it can.
class HALVANE_API CSoundConverter : private CSWFInput {
public:
    CSoundConverter();
    ~CSoundConverter() override;

    // The SWF rate index (bits 3-2 of the flag byte) of a rate in Hz.
    static uint8_t GetSoundRateIndexForSWF(int rate);
    // The QXF device sound code of a sound type bit.
    static uint8_t GetQXFSoundFlag(uint32_t type);

    // Makes the SWF flag byte (true), or only the device code when a QXF sound has a device
    // coding of its own (false).
    static bool GetSoundFlag(uint32_t type, uint16_t rate, uint8_t sampleSize, uint8_t stereo,
                             uint8_t* flag, uint8_t* deviceCode, uint8_t isQXF);
    static bool GetSoundFlagFromType(uint32_t type, uint16_t rate, uint32_t sampleSize,
                                     uint8_t stereo, uint8_t* flag, uint8_t* deviceCode,
                                     uint8_t isQXF);
    // The codes of a type alone: 5500 Hz, 8-bit, mono where a flag byte is made. Returns false.
    static bool GetSoundFlagFromType(uint32_t type, uint8_t* flag, uint8_t* deviceCode,
                                     uint8_t isQXF);
    static bool GetSoundFlag(const sound_data_s* sound, uint8_t* flag, uint8_t* deviceCode,
                             uint8_t isQXF);

    // Fills rate, size, channels and type of a record from its flag byte and device code.
    static void ParseSoundFlag(sound_data_s* sound, uint8_t flag, uint8_t deviceCode);
    void ParseSoundFlag(uint8_t flag, uint8_t deviceCode);

    // The sound's samples as 16-bit (or stored 8-bit) PCM, size in bytes: PCM sounds give their
    // stored samples (isPCM set), ADPCM sounds a new decoded buffer that the caller frees
    // (isPCM and allocated set); other codings give null. The size never exceeds what the
    // sound's data holds.
    static void* GetPCMData(sound_data_s* sound, uint32_t* size, uint8_t* isPCM,
                            uint8_t* allocated);
    // The same for a DefineSound or device sound tag record, its converted body first.
    void* GetPCMData(tag_data_s* tag, uint32_t* size, uint8_t* isPCM, uint8_t* allocated);

    static const char* GetSoundTypeName(uint32_t type);
    static const char* GetSoundTypeNameByQXFFlag(uint8_t deviceCode);
    static const char* GetSoundTypeNameBySWFFlag(uint8_t formatByte);

protected:
    // Reads a record's body (bounded by its length); missing fields read as 0.
    sound_data_s ParseSoundData(tag_data_s* tag, uint8_t isQXF);

private:
    static uint8_t MakeSoundFlag(uint8_t format, uint8_t rateIndex, uint8_t is16Bit,
                                 uint8_t stereo);

    sound_data_s sound_;
};
