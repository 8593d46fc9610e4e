// CFlashParser: DefineSound, StartSound and button sound tags, read.

#include "records/parser_internal.h"
#include "records/sound_info.h"

#include <cstdlib>
#include <cstring>

using namespace parser;

namespace {

// A flags byte from 0x20 to 0x2F gives stop = 1. A byte of 0x30, where SyncNoMultiple is also set,
// gives stop = 0.
constexpr uint8_t kSyncStopOnly = 2; // upper nibble: SyncStop set, SyncNoMultiple clear
// This is the loop info reported for a non-QXF movie whose SOUNDINFO has a loop count. When no
// loop count is present, the info stays 0.
constexpr uint8_t kLoopInfoSWF = 100;
// Envelope points are skipped, not decoded. A count byte of 3 skips 24 bytes.
constexpr int kEnvelopePointSize = 8;
// The DefineSound header is id (2) + format byte (1) + sample count (4) = 7 bytes.
constexpr uint32_t kDefineSoundHeader = 7;
// The device sound header adds a device code byte before the format byte: 2 + 1 + 1 + 4 = 8 bytes.
constexpr uint32_t kDeviceSoundHeader = 8;

// The header of a DefineSound or device sound body, wherever it is read from.
struct SoundHeader {
    uint16_t id = 0;
    uint8_t formatByte = 0;
    uint8_t deviceCode = 0;
    // This is set for device sounds and device sound references. For a reference, every other
    // field keeps its default of 0.
    uint8_t isDevice = 0;
    unsigned soundType = 0;
    unsigned headerSize = 0;
    unsigned sampleCount = 0;
};

// Reads the header after the id.
void readSoundHeader(CSWFInput& in, uint16_t code, SoundHeader& header) {
    // A reference carries no format, type or count here, so nothing is read and the stream stays
    // just past the id.
    if (code == tag_code::DeviceSoundReference) {
        header.isDevice = 1;
        return;
    }
    // The device code comes before the format byte. The sound type is taken from the device code
    // with flag 1, not from the format byte.
    if (code == tag_code::DeviceSound) {
        header.deviceCode = in.GetByte();
        header.formatByte = in.GetByte();
        header.soundType = CSWFInput::GetSoundType(header.deviceCode, 1);
        header.headerSize = kDeviceSoundHeader;
        header.isDevice = 1;
    } else {
        header.formatByte = in.GetByte();
        header.soundType = CSWFInput::GetSoundType(header.formatByte, 0);
        header.headerSize = kDefineSoundHeader;
    }
    // The sample count follows the format byte in both non-reference forms.
    header.sampleCount = in.GetDWord();
}

// A null pointer skips the write, so callers pass only the outputs they want.
template <typename T> void store(T* out, T value) {
    if (out)
        *out = value;
}

} // namespace

// This overload reads from the parser's own stream at its current position and writes the results
// into the tag. It returns the sample count, or 0 for a null tag or a device sound reference.
unsigned CFlashParser::ParseDefineSound(tag_data_s* tag, uint16_t code, uint8_t* formatByte,
                                        uint8_t* deviceCode, uint8_t remap) {
    if (!tag)
        return 0;
    // The id has to be consumed first, because readSoundHeader expects the stream to sit just past
    // it.
    TakeCharacterId(tag, remap);
    SoundHeader header;
    readSoundHeader(*this, code, header);
    store(formatByte, header.formatByte);
    store(deviceCode, header.deviceCode);
    tag->placeFlags2 = 0;
    // A reference returns before the header fields are written, so subHeaderSize, mediaType and
    // sampleCount on the tag are left as they were.
    if (code == tag_code::DeviceSoundReference) {
        tag->placeFlags = 0;
        return 0;
    }
    tag->subHeaderSize = header.headerSize;
    tag->mediaType = header.soundType;
    // placeFlags holds the device code for a device sound and the format byte otherwise.
    tag->placeFlags = code == tag_code::DeviceSound ? header.deviceCode : header.formatByte;
    tag->sampleCount = header.sampleCount;
    return header.sampleCount;
}

// This overload parses a detached body with a local reader. The id is read directly, with no
// remapping, and a null body gives a null end as well.
unsigned CFlashParser::ParseDefineSound(uint8_t* body, unsigned length, uint16_t code, uint16_t* id,
                                        uint8_t* isDevice, unsigned* soundType,
                                        unsigned* sampleCount, uint8_t* formatByte,
                                        uint8_t* deviceCode, unsigned* headerSize) {
    CSWFInput in;
    in.SetInputBufferPtr(body, body ? body + length : nullptr);
    SoundHeader header;
    header.id = in.GetWord();
    readSoundHeader(in, code, header);
    store(id, header.id);
    store(formatByte, header.formatByte);
    store(deviceCode, header.deviceCode);
    // For a reference, the sample count, format byte and device code all come out as 0. The sound
    // type and header size are not written.
    store(sampleCount, header.sampleCount);
    if (code == tag_code::DeviceSoundReference) {
        store(isDevice, uint8_t(1));
        return 0;
    }
    store(soundType, header.soundType);
    store(headerSize, header.headerSize);
    // isDevice is written only when it is 1. A caller that reads it for a plain DefineSound must
    // initialise it first.
    if (header.isDevice)
        store(isDevice, uint8_t(1));
    return header.sampleCount;
}

unsigned CFlashParser::ParseDefineSound(tag_data_s* tag, uint16_t* code, uint16_t* id,
                                        uint8_t* isDevice, unsigned* soundType,
                                        unsigned* sampleCount, uint8_t* formatByte,
                                        uint8_t* deviceCode, unsigned* headerSize) {
    if (!tag)
        return 0;
    const bool converted = tag->convertedBody != nullptr;
    // When the converted body is present but convertedCode is 0, the converted body is parsed
    // under the tag's original code.
    const uint16_t usedCode = converted && tag->convertedCode > 0 ? tag->convertedCode : tag->code;
    store(code, usedCode);
    uint8_t* body = converted ? tag->convertedBody : tag->body;
    const unsigned length = converted ? tag->convertedLength : tag->length;
    return ParseDefineSound(body, length, usedCode, id, isDevice, soundType, sampleCount,
                            formatByte, deviceCode, headerSize);
}

// StartSound2 names its sound by a class-name string instead of a character id. Both forms then
// share the SOUNDINFO parsing.
void CFlashParser::ParseStartSound(tag_data_s* tag, uint8_t* stop, uint16_t* loops,
                                   uint8_t* loopInfo, uint8_t remap) {
    if (!tag)
        return;
    if (tag->code == tag_code::StartSound2) {
        // Any earlier name is released first. An empty string, or a failed allocation, leaves the
        // tag with no name.
        TagReleaseName(tag);
        unsigned length = 0;
        const char* className = GetString(&length);
        if (length > 0) {
            // The copy holds the string's length plus a zero terminator and is handed to
            // TagTakeName.
            auto* copy = static_cast<char*>(std::malloc(length + 1));
            if (copy) {
                std::memcpy(copy, className, length);
                copy[length] = 0;
                TagTakeName(tag, copy, length);
            }
        }
    } else {
        TakeCharacterId(tag, remap);
    }
    ParseStartSoundBody(tag, stop, loops, loopInfo);
}

// SOUNDINFO. In a QXF movie the high byte of LoopCount is a device value.
void CFlashParser::ParseStartSoundBody(tag_data_s*, uint8_t* stop, uint16_t* loops,
                                       uint8_t* loopInfo) {
    const uint8_t flags = GetByte();
    store(stop, uint8_t((flags >> 4) == kSyncStopOnly ? 1 : 0));
    // In and out points are read only to advance past them.
    if (flags & sound_info::kHasInPoint)
        GetDWord();
    if (flags & sound_info::kHasOutPoint)
        GetDWord();
    uint16_t loopCount = 0;
    uint8_t info = 0;
    if (flags & sound_info::kHasLoops) {
        const uint16_t value = GetWord();
        // In a QXF movie a value of 0x0305 gives info 3 and loopCount 5. Elsewhere the same value
        // gives loopCount 773 and info 100.
        if ((fileType & 0x0F) == kFileTypeQXF) {
            info = static_cast<uint8_t>(value >> 8);
            loopCount = value & 0xFF;
        } else {
            info = kLoopInfoSWF;
            loopCount = value;
        }
    }
    store(loops, loopCount);
    store(loopInfo, info);
    if (flags & sound_info::kHasEnvelope)
        SkipBytes(GetByte() * kEnvelopePointSize);
}

// DefineSound (14), device sound (514) and device sound reference (515), as ParseTag reports
// them.
void CFlashParser::ParseSoundTag(tag_data_s* tag, TagNotice& notice) {
    uint8_t formatByte = 0;
    uint8_t deviceCode = 0;
    if (tag->code == tag_code::DeviceSoundReference) {
        tag->pairedCode = tag_code::DeviceSound;
        ParseDefineSound(tag, tag_code::DeviceSoundReference, &formatByte, &deviceCode, 1);
        // The two words after the reference's id are stored on the tag, and the notice is left
        // unfilled.
        tag->postValue1 = GetDWord();
        tag->postValue2 = GetDWord();
        return;
    }
    // The notice carries the sample count in value, the format byte in info1 and the device code
    // in info2.
    notice.value = ParseDefineSound(tag, tag->code, &formatByte, &deviceCode, 1);
    notice.info1 = formatByte;
    notice.info2 = deviceCode;
}

void CFlashParser::ParseStartSoundTag(tag_data_s* tag, TagNotice& notice) {
    uint8_t stop = 0;
    uint16_t loops = 0;
    uint8_t loopInfo = 0;
    ParseStartSound(tag, &stop, &loops, &loopInfo, 1);
    notice.info1 = loopInfo;
    // The loop count is cut to 8 bits, so an SWF count of 300 is reported as 44. The same byte is
    // copied into placeFlags2.
    notice.info2 = static_cast<uint8_t>(loops);
    notice.info3 = stop;
    tag->quality = notice.info1;
    tag->placeFlags2 = notice.info2;
}

void CFlashParser::ParseButtonSoundTag(tag_data_s* tag, TagNotice& notice) {
    // The id count is fixed at 4 whatever the tag's body holds.
    notice.idCount = 4;
    ParseDefineButtonSound(tag, notice.ids, 1);
}
