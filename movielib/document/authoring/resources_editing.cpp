// Editing the tag store: removing a character with every reference the document keeps to its
// record, removing tags from one list, and sorting lists by character id.

#include "CHalvane.h"

#include "ObjectControl.h"
#include "document/authoring/early_definitions.h"
#include "document/export_records.h"
#include "records/tag_codes.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <unordered_set>

namespace {

constexpr uint8_t kSkipControls = 1;
// The URL of a DoAction that opens with a GetURL: action code, u16 length, then the URL.
constexpr size_t kGetUrlTextOffset = 3;

using RecordSet = std::unordered_set<const tag_data_s*>;

// Takes every entry of the records out of the list.
void eraseRecords(CHalvane::TagVector* list, const RecordSet& records) {
    if (list)
        list->erase(
            std::remove_if(list->begin(), list->end(),
                           [&records](const tag_data_s* tag) { return records.count(tag); }),
            list->end());
}

void eraseRecords(CHalvane::TagIdMap* map, const RecordSet& records) {
    for (auto at = map->begin(); at != map->end();)
        at = records.count(at->second) ? map->erase(at) : std::next(at);
}

void eraseRecords(CHalvane::TagVectorMap* map, const RecordSet& records) {
    for (auto& [key, tags] : *map)
        eraseRecords(tags, records);
}

// Display items and control records borrow the record they came from; a removed record leaves
// them, so that a later removal tag does not write into it.
void forgetRecords(CHalvane::ObjCtrlMap* map, const RecordSet& records) {
    for (auto& [timelineId, frames] : *map)
        for (auto& [frame, items] : *frames)
            for (object_ctrl_s* record : *items)
                if (!record->ownsTag && records.count(record->tag))
                    record->tag = nullptr;
}

bool holds(const CHalvane::TagVector* list, const tag_data_s* tag) {
    return std::find(list->begin(), list->end(), tag) != list->end();
}

bool startsWithUrl(const tag_data_s* action, const char* prefix) {
    const size_t prefixLength = std::strlen(prefix);
    return action->body && action->length >= kGetUrlTextOffset &&
           action->length - kGetUrlTextOffset >= prefixLength &&
           std::memcmp(action->body + kGetUrlTextOffset, prefix, prefixLength) == 0;
}

} // namespace

// The highest id goes back to the counter only when nothing left in the document names it:
// a placement, removal, button, text or sound start still naming it would otherwise show the
// next character authored under that id.
unsigned char CHalvane::RemoveRealTag(unsigned short id, unsigned char removeExport,
                                      unsigned char skipControls) {
    auto found = tagIds->find(id);
    if (found == tagIds->end())
        return 0;
    tag_data_s* tag = found->second;
    const unsigned int category = tag ? GetTagCategory(static_cast<int16_t>(tag->code)) : 0;
    tagIds->erase(found);
    if (removeExport)
        RemoveSymbol(exportAssets, id);
    export_records::ForgetCharacter(*this, reservedMap, id);
    if (tag) {
        // Only these lists own their records.
        const bool owned =
            holds(initialTags, tag) || holds(firstFrameTags, tag) || holds(tags, tag);
        ForgetRecords(RecordSet{tag});
        if (owned)
            FreeTag(tag);
    }
    if (skipControls)
        SkipAllObjCtrlTags(id, kSkipControls, 0);
    if (maxId == id && !IsCharacterNamed(id, category))
        --maxId;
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
    if (free) {
        // The record is freed: every other list and map that holds it lets it go first.
        ForgetRecords(RecordSet{tag});
        FreeTag(tag);
    }
    if (found)
        *found = tag;
    return 1;
}

unsigned char CHalvane::RemoveRealTagByType(TagVector* list, unsigned short code, char* urlPrefix) {
    if (!list)
        return 0;
    const bool byUrl = code == tag_code::DoAction && urlPrefix;
    RecordSet removed;
    for (tag_data_s* tag : *list)
        if (tag && tag->code == code && (!byUrl || startsWithUrl(tag, urlPrefix)))
            removed.insert(tag);
    if (removed.empty())
        return 0;
    // The same record may stand in the main list, its class lists, the id map and the display
    // bookkeeping: all of them let it go before it is freed.
    ForgetRecords(removed);
    eraseRecords(list, removed);
    for (const tag_data_s* tag : removed)
        FreeTag(const_cast<tag_data_s*>(tag));
    return 1;
}

// Every list, map and member through which the document reaches a record lets it go.
void CHalvane::ForgetRecords(const std::unordered_set<const tag_data_s*>& records) {
    for (TagVector* list :
         {tags, postTags, initialTags, firstFrameTags, spriteTags, imageTags, shapeTags, defineTags,
          controlTags, buttonTags, soundTags, buttonSoundTags, streamSoundTags, streamSoundHeadTags,
          videoTags, fontTags, textTags, actionTags, displayItemTags})
        eraseRecords(list, records);
    for (sprite_tag_s* clip : *spriteList) {
        if (!clip)
            continue;
        eraseRecords(clip->displayList, records);
        eraseRecords(clip->defineList, records);
    }
    eraseRecords(tagIds, records);
    eraseRecords(exportTagIds, records);
    early_definitions::NoteRemoved(reservedMap, records);
    eraseRecords(spritesLevel, records);
    eraseRecords(imageTagsShownInfo, records);
    forgetRecords(imageDispList, records);
    forgetRecords(objCtrlList, records);
    for (tag_data_s** member : {&jpegTablesTag, &highQualityTag, &metaDataTag, &constantPoolTag})
        if (records.count(*member))
            *member = nullptr;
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
