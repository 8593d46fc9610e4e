// Writing timelines: the main movie with its frame control records at fixed points of each
// frame and the ShowFrames that complete the frame count, and DefineSprite bodies whose
// children are filtered for the output and given their own control records.

#include "CHalvane.h"
#include "tag_writer_constants.h"

#include <cstring>

using namespace tag_writer;

unsigned char* CHalvane::WriteAllTagsToBuffer(TagVector* list, unsigned char* out,
                                              unsigned short timelineId,
                                              unsigned short* frameCounter) {
    const bool mainTimeline = timelineId == 0;
    unsigned short frames = 0;
    // The caller's frame counter is optional; without one the sprite's frames are counted here.
    unsigned short ownCounter = 0;
    unsigned short* counter = frameCounter ? frameCounter : &ownCounter;
    if (list) {
        *counter = 0;
        out = WriteTagsList(out, initialTags);
        out = WriteCtrlTagsBounded(out, timelineId, 0, 0, 0);
        out = WriteTagsList(out, firstFrameTags);
        for (size_t i = 0; i < list->size(); ++i) {
            tag_data_s* tag = (*list)[i];
            const bool last = i + 1 == list->size();
            if (tag->writeState & kWriteSkipMask) {
                tag->writeState &= static_cast<uint8_t>(~kWriteSkipOnce);
                continue;
            }
            if (IsControlRecordCode(tag->code))
                continue;
            if (IsNotWritableTag(tag, nullptr, nullptr))
                continue;
            if (mainTimeline && tag->code == kEndCode)
                continue;
            unsigned char* start = out;
            if (tag->code == kDefineSpriteCode) {
                out = WriteDefineSprite(out, tag);
            } else if (tag->code == kShowFrameCode) {
                if (mainTimeline) {
                    ++frames;
                    out = WriteCtrlTagsBounded(out, 0, 0, frames, frames == outputFrameCount);
                } else {
                    ++*counter;
                    out = WriteCtrlTagsBounded(out, timelineId, 0, *counter, last);
                }
                out = WriteTag(out, tag);
            } else {
                out = WriteTag(out, tag);
            }
            if (out == start || tag->characterId == 0 ||
                !IsDefineTag(static_cast<int16_t>(tag->code)))
                continue;
            if (mainTimeline) {
                out = WriteCtrlTagsBounded(out, 0, tag->characterId, frames + 1u,
                                           frames + 1u == outputFrameCount);
            } else {
                out = WriteCtrlTagsBounded(out, timelineId, tag->characterId, *counter + 1u, 0);
            }
            out = WriteExportRecordFor(out, tag->characterId);
        }
    }
    if (mainTimeline) {
        for (unsigned int f = frameCount + 1u; f <= outputFrameCount; ++f) {
            out = WriteCtrlTagsBounded(out, 0, 0, f, f == outputFrameCount);
            out = WriteSimpleTag(out, kShowFrameCode);
        }
        if (frameCount < outputFrameCount)
            frameCount = outputFrameCount;
    }
    return WriteSimpleTag(out, kEndCode);
}

// The header is written in the form of the loaded length; when the rewritten body needs the
// other form, the body moves behind the new header.
unsigned char* CHalvane::WriteDefineSprite(unsigned char* out, tag_data_s* sprite) {
    unsigned char* bodyStart = WriteTagHeader(out, kDefineSpriteCode, sprite->length);
    if (bodyStart == out)
        return out;
    unsigned int newLength = 0;
    unsigned char* end = WriteSpriteTagsToBuffer(sprite->body, sprite->length, bodyStart,
                                                 sprite->characterId, nullptr, &newLength);
    if (writeOverrun)
        return end;
    if (newLength == sprite->length)
        return end;
    const unsigned int oldHeader = static_cast<unsigned int>(bodyStart - out);
    const unsigned int newHeader =
        IsLongTag(kDefineSpriteCode, newLength) ? kLongHeaderSize : kShortHeaderSize;
    if (newHeader > oldHeader && !ReserveOutput(end, newHeader - oldHeader))
        return end;
    if (newHeader != oldHeader)
        std::memmove(out + newHeader, bodyStart, newLength);
    WriteTagHeader(out, kDefineSpriteCode, newLength);
    sprite->headerSize = static_cast<uint8_t>(newHeader);
    sprite->longHeader = newHeader == kLongHeaderSize ? 1 : 0;
    return out + newHeader + newLength;
}

unsigned char* CHalvane::WriteSpriteTagsToBuffer(unsigned char* body, unsigned int length,
                                                 unsigned char* out, unsigned short spriteId,
                                                 unsigned short*, unsigned int* newLength) {
    unsigned char* const start = out;
    CSWFInput reader;
    reader.SetInputBufferPtr(body, body ? body + length : body);
    const uint16_t id = reader.GetWord();
    const uint16_t spriteFrames = reader.GetWord();
    if (ReserveOutput(out, 4)) {
        out = WriteUInt16(out, id);
        out = WriteUInt16(out, spriteFrames);
    }
    unsigned int frames = 0;
    bool ended = false;
    while (!ended && reader.GetRemainBytes() >= 2) {
        tag_data_s* child = reader.ReadTag(0, 1);
        if (!child)
            break;
        if (child->code < 1) {
            ended = true;
        } else if (!(child->writeState & kWriteSkipMask) && !IsControlRecordCode(child->code) &&
                   !IsNotWritableTag(child, nullptr, nullptr) && child->code != kDefineSpriteCode) {
            child->parentSpriteId = spriteId;
            if (child->code == kShowFrameCode) {
                ++frames;
                out = WriteCtrlTagsBounded(out, spriteId, 0, frames, frames == spriteFrames);
            }
            unsigned char* before = out;
            out = WriteTag(out, child);
            if (out != before && child->characterId > 0)
                out = WriteCtrlTagsBounded(out, spriteId, child->characterId, frames + 1, 0);
        }
        FreeTag(child);
    }
    out = WriteSimpleTag(out, kEndCode);
    if (newLength)
        *newLength = static_cast<unsigned int>(out - start);
    return out;
}
