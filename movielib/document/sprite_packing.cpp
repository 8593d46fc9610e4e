// Packing a list of timeline tags into the body of a new DefineSprite, and placing the sprite
// on the main timeline.
//
// Packing writes every record as it is: the output settings, skip marks and control records of
// a later write decide what that write keeps when it rewrites the sprite's body, so nothing is
// dropped for good and no once-only mark is spent before the write that it belongs to.

#include "CHalvane.h"
#include "CSWFOutput.h"
#include "tag_writer_constants.h"

#include <cstdlib>
#include <vector>

using namespace tag_writer;

namespace {

constexpr uint16_t kPlaceObject2Code = 26;
// Sprite id, frame count and the End tag.
constexpr unsigned int kSpriteBodyFrame = 6;
constexpr int kAbsent = -1;

bool IsPackedRecord(const tag_data_s* tag) {
    return tag && tag->code != kEndCode;
}

} // namespace

unsigned int CHalvane::GetPackedTimelineLength(TagVector* list) {
    unsigned int total = 0;
    for (TagVector* part : {initialTags, firstFrameTags, list}) {
        if (!part)
            continue;
        for (tag_data_s* tag : *part) {
            if (!IsPackedRecord(tag))
                continue;
            total += GetTagLength(tag->code, tag->length);
            if (tag->characterId > 0 && IsDefineTag(static_cast<int16_t>(tag->code)))
                total += GetExportRecordLength(tag->characterId);
        }
    }
    return total;
}

// The document's initial and first-frame tags, then the list, each record with its loaded body
// and the export record of a defining tag; the End tag closes the body.
unsigned char* CHalvane::PackTimeline(TagVector* list, unsigned char* out, unsigned short* frames) {
    *frames = 0;
    for (TagVector* part : {initialTags, firstFrameTags, list}) {
        if (!part)
            continue;
        for (tag_data_s* tag : *part) {
            if (!IsPackedRecord(tag))
                continue;
            if (tag->code == kShowFrameCode)
                ++*frames;
            if (!ReserveOutput(out, GetTagLength(tag->code, tag->length)))
                return out;
            out = WriteTagHeader(out, tag->code, tag->length);
            if (tag->length && tag->body)
                out = WriteBuffer(out, tag->body, static_cast<int>(tag->length));
            if (tag->characterId > 0 && IsDefineTag(static_cast<int16_t>(tag->code)))
                out = WriteExportRecordFor(out, tag->characterId);
        }
    }
    return WriteSimpleTag(out, kEndCode);
}

unsigned short CHalvane::PlaceOnMainTimeline(unsigned short id, unsigned short depth,
                                             _VyMatrix* matrix, _VyCxform* colorTransform,
                                             char* name, SWFActionCompiledList_s* actions) {
    if (depth == 0)
        depth = ++lastDepth;
    _VyMatrix identity{1.0f, 0.0f, 0.0f, 1.0f, 0, 0};
    std::vector<unsigned char> bytes;
    CSWFOutput writer;
    writer.WritePlaceObjectTag(&bytes, kPlaceObject2Code, id, depth, matrix ? matrix : &identity,
                               colorTransform, 0, name, actions, kAbsent, kAbsent, 0, 0, 0, 0,
                               nullptr, 0);
    tag_data_s* placement =
        AllocTag(kPlaceObject2Code, id, depth, bytes.empty() ? nullptr : bytes.data(),
                 static_cast<unsigned int>(bytes.size()), 0, nullptr, 0);
    AddTagToList(static_cast<TagVector*>(nullptr), nullptr, placement,
                 GetTagCategory(kPlaceObject2Code));
    return depth;
}

tag_data_s* CHalvane::AddSpriteTag(TagVector* timeline, TagVector* definitions, unsigned short id,
                                   unsigned short depth, unsigned short* frameCountOut,
                                   unsigned char place, unsigned char, unsigned short,
                                   unsigned short, _VyMatrix* matrix, _VyCxform* colorTransform,
                                   char* name, SWFActionCompiledList_s* actions) {
    if (definitions) {
        for (tag_data_s* tag : *definitions)
            AddTagToList(static_cast<TagVector*>(nullptr), nullptr, tag,
                         GetTagCategory(static_cast<int16_t>(tag->code)));
        definitions->clear();
    }
    if (id == 0)
        id = ++maxId;
    if (depth == 0)
        depth = ++lastDepth;

    const unsigned int capacity = kSpriteBodyFrame + GetPackedTimelineLength(timeline);
    auto* body = static_cast<uint8_t*>(std::calloc(size_t{capacity} + 1, 1));
    if (!body)
        return nullptr;
    unsigned char* const outerLimit = writeLimit;
    const uint8_t outerOverrun = writeOverrun;
    writeLimit = body + capacity;
    writeOverrun = 0;
    unsigned short frames = 0;
    WriteUInt16(body, id);
    unsigned char* end = PackTimeline(timeline, body + 4, &frames);
    WriteUInt16(body + 2, frames);
    writeLimit = outerLimit;
    writeOverrun = outerOverrun;
    if (frameCountOut)
        *frameCountOut = frames;

    tag_data_s* sprite = AllocTag(kDefineSpriteCode, id, depth, nullptr, 0, 0, nullptr, 0);
    TagTakeBody(sprite, body, static_cast<uint32_t>(end - body));
    sprite->spriteFrameCount = frames;
    sprite->longHeader = IsLongTag(kDefineSpriteCode, sprite->length);
    sprite->headerSize = sprite->longHeader ? kLongHeaderSize : kShortHeaderSize;
    if (timeline) {
        FreeTagsList(timeline);
    }
    AddTagToList(static_cast<TagVector*>(nullptr), nullptr, sprite,
                 GetTagCategory(kDefineSpriteCode));
    if (place)
        sprite->depth = PlaceOnMainTimeline(id, depth, matrix, colorTransform, name, actions);
    return sprite;
}
