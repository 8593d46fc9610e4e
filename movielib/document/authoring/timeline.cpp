// Timeline authoring: frames, frame labels, the background colour, sound starts and stops,
// matrix updates, action blocks and export names, added to the main movie or to a movie clip
// under construction.

#include "CHalvane.h"
#include "CSWFOutput.h"
#include "ObjectControl.h"
#include "authoring_tags.h"
#include "document/tag_writer_constants.h"
#include "records/sound_info.h"
#include "records/tag_codes.h"

#include <algorithm>
#include <cstring>

namespace {

// A timeline's frame count is 16 bits.
constexpr unsigned int kMaxFrames = UINT16_MAX;
// The named-anchor flag after a label's NUL is read from SWF 6 on.
constexpr unsigned char kFirstVersionWithAnchors = 6;
constexpr uint8_t kNamedAnchor = 1;

constexpr int kAbsent = -1;

tag_data_s* addWrittenRecord(CHalvane& document, sprite_tag_s* clip, uint16_t code,
                             uint16_t characterId, CSWFOutput& body) {
    return authoring::AddRecord(document, clip, code, characterId, 0, body.GetBuffer(),
                                body.GetBufferSize());
}

// How many ShowFrames a clip's timeline can still take. Its frame count is not kept while it is
// built; a timeline of fewer records than that room holds fewer frames, so only a timeline near
// the limit is counted.
unsigned int clipFrameRoom(const CHalvane::TagVector& timeline, unsigned int wanted) {
    if (timeline.size() < kMaxFrames && wanted <= kMaxFrames - timeline.size())
        return wanted;
    unsigned int frames = 0;
    for (const tag_data_s* tag : timeline)
        if (tag && tag->code == tag_code::ShowFrame)
            ++frames;
    return frames < kMaxFrames ? kMaxFrames - frames : 0;
}

} // namespace

void CHalvane::AddShowFrameTag(sprite_tag_s* clip, unsigned int count) {
    // A timeline's frame count must stay representable, a clip's as the main movie's: past
    // 65535 its 16-bit count would wrap below the frames it holds.
    if (clip)
        count = clip->displayList ? std::min(count, clipFrameRoom(*clip->displayList, count)) : 0;
    else
        count = std::min(count, kMaxFrames - frameCount);
    for (unsigned int i = 0; i < count; ++i) {
        if (!authoring::AddRecord(*this, clip, tag_code::ShowFrame, 0, 0, nullptr, 0))
            return;
        if (!clip)
            ++frameCount;
    }
}

unsigned char CHalvane::AddFrameLabelTag(sprite_tag_s* clip, const char* label) {
    if (!label)
        return 0;
    CSWFOutput body;
    body.WriteBuffer(reinterpret_cast<const uint8_t*>(label), static_cast<int>(std::strlen(label)));
    body.WriteUInt8(0);
    if (outputHeader.version >= kFirstVersionWithAnchors)
        body.WriteUInt8(kNamedAnchor);
    return addWrittenRecord(*this, clip, tag_code::FrameLabel, 0, body) ? 1 : 0;
}

// A colour set before the first frame is the movie's own, as for an opened movie: the write
// then inserts no colour of the document ahead of it, which players would take instead.
unsigned char CHalvane::AddSetBgColorTag(tagRGB* color) {
    if (!color)
        return 0;
    const uint8_t body[] = {color->r, color->g, color->b};
    if (!authoring::AddRecord(*this, nullptr, tag_code::SetBackgroundColor, 0, 0, body,
                              sizeof body))
        return 0;
    if (frameCount == 0)
        outputHeader.backgroundFlags |= kBackgroundSetByMovie;
    return 1;
}

// The body follows the flags alone: the length the caller passes cannot be trusted to match
// them. The tag stays in the main list for the record of what was authored; what plays is the
// frame control record filed for the frame being built, from which the writer emits StartSound.
unsigned char CHalvane::AddSoundControlTag(unsigned short soundId, unsigned int,
                                           unsigned char flags, unsigned short loops,
                                           unsigned int inPoint, unsigned int outPoint,
                                           unsigned char envCount, envPoint* env) {
    flags &= sound_info::kDefinedFlags;
    if ((flags & sound_info::kHasEnvelope) && envCount != 0 && !env)
        return 0;
    const uint32_t length = sound_info::BodyLength(flags, envCount);
    uint8_t body[3 + 4 + 4 + 2 + 1 + 8 * UINT8_MAX];
    sound_info::WriteBody(body, soundId, flags, loops, inPoint, outPoint, envCount, env);
    tag_data_s* tag =
        authoring::AddRecord(*this, nullptr, tag_code::StartSound, soundId, 0, body, length);
    if (!tag)
        return 0;
    const int frame = frameCount + 1;
    if (flags & sound_info::kSyncStop)
        return AddSoundPlayStop(tag, 0, soundId, frame, 0, 0, 0);
    // The control record keeps a loop count of one byte.
    const auto loopCount = static_cast<unsigned char>(std::min<unsigned short>(loops, 0xFF));
    return AddSoundPlayStart(tag, 0, soundId, frame, 0,
                             (flags & sound_info::kHasLoops) ? loopCount : 0, 0);
}

unsigned char CHalvane::AddStopSoundTag(unsigned short soundId) {
    return AddSoundControlTag(soundId, 3, sound_info::kSyncStop, 0, 0, 0, 0, nullptr);
}

unsigned char CHalvane::AddStartSoundTag(unsigned short soundId, unsigned short loops,
                                         unsigned int inPoint, unsigned int outPoint,
                                         unsigned char noMultiple, unsigned char envCount,
                                         envPoint* env) {
    const uint8_t flags =
        sound_info::FlagsFor(false, noMultiple, inPoint, outPoint, loops, envCount);
    return AddSoundControlTag(soundId, sound_info::BodyLength(flags, envCount), flags, loops,
                              inPoint, outPoint, envCount, env);
}

unsigned short CHalvane::UpdateMatrix(sprite_tag_s* clip, unsigned short id, _VyMatrix* matrix,
                                      unsigned short depth) {
    return WritePlaceObjectTagToMovieClip(clip, id, depth, 1, matrix, nullptr, nullptr, nullptr,
                                          nullptr, kAbsent, kAbsent);
}

tag_data_s* CHalvane::AddCompiledActionScript(sprite_tag_s* clip, unsigned short spriteId,
                                              unsigned char* code, unsigned int size) {
    if (!code || size > static_cast<unsigned int>(INT32_MAX) - 2)
        return nullptr;
    CSWFOutput body;
    if (spriteId != 0)
        body.WriteUInt16(spriteId);
    body.WriteBuffer(code, static_cast<int>(size));
    return addWrittenRecord(
        *this, clip, spriteId != 0 ? tag_code::DoInitAction : tag_code::DoAction, spriteId, body);
}

unsigned char CHalvane::AddExportAssets(SWFExport_s* entries, int count) {
    if (!entries || count <= 0 || count > UINT16_MAX)
        return 0;
    CSWFOutput body;
    body.WriteUInt16(static_cast<uint16_t>(count));
    for (int i = 0; i < count; ++i) {
        if (!entries[i].name)
            return 0;
        body.WriteUInt16(entries[i].id);
        body.WriteBuffer(reinterpret_cast<const uint8_t*>(entries[i].name),
                         static_cast<int>(std::strlen(entries[i].name)));
        body.WriteUInt8(0);
    }
    return addWrittenRecord(*this, nullptr, tag_code::ExportAssets, 0, body) ? 1 : 0;
}

// Names of placed movie clips live in their placements; there is nothing to rename here.
unsigned char CHalvane::UpdateSpritesName(tag_data_s*, char*) {
    return 0;
}

tag_data_s* CHalvane::UpdateSpritesName(unsigned short, char*) {
    return nullptr;
}
