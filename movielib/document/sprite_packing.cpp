// Packing a list of timeline tags into the body of a new DefineSprite, and placing the sprite
// on the main timeline.
//
// Packing writes every record as it is: the output settings, skip marks and control records of
// a later write decide what that write keeps when it rewrites the sprite's body, so nothing is
// dropped for good and no once-only mark is spent before the write that it belongs to. Only the
// tags a sprite may hold go into its body; the document's own initial and first-frame tags
// belong to the main timeline, which writes them once. The one thing made uniform is the form
// of the placements' clip actions: a sprite's children share that of the sprite's version.

#include "CHalvane.h"
#include "authoring/authoring_tags.h"
#include "records/clip_action_forms.h"
#include "records/tag_codes.h"
#include "sprite_children.h"
#include "tag_writer_constants.h"

#include <cstdlib>
#include <cstring>

using namespace tag_writer;

namespace {

// Sprite id, frame count and the End tag.
constexpr unsigned int kSpriteBodyFrame = 6;
constexpr int kAbsent = -1;
constexpr unsigned int kMaxPackedLength = 0xFFFFFFFFu - kSpriteBodyFrame - 1;

bool isPackedRecord(const tag_data_s* tag) {
    return tag && tag->code != tag_code::End;
}

// A timeline record that a sprite may not hold (a definition filed with the timeline) joins the
// main list ahead of the sprite, as the clip's definitions do.
void moveOutNonSpriteChildren(CHalvane& document, CHalvane::TagVector* timeline) {
    if (!timeline)
        return;
    auto kept = timeline->begin();
    for (tag_data_s* tag : *timeline) {
        if (tag && !sprite_children::IsSpriteChildCode(tag->code) && tag->code != tag_code::End)
            document.AddTagToList(static_cast<CHalvane::TagVector*>(nullptr), nullptr, tag,
                                  CSWFInput::GetTagCategory(static_cast<int16_t>(tag->code)));
        else
            *kept++ = tag;
    }
    timeline->erase(kept, timeline->end());
}

// The length of a record's packed body: a placement's clip actions go into the sprite in the
// form of the authoring interface's version, whatever form the record holds them in (a merged
// SWF 5 movie's are narrow). A body in another form has another length.
uint32_t packedLength(CHalvane& document, const tag_data_s* tag) {
    if (tag->code != tag_code::PlaceObject2)
        return tag->length;
    const uint32_t converted = clip_action_forms::ConvertedLength(
        tag->body, tag->length, document.LoadedBodyVersion(tag), kAuthoredBodyVersion);
    return converted ? converted : tag->length;
}

} // namespace

unsigned int CHalvane::GetPackedTimelineLength(TagVector* list) {
    uint64_t total = 0;
    if (list) {
        for (tag_data_s* tag : *list) {
            if (!isPackedRecord(tag))
                continue;
            const uint32_t length = packedLength(*this, tag);
            total += uint64_t{length} + tag_header::SizeFor(tag->code, length);
        }
    }
    // A body this large cannot be held by one record; the caller refuses it.
    return total < kMaxPackedLength ? static_cast<unsigned int>(total) : kMaxPackedLength;
}

// The list's records, each with its loaded body; the End tag closes the body. The list holds
// sprite children only (AddSpriteTag moved the others out).
unsigned char* CHalvane::PackTimeline(TagVector* list, unsigned char* out, uint32_t* frames) {
    *frames = 0;
    if (list) {
        for (tag_data_s* tag : *list) {
            if (!isPackedRecord(tag))
                continue;
            if (tag->code == tag_code::ShowFrame)
                ++*frames;
            const uint32_t length = packedLength(*this, tag);
            if (!ReserveOutput(out, GetTagLength(tag->code, length)))
                return out;
            out = WriteTagHeader(out, tag->code, length);
            if (length != tag->length) {
                out = clip_action_forms::WriteConverted(
                    tag->body, tag->length, LoadedBodyVersion(tag), kAuthoredBodyVersion, out);
                continue;
            }
            // The body is zero-filled, so a record without its bytes still keeps its length.
            if (tag->length && tag->body)
                std::memcpy(out, tag->body, tag->length);
            out += tag->length;
        }
    }
    return WriteSimpleTag(out, tag_code::End);
}

// The DefineSprite of the timeline's records under the id; null when its body cannot be made
// or held by one record, or when its 16-bit frame count cannot hold the timeline's frames.
tag_data_s* CHalvane::PackSpriteTag(TagVector* timeline, unsigned short id, unsigned short depth) {
    const unsigned int packedLength = GetPackedTimelineLength(timeline);
    if (packedLength >= kMaxPackedLength)
        return nullptr;
    const unsigned int capacity = kSpriteBodyFrame + packedLength;
    auto* body = static_cast<uint8_t*>(std::calloc(size_t{capacity} + 1, 1));
    tag_data_s* sprite =
        body ? AllocTag(tag_code::DefineSprite, id, depth, nullptr, 0, 0, nullptr, 0) : nullptr;
    if (!sprite) {
        std::free(body);
        return nullptr;
    }
    unsigned char* const outerLimit = writeLimit;
    const uint8_t outerOverrun = writeOverrun;
    writeLimit = body + capacity;
    writeOverrun = 0;
    uint32_t frames = 0;
    WriteUInt16(body, id);
    unsigned char* end = PackTimeline(timeline, body + 4, &frames);
    WriteUInt16(body + 2, static_cast<uint16_t>(frames));
    const bool packed = !writeOverrun && frames <= sprite_children::kMaxSpriteFrames;
    writeLimit = outerLimit;
    writeOverrun = outerOverrun;
    TagTakeBody(sprite, body, static_cast<uint32_t>(end - body));
    if (!packed) {
        FreeTag(sprite);
        return nullptr;
    }
    sprite->spriteFrameCount = static_cast<uint16_t>(frames);
    sprite->fileVersion = kAuthoredBodyVersion;
    sprite->longHeader = IsLongTag(tag_code::DefineSprite, sprite->length);
    sprite->headerSize = sprite->longHeader ? tag_header::kLongSize : tag_header::kShortSize;
    return sprite;
}

tag_data_s* CHalvane::AddSpriteTag(TagVector* timeline, TagVector* definitions, unsigned short id,
                                   unsigned short depth, unsigned short* frameCountOut,
                                   unsigned char place, unsigned char, unsigned short,
                                   unsigned short, _VyMatrix* matrix, _VyCxform* colorTransform,
                                   char* name, SWFActionCompiledList_s* actions) {
    // A clip's definitions were classified when they were filed into it (AddTagToList with the
    // clip): here they only join the main list and the id maps, ahead of the sprite. The clip's
    // own init actions follow it, since they run on the clip that the sprite defines.
    TagVector initActions;
    if (definitions) {
        for (tag_data_s* tag : *definitions) {
            if (tag->code == tag_code::DoInitAction && tag->characterId == id && id != 0)
                initActions.push_back(tag);
            else
                AddTagToMainList(tag, GetTagCategory(static_cast<int16_t>(tag->code)));
        }
        definitions->clear();
    }
    moveOutNonSpriteChildren(*this, timeline);
    tag_data_s* sprite = nullptr;
    if (authoring::TakeNext(maxId, id, &id) && authoring::TakeNext(lastDepth, depth, &depth))
        sprite = PackSpriteTag(timeline, id, depth);
    if (sprite) {
        if (frameCountOut)
            *frameCountOut = sprite->spriteFrameCount;
        if (timeline)
            FreeTagsList(timeline);
        AddTagToList(static_cast<TagVector*>(nullptr), nullptr, sprite,
                     GetTagCategory(tag_code::DefineSprite));
    }
    // The main list owns the held init actions whether or not the sprite is made.
    for (tag_data_s* tag : initActions)
        AddTagToMainList(tag, GetTagCategory(tag_code::DoInitAction));
    if (!sprite)
        return nullptr;
    if (place) {
        _VyMatrix identity{1.0f, 0.0f, 0.0f, 1.0f, 0, 0};
        sprite->depth = WritePlaceObjectTagToMovieClip(
            static_cast<TagVector*>(nullptr), nullptr, id, depth, 0, matrix ? matrix : &identity,
            colorTransform, name, actions, nullptr, kAbsent, kAbsent);
    }
    return sprite;
}
