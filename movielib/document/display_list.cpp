// Display-list and sprite bookkeeping: which bitmaps and movie clips the timelines show, from
// which frame to which, and which movie clips each timeline places.

#include "CHalvane.h"
#include "ObjectControl.h"
#include "authoring/authoring_tags.h"
#include "records/tag_codes.h"

#include <algorithm>
#include <unordered_set>

namespace {

constexpr unsigned char kAddStart = 0x01;

// A zero id means no definition: it returns null without a lookup, so an empty bitmap slot adds
// nothing.
tag_data_s* findDefinition(CHalvane::TagIdMap* ids, uint16_t id) {
    if (id == 0)
        return nullptr;
    auto found = ids->find(id);
    return found == ids->end() ? nullptr : found->second;
}

// Returns the vector filed under key, or null. found may be null; when given, it gets 1 only if
// that vector exists and holds this very tag pointer (a linear scan by identity), else 0.
CHalvane::TagVector* filedVector(CHalvane::TagVectorMap* map, uint16_t key, tag_data_s* tag,
                                 unsigned char* found) {
    auto filed = map->find(key);
    CHalvane::TagVector* tags = filed == map->end() ? nullptr : filed->second;
    if (found)
        *found = tags && std::find(tags->begin(), tags->end(), tag) != tags->end() ? 1 : 0;
    return tags;
}

// Deletes each vector the map owns, but not the tags listed in them.
void clearVectorMap(CHalvane::TagVectorMap* map) {
    for (auto& [key, tags] : *map)
        delete tags;
    map->clear();
}

} // namespace

// Each of the shape's two bitmap ids that resolves is entered into imageDispList, so one shape can
// add two entries. Example: bitmapId1 found and bitmapId2 zero gives one entry and returns 1. It
// returns 0 when neither resolves.
unsigned char CHalvane::AddImageShownInfoInSprite(unsigned short timelineId, unsigned short depth,
                                                  tag_data_s* shapeTag, unsigned short frame,
                                                  unsigned short frames, unsigned char fromFile) {
    if (!shapeTag)
        return 0;
    unsigned char added = 0;
    for (uint16_t bitmapId : {shapeTag->bitmapId1, shapeTag->bitmapId2}) {
        tag_data_s* bitmap = findDefinition(tagIds, bitmapId);
        if (!bitmap)
            continue;
        AddObjectControlInfoOnFrame(imageDispList, timelineId, bitmap->characterId, depth, bitmap,
                                    frame, frames, kCtrlClassImage, kAddStart, 0, 0, 0, fromFile);
        // A bitmap keeps the first nonzero frame it is shown in; later placements leave it as is.
        if (bitmap->frame == 0)
            bitmap->frame = frame;
        added = 1;
    }
    return added;
}

unsigned char CHalvane::AddDisplayListInSprite(unsigned short timelineId, unsigned short depth,
                                               tag_data_s* spriteTag, unsigned short frame,
                                               unsigned short frames, unsigned char fromFile) {
    if (!spriteTag)
        return 0;
    // Unlike a shape, the clip itself is entered, so a non-null tag always gives 1.
    AddObjectControlInfoOnFrame(imageDispList, timelineId, spriteTag->characterId, depth, spriteTag,
                                frame, frames, kCtrlClassSprite, kAddStart, 0, 0, 0, fromFile);
    if (spriteTag->frame == 0)
        spriteTag->frame = frame;
    return 1;
}

// level is the timeline that places the movie clip, so that a clip placed in several timelines
// is filed under each of them.
unsigned char CHalvane::AddSpriteByLevel(tag_data_s* spriteTag, unsigned short level,
                                         unsigned char force) {
    if (!spriteTag)
        return 0;
    unsigned char found = 0;
    TagVector* placed = IsAlreadyAddedThisSprite(spriteTag, level, &found);
    // Without force, a second placement in the same timeline is refused; with force, the same tag
    // is pushed again and appears twice.
    if (found && !force)
        return 0;
    if (!placed) {
        // The map owns this vector until ClearSpritesLevel deletes it.
        placed = new TagVector;
        (*spritesLevel)[level] = placed;
    }
    placed->push_back(spriteTag);
    return 1;
}

unsigned char CHalvane::RemoveDisplayItemAtList(unsigned short code, unsigned short timelineId,
                                                unsigned short characterId, unsigned short depth,
                                                unsigned short frame, unsigned short frames,
                                                unsigned char) {
    // RemoveObject names the character; RemoveObject2 only the depth.
    object_ctrl_s* item = code == tag_code::RemoveObject
                              ? GetObjectControlTag(imageDispList, timelineId, characterId, 0)
                              : GetObjectControlTag(imageDispList, timelineId, 0, depth);
    if (!item)
        return 0;
    // A zero span keeps the span the item already had.
    if (frames != 0)
        item->frameSpan = frames;
    // The last frame in which the item is shown. A removal in frame 1 gives 0, which alone would
    // still read as open: the paired mark closes the item whatever its last frame.
    item->endFrame = static_cast<uint16_t>(frame - 1);
    item->paired = 1;
    // With frame 0 or no tag, the item is still marked closed, but no definition's last-use frame
    // changes.
    if (frame == 0 || !item->tag)
        return 1;
    tag_data_s* shown = item->tag;
    // The shown definition keeps its first recorded last use, while its bitmaps take the latest.
    // Example: removals at frames 10 and then 20 leave the shape at 9 and its bitmaps at 19.
    if (shown->lastUseFrame == 0)
        shown->lastUseFrame = static_cast<uint16_t>(frame - 1);
    for (uint16_t bitmapId : {shown->bitmapId1, shown->bitmapId2}) {
        if (tag_data_s* bitmap = findDefinition(tagIds, bitmapId))
            bitmap->lastUseFrame = item->endFrame;
    }
    return 1;
}

CHalvane::TagVector* CHalvane::IsAlreadyShownInSprite(tag_data_s* tag, unsigned short key,
                                                      unsigned char* found) {
    return filedVector(imageTagsShownInfo, key, tag, found);
}

CHalvane::TagVector* CHalvane::IsAlreadyAddedThisSprite(tag_data_s* spriteTag, unsigned short level,
                                                        unsigned char* found) {
    return filedVector(spritesLevel, level, spriteTag, found);
}

void CHalvane::ClearImageShownInfo() {
    clearVectorMap(imageTagsShownInfo);
}

void CHalvane::ClearSpritesLevel() {
    clearVectorMap(spritesLevel);
}

// A clip under construction is the only owner of its timeline and of its definitions until it
// ends: they go with it, after the class lists that borrow its definitions let them go.
void CHalvane::ClearSpriteTags() {
    std::vector<sprite_tag_s*> clips;
    // spriteList is emptied before anything is freed.
    clips.swap(*spriteList);
    // A tag can sit in both lists of a clip or in several clips; the set makes each one freed
    // once.
    std::unordered_set<const tag_data_s*> held;
    for (sprite_tag_s* clip : clips)
        if (clip)
            for (TagVector* list : {clip->displayList, clip->defineList})
                held.insert(list->begin(), list->end());
    // Null entries are dropped so that neither ForgetRecords nor FreeTag sees them.
    held.erase(nullptr);
    if (!held.empty())
        ForgetRecords(held);
    for (const tag_data_s* tag : held)
        FreeTag(const_cast<tag_data_s*>(tag));
    // The clip blocks go last, after the tags they listed.
    for (sprite_tag_s* clip : clips)
        if (clip)
            authoring::FreeClipBlock(clip);
}

unsigned short CHalvane::GetLastDepthOfItems() {
    // 0 when there are no items or the last slot is null.
    return defineTags->empty() || !defineTags->back() ? 0 : defineTags->back()->depth;
}

// Finds the n-th ShowFrame record in the main tag list, counting from 1; n of 0 is treated as 1.
// Example: n=3 with three ShowFrames points position at the third and returns 1; with only two, it
// returns 0 and leaves position untouched.
unsigned char CHalvane::GetPosOfFrameAtMainTagsList(unsigned short n,
                                                    TagVector::iterator* position) {
    const unsigned wanted = std::max<unsigned>(n, 1);
    unsigned showFrames = 0;
    for (auto at = tags->begin(); at != tags->end(); ++at) {
        if (!*at || (*at)->code != tag_code::ShowFrame)
            continue;
        if (++showFrames == wanted) {
            if (position)
                *position = at;
            return 1;
        }
    }
    return 0;
}

int CHalvane::GetBitmapDisplayList(ObjCtrlVector* out, unsigned short timelineId) {
    // Only image-class entries of that timeline are copied, and GetObjectControlList's result is
    // returned as is.
    return GetObjectControlList(imageDispList, out, timelineId, kCtrlClassImage);
}
