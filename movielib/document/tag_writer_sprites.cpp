// DefineSprite bodies as the output carries them: children filtered for the output and given
// the sprite's own frame control records; and sprite bodies read into movie clips.

#include "CHalvane.h"
#include "records/tag_codes.h"
#include "sprite_children.h"
#include "tag_writer_constants.h"

#include <cstdlib>
#include <cstring>

using namespace tag_writer;
using sprite_children::ForEachChild;
using sprite_children::IsDroppedChild;
using sprite_children::ReadHead;
using sprite_children::SpriteHead;

namespace {

// Sprites nest only in movies made by hand, and each level read into a clip costs stack: a
// sprite nested deeper stays a record of its parent's clip without a clip of its own.
constexpr unsigned int kMaxClipNesting = 32;

sprite_tag_s* newMovieClip(const SpriteHead& head) {
    auto* clip = static_cast<sprite_tag_s*>(std::calloc(1, sizeof(sprite_tag_s)));
    if (!clip)
        return nullptr;
    clip->code = tag_code::DefineSprite;
    clip->id = head.id;
    clip->frameCount = head.frameCount;
    clip->displayList = new CHalvane::TagVector();
    clip->defineList = new CHalvane::TagVector();
    return clip;
}

} // namespace

// The header is written in the form of the loaded length; when the rewritten body needs the
// other form, the body moves behind the new header.
unsigned char* CHalvane::WriteDefineSprite(unsigned char* out, tag_data_s* sprite) {
    unsigned char* bodyStart = WriteTagHeader(out, tag_code::DefineSprite, sprite->length);
    if (bodyStart == out)
        return out;
    unsigned int newLength = 0;
    unsigned char* end =
        WriteSpriteChildren(sprite->body, sprite->length, bodyStart, sprite->characterId,
                            LoadedBodyVersion(sprite), &newLength);
    if (writeOverrun)
        return end;
    if (newLength == sprite->length)
        return end;
    const unsigned int oldHeader = static_cast<unsigned int>(bodyStart - out);
    const unsigned int newHeader = tag_header::SizeFor(tag_code::DefineSprite, newLength);
    if (newHeader > oldHeader && !ReserveOutput(end, newHeader - oldHeader))
        return end;
    if (newHeader != oldHeader)
        std::memmove(out + newHeader, bodyStart, newLength);
    WriteTagHeader(out, tag_code::DefineSprite, newLength);
    sprite->headerSize = static_cast<uint8_t>(newHeader);
    sprite->longHeader = newHeader == tag_header::kLongSize ? 1 : 0;
    return out + newHeader + newLength;
}

unsigned char* CHalvane::WriteSpriteTagsToBuffer(unsigned char* body, unsigned int length,
                                                 unsigned char* out, unsigned short spriteId,
                                                 unsigned short*, unsigned int* newLength) {
    return WriteSpriteChildren(body, length, out, spriteId, openedHeader.version, newLength);
}

unsigned char* CHalvane::WriteSpriteChildren(unsigned char* body, unsigned int length,
                                             unsigned char* out, unsigned short spriteId,
                                             int bodyVersion, unsigned int* newLength) {
    unsigned char* const start = out;
    const SpriteHead head = ReadHead(body, length);
    if (ReserveOutput(out, 4)) {
        out = WriteUInt16(out, head.id);
        out = WriteUInt16(out, head.frameCount);
    }
    unsigned int frames = 0;
    const bool walked = ForEachChild(body, length, [&](tag_data_s* child) {
        if (IsDroppedChild(*this, child) || child->code == tag_code::DefineSprite)
            return false;
        child->parentSpriteId = spriteId;
        if (child->code == tag_code::ShowFrame) {
            ++frames;
            out = WriteCtrlTagsBounded(out, spriteId, 0, frames, frames == head.frameCount);
        }
        unsigned char* before = out;
        out = WriteTagOfBodyVersion(out, child, bodyVersion);
        if (out != before && child->characterId > 0)
            out = WriteCtrlTagsBounded(out, spriteId, child->characterId, frames + 1, 0);
        return false;
    });
    // A sprite missing children fails the write as an output overrun does.
    if (!walked)
        writeOverrun = 1;
    out = WriteSimpleTag(out, tag_code::End);
    if (newLength)
        *newLength = static_cast<unsigned int>(out - start);
    return out;
}

unsigned char* CHalvane::ParseSprites(std::vector<sprite_tag_s*>* sprites, unsigned char* body,
                                      unsigned int length, unsigned char* out,
                                      unsigned short timelineId, unsigned short*,
                                      unsigned int* writtenLength) {
    unsigned char* const start = out;
    // One clip per sprite body, its children written on at the current output; a nested sprite
    // gets its clip after its parent's and is walked where it stands.
    auto parse = [&](auto& self, unsigned char* spriteBody, unsigned int spriteLength,
                     unsigned short timeline, unsigned int nesting) -> void {
        sprite_tag_s* clip = newMovieClip(ReadHead(spriteBody, spriteLength));
        if (!clip)
            return;
        sprites->push_back(clip);
        unsigned int frames = 0;
        ForEachChild(spriteBody, spriteLength, [&](tag_data_s* child) {
            if (IsDroppedChild(*this, child))
                return false;
            if (child->code == tag_code::DefineSprite) {
                if (nesting < kMaxClipNesting)
                    self(self, child->body, child->length, ReadHead(child->body, child->length).id,
                         nesting + 1);
            } else {
                if (child->code == tag_code::ShowFrame) {
                    ++frames;
                    out =
                        WriteCtrlTagsBounded(out, timeline, 0, frames, frames == clip->frameCount);
                }
                out = WriteTag(out, child);
            }
            clip->displayList->push_back(child);
            return true;
        });
    };
    if (sprites)
        parse(parse, body, length, timelineId, 0);
    if (writtenLength)
        *writtenLength = static_cast<unsigned int>(out - start);
    return out;
}
