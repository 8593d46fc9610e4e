// Writing the frame control records as StartSound (15) and vibration (562, 563) tags, the
// output space they take, and the stand-alone builders of those tags.

#include "CHalvane.h"
#include "ObjectControl.h"
#include "records/sound_info.h"
#include "records/tag_codes.h"

using namespace sound_info;

namespace {

// A QXF sound start without a volume plays at the device's default.
constexpr uint16_t kDefaultQXFVolume = 100;

uint8_t* putU8(uint8_t* out, uint8_t value) {
    *out++ = value;
    return out;
}

uint8_t* putU16(uint8_t* out, uint16_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    return out + 2;
}

bool outputIsQXF(const FlashFileHeader_s& header) {
    return (header.fileType & kFileTypeFormatMask) == kFileTypeQXF;
}

// The short record header of a tag whose body is at most 62 bytes.
uint16_t shortHeader(uint16_t code, uint16_t length) {
    return static_cast<uint16_t>((code << 6) | length);
}

} // namespace

unsigned char* CHalvane::WriteObjCtrlTagToBuffer(unsigned char* out, unsigned int ctrlClass,
                                                 unsigned short soundId, unsigned char kind,
                                                 unsigned short loops, unsigned short volume) {
    const bool toQXF = outputIsQXF(outputHeader);
    if (ctrlClass == kCtrlClassSound) {
        if (kind != kCtrlStart) {
            out = putU16(out, shortHeader(tag_code::StartSound, 3));
            out = putU16(out, soundId);
            return putU8(out, kSyncStop);
        }
        // The start always carries the loop field, even when its flags do not announce it. QXF
        // players read the volume from its high byte and the loop count from its low byte.
        const uint8_t volumeByte = static_cast<uint8_t>(volume);
        const uint8_t flags =
            (loops == 0 && volumeByte == 0) ? kSyncNoMultiple : (kSyncNoMultiple | kHasLoops);
        uint16_t value = loops;
        if (toQXF) {
            const uint16_t playVolume = volumeByte != 0 ? volumeByte : kDefaultQXFVolume;
            value = static_cast<uint16_t>((playVolume << 8) | (loops & 0xFF));
        }
        out = putU16(out, shortHeader(tag_code::StartSound, 5));
        out = putU16(out, soundId);
        out = putU8(out, flags);
        return putU16(out, value);
    }
    if (ctrlClass == kCtrlClassVibration && toQXF) {
        const uint16_t code =
            kind == kCtrlStart ? tag_code::VibrationStart : tag_code::VibrationStop;
        return putU16(out, shortHeader(code, 0));
    }
    return out;
}

unsigned char* CHalvane::WriteCtrlTagsOnFrame(unsigned char* out, unsigned short timelineId,
                                              unsigned short characterId, unsigned int frame,
                                              unsigned char) {
    ObjCtrlVector* records =
        GetObjectCtrlsListOnCurFrame(timelineId, static_cast<unsigned short>(frame));
    if (!records)
        return out;
    const bool toQXF = outputIsQXF(outputHeader);
    const bool loadedDataOnly = (writeMode & 0x01) != 0;
    for (object_ctrl_s* record : *records) {
        if (record->timelineId != timelineId || record->skipBits != 0)
            continue;
        if (record->deviceOnly && !toQXF)
            continue;
        if (characterId != 0 && record->characterId != characterId)
            continue;
        // A control follows its sound: it is left out wherever the sound's own tag is.
        auto sound = tagIds->find(record->characterId);
        if (sound != tagIds->end() && sound->second) {
            const tag_data_s* source = sound->second;
            if (loadedDataOnly ? (source->apiFlags & 0x01) != 0 : (source->writeState & 3) != 0)
                continue;
        }
        out = WriteObjCtrlTagToBuffer(out, record->ctrlClass, record->characterId, record->kind,
                                      record->loops, static_cast<unsigned short>(record->volume));
        // Written once per write: the write clears the mark when it ends.
        record->skipBits |= 0x02;
    }
    return out;
}

// The writer decides by the output header, so device-only records are counted whenever either
// says QXF: the sum must never fall below what the writer emits into a buffer sized from it.
unsigned int CHalvane::GetObjectCtrlTagsLength(unsigned char toQXF) {
    const bool countDeviceOnly = toQXF || outputIsQXF(outputHeader);
    unsigned int length = 0;
    for (auto& [timelineId, frames] : *objCtrlList) {
        for (auto& [frame, records] : *frames) {
            for (const object_ctrl_s* record : *records) {
                if (record->skipBits == 0 && (countDeviceOnly || !record->deviceOnly))
                    length += record->length;
            }
        }
    }
    return length;
}

unsigned char CHalvane::ConvertAllObjectCtrlTags() {
    return 1;
}

tag_data_s* CHalvane::AllocSoundControlTag(unsigned short soundId, unsigned char stop,
                                           unsigned short loops, unsigned int inPoint,
                                           unsigned int outPoint, unsigned char noMultiple,
                                           unsigned char envelopeCount, envPoint* envelope) {
    const uint8_t flags =
        sound_info::FlagsFor(stop, noMultiple, inPoint, outPoint, loops, envelopeCount);
    const uint32_t length = sound_info::BodyLength(flags, envelopeCount);
    tag_data_s* tag = AllocTag(tag_code::StartSound, soundId, 0, nullptr, length, 0, nullptr, 0);
    if (!tag)
        return nullptr;
    sound_info::WriteBody(tag->body, soundId, flags, loops, inPoint, outPoint, envelopeCount,
                          envelope);
    return tag;
}

tag_data_s* CHalvane::AllocVibrationCtrlTag(unsigned short value, unsigned char start) {
    if (!start)
        return AllocTag(tag_code::VibrationStop, 0, 0, nullptr, 0, 0, nullptr, 0);
    tag_data_s* tag = AllocTag(tag_code::VibrationStart, 0, 0, nullptr, 2, 0, nullptr, 0);
    if (!tag || !tag->body) {
        CSWFInput::FreeTag(tag);
        return nullptr;
    }
    putU16(tag->body, value);
    return tag;
}
