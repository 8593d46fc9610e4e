// Movie clips under construction (their start and their packing into a DefineSprite) and
// removals from the display list of a clip or the main movie.

#include "CHalvane.h"
#include "authoring_tags.h"
#include "document/tag_writer_constants.h"
#include "records/tag_categories.h"
#include "records/tag_codes.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

bool isRemovalCode(uint16_t code) {
    return code == tag_code::RemoveObject || code == tag_code::RemoveObject2;
}

bool isPlacement(const tag_data_s* tag) {
    return tag &&
           (CSWFInput::GetTagCategory(static_cast<int16_t>(tag->code)) & tag_category::kPlacement);
}

// The placement that put the character standing on each depth at the end of the timeline, whose
// lists are walked in the order they are written; a removal leaves its depth empty, a move-only
// placement keeps the character there.
std::unordered_map<uint16_t, const tag_data_s*>
occupants(std::initializer_list<const CHalvane::TagVector*> timeline) {
    std::unordered_map<uint16_t, const tag_data_s*> standing;
    for (const CHalvane::TagVector* list : timeline) {
        for (const tag_data_s* tag : *list) {
            if (!tag)
                continue;
            if (isRemovalCode(tag->code))
                standing.erase(tag->depth);
            else if (isPlacement(tag) && tag->characterId != 0)
                standing[tag->depth] = tag;
        }
    }
    return standing;
}

// The frame, counted from 1, that the next tag of the clip's timeline belongs to.
unsigned short frameBeingBuilt(const CHalvane::TagVector& timeline) {
    unsigned int shown = 0;
    for (const tag_data_s* tag : timeline)
        if (tag && tag->code == tag_code::ShowFrame)
            ++shown;
    return static_cast<unsigned short>(shown + 1);
}

} // namespace

sprite_tag_s* CHalvane::StartMovieClip(unsigned short id, unsigned short depth) {
    // Both counters are checked before either moves, so a refusal takes nothing.
    if ((id == 0 && maxId == UINT16_MAX) || (depth == 0 && lastDepth == UINT16_MAX))
        return nullptr;
    auto* clip = static_cast<sprite_tag_s*>(std::calloc(1, sizeof(sprite_tag_s)));
    if (!clip)
        return nullptr;
    clip->displayList = new (std::nothrow) TagVector;
    clip->defineList = new (std::nothrow) TagVector;
    if (!clip->displayList || !clip->defineList) {
        authoring::FreeClipBlock(clip);
        return nullptr;
    }
    clip->code = tag_code::DefineSprite;
    // Filed among the clips under construction, so that a removal reaches the records the clip
    // holds before it frees them.
    try {
        spriteList->push_back(clip);
    } catch (...) {
        authoring::FreeClipBlock(clip);
        throw;
    }
    authoring::TakeNext(maxId, id, &clip->id);
    authoring::TakeNext(lastDepth, depth, &clip->depth);
    return clip;
}

// The clip's definitions were classified when they were filed into it; AddSpriteTag moves them
// to the main list ahead of the sprite and packs the timeline, whose records it then frees. A
// clip the document no longer holds (ended already, or let go by opening a movie) is refused
// without being read.
tag_data_s* CHalvane::EndMovieClip(sprite_tag_s* clip, unsigned short* frameCountOut,
                                   unsigned char place, unsigned char unused1,
                                   unsigned short unused2, unsigned short unused3,
                                   _VyMatrix* matrix, _VyCxform* colorTransform) {
    auto filed = std::find(spriteList->begin(), spriteList->end(), clip);
    if (!clip || filed == spriteList->end())
        return nullptr;
    spriteList->erase(filed);
    tag_data_s* sprite =
        AddSpriteTag(clip->displayList, clip->defineList, clip->id, clip->depth, frameCountOut,
                     place, unused1, unused2, unused3, matrix, colorTransform, nullptr, nullptr);
    // A timeline that could not be packed is held by no other list.
    if (!sprite)
        FreeTagsList(clip->displayList);
    authoring::FreeClipBlock(clip);
    return sprite;
}

unsigned char CHalvane::AddRemoveTag(sprite_tag_s* clip, unsigned short code, unsigned short id,
                                     unsigned short depth, unsigned char updateDisplay) {
    if (!isRemovalCode(code))
        return 0;
    uint8_t body[4];
    uint8_t* end = body;
    if (code == tag_code::RemoveObject)
        end = WriteUInt16(end, id);
    end = WriteUInt16(end, depth);
    if (!authoring::AddRecord(*this, clip, code, id, depth, body,
                              static_cast<uint32_t>(end - body)))
        return 0;
    // Close the display item that the removal ends, as a load of the movie would.
    const unsigned short timelineId = clip ? clip->id : 0;
    if (updateDisplay && imageDispList->count(timelineId)) {
        const unsigned short frame = clip ? frameBeingBuilt(*clip->displayList)
                                          : static_cast<unsigned short>(frameCount + 1);
        RemoveDisplayItemAtList(code, timelineId, id, depth, frame, 0, 0);
    }
    return 1;
}

unsigned char CHalvane::AddRemoveTag2(sprite_tag_s* clip, unsigned short depth,
                                      unsigned char updateDisplay) {
    return AddRemoveTag(clip, tag_code::RemoveObject2, 0, depth, updateDisplay);
}

// The placements of a clip are the placement records of its own timeline, in order; those of
// the main movie are the document's placement list. A depth gets one removal however many
// placements of the range stand on it, naming the character placed there last: a move-only
// placement carries no character of its own. Without erase, a placement that had its removal is
// marked in its authoring bits (not in its PlaceObject flags, whose HasCharacter bit every
// loaded placement of a character has).
int CHalvane::AddRemoveTags(sprite_tag_s* clip, unsigned short code, int first, int last,
                            unsigned char erase) {
    if (!isRemovalCode(code))
        return 0;
    TagVector clipPlacements;
    TagVector* placements = displayItemTags;
    if (clip) {
        for (tag_data_s* tag : *clip->displayList)
            if (isPlacement(tag))
                clipPlacements.push_back(tag);
        placements = &clipPlacements;
    }
    const int count = static_cast<int>(placements->size());
    if (first < 0 || first >= count)
        return 0;
    if (last < 0 || last >= count)
        last = count - 1;
    // Per depth of the range: the character placed there last, and whether a placement of the
    // range still waits for its removal.
    struct Depth {
        uint16_t character = 0;
        bool inRange = false;
        bool due = false;
        bool removed = false;
    };
    std::unordered_map<uint16_t, Depth> standing;
    std::vector<uint16_t> depths;
    for (int i = 0; i <= last; ++i) {
        const tag_data_s* placement = (*placements)[static_cast<size_t>(i)];
        const bool inRange = i >= first;
        if (placement->characterId == 0 && !inRange)
            continue;
        auto entry = standing.try_emplace(placement->depth);
        if (placement->characterId != 0)
            entry.first->second.character = placement->characterId;
        if (!inRange)
            continue;
        if (!entry.first->second.inRange)
            depths.push_back(placement->depth);
        entry.first->second.inRange = true;
        if (erase || !(placement->apiFlags & tag_writer::kApiRemovalMade))
            entry.first->second.due = true;
    }
    // Only a depth that a placement up to the range's end still occupies gets a removal: the
    // movie may have emptied it since, and a character placed there after the range is not
    // the range's to remove.
    const std::unordered_set<const tag_data_s*> upToLast(placements->begin(),
                                                         placements->begin() + last + 1);
    const auto occupied =
        clip ? occupants({clip->displayList}) : occupants({initialTags, firstFrameTags, tags});
    auto occupiedByRange = [&](uint16_t depth) {
        auto occupant = occupied.find(depth);
        return occupant != occupied.end() && upToLast.count(occupant->second);
    };
    int made = 0;
    for (uint16_t depth : depths) {
        Depth& state = standing[depth];
        state.removed = state.due && state.character != 0 && occupiedByRange(depth) &&
                        AddRemoveTag(clip, code, state.character, depth, 0);
        if (state.removed)
            ++made;
    }
    // What stood on a removed depth is gone, whichever placement put it there.
    if (!erase) {
        for (int i = 0; i <= last; ++i) {
            tag_data_s* placement = (*placements)[static_cast<size_t>(i)];
            auto state = standing.find(placement->depth);
            if (i >= first || (state != standing.end() && state->second.removed))
                placement->apiFlags |= tag_writer::kApiRemovalMade;
        }
    }
    // The placements stay in their timeline; only the list entries go.
    if (erase && last >= first)
        placements->erase(placements->begin() + first, placements->begin() + last + 1);
    return made;
}
