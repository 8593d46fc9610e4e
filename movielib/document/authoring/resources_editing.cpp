// Editing the tag store: removing a character with every reference the document keeps to its
// record, removing tags from one list, and sorting lists by character id.

#include "CHalvane.h"

#include "ObjectControl.h"
#include "records/tag_categories.h"
#include "records/tag_codes.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kSkipControls = 1;
// The URL of a DoAction that opens with a GetURL: action code, u16 length, then the URL.
constexpr size_t kGetUrlTextOffset = 3;

// Takes every entry of the record out of the list; true when there was one.
bool eraseTag(CHalvane::TagVector* list, const tag_data_s* tag) {
    if (!list)
        return false;
    auto kept = std::remove(list->begin(), list->end(), tag);
    const bool held = kept != list->end();
    list->erase(kept, list->end());
    return held;
}

// The class list that files records of the category's kind; null for kinds filed in none.
CHalvane::TagVector* classListOf(CHalvane& document, uint32_t category) {
    switch (tag_category::KindOf(category)) {
    case tag_category::kSprite:
        return document.GetSpritesTagsPtr();
    case tag_category::kShape:
        return document.GetShapeTagsPtr();
    case tag_category::kImage:
        return document.GetImageTagsPtr();
    case tag_category::kSound:
        return document.GetSoundTagsPtr();
    case tag_category::kStreamHead:
        return document.GetStreamSoundHeadTagsPtr();
    case tag_category::kStreamBlock:
        return document.GetStreamSoundTagsPtr();
    case tag_category::kVideoStream:
    case tag_category::kVideoFrame:
        return document.GetVideoTagsPtr();
    case tag_category::kFont:
        return document.GetFontTagsPtr();
    case tag_category::kText:
        return document.GetTextTagsPtr();
    case tag_category::kButton:
        return document.GetButtonTagsPtr();
    case tag_category::kAction:
        return document.GetActionTagsPtr();
    default:
        return nullptr;
    }
}

void eraseEverywhere(CHalvane::TagVectorMap* map, const tag_data_s* tag) {
    for (auto& [key, tags] : *map)
        if (tags)
            tags->erase(std::remove(tags->begin(), tags->end(), tag), tags->end());
}

// Display items and control records borrow the record they came from; the record of a removed
// character leaves them, so that a later removal tag does not write into it.
void forgetRecord(CHalvane::ObjCtrlMap* map, const tag_data_s* tag) {
    for (auto& [timelineId, frames] : *map)
        for (auto& [frame, records] : *frames)
            for (object_ctrl_s* record : *records)
                if (record->tag == tag && !record->ownsTag)
                    record->tag = nullptr;
}

bool startsWithUrl(const tag_data_s* action, const char* prefix) {
    const size_t prefixLength = std::strlen(prefix);
    return action->body && action->length >= kGetUrlTextOffset &&
           action->length - kGetUrlTextOffset >= prefixLength &&
           std::memcmp(action->body + kGetUrlTextOffset, prefix, prefixLength) == 0;
}

} // namespace

unsigned char CHalvane::RemoveRealTag(unsigned short id, unsigned char removeExport,
                                      unsigned char skipControls) {
    auto found = tagIds->find(id);
    if (found == tagIds->end())
        return 0;
    tag_data_s* tag = found->second;
    tagIds->erase(found);
    if (maxId == id)
        --maxId;
    if (removeExport)
        RemoveSymbol(exportAssets, id);
    if (tag) {
        const uint32_t category = GetTagCategory(static_cast<int16_t>(tag->code));
        eraseTag(classListOf(*this, category), tag);
        if (category & tag_category::kDefine)
            eraseTag(defineTags, tag);
        if (category & tag_category::kPlacement)
            eraseTag(displayItemTags, tag);
        // Every pointer to the record that the document keeps besides its lists.
        forgetRecord(imageDispList, tag);
        forgetRecord(objCtrlList, tag);
        eraseEverywhere(spritesLevel, tag);
        eraseEverywhere(imageTagsShownInfo, tag);
        eraseTag(postTags, tag);
        for (tag_data_s** member :
             {&jpegTablesTag, &highQualityTag, &metaDataTag, &constantPoolTag})
            if (*member == tag)
                *member = nullptr;
        // Only these lists own their records.
        if (eraseTag(initialTags, tag) || eraseTag(firstFrameTags, tag) || eraseTag(tags, tag))
            FreeTag(tag);
    }
    if (skipControls)
        SkipAllObjCtrlTags(id, kSkipControls, 0);
    return 1;
}

unsigned char CHalvane::RemoveRealTag(TagVector* list, unsigned short id, tag_data_s** found,
                                      unsigned int* category, unsigned char free) {
    if (found)
        *found = nullptr;
    if (!list)
        return 0;
    auto at = std::find_if(list->begin(), list->end(),
                           [id](const tag_data_s* tag) { return tag && tag->characterId == id; });
    if (at == list->end())
        return 0;
    tag_data_s* tag = *at;
    list->erase(at);
    if (category)
        *category = GetTagCategory(static_cast<int16_t>(tag->code));
    if (free)
        FreeTag(tag);
    if (found)
        *found = tag;
    return 1;
}

unsigned char CHalvane::RemoveRealTagByType(TagVector* list, unsigned short code, char* urlPrefix) {
    if (!list)
        return 0;
    const bool byUrl = code == tag_code::DoAction && urlPrefix;
    auto kept = std::remove_if(list->begin(), list->end(), [&](tag_data_s* tag) {
        if (!tag || tag->code != code || (byUrl && !startsWithUrl(tag, urlPrefix)))
            return false;
        FreeTag(tag);
        return true;
    });
    const bool removed = kept != list->end();
    list->erase(kept, list->end());
    return removed ? 1 : 0;
}

void CHalvane::RemoveAllSounds() {
    soundTags->clear();
}

unsigned char CHalvane::SortTags(TagVector* list, unsigned char ascending) {
    if (!list)
        return 0;
    std::sort(list->begin(), list->end(), ascending ? IsTagIdLess : IsTagIdGreater);
    return 1;
}

unsigned char CHalvane::SortInitialTags(unsigned char ascending) {
    return SortTags(initialTags, ascending);
}

unsigned char CHalvane::SortFirstFrameTags(unsigned char ascending) {
    return SortTags(firstFrameTags, ascending);
}

unsigned char CHalvane::SortSoundTags(unsigned char ascending) {
    return SortTags(soundTags, ascending);
}
