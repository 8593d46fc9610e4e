// Event sounds from memory and from WAV, MP3 or device sound files: a new DefineSound (14) or
// device sound (514), or a new body for a sound record the movie holds.

#include "CHalvane.h"

#include "CSWFSound.h"
#include "CSoundConverter.h"
#include "SWFWaveHeader.h"
#include "document/tag_writer_constants.h"
#include "media/sounds/CWavADPcm.h"
#include "media/sounds/mp3_search.h"
#include "media/sounds/mpeg_audio_header.h"
#include "media/sounds/sound_types.h"
#include "records/body_editing_internal.h"
#include "records/byte_order.h"
#include "records/tag_codes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace {

using halvane::sounds::kSoundADPCM;
using halvane::sounds::kSoundMP3;
using halvane::sounds::kSoundPCM;

constexpr uint32_t kDefineSoundHeader = 7;
constexpr uint32_t kDeviceSoundHeader = 8;
constexpr uint32_t kSeekSamplesField = 2;
constexpr uint16_t kLastId = 65534;
constexpr uint8_t kFileSoundQuality = 100;
constexpr uint8_t kFileSoundLoopByte = 1;

struct MallocFree {
    void operator()(void* block) const { std::free(block); }
};
using Block = std::unique_ptr<uint8_t, MallocFree>;

// The record a sound goes to: a record of the movie, or a new one under id.
struct SoundTarget {
    tag_data_s* tag = nullptr;
    uint16_t id = 0;
    bool foundById = false;
};

// The coded sound before its record is written.
struct SoundPayload {
    uint16_t code = tag_code::DefineSound;
    uint32_t headerSize = kDefineSoundHeader;
    uint32_t type = 0;
    uint8_t swfFlags = 0;
    uint8_t deviceCode = 0;
    uint32_t sampleCount = 0;
    int16_t seekSamples = 0;
    const uint8_t* data = nullptr; // the caller's data, or owned when read from a file
    uint32_t dataSize = 0;
    Block owned;

    void Own(Block block, uint32_t size) {
        owned = std::move(block);
        data = owned.get();
        dataSize = size;
    }
};

void chooseCode(SoundPayload& sound, uint8_t device, uint32_t type) {
    sound.type = type;
    sound.code = device ? tag_code::DeviceSound : tag_code::DefineSound;
    sound.headerSize = device ? kDeviceSoundHeader : kDefineSoundHeader;
    if (type == kSoundMP3)
        sound.headerSize += kSeekSamplesField;
}

void computeFlags(SoundPayload& sound, uint32_t type, uint16_t rate, uint8_t sampleSize,
                  uint8_t stereo, uint8_t device) {
    if (!CSoundConverter::GetSoundFlag(type, rate, sampleSize, stereo, &sound.swfFlags,
                                       &sound.deviceCode, device))
        sound.swfFlags = 0;
}

// A reader of the record takes its format from the high nibble of a DefineSound's flag byte
// and from a device sound's device code, and finds MP3's seek samples after the sample count
// for that format alone: the format must be one the record can name, and MP3 exactly when the
// body is laid out for MP3.
bool formatAgreesWithLayout(const SoundPayload& sound) {
    const bool mp3Layout = sound.type == kSoundMP3;
    if (sound.code == tag_code::DeviceSound)
        return (halvane::sounds::SoundTypeOfDeviceCode(sound.deviceCode) == kSoundMP3) == mp3Layout;
    return halvane::sounds::SWFDefinesFormat(sound.swfFlags) &&
           (halvane::sounds::SoundTypeOfSWFFormat(sound.swfFlags) == kSoundMP3) == mp3Layout;
}

// The SWF flag byte of the first MP3 frame of the data, when the data holds one.
void takeMp3FrameFlags(SoundPayload& sound, const uint8_t* data, uint32_t size) {
    halvane::sounds::Mp3FirstFrame first;
    if (!data || !halvane::sounds::FindFirstMp3Frame(data, size, first))
        return;
    uint8_t version = 1, layer = 0, padding = 0, stereo = 0, rateCode = 0, flag = 0;
    int sampleRate = 0, bitrate = 0;
    if (CSWFSound::ParseMP3Flags(first.header, &version, &layer, &padding, &stereo, &sampleRate,
                                 &rateCode, &bitrate, 0, &flag))
        sound.swfFlags = flag;
}

// The samples per channel of the whole MP3 frames at the start of the data, as DefineSound's
// sample count holds them.
uint32_t mp3SampleCount(const uint8_t* data, uint32_t size) {
    uint64_t samples = 0;
    for (uint64_t at = 0; at + 4 <= size;) {
        halvane::sounds::MpegAudioHeader frame;
        const uint32_t word = byte_order::loadBigEndian(data + at, 4);
        if (!halvane::sounds::DecodeMpegAudioHeader(word, frame) || frame.frameBytes < 4 ||
            frame.frameBytes > size - at)
            break;
        samples += frame.samplesPerFrame;
        at += frame.frameBytes;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(samples, std::numeric_limits<uint32_t>::max()));
}

// Exactly count bytes from the file's position; null on a short read or without memory.
Block readExactly(FILE* file, uint64_t count) {
    if (count > std::numeric_limits<uint32_t>::max())
        return nullptr;
    Block data(static_cast<uint8_t*>(std::malloc(count ? count : 1)));
    if (!data || std::fread(data.get(), 1, count, file) != count)
        return nullptr;
    return data;
}

constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatExtensible = 0xFFFE;
constexpr uint32_t kExtensibleFmtLength = 40;
constexpr long kExtensibleSubFormatAt = 44; // fmt chunk data at 20, its sub-format GUID at 24

// The sub-format code of an extensible WAV file (the first two bytes of its GUID); the file
// returns to where it stood.
uint16_t extensibleSubFormat(FILE* file) {
    const long position = std::ftell(file);
    uint8_t code[2] = {};
    const bool read = position >= 0 && std::fseek(file, kExtensibleSubFormatAt, SEEK_SET) == 0 &&
                      std::fread(code, 1, 2, file) == 2;
    if (position >= 0)
        std::fseek(file, position, SEEK_SET);
    return read ? static_cast<uint16_t>(byte_order::loadLittleEndian(code, 2)) : 0;
}

// Integer PCM samples, plainly tagged or tagged extensible with the PCM sub-format.
bool holdsIntegerPcm(FILE* file, const wave_file_header_s& header) {
    if (header.formatTag == kWaveFormatPcm)
        return true;
    return header.formatTag == kWaveFormatExtensible && header.fmtLength >= kExtensibleFmtLength &&
           extensibleSubFormat(file) == kWaveFormatPcm;
}

// The rate an SWF sound's two rate bits name for a WAV rate, 0 for a rate they cannot name:
// 5.5 kHz (5512.5 Hz, which files round either way and the library reads back as 5500),
// 11.025, 22.05 and 44.1 kHz.
uint16_t swfRateOf(uint32_t waveRate) {
    if (halvane::sounds::IsSWF5kRate(waveRate))
        return 5500;
    switch (waveRate) {
    case 11025:
    case 22050:
    case 44100:
        return static_cast<uint16_t>(waveRate);
    default:
        return 0;
    }
}

// What DefineSound can hold as it is: integer PCM of 8 or 16 bits, mono or stereo, at a rate
// the flag byte names.
bool storableWave(FILE* file, const wave_file_header_s& header) {
    return holdsIntegerPcm(file, header) && (header.channels == 1 || header.channels == 2) &&
           (header.bitsPerSample == 8 || header.bitsPerSample == 16) &&
           swfRateOf(header.sampleRate) != 0;
}

bool readWaveSound(FILE* file, uint8_t adpcm, uint8_t device, SoundPayload& sound) {
    uint8_t riffHead[8];
    wave_file_header_s header{};
    uint32_t fileLength = 0, dataLength = 0;
    if (!CWavADPcm::ReadWaveHeader(file, riffHead, &header, &fileLength, &dataLength) ||
        !storableWave(file, header))
        return false;
    const uint32_t sampleBytes = header.bitsPerSample / 8u;
    const uint8_t stereo = header.channels > 1 ? 1 : 0;
    sound.sampleCount = dataLength / header.channels / sampleBytes;
    if (adpcm) {
        uint8_t* coded = nullptr;
        uint32_t codedSize = 0;
        if (!CWavADPcm::EncodeADPCM(file, sampleBytes >= 2, static_cast<uint8_t>(sampleBytes),
                                    stereo, dataLength, &coded, &codedSize))
            return false;
        sound.Own(Block(coded), codedSize);
    } else {
        sound.Own(readExactly(file, dataLength), dataLength);
    }
    if (!sound.data)
        return false;
    chooseCode(sound, device, adpcm ? kSoundADPCM : kSoundPCM);
    computeFlags(sound, sound.type, swfRateOf(header.sampleRate), static_cast<uint8_t>(sampleBytes),
                 stereo, device);
    return true;
}

// MP3 data from its first frame, behind any ID3 tag, to the end of the file.
bool readMp3Sound(FILE* file, uint64_t length, uint32_t soundType, uint32_t sampleCount,
                  uint8_t device, SoundPayload& sound) {
    chooseCode(sound, device, kSoundMP3);
    computeFlags(sound, soundType, 0, 1, 0, device);
    CSWFSound mp3;
    long offset = 0;
    uint8_t flag = 0;
    if (!mp3.GetMP3SoundFlags(file, 0, &offset, &flag))
        return false;
    sound.swfFlags = flag;
    if (offset > 0) {
        if (static_cast<uint64_t>(offset) > length || std::fseek(file, offset, SEEK_SET) != 0)
            return false;
        length -= static_cast<uint64_t>(offset);
    }
    sound.Own(readExactly(file, length), static_cast<uint32_t>(length));
    // Data that does not begin with a whole MPEG audio frame is no MP3 sound.
    const uint32_t framesSamples = sound.data ? mp3SampleCount(sound.data, sound.dataSize) : 0;
    if (framesSamples == 0)
        return false;
    sound.sampleCount = sampleCount > 0 ? sampleCount : framesSamples;
    return true;
}

// A device format: the file's bytes as they are; the sample count field holds their number.
bool readDeviceSound(FILE* file, uint64_t length, uint32_t soundType, uint8_t device,
                     SoundPayload& sound) {
    chooseCode(sound, device, soundType);
    computeFlags(sound, soundType, 0, 1, 0, device);
    sound.Own(readExactly(file, length), static_cast<uint32_t>(length));
    sound.sampleCount = sound.dataSize;
    return sound.data != nullptr;
}

// The record's body: the header of the table of DefineSound fields, then the data.
Block buildSoundBody(const SoundPayload& sound, uint16_t id, uint32_t* size) {
    const uint64_t total = uint64_t{sound.headerSize} + sound.dataSize;
    if (total >= std::numeric_limits<uint32_t>::max())
        return nullptr;
    // One zero byte past the end, as every body the record layer lends out.
    Block body(static_cast<uint8_t*>(std::calloc(total + 1, 1)));
    if (!body)
        return nullptr;
    uint8_t* out = byte_order::storeLittleEndian(body.get(), id, 2);
    if (sound.code == tag_code::DeviceSound)
        *out++ = sound.deviceCode;
    *out++ = sound.swfFlags;
    out = byte_order::storeLittleEndian(out, sound.sampleCount, 4);
    if (sound.type == kSoundMP3)
        out = byte_order::storeLittleEndian(out, static_cast<uint16_t>(sound.seekSamples), 2);
    if (sound.dataSize)
        std::memcpy(out, sound.data, sound.dataSize);
    *size = static_cast<uint32_t>(total);
    return body;
}

// A name that lies in a body about to be released is copied first.
void keepNameOutsideBody(tag_data_s* tag) {
    if (body_editing::NameBorrowedFromBody(tag))
        CHalvane::UpdateTagName(tag, tag->name, static_cast<unsigned int>(std::strlen(tag->name)));
}

void putLoadedBody(tag_data_s* tag, const SoundPayload& sound, uint8_t* body, uint32_t size) {
    keepNameOutsideBody(tag);
    TagTakeBody(tag, body, size);
    // A converted body written in place of the new one would hide it.
    TagReleaseConvertedBody(tag);
    TagReleasePrefix(tag);
    tag->flags &= static_cast<uint8_t>(~kTagWriteConverted);
    tag->code = sound.code;
    tag->mediaType = sound.type;
    tag->placeFlags = sound.code == tag_code::DeviceSound ? sound.deviceCode : sound.swfFlags;
    tag->subHeaderSize = sound.headerSize;
    tag->longHeader = CSWFInput::IsLongTag(tag->code, size);
    tag->headerSize = tag->longHeader ? 6 : 2;
}

void putConvertedBody(tag_data_s* tag, const SoundPayload& sound, uint8_t* body, uint32_t size,
                      uint8_t quality) {
    TagReleasePrefix(tag);
    TagTakeConvertedBody(tag, body, size);
    tag->flags |= kTagWriteConverted;
    tag->convertedCode = sound.code;
    tag->convertedType = sound.type;
    tag->convertedQuality = quality;
    tag->soundSetting = sound.code == tag_code::DeviceSound ? sound.deviceCode : sound.swfFlags;
    tag->convertedPartLength = sound.headerSize;
}

bool isSoundRecord(const tag_data_s* tag) {
    return tag->code == tag_code::DefineSound || tag->code == tag_code::DeviceSound;
}

// The id a sound takes: the record's (a record of another kind refuses the sound), a caller's
// id of 1 to 65534 (the sound of that id when the movie holds one; a character of another kind
// refuses it), or the next free id.
bool chooseSoundTarget(CHalvane& document, uint16_t maxId, tag_data_s* tag, const uint16_t* id,
                       SoundTarget& chosen) {
    if (tag) {
        if (!isSoundRecord(tag))
            return false;
        chosen = SoundTarget{tag, tag->characterId, false};
        return true;
    }
    if (id && *id >= 1 && *id <= kLastId) {
        tag_data_s* held = document.FindTag(*id);
        if (held && !isSoundRecord(held))
            return false;
        chosen = SoundTarget{held, *id, held != nullptr};
        return true;
    }
    if (maxId >= kLastId)
        return false;
    chosen = SoundTarget{nullptr, static_cast<uint16_t>(maxId + 1), false};
    return true;
}

// A new sound is filed in the frame it starts in: before that frame's ShowFrame, or among the
// tags of the first frame.
void fileNewSound(CHalvane& document, tag_data_s* sound, uint16_t frame) {
    const uint32_t category = CSWFInput::GetTagCategory(static_cast<int16_t>(sound->code));
    CHalvane::TagVector::iterator showFrame;
    if (frame > 1 && document.GetPosOfFrameAtMainTagsList(frame, &showFrame)) {
        document.GetTagsPtr()->insert(showFrame, sound);
        document.AddTagId(sound, category);
        document.ClassifyTag(nullptr, sound, category);
    } else {
        document.AddTagOnFirstFrame(sound, category);
    }
}

// What a sound record keeps besides its body.
struct SoundFields {
    char* name = nullptr;
    uint32_t nameLength = 0;
    uint8_t toLoaded = 1;
    uint8_t quality = 0;
    uint8_t loopByte = 0;
    uint16_t frame = 0;
    bool playbackOfRecord = false; // a record of the movie takes the quality and loop byte too
};

// Puts the coded sound into its record, a new one made by the authoring interface when the
// target has none; the record, or null when no memory could be had.
tag_data_s* storeSound(CHalvane& document, const SoundTarget& target, const SoundPayload& sound,
                       const SoundFields& fields) {
    uint32_t size = 0;
    Block body = buildSoundBody(sound, target.id, &size);
    if (!body)
        return nullptr;
    if (tag_data_s* tag = target.tag) {
        if (fields.toLoaded)
            putLoadedBody(tag, sound, body.release(), size);
        else
            putConvertedBody(tag, sound, body.release(), size, fields.quality);
        if (fields.playbackOfRecord) {
            tag->quality = fields.quality;
            tag->placeFlags2 = fields.loopByte;
        }
        tag->sampleCount = sound.sampleCount;
        return tag;
    }
    tag_data_s* tag = CHalvane::AllocTag(sound.code, target.id, 0, nullptr, 0, 0, nullptr, 0);
    if (!tag)
        return nullptr;
    putLoadedBody(tag, sound, body.release(), size);
    if (fields.nameLength)
        CHalvane::UpdateTagName(tag, fields.name, fields.nameLength);
    tag->apiFlags |= tag_writer::kApiMade;
    tag->quality = fields.quality;
    tag->placeFlags2 = fields.loopByte;
    tag->sampleCount = sound.sampleCount;
    fileNewSound(document, tag, fields.frame);
    return tag;
}

// Stores the sound and the id it took; a new record's id no longer counts as free.
tag_data_s* takeSound(CHalvane& document, uint16_t& maxId, const SoundTarget& target,
                      const SoundPayload& sound, const SoundFields& fields, uint16_t* id) {
    tag_data_s* stored = storeSound(document, target, sound, fields);
    if (stored && !target.tag && target.id > maxId)
        maxId = target.id;
    if (id)
        *id = target.id;
    return stored;
}

} // namespace

tag_data_s* CHalvane::SetSoundData(tag_data_s* tag, unsigned char* data, unsigned int size,
                                   char* name, unsigned int nameLength, unsigned short* id,
                                   unsigned int soundType, unsigned int sampleCount,
                                   unsigned char swfFlags, unsigned char deviceCode,
                                   unsigned char device, unsigned char quality,
                                   unsigned char loopByte, unsigned char toLoaded,
                                   unsigned short frame) {
    SoundTarget target;
    if (!chooseSoundTarget(*this, maxId, tag, id, target) || (size && !data))
        return nullptr;
    SoundPayload sound;
    chooseCode(sound, device, soundType);
    sound.swfFlags = swfFlags;
    sound.deviceCode = deviceCode;
    if (swfFlags == 0 && deviceCode == 0) {
        computeFlags(sound, soundType, 0, 1, 0, device);
        if (soundType == kSoundMP3)
            takeMp3FrameFlags(sound, data, size);
    }
    if (!formatAgreesWithLayout(sound))
        return nullptr;
    sound.sampleCount = sampleCount;
    // MP3 data handed over in memory starts after the decoder delay of a usual encoder.
    sound.seekSamples = halvane::sounds::kMp3EncoderDelay;
    sound.data = data;
    sound.dataSize = size;
    const SoundFields fields{name, nameLength, toLoaded, quality, loopByte, frame, true};
    return takeSound(*this, maxId, target, sound, fields, id);
}

tag_data_s* CHalvane::SetSoundData(FILE* file, tag_data_s* tag, char* name, unsigned int nameLength,
                                   unsigned short* id, unsigned int soundType,
                                   unsigned int sampleCount, unsigned char device,
                                   unsigned char toLoaded, unsigned short frame,
                                   unsigned char adpcm) {
    SoundTarget target;
    if (!file || !chooseSoundTarget(*this, maxId, tag, id, target))
        return nullptr;
    const long length = GetFileLength(file);
    if (length <= 0) {
        if (id)
            *id = target.tag ? target.id : 0;
        return tag;
    }
    SoundPayload sound;
    bool read = false;
    if (soundType == 0 || (soundType & kSoundPCM))
        read = readWaveSound(file, adpcm, device, sound);
    else if (soundType & kSoundMP3)
        read = readMp3Sound(file, static_cast<uint64_t>(length), soundType, sampleCount, device,
                            sound);
    else
        read = readDeviceSound(file, static_cast<uint64_t>(length), soundType, device, sound);
    if (!read)
        return nullptr;
    // A sound found by its id always takes the file's data as its loaded body.
    const uint8_t intoLoaded = target.foundById ? 1 : toLoaded;
    const SoundFields fields{name,  nameLength, intoLoaded, kFileSoundQuality, kFileSoundLoopByte,
                             frame, false};
    return takeSound(*this, maxId, target, sound, fields, id);
}

tag_data_s* CHalvane::AddSound(unsigned char* data, unsigned int size, char* name,
                               unsigned int nameLength, unsigned short* id, unsigned int soundType,
                               unsigned int sampleCount, unsigned char swfFlags,
                               unsigned char deviceCode, unsigned char device,
                               unsigned char quality, unsigned char loopByte,
                               unsigned short frame) {
    return SetSoundData(nullptr, data, size, name, nameLength, id, soundType, sampleCount, swfFlags,
                        deviceCode, device, quality, loopByte, 1, frame);
}

tag_data_s* CHalvane::AddSound(FILE* file, char* name, unsigned int nameLength, unsigned short* id,
                               unsigned int soundType, unsigned int sampleCount,
                               unsigned char device, unsigned short frame, unsigned char adpcm) {
    return SetSoundData(file, nullptr, name, nameLength, id, soundType, sampleCount, device, 1,
                        frame, adpcm);
}

tag_data_s* CHalvane::ReplaceSound(tag_data_s* tag, FILE* file, unsigned int soundType,
                                   unsigned int sampleCount, unsigned char device,
                                   unsigned char toLoaded, unsigned char adpcm) {
    if (!tag)
        return nullptr;
    return SetSoundData(file, tag, nullptr, 0, nullptr, soundType, sampleCount, device, toLoaded,
                        65535, adpcm);
}
