// CSoundConverter: sound format flags of SWF and QXF and the names of the sound kinds.

#include "media/sounds/sound_types.h"

#include "CSoundConverter.h"

using namespace halvane::sounds;

namespace {

// SWF sound formats (the high nibble of the flag byte).
constexpr uint8_t kFormatPCM = 3; // uncompressed, little-endian
constexpr uint8_t kFormatADPCM = 1;
constexpr uint8_t kFormatMP3 = 2;
constexpr uint8_t kFormatNelly = 6; // 4 and 5 are Nellymoser at 16 and 8 kHz
constexpr uint8_t kFormatSpeex = 11;
constexpr uint8_t kFormatDevice = 15;

// Type bits that name device codings outside the table; the device code stands for them.
constexpr uint32_t kDeviceOwnCodingA = 0x7FFFFFFD;
// Both of these map to device code 15 in GetQXFSoundFlag.
constexpr uint32_t kDeviceOwnCodingB = 0x7FFFFFFE;

struct NamedType {
    uint32_t type;
    const char* name;
};

// Searched front to back by GetSoundTypeName; a type that is not listed is named by the empty
// string.
constexpr NamedType kTypeNames[] = {
    {kSoundMelody, "MELODY"},     {kSoundMA1, "MA1"},           {kSoundMA2, "MA2"},
    {kSoundPCM, "PCM"},           {kSoundADPCM, "ADPCM"},       {kSoundMP3, "MP3"},
    {kSoundMA3, "MA3"},           {kSoundEVRC, "EVRC"},         {kSoundEVRCBE, "EVRC(BE)"},
    {kSoundEVRCLE, "EVRC(LE)"},   {kSoundEVRCBE2, "EVRC(BE2)"}, {kSoundGSM, "GSM"},
    {kSoundGSMONEC, "GSM(ONEC)"}, {kSoundQCELP, "QCELP"},       {kSoundAMR, "AMR"},
    {kSoundMIDI, "MIDI"},         {kSoundMA5, "MA5"},           {kSoundMA7, "MA7"},
    {kSoundPCMLE, "PCM(LE)"},     {kSoundNelly, "NELLY"},       {kSoundDevice, "DEVICE"},
};

// Device codes 0 to 15 and the types they stand for; 13 and 14 are read by no converter.
constexpr uint32_t kDeviceCodeTypes[16] = {
    kSoundPCM, kSoundADPCM, kSoundMP3, kSoundMelody, kSoundMA1, kSoundMA2, kSoundMA3, kSoundEVRC,
    kSoundAMR, kSoundMIDI,  kSoundMA5, kSoundQCELP,  kSoundMA7, 0,         0,         kSoundDevice};

// Parallel to kDeviceCodeTypes and indexed by device code; codes 13 and 14 have empty names.
constexpr const char* kDeviceCodeNames[16] = {"PCM", "ADPCM", "MP3", "MELODY", "MA1", "MA2",
                                              "MA3", "EVRC",  "AMR", "MIDI",   "MA5", "QCELP",
                                              "MA7", "",      "",    "DEVICE"};

// Indexed by the two rate bits of the flag byte. Index 0 stands for the 5 kHz rate, which
// IsSWF5kRate also accepts as 5512 or 5513.
constexpr uint32_t kSWFRates[4] = {5500, 11025, 22050, 44100};

} // namespace

namespace halvane::sounds {

uint32_t SoundTypeOfDeviceCode(uint8_t deviceCode) {
    // Only the low four bits count, so any byte indexes the table: 0x12 gives MP3 and 13 gives 0.
    return kDeviceCodeTypes[deviceCode & 15];
}

uint32_t SoundTypeOfSWFFormat(uint8_t formatByte) {
    // Formats 0 and 3 both read as PCM. Nellymoser and Speex give 0 here, although
    // SWFDefinesFormat accepts them.
    switch (formatByte >> 4) {
    case 0:
    case kFormatPCM:
        return kSoundPCM;
    case kFormatADPCM:
        return kSoundADPCM;
    case kFormatMP3:
        return kSoundMP3;
    case kFormatDevice:
        return kSoundDevice;
    default:
        return 0;
    }
}

uint32_t SWFSampleRate(uint8_t formatByte) {
    // Flag 0x2E: (0x2E >> 2) & 3 = 3, so the rate is 44100 Hz.
    return kSWFRates[(formatByte >> 2) & 3];
}

bool IsSWF5kRate(uint32_t rate) {
    return rate == 5500 || rate == 5512 || rate == 5513;
}

bool SWFDefinesFormat(uint8_t formatByte) {
    const uint8_t format = formatByte >> 4;
    // True for formats 0 to 6 and 11; the device format 15 is not among them.
    return format <= kFormatNelly || format == kFormatSpeex;
}

} // namespace halvane::sounds

// Bits 7-4 hold the format, bits 3-2 the rate index, bit 1 the 16-bit flag and bit 0 stereo. MP3
// at rate index 3, 16-bit stereo, gives 0x20 | 0x0C | 0x02 | 0x01 = 0x2F.
uint8_t CSoundConverter::MakeSoundFlag(uint8_t format, uint8_t rateIndex, uint8_t is16Bit,
                                       uint8_t stereo) {
    // Values wider than their field run into the neighbouring bits, as the flag byte always has.
    return static_cast<uint8_t>((format & 15) << 4 | (rateIndex & 63) << 2 | (is16Bit & 127) << 1 |
                                stereo);
}

uint8_t CSoundConverter::GetSoundRateIndexForSWF(int rate) {
    // Index 0 covers everything below 5501 Hz (including zero and negative rates), the 5 kHz
    // variants and rates above 44100. 8000 gives 1 and 32000 gives 3.
    if (rate < 5501 || IsSWF5kRate(static_cast<uint32_t>(rate)))
        return 0;
    if (rate < 11026)
        return 1;
    if (rate < 22051)
        return 2;
    return rate <= 44100 ? 3 : 0;
}

uint8_t CSoundConverter::GetQXFSoundFlag(uint32_t type) {
    // Uses the device-code numbering of kDeviceCodeTypes. The EVRC variants share code 7, GSM and
    // the device-own codings share 15, and an unknown type gives 0, like PCM.
    switch (type) {
    case kSoundPCM:
        return 0;
    case kSoundADPCM:
        return 1;
    case kSoundMP3:
        return 2;
    case kSoundMelody:
        return 3;
    case kSoundMA1:
        return 4;
    case kSoundMA2:
        return 5;
    case kSoundMA3:
        return 6;
    case kSoundEVRC:
    case kSoundEVRCBE:
    case kSoundEVRCLE:
    case kSoundEVRCBE2:
        return 7;
    case kSoundAMR:
        return 8;
    case kSoundMIDI:
        return 9;
    case kSoundMA5:
        return 10;
    case kSoundQCELP:
        return 11;
    case kSoundMA7:
        return 12;
    case kSoundGSM:
    case kSoundGSMONEC:
    case kSoundDevice:
    case kDeviceOwnCodingA:
    case kDeviceOwnCodingB:
        return 15;
    default:
        return 0;
    }
}

bool CSoundConverter::GetSoundFlag(uint32_t type, uint16_t rate, uint8_t sampleSize, uint8_t stereo,
                                   uint8_t* flag, uint8_t* deviceCode, uint8_t isQXF) {
    *flag = 0;
    *deviceCode = 0;
    uint8_t format = 0;
    if (isQXF) {
        // A device coding is described by its code alone; PCM gets a flag byte of format 0.
        *deviceCode = GetQXFSoundFlag(type);
        // Non-zero codes return false with the flag left at 0.
        if (*deviceCode != 0)
            return false;
    } else {
        // SWF types that are not listed, PCM among them, get format 3: uncompressed little-endian.
        switch (type) {
        case kSoundADPCM:
            format = kFormatADPCM;
            break;
        case kSoundMP3:
            format = kFormatMP3;
            break;
        case kSoundNelly:
            format = kFormatNelly;
            break;
        case kSoundDevice:
            format = kFormatDevice;
            break;
        default:
            format = kFormatPCM;
            break;
        }
    }
    *flag = MakeSoundFlag(format, GetSoundRateIndexForSWF(rate), sampleSize >= 2, stereo);
    // Reached for every SWF type and for QXF code 0.
    return true;
}

bool CSoundConverter::GetSoundFlagFromType(uint32_t type, uint16_t rate, uint32_t sampleSize,
                                           uint8_t stereo, uint8_t* flag, uint8_t* deviceCode,
                                           uint8_t isQXF) {
    // Sizes above 2 are passed as 2, and a size of 0 or 1 leaves the 16-bit bit clear.
    return GetSoundFlag(type, rate, static_cast<uint8_t>(sampleSize >= 2 ? 2 : sampleSize), stereo,
                        flag, deviceCode, isQXF);
}

bool CSoundConverter::GetSoundFlagFromType(uint32_t type, uint8_t* flag, uint8_t* deviceCode,
                                           uint8_t isQXF) {
    // Without a rate, size or channels the flag byte describes 5500 Hz 8-bit mono.
    GetSoundFlag(type, 5500, 1, 0, flag, deviceCode, isQXF);
    // Returns false in every case, while flag and deviceCode are still filled.
    return false;
}

bool CSoundConverter::GetSoundFlag(const sound_data_s* sound, uint8_t* flag, uint8_t* deviceCode,
                                   uint8_t isQXF) {
    // Rates past 65535 are held at 65535, which GetSoundRateIndexForSWF maps to index 0 like any
    // rate above 44100.
    const uint16_t rate =
        static_cast<uint16_t>(sound->sampleRate > 0xFFFF ? 0xFFFF : sound->sampleRate);
    return GetSoundFlag(sound->soundType, rate, sound->sampleSize, sound->stereo, flag, deviceCode,
                        isQXF);
}

void CSoundConverter::ParseSoundFlag(sound_data_s* sound, uint8_t flag, uint8_t deviceCode) {
    // Rate, sample size and channels always come from the flag byte, whether the record is QXF or
    // not.
    sound->sampleRate = SWFSampleRate(flag);
    sound->sampleSize = (flag & 2) ? 2 : 1;
    sound->stereo = flag & 1;
    // For QXF the device code replaces the flag and alone decides the type. isQXF must be set
    // before this call, as ParseSoundData does.
    if (sound->isQXF) {
        sound->flag = deviceCode;
        sound->deviceCode = deviceCode;
        sound->soundType = SoundTypeOfDeviceCode(deviceCode);
    } else {
        sound->flag = flag;
        sound->deviceCode = 0;
        sound->soundType = SoundTypeOfSWFFormat(flag);
    }
}

// Applies the same parsing to the converter's own sound_ record.
void CSoundConverter::ParseSoundFlag(uint8_t flag, uint8_t deviceCode) {
    ParseSoundFlag(&sound_, flag, deviceCode);
}

const char* CSoundConverter::GetSoundTypeName(uint32_t type) {
    for (const NamedType& named : kTypeNames)
        if (named.type == type)
            return named.name;
    return "";
}

const char* CSoundConverter::GetSoundTypeNameByQXFFlag(uint8_t deviceCode) {
    // Codes from 16 up have no entry and are named by the empty string.
    return deviceCode < 16 ? kDeviceCodeNames[deviceCode] : "";
}

const char* CSoundConverter::GetSoundTypeNameBySWFFlag(uint8_t formatByte) {
    // Matches the whole byte, so only flag bytes with rate index 0, 8-bit and mono are named; 0x2F
    // gives the empty string.
    switch (formatByte) {
    case 0x00:
    case 0x30:
        return "PCM";
    case 0x10:
        return "ADPCM";
    case 0x20:
        return "MP3";
    case 0x60:
        return "NELLY";
    case 0xF0:
        return "DEVICE";
    default:
        return "";
    }
}
