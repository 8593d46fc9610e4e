// Writing single tag records, post-area placeholders and record lists with the export records
// that follow defining tags. Every writer asks for its room first, so that a size function that
// counted too little fails the write instead of running past the buffer.

#include "CHalvane.h"
#include "ObjectControl.h"
#include "character_definitions.h"
#include "export_entries.h"
#include "records/clip_action_forms.h"
#include "records/tag_codes.h"
#include "tag_writer_constants.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

using namespace tag_writer;

namespace {

// A record missing the bytes its length announces writes zeros in their place, so that the
// stream behind it stays where its header says.
unsigned char* copyOrZeroFill(unsigned char* out, const uint8_t* bytes, uint32_t length) {
    // A zero length writes nothing, even when a body pointer is present.
    if (length == 0)
        return out;
    // With bytes present they are copied; without them the same count of zeros is written, so the
    // pointer advances by length either way.
    if (bytes)
        std::memcpy(out, bytes, length);
    else
        std::memset(out, 0, length);
    return out + length;
}

} // namespace

// Every writer calls this before it writes, and it returns false when there is no room. The
// overrun flag is sticky: once a reservation fails, every later reservation fails too. The whole
// write is then marked as failed, not just the record.
bool CHalvane::ReserveOutput(const unsigned char* out, unsigned int bytes) {
    // A zero write limit turns the room check off, and every reservation succeeds.
    if (!writeLimit)
        return true;
    // Room is the count of bytes between out and the limit. For example, with 10 bytes left, a
    // 12-byte request fails and a 10-byte request passes.
    if (!writeOverrun && out <= writeLimit && static_cast<size_t>(writeLimit - out) >= bytes)
        return true;
    // In debug builds the first failing reservation stops here. After the flag is set, the assert
    // holds and later failures only return false.
    assert(writeOverrun && "a size function counted less than its writer writes");
    writeOverrun = 1;
    return false;
}

unsigned char* CHalvane::WriteTagHeader(unsigned char* out, unsigned short code,
                                        unsigned int length) {
    // Whether the length is held in the 16-bit word or in a 32-bit word that follows depends on
    // IsLongTag.
    const bool longForm = IsLongTag(code, length) != 0;
    // On failure the unchanged pointer comes back. Callers such as WriteDefineSprite compare
    // pointers to see that nothing was written.
    if (!ReserveOutput(out, longForm ? tag_header::kLongSize : tag_header::kShortSize))
        return out;
    // The code goes in the high bits and the length in the low 6 bits. For example, code 26 with
    // length 20 gives (26 << 6) | 20 = 1684.
    if (!longForm)
        return WriteUInt16(out, static_cast<uint16_t>((code << 6) | length));
    // The low bits carry the long-length mark in place of a length, and the real length follows as
    // 32 bits.
    out = WriteUInt16(out, static_cast<uint16_t>((code << 6) | tag_header::kLongLengthMark));
    return WriteUInt32(out, length);
}

unsigned char* CHalvane::WriteSimpleTag(unsigned char* out, unsigned short code) {
    if (!ReserveOutput(out, tag_header::kShortSize))
        return out;
    // A header-only record has a length of zero in its low bits.
    return WriteUInt16(out, static_cast<uint16_t>(code << 6));
}

unsigned char* CHalvane::WriteTag(unsigned char* out, unsigned short code, unsigned char* data,
                                  unsigned int length) {
    // Unusable codes write nothing and take no room.
    if (IsUnUsableTag(code))
        return out;
    // The header and body are reserved together, so the header's own reservation inside
    // WriteTagHeader cannot be the one that fails.
    if (!ReserveOutput(out, GetTagLength(code, length)))
        return out;
    out = WriteTagHeader(out, code, length);
    if (length && data) {
        std::memcpy(out, data, length);
        out += length;
    }
    return out;
}

unsigned char* CHalvane::WriteTagToPostWriteMode(unsigned char* out, unsigned short code,
                                                 unsigned short characterId, unsigned int offset,
                                                 unsigned int length) {
    // The placeholder is a 16-bit header plus 2 + 4 + 4 = 10 body bytes, and it is reserved as a
    // single unit.
    if (IsUnUsableTag(code) || !ReserveOutput(out, kPlaceholderSize))
        return out;
    // The header announces the placeholder body, not the payload, so the stream skips exactly 10
    // bytes.
    out = WriteUInt16(out, static_cast<uint16_t>((code << 6) | kPlaceholderBodySize));
    out = WriteUInt16(out, characterId);
    out = WriteUInt32(out, offset);
    return WriteUInt32(out, length);
}

unsigned char* CHalvane::WriteTagToPostWriteMode(unsigned char* out, tag_data_s* tag) {
    // The payload of a converted record is its prefix and its converted body.
    if (tag->convertedLength && tag->convertedBody)
        return WriteTagToPostWriteMode(
            out, tag->convertedPairedCode, tag->characterId, tag->postValue1,
            (tag->prefix ? tag->prefixLength : 0) + tag->convertedLength);
    // An unconverted record points at its loaded payload with its paired code.
    return WriteTagToPostWriteMode(out, tag->pairedCode, tag->characterId, tag->postValue1,
                                   tag->length);
}

unsigned char* CHalvane::WriteTag(unsigned char* out, tag_data_s* tag) {
    return WriteTagOfBodyVersion(out, tag, LoadedBodyVersion(tag));
}

int CHalvane::LoadedBodyVersion(const tag_data_s* tag) {
    // A record holds the forms of the movie it came from, merged movies' included, whose
    // version the parser gives it; the authoring interface writes version 8's forms and gives
    // its placements and packed sprites that version. Records without one, in a document that
    // opened no movie, are taken to be in the form of the output.
    if (tag->apiFlags & kApiMade)
        return kAuthoredBodyVersion;
    // Next comes the version the parser recorded for the record. Then the version of the opened
    // movie, and last the output version.
    if (tag->fileVersion)
        return tag->fileVersion;
    return openedHeader.version ? openedHeader.version : outputHeader.version;
}

unsigned int CHalvane::GetLoadedBodyLengthForOutput(const tag_data_s* tag, int bodyVersion) {
    // Only PlaceObject2 bodies change length between versions. Every other record keeps its loaded
    // length.
    if (tag->code != tag_code::PlaceObject2)
        return tag->length;
    const uint32_t converted = clip_action_forms::ConvertedLength(
        tag->body, tag->length, bodyVersion, outputHeader.version);
    // A zero result from ConvertedLength means the body needs no conversion, so the loaded length
    // is kept.
    return converted ? converted : tag->length;
}

bool CHalvane::GetOutputForm(tag_data_s* tag, int bodyVersion, uint16_t* code, uint32_t* length,
                             bool* converted) {
    unsigned char useConverted = 0;
    unsigned int convertedLength = 0;
    // Records left out of the output give no form, so nothing is written or counted for them. The
    // sizes file relies on the same answer.
    if (IsNotWritableTag(tag, &useConverted, &convertedLength))
        return false;
    *converted = useConverted != 0;
    *code = useConverted && tag->convertedCode > 0 ? tag->convertedCode : tag->code;
    *length = useConverted ? convertedLength : GetLoadedBodyLengthForOutput(tag, bodyVersion);
    return true;
}

unsigned char* CHalvane::WriteTagOfBodyVersion(unsigned char* out, tag_data_s* tag,
                                               int bodyVersion) {
    uint16_t code = 0;
    uint32_t length = 0;
    bool converted = false;
    if (!GetOutputForm(tag, bodyVersion, &code, &length, &converted))
        return out;
    int16_t referenceCode = 0;
    // This branch is taken only when the output carries a post area and the code is a post tag.
    // The placeholder then uses the reference code that IsPostTag returns, not the record's own
    // code.
    if (HasPostArea(outputHeader) && IsPostTag(static_cast<int16_t>(code), &referenceCode)) {
        // The payload goes to the post area; the stream keeps where it is and how long.
        if (!ReserveOutput(out, kPlaceholderSize))
            return out;
        out = WriteUInt16(out, static_cast<uint16_t>((referenceCode << 6) | kPlaceholderBodySize));
        out = WriteUInt16(out, tag->characterId);
        out = WriteUInt32(out, tag->postValue1);
        return WriteUInt32(out, length);
    }
    // The full record is reserved before its header, so the body copy below cannot pass the limit.
    if (!ReserveOutput(out, GetTagLength(code, length)))
        return out;
    out = WriteTagHeader(out, code, length);
    if (converted) {
        // The prefix goes first and the converted body after it. The header length counts both.
        out = copyOrZeroFill(out, tag->prefix, tag->prefixLength);
        return copyOrZeroFill(out, tag->convertedBody, tag->convertedLength);
    }
    // A length that differs from the loaded one can only come from a PlaceObject2 conversion. Its
    // body is rewritten in the output version's forms instead of being copied.
    if (length != tag->length)
        return clip_action_forms::WriteConverted(tag->body, tag->length, bodyVersion,
                                                 outputHeader.version, out);
    return copyOrZeroFill(out, tag->body, length);
}

unsigned char* CHalvane::WriteCaptionDataInfoToBuffer(unsigned char* out) {
    // Writes nothing and returns the pointer as given. The same holds for the two writers below.
    return out;
}

unsigned char* CHalvane::WriteQualityDataInfoToBuffer(unsigned char* out) {
    return out;
}

unsigned char* CHalvane::WriteVideoDataInfoToBuffer(unsigned char* out) {
    return out;
}

// A character with both names carries both records, so that no loaded name is lost.
unsigned int CHalvane::GetExportRecordLength(unsigned short characterId) {
    unsigned int total = 0;
    unsigned int body = 0;
    if (IsExistExportAsset(characterId, &body))
        total += GetTagLength(tag_code::ExportAssets, body);
    if (IsExistSymbolClass(characterId, &body))
        total += GetTagLength(tag_code::SymbolClass, body);
    return total;
}

unsigned char* CHalvane::WriteExportRecordFor(unsigned char* out, unsigned short characterId) {
    const unsigned int length = GetExportRecordLength(characterId);
    // Both export records are reserved together. A character with no name writes nothing.
    if (length == 0 || !ReserveOutput(out, length))
        return out;
    // ExportAssets is written before SymbolClass. Each call writes nothing when the character has
    // no entry of that kind.
    out = WriteExportSymbol(out, tag_code::ExportAssets, characterId, exportAssets, nullptr);
    return WriteExportSymbol(out, tag_code::SymbolClass, characterId, symbolClasses, nullptr);
}

unsigned char* CHalvane::WriteCtrlTagsBounded(unsigned char* out, unsigned short timelineId,
                                              unsigned short characterId, unsigned int frame,
                                              unsigned char lastFrame) {
    ObjCtrlVector* records =
        GetObjectCtrlsListOnCurFrame(timelineId, static_cast<unsigned short>(frame));
    if (!records)
        return out;
    // Every record of the frame at its written size bounds what the writer picks from them.
    unsigned int bound = 0;
    for (const object_ctrl_s* record : *records)
        bound += record->length;
    // A failed reservation writes none of the frame's control records.
    if (!ReserveOutput(out, bound))
        return out;
    return WriteCtrlTagsOnFrame(out, timelineId, characterId, frame, lastFrame);
}

unsigned char* CHalvane::WriteTagsList(unsigned char* out, TagVector* list) {
    if (!list)
        return out;
    for (tag_data_s* tag : *list) {
        unsigned char* start = out;
        out = WriteTag(out, tag);
        // Export records follow only a record that actually moved the pointer, so a skipped or
        // failed definition gets no names.
        if (out != start && character_definition::IsNamedAfter(tag))
            out = WriteExportRecordFor(out, tag->characterId);
    }
    return out;
}

unsigned char* CHalvane::WriteInitialTags(unsigned char* out) {
    return WriteTagsList(out, initialTags);
}

unsigned char* CHalvane::WriteTagsOnFrame(unsigned char* out, unsigned short frame) {
    // Frames 0 and 1 both mean the first frame. Any other frame writes nothing here.
    if (frame == 0 || frame == 1)
        return WriteTagsList(out, firstFrameTags);
    return out;
}

tag_data_s* CHalvane::ConvertExportSymbols(unsigned short code, SymbolNameMap* names,
                                           TagVector* list, unsigned int* size) {
    // With no names there is no record: the size reported is 2 and no tag is returned.
    if (!names || names->empty()) {
        if (size)
            *size = 2;
        return nullptr;
    }
    uint32_t bodySize = 0;
    uint8_t* body = export_entries::NewBody(*names, &bodySize);
    if (!body)
        return nullptr;
    tag_data_s* tag = AllocTag(code, 0, 0, nullptr, 0, 0, nullptr, 0);
    // The tag was not made, so the body it would have owned is freed here.
    if (!tag) {
        std::free(body);
        return nullptr;
    }
    // The tag now owns the body. Its header size is taken from the body size, as it would be
    // written.
    TagTakeBody(tag, body, bodySize);
    tag->headerSize = tag_header::SizeFor(code, bodySize);
    // The list is optional, and the caller receives the tag either way.
    if (list)
        list->push_back(tag);
    if (size)
        *size = bodySize;
    return tag;
}

unsigned char* CHalvane::WriteAllPostTagsToBuffer(TagVector* list, unsigned char* out) {
    if (!list)
        return out;
    // In loaded-only mode, records made through the interface are skipped and the rest write their
    // loaded bodies. Conversions are ignored.
    const bool loadedOnly = (writeMode & kWriteModeLoadedOnly) != 0;
    for (tag_data_s* tag : *list) {
        if (loadedOnly) {
            if (tag->apiFlags & kApiMade)
                continue;
        } else if (tag->flags & kTagWriteConverted) {
            const uint32_t prefixLength = tag->prefix ? tag->prefixLength : 0;
            // The prefix and converted body are reserved as one unit. On failure the pointer
            // returns where writing stopped.
            if (!ReserveOutput(out, prefixLength + tag->convertedLength))
                return out;
            if (prefixLength) {
                std::memcpy(out, tag->prefix, prefixLength);
                out += prefixLength;
            }
            if (tag->convertedLength && tag->convertedBody) {
                std::memcpy(out, tag->convertedBody, tag->convertedLength);
                out += tag->convertedLength;
            }
            continue;
        }
        if (tag->length && tag->body) {
            // Each loaded payload is reserved on its own. A failure keeps the payloads already
            // written before it.
            if (!ReserveOutput(out, tag->length))
                return out;
            std::memcpy(out, tag->body, tag->length);
            out += tag->length;
        }
    }
    return out;
}
