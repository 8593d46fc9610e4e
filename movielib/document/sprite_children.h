#pragma once

// What a DefineSprite body may hold, and walking its child records, shared by the sprite
// packer, the merge of a movie into a sprite, the sprite writer, its size count and the reading
// of sprites into movie clips, so that all of them agree on what a body holds.

#include "CHalvane.h"
#include "records/record_refusal.h"
#include "records/tag_codes.h"
#include "tag_writer_constants.h"

#include <cstdint>

namespace sprite_children {

// The two words that open a DefineSprite body.
struct SpriteHead {
    uint16_t id = 0;
    uint16_t frameCount = 0;
};

// A DefineSprite body counts its frames in 16 bits.
constexpr uint32_t kMaxSpriteFrames = UINT16_MAX;

// The tags a sprite's timeline may hold besides its End tag; players reject a definition there.
inline bool IsSpriteChildCode(uint16_t code) {
    switch (code) {
    case tag_code::ShowFrame:
    case tag_code::PlaceObject:
    case tag_code::PlaceObject2:
    case tag_code::PlaceObject3:
    case tag_code::RemoveObject:
    case tag_code::RemoveObject2:
    case tag_code::DoAction:
    case tag_code::StartSound:
    case tag_code::StartSound2:
    case tag_code::FrameLabel:
    case tag_code::SoundStreamHead:
    case tag_code::SoundStreamHead2:
    case tag_code::SoundStreamBlock:
    case tag_code::VideoFrame:
        return true;
    default:
        return false;
    }
}

// A child that no output carries: skipped, a control tag that the frame control records stand
// for, or one that the output cannot hold.
inline bool IsDroppedChild(CHalvane& document, tag_data_s* child) {
    return (child->writeState & tag_writer::kWriteSkipMask) ||
           tag_writer::IsControlRecordCode(child->code) ||
           document.IsNotWritableTag(child, nullptr, nullptr);
}

// The head of a body too short to hold one reads as zeros.
inline SpriteHead ReadHead(unsigned char* body, unsigned int length) {
    CSWFInput reader;
    reader.SetInputBufferPtr(body, body ? body + length : body);
    SpriteHead head;
    head.id = reader.GetWord();
    head.frameCount = reader.GetWord();
    return head;
}

// Hands each child record after the head up to the End tag to visit, read in place (its body
// points into body). visit returns whether it keeps the record; one it does not keep is freed.
template <typename Visit> bool ForEachChild(unsigned char* body, unsigned int length, Visit visit) {
    constexpr unsigned int kHeadSize = 4;
    if (!body || length < kHeadSize)
        return true;
    CSWFInput reader;
    reader.SetInputBufferPtr(body + kHeadSize, body + length);
    while (reader.GetRemainBytes() >= 2) {
        uint8_t* const recordStart = reader.GetInputBufferCurPtr();
        tag_data_s* child = reader.ReadTag(0, 1);
        if (!child)
            return !record_refusal::RefusedAt(reader, recordStart);
        if (child->code == tag_code::End) {
            CSWFInput::FreeTag(child);
            break;
        }
        if (!visit(child))
            CSWFInput::FreeTag(child);
    }
    return true;
}

// What the sprite writer writes for a DefineSprite record besides its frame control records
// (which the document counts for all timelines at once): the long header, the head, every
// kept child as written (a placeholder in post-area mode for a child of a post code) and the
// End tag.
// Children are counted in the form of the sprite's body version.
inline uint64_t WrittenSpriteLength(CHalvane& document, tag_data_s* sprite, unsigned char postArea,
                                    int bodyVersion) {
    uint64_t total = tag_header::kLongSize + 4u + tag_header::kShortSize;
    ForEachChild(sprite->body, sprite->length, [&](tag_data_s* child) {
        if (IsDroppedChild(document, child) || child->code == tag_code::DefineSprite)
            return false;
        if (postArea && CSWFInput::IsPostTag(static_cast<int16_t>(child->code)))
            total += tag_writer::kPlaceholderSize;
        else
            total += document.GetTagLength(
                child->code, document.GetLoadedBodyLengthForOutput(child, bodyVersion));
        return false;
    });
    return total;
}

} // namespace sprite_children
