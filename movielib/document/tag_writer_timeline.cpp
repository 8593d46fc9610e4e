// Writing timelines: the main movie or a packed sprite's timeline with its frame control records
// at fixed points of each frame, and the ShowFrames that complete the main movie's frame count.

#include "CHalvane.h"
#include "character_definitions.h"
#include "records/tag_codes.h"
#include "tag_writer_constants.h"

#include <algorithm>

using namespace tag_writer;

unsigned char* CHalvane::WriteAllTagsToBuffer(TagVector* list, unsigned char* out,
                                              unsigned short timelineId,
                                              unsigned short* frameCounter) {
    const bool mainTimeline = timelineId == 0;
    // Counted past the 16 bits of the document's frame count, which a movie of more ShowFrames
    // than 65535 wraps.
    uint32_t frames = 0;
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
            if (mainTimeline && tag->code == tag_code::End)
                continue;
            unsigned char* start = out;
            if (tag->code == tag_code::DefineSprite) {
                out = WriteDefineSprite(out, tag);
            } else if (tag->code == tag_code::ShowFrame) {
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
            if (character_definition::IsNamedAfter(tag))
                out = WriteExportRecordFor(out, tag->characterId);
        }
    }
    if (mainTimeline) {
        // Completed up to the output's frame count from the frames the movie holds, never past.
        const uint32_t held = std::max<uint32_t>(frameCount, frames);
        for (uint32_t f = held + 1u; f <= outputFrameCount; ++f) {
            out = WriteCtrlTagsBounded(out, 0, 0, f, f == outputFrameCount);
            out = WriteSimpleTag(out, tag_code::ShowFrame);
        }
        if (frameCount < outputFrameCount)
            frameCount = outputFrameCount;
    }
    return WriteSimpleTag(out, tag_code::End);
}
