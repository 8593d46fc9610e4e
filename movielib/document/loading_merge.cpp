// Merging a further movie into the one held: its character ids are shifted above the
// document's, images and fonts already present are shared, and in sprite mode its timeline is
// packed into a new DefineSprite placed on the main timeline.

#include "CHalvane.h"

#include "CFlashParser.h"
#include "ObjectControl.h"
#include "authoring/clips_under_construction.h"
#include "authoring/resources_index.h"
#include "export_name_index.h"
#include "frame_control_index.h"
#include "records/record_refusal.h"
#include "records/tag_categories.h"
#include "records/tag_codes.h"
#include "sprite_children.h"

#include <unordered_set>

namespace {

constexpr uint8_t kInPostList = 0x04;

enum OpenMode : unsigned char { kMerge = 1, kMergeAsSprite = 2, kMergeWithAction = 3 };

// The last error of a document that refused to merge a movie of more frames than a sprite
// holds (GetErrorText gives its text).
constexpr uint32_t kTooManyFramesForSprite = 3;

// The ShowFrames from the reader's place up to the End tag, counted as the merge reads them.
uint32_t countShowFrames(CSWFInput& movie) {
    CSWFInput reader;
    reader.SetInputBufferPtr(movie.GetInputBufferCurPtr(), movie.GetInputBufferEndPtr());
    uint32_t frames = 0;
    while (tag_data_s* tag = reader.ReadTag(0, 1)) {
        const uint16_t code = tag->code;
        CSWFInput::FreeTag(tag);
        if (code == tag_code::End)
            break;
        if (code == tag_code::ShowFrame)
            ++frames;
    }
    return frames;
}

bool isPlacement(uint16_t code) {
    return code == tag_code::PlaceObject || code == tag_code::PlaceObject2 ||
           code == tag_code::PlaceObject3;
}

// The display-list tags that the new sprite's body holds. The others (DefineVideoStream, and
// DefineButtonSound, NameCharacter and FreeCharacter, which name a definition) stay among the
// definitions where the movie has them: ahead of every merged sprite that uses them, as the
// movie's own order put them.
bool isPackedIntoSprite(uint16_t code) {
    return CSWFInput::IsDisplaylistTag(static_cast<int16_t>(code)) &&
           (code == tag_code::End || sprite_children::IsSpriteChildCode(code));
}

} // namespace

// A record dropped after the parser reported it may already sit in the post list.
void CHalvane::DiscardMergedRecord(tag_data_s* tag) {
    if (tag->writeState & kInPostList) {
        for (auto it = postTags->begin(); it != postTags->end(); ++it) {
            if (*it == tag) {
                postTags->erase(it);
                break;
            }
        }
    }
    FreeTag(tag);
}

bool CHalvane::IsDuplicateResource(tag_data_s* tag, unsigned int category) {
    unsigned short existing = 0;
    uint32_t kind = category & tag_category::kKindMask;
    if (kind == tag_category::kImage) {
        if (!IsExistImage(tag, &existing))
            return false;
    } else if (kind == tag_category::kFont) {
        existing = IsExistFont(tag);
    }
    // The merged tags join the main movie now, ahead of what a clip under construction defines.
    if (existing == 0 || existing == tag->characterId ||
        clips_under_construction::DefinesPending(*spriteList, nullptr, existing))
        return false;
    refTagIds->emplace(tag->characterId, existing);
    return true;
}

unsigned int CHalvane::LoadFlashTagsForMerge(unsigned short headerFrameCount,
                                             unsigned short* lastSpriteId,
                                             unsigned short* spriteCount,
                                             unsigned short* existingSpriteId,
                                             TagVector* defineList, unsigned int* defineLength,
                                             TagVector* displayList, unsigned int* displayLength,
                                             unsigned char mode, unsigned char importLib) {
    const export_name_index::LoadScope exportNameIndex(reservedMap, exportAssets, symbolClasses);
    // Every merged image and font is looked up among the document's.
    const resource_index::MergeScope resourceIndex(reservedMap, imageTags, fontTags);
    const bool dropShowFrames = importLib || mode == kMergeWithAction;
    parser->SetOffsetId(maxId);
    parser->SetTagParseCallback(CALLBACK_FLASH_TAG_PARSED, CALLBACK_CHECK_RESOURCE, this);
    refTagIds->clear();
    if (mode == kMergeAsSprite) {
        *defineLength = 0;
        *displayLength = 0;
    }
    if (lastSpriteId)
        *lastSpriteId = 0;
    // A movie packed into a sprite counts its frames on the sprite's timeline, not on the
    // main one.
    uint16_t localFrames = 0;
    uint16_t* frames = (dropShowFrames || mode == kMergeAsSprite) ? &localFrames : &frameCount;
    bool first = true;
    bool refused = false;
    memoryRefused = 0;
    for (;;) {
        uint8_t* const recordStart = GetInputBufferCurPtr();
        tag_data_s* tag = ReadTag(1, 1);
        if (!tag) {
            refused = record_refusal::RefusedAt(*this, recordStart);
            break;
        }
        if (IsDropTagOnMerge(static_cast<int16_t>(tag->code))) {
            FreeTag(tag);
            continue;
        }
        bool firstRecord = first;
        first = false;
        if (firstRecord && tag->code == tag_code::SetBackgroundColor) {
            FreeTag(tag);
            continue;
        }
        uint16_t code = tag->code;
        uint32_t category = GetTagCategory(static_cast<int16_t>(code));
        parser->ParseTag(tag, frames, headerFrameCount, 0);
        if (parser->IsMergeRefused()) {
            DiscardMergedRecord(tag);
            refused = true;
            break;
        }
        if (tag->frame == 0)
            tag->frame = static_cast<uint16_t>(*frames + 1);
        if (IsDuplicateResource(tag, category)) {
            DiscardMergedRecord(tag);
            continue;
        }
        if (code == tag_code::ShowFrame && dropShowFrames) {
            DiscardMergedRecord(tag);
        } else if (mode == kMergeAsSprite) {
            const bool timelineTag = isPackedIntoSprite(code);
            (timelineTag ? displayList : defineList)->push_back(tag);
            *(timelineTag ? displayLength : defineLength) += tag->headerSize + tag->length;
        } else if (isPlacement(code) && GetSpriteTag(tag->characterId)) {
            if (existingSpriteId)
                *existingSpriteId = tag->characterId;
            DiscardMergedRecord(tag);
        } else {
            if (code == tag_code::DefineSprite) {
                if (lastSpriteId)
                    *lastSpriteId = tag->characterId;
                if (spriteCount)
                    ++*spriteCount;
            }
            AddTagToList(static_cast<sprite_tag_s*>(nullptr), tag, category);
        }
        if (IsEndTag(static_cast<short>(code)))
            break;
    }
    ReadPostTags();
    FreeAllPostTags();
    if (parser->GetMaxId() > maxId)
        maxId = parser->GetMaxId();
    return refused || memoryRefused || parser->IsChildRefused() ? 0 : 1;
}

// The control records that the merged timeline's StartSound and vibration tags made on the
// main timeline follow those tags into the new sprite; they name no released record.
void CHalvane::MoveControlsIntoSprite(const TagVector& packed, unsigned short spriteId) {
    auto mainTimeline = objCtrlList->find(0);
    if (mainTimeline == objCtrlList->end())
        return;
    std::unordered_set<const tag_data_s*> moved(packed.begin(), packed.end());
    frame_control_index::DropIndexes(reservedMap);
    ObjCtrlFrameMap* target = nullptr;
    for (auto& frame : *mainTimeline->second) {
        ObjCtrlVector* records = frame.second;
        auto keep = records->begin();
        for (object_ctrl_s* record : *records) {
            if (!moved.count(record->tag)) {
                *keep++ = record;
                continue;
            }
            if (!target) {
                ObjCtrlFrameMap*& slot = (*objCtrlList)[spriteId];
                if (!slot)
                    slot = new ObjCtrlFrameMap();
                target = slot;
            }
            ObjCtrlVector*& list = (*target)[frame.first];
            if (!list)
                list = new ObjCtrlVector();
            record->timelineId = spriteId;
            record->tag = nullptr;
            list->push_back(record);
        }
        records->erase(keep, records->end());
    }
}

unsigned int CHalvane::LoadMergedMovie(FlashFileHeader_s* header, unsigned short* existingSpriteId,
                                       unsigned char mode, unsigned char importLib) {
    // A movie packed into a sprite files its names after its tags are read.
    const export_name_index::LoadScope exportNameIndex(reservedMap, exportAssets, symbolClasses);
    TagVector defineList, displayList;
    unsigned int defineLength = 0, displayLength = 0;
    unsigned short lastSpriteId = 0, spriteCount = 0;
    tag_data_s* previousHighQuality = highQualityTag;
    // Refused before anything of the movie is read, so that the document stays as it was.
    if (mode == kMergeAsSprite && !importLib &&
        countShowFrames(*this) > sprite_children::kMaxSpriteFrames) {
        lastErrorCode = kTooManyFramesForSprite;
        return 0;
    }
    unsigned int loaded = LoadFlashTagsForMerge(header->frameCount, &lastSpriteId, &spriteCount,
                                                existingSpriteId, &defineList, &defineLength,
                                                &displayList, &displayLength, mode, importLib);
    if (mode != kMergeAsSprite)
        return loaded;
    for (tag_data_s* tag : defineList)
        AddTagToList(static_cast<sprite_tag_s*>(nullptr), tag,
                     GetTagCategory(static_cast<int16_t>(tag->code)));
    if (!displayList.empty()) {
        uint16_t depth = ++lastDepth;
        uint16_t spriteId = ++maxId;
        MoveControlsIntoSprite(displayList, spriteId);
        // The timeline records live on in the sprite's body only.
        std::unordered_set<const tag_data_s*> packed(displayList.begin(), displayList.end());
        if (highQualityTag != previousHighQuality && packed.count(highQualityTag))
            highQualityTag = previousHighQuality;
        tag_data_s* sprite = AddSpriteTag(&displayList, nullptr, spriteId, depth, nullptr, 1, 0, 0,
                                          0, nullptr, nullptr, nullptr, nullptr);
        if (!sprite) {
            FreeTagsList(&displayList);
            return 0;
        }
        // A sprite left unplaced for want of memory would never show.
        if (sprite->depth == 0)
            return 0;
    }
    return loaded;
}
