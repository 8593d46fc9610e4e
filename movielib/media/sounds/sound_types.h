#pragma once

// Sound kinds (melody, MA-1, MA-2...) from QXF device codes and SWF format bytes.

#include <cstdint>

// The sound type bits of the library: one bit per coding that a sound record can carry.
namespace halvane::sounds {

enum SoundType : uint32_t {
    kSoundMelody = 1u << 0,
    kSoundMA1 = 1u << 1,
    kSoundMA2 = 1u << 2,
    kSoundPCM = 1u << 3,
    kSoundADPCM = 1u << 4,
    kSoundMP3 = 1u << 5,
    kSoundMA3 = 1u << 6,
    kSoundEVRC = 1u << 7,
    kSoundEVRCBE = 1u << 8,
    kSoundEVRCLE = 1u << 9,
    kSoundEVRCBE2 = 1u << 10,
    kSoundGSM = 1u << 11,
    kSoundGSMONEC = 1u << 12,
    kSoundQCELP = 1u << 13,
    kSoundAMR = 1u << 14,
    kSoundMIDI = 1u << 15,
    kSoundMA5 = 1u << 16,
    kSoundMA7 = 1u << 17,
    kSoundPCMLE = 1u << 18,
    kSoundNelly = 1u << 19,
    kSoundDevice = 1u << 30,
};

// The sound type of a QXF device sound code (its low 4 bits); 13 and 14 name no coding here.
uint32_t SoundTypeOfDeviceCode(uint8_t deviceCode);

// The sound type of an SWF sound format byte (its high 4 bits); Nellymoser names no coding here.
uint32_t SoundTypeOfSWFFormat(uint8_t formatByte);

// Hz of the SWF rate index in bits 3-2 of a flag byte.
uint32_t SWFSampleRate(uint8_t formatByte);

// True for the rates that SWF's 5.5 kHz rate index stands for: 5512.5 Hz, which files round
// either way, and the 5500 Hz that the library reads the index back as.
bool IsSWF5kRate(uint32_t rate);

// True when the high nibble of a DefineSound flag byte names a sound format that SWF defines:
// uncompressed (0 and 3), ADPCM (1), MP3 (2), Nellymoser (4, 5 and 6) or Speex (11).
bool SWFDefinesFormat(uint8_t formatByte);

} // namespace halvane::sounds
