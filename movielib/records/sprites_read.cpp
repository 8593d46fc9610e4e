// CFlashParser: DefineSprite and the tags of the sprite's timeline.

#include "records/parser_internal.h"
#include "records/record_refusal.h"

using namespace parser;

namespace {

// Sprites nest only in movies made by hand; each level costs stack, so hostile nesting stops
// here.
constexpr uint16_t kMaxSpriteNesting = 32;

} // namespace

void CFlashParser::ParseDefineSprite(tag_data_s* tag, uint8_t remap) {
    if (!tag)
        return;
    TakeCharacterId(tag, remap);
    tag->spriteFrameCount = GetWord();
    tag->nesting = nesting;
    ++nesting;

    uint16_t ids[1] = {tag->characterId};
    SendNotifyWhenTagParsed(tag->parentSpriteId, ids, 1, tag,
                            GetTagCategory(static_cast<int16_t>(tag_code::DefineSprite)), 0,
                            tag->spriteFrameCount, nesting, 0, 0, 0, nullptr, 0, 0);

    if (nesting <= kMaxSpriteNesting) {
        ParseSpriteChildren(tag, GetInputBufferCurPtr(), GetInputBufferEndPtr());
    } else if (idOffset != 0) {
        // The children keep their ids, so the merged movie would refer to the wrong characters.
        mergeRefused = 1;
    }
    --nesting;
}

// Each child is read within its own body: a short child reads zeros, never its siblings, and a
// nested sprite without an End tag ends with its own body.
void CFlashParser::ParseSpriteChildren(tag_data_s* sprite, uint8_t* start, uint8_t* end) {
    uint8_t* cursor = start;
    uint16_t frame = 0;
    while (cursor && end - cursor >= 2) {
        SetInputBufferPtr(cursor, end);
        InitBits();
        tag_data_s* child = ReadTag(0, 0);
        if (!child) {
            if (record_refusal::RefusedAt(*this, cursor))
                childRefused = 1;
            break;
        }
        if (child->code == tag_code::End) {
            FreeTag(child);
            break;
        }
        uint8_t* childEnd = child->body ? child->body + child->length : GetInputBufferCurPtr();
        child->parentSpriteId = sprite->characterId;
        ParseTag(child, &frame, sprite->spriteFrameCount, sprite->characterId);
        FreeTag(child);
        previousTag = sprite;
        cursor = childEnd;
    }
}
