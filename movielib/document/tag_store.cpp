// The tag store: making records, filing them into the class lists and id maps, lookups, the
// counting maps of ignored and unusable codes, the write decisions and the release of
// converted bodies.

#include "CHalvane.h"

#include "character_definitions.h"
#include "export_entries.h"
#include "records/tag_categories.h"
#include "records/tag_codes.h"
#include "tag_writer_constants.h"

#include <cstdlib>
#include <cstring>

namespace {

using namespace tag_category;
using tag_writer::kApiKeepConverted;
using tag_writer::kApiMade;
using tag_writer::kApiNamesCharacter;
using tag_writer::kKeepStreamSound;
using tag_writer::kNoConvertedQuality;
using tag_writer::kWriteModeLoadedOnly;
using tag_writer::kWriteSkipMask;

// Export and symbol-class records are the kinds AddTagId files in exportTagIds instead of tagIds,
// so both kinds share one id space apart from the defining tags.
bool isExportKind(uint32_t category) {
    uint32_t kind = KindOf(category);
    return kind == kExportImport || kind == kSymbolClass;
}

// Why an output leaves out the tags of a code, which decides where they are counted.
constexpr unsigned char kCarried = 0;
// Dropped codes are tallied only in droppedTagCount, through the default branch of IsUnUsableTag.
// Ignored and unusable codes each get a per-code count in their own map.
constexpr unsigned char kLeftOutDropped = 1;
constexpr unsigned char kLeftOutIgnored = 2;
constexpr unsigned char kLeftOutUnusable = 3;

// Where the device filter puts a code that a QXF output of an older version cannot play.
enum class DeviceCount { kIgnored, kUnusable };

// firstVersion is the lowest output version that carries the code; any lower version sends the
// code to the counter named. For example, DoInitAction has 6: a version 5 QXF output gives
// kLeftOutUnusable, while version 6 or above gives kCarried.
struct DeviceRule {
    uint16_t code;
    uint8_t firstVersion;
    DeviceCount counter;
};

// Searched in order by findDeviceRule, so the first entry for a code decides. A code with no entry
// passes the device filter and meets only the skipTagTypes test in LeftOutReason.
constexpr DeviceRule kDeviceRules[] = {
    {tag_code::ProductInfo, 9, DeviceCount::kUnusable},
    {tag_code::DoABCDefine, 9, DeviceCount::kUnusable},
    {tag_code::SymbolClass, 9, DeviceCount::kUnusable},
    {tag_code::DoABC, 9, DeviceCount::kUnusable},
    {tag_code::DefineSceneAndFrameLabelData, 9, DeviceCount::kUnusable},
    {tag_code::DefineBinaryData, 9, DeviceCount::kUnusable},
    {tag_code::StartSound2, 9, DeviceCount::kUnusable},
    {tag_code::DoInitAction, 6, DeviceCount::kUnusable},
    {tag_code::DefineVideoStream, 6, DeviceCount::kUnusable},
    {tag_code::VideoFrame, 6, DeviceCount::kUnusable},
    {tag_code::DefineFontInfo2, 6, DeviceCount::kUnusable},
    {tag_code::EnableDebugger2, 6, DeviceCount::kUnusable},
    {tag_code::ScriptLimits, 7, DeviceCount::kUnusable},
    {tag_code::SetTabIndex, 7, DeviceCount::kUnusable},
    {tag_code::FileAttributes, 8, DeviceCount::kIgnored},
    {tag_code::Metadata, 8, DeviceCount::kIgnored},
    {tag_code::PlaceObject3, 8, DeviceCount::kUnusable},
    {tag_code::ImportAssets2, 8, DeviceCount::kUnusable},
    {tag_code::DefineFontAlignZones, 8, DeviceCount::kUnusable},
    {tag_code::CSMTextSettings, 8, DeviceCount::kUnusable},
    {tag_code::DefineFont3, 8, DeviceCount::kUnusable},
    {tag_code::DefineScalingGrid, 8, DeviceCount::kUnusable},
    {tag_code::DefineShape4, 8, DeviceCount::kUnusable},
    {tag_code::DefineMorphShape2, 8, DeviceCount::kUnusable},
    {tag_code::DefineFontName, 9, DeviceCount::kIgnored},
};

// A linear scan over the table, returning the first rule whose code matches, or null when none
// does.
const DeviceRule* findDeviceRule(uint16_t code) {
    for (const DeviceRule& rule : kDeviceRules)
        if (rule.code == code)
            return &rule;
    return nullptr;
}

// Null entries in the list are skipped before the predicate runs, and a null list gives null, so
// callers need not check either case.
template <typename Match> tag_data_s* firstInList(CHalvane::TagVector* list, Match match) {
    if (!list)
        return nullptr;
    for (tag_data_s* tag : *list)
        if (tag && match(tag))
            return tag;
    return nullptr;
}

} // namespace

// calloc zeroes every field not set here, such as flags, prefix and converted data. The header
// form comes from IsLongTag for this code and length, and the header size follows from it.
tag_data_s* CHalvane::AllocTag(unsigned short code, unsigned short characterId,
                               unsigned short depth, unsigned char* body, unsigned int length,
                               unsigned int subHeaderSize, char* name, unsigned int nameLength) {
    auto* tag = static_cast<tag_data_s*>(std::calloc(1, sizeof(tag_data_s)));
    if (!tag)
        return nullptr;
    tag->code = code;
    tag->characterId = characterId;
    tag->depth = depth;
    tag->subHeaderSize = subHeaderSize;
    tag->longHeader = IsLongTag(code, length);
    tag->headerSize = tag->longHeader ? tag_header::kLongSize : tag_header::kShortSize;
    if (length) {
        // One zero byte past the body, as for loaded records, keeps in-place strings ended.
        auto* copy = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(length) + 1, 1));
        if (!copy) {
            std::free(tag);
            return nullptr;
        }
        // A null body with a nonzero length leaves length zero bytes plus the terminator.
        if (body)
            std::memcpy(copy, body, length);
        // From here the tag owns the copy, so a later failure must release through FreeTag, which
        // also frees the body, rather than freeing the tag alone.
        TagTakeBody(tag, copy, length);
        if (nameLength && !UpdateTagName(tag, name, nameLength)) {
            FreeTag(tag);
            return nullptr;
        }
    }
    return tag;
}

// The body and name are copied deeply. The caller's writeState replaces the source's, and fields
// not copied here stay zero from AllocTag. The copy is filed in no list or id map.
tag_data_s* CHalvane::CopyTag(tag_data_s* source, unsigned char writeState) {
    tag_data_s* copy = AllocTag(source->code, source->characterId, source->depth, source->body,
                                source->length, source->subHeaderSize, nullptr, 0);
    if (!copy)
        return nullptr;
    copy->parentSpriteId = source->parentSpriteId;
    copy->sourceId = source->sourceId;
    copy->frame = source->frame;
    copy->lastUseFrame = source->lastUseFrame;
    copy->spriteFrameCount = source->spriteFrameCount;
    copy->mediaType = source->mediaType;
    copy->sampleCount = source->sampleCount;
    copy->quality = source->quality;
    copy->placeFlags = source->placeFlags;
    copy->placeFlags2 = source->placeFlags2;
    copy->apiFlags = source->apiFlags;
    copy->fileVersion = source->fileVersion;
    copy->writeState = writeState;
    if (source->name) {
        char* name = StrDup(source->name);
        if (!name) {
            FreeTag(copy);
            return nullptr;
        }
        // The name was duplicated with StrDup, so the tag takes a terminated string and its length
        // is passed as zero.
        TagTakeName(copy, name, 0);
    }
    return copy;
}

// The wrapper owns a fresh tag built by AllocTag without a name. If that tag cannot be made, the
// wrapper is freed and null returned, so a non-null result always has a tag.
aux_tag_data_s* CHalvane::AllocAuxTag(unsigned short code, unsigned short auxCode,
                                      unsigned int auxValue, unsigned char auxFlag,
                                      unsigned short characterId, unsigned short depth,
                                      unsigned char* body, unsigned int length,
                                      unsigned int subHeaderSize) {
    auto* aux = static_cast<aux_tag_data_s*>(std::calloc(1, sizeof(aux_tag_data_s)));
    if (!aux)
        return nullptr;
    aux->tag = AllocTag(code, characterId, depth, body, length, subHeaderSize, nullptr, 0);
    if (!aux->tag) {
        std::free(aux);
        return nullptr;
    }
    aux->auxValue = auxValue;
    aux->auxCode = auxCode;
    aux->auxFlag = auxFlag;
    return aux;
}

// The old name is released before allocating, so a failed allocation leaves the tag with no name
// and returns 0. A zero nameLength clears the name and returns 1.
unsigned char CHalvane::UpdateTagName(tag_data_s* tag, char* name, unsigned int nameLength) {
    TagReleaseName(tag);
    if (nameLength) {
        auto* copy = static_cast<char*>(std::calloc(static_cast<size_t>(nameLength) + 1, 1));
        if (!copy)
            return 0;
        // Copies up to the first zero byte within nameLength into a zeroed buffer of nameLength+1.
        // For example, "ab" with nameLength 4 becomes a, b and three zero bytes. A null name
        // leaves an all-zero buffer.
        if (name)
            std::memcpy(copy, name, strnlen(name, nameLength));
        TagTakeName(tag, copy, nameLength);
    }
    return 1;
}

// Builds the record, appends it to the main list with its id registered, then files it into the
// class lists, in that order.
tag_data_s* CHalvane::AddTag(unsigned short code, unsigned short characterId, unsigned short depth,
                             unsigned char* body, unsigned int length, unsigned int subHeaderSize) {
    tag_data_s* tag = AllocTag(code, characterId, depth, body, length, subHeaderSize, nullptr, 0);
    if (!tag)
        return nullptr;
    uint32_t category = GetTagCategory(static_cast<int16_t>(code));
    AddTagToMainList(tag, category);
    ClassifyTag(nullptr, tag, category);
    return tag;
}

// With a target, only define-flagged records go into the target and no class list changes. Without
// one, the record joins its kind's list and then the define and placement lists by flag. The first
// high-quality record is kept, while each JPEGTables record replaces the one before.
void CHalvane::ClassifyTag(TagVector* target, tag_data_s* tag, unsigned int category) {
    if (target) {
        if (category & kDefine)
            target->push_back(tag);
        return;
    }
    switch (KindOf(category)) {
    case kSprite:
        spriteTags->push_back(tag);
        break;
    case kShape:
        shapeTags->push_back(tag);
        break;
    case kImage:
        imageTags->push_back(tag);
        break;
    case kJpegTables:
        jpegTablesTag = tag;
        break;
    case kSound:
        soundTags->push_back(tag);
        break;
    case kButtonSound:
        buttonSoundTags->push_back(tag);
        break;
    case kVideoStream:
    case kVideoFrame:
        videoTags->push_back(tag);
        break;
    case kFont:
        fontTags->push_back(tag);
        break;
    case kText:
        textTags->push_back(tag);
        break;
    case kButton:
        buttonTags->push_back(tag);
        break;
    case kExportImport:
        // ImportAssets shares the kind but names another movie's characters: it passes
        // through as it was loaded.
        if (tag->code == tag_code::ExportAssets)
            AddExportAsset(tag);
        break;
    case kSymbolClass:
        AddSymbolClass(tag);
        break;
    case kAction:
        actionTags->push_back(tag);
        break;
    default:
        break;
    }
    if (category & kDefine)
        defineTags->push_back(tag);
    if (category & kPlacement)
        displayItemTags->push_back(tag);
    if ((category & kHighQuality) && !highQualityTag)
        highQualityTag = tag;
}

// Returns 1 even when AddTagId records nothing, for example for an id of zero or a duplicate.
unsigned char CHalvane::AddTagToMainList(tag_data_s* tag, unsigned int category) {
    tags->push_back(tag);
    AddTagId(tag, category);
    return 1;
}

// Only the main-list path registers the id. A record appended to a given list is classified into
// the target alone, or into the class lists when target is null.
unsigned char CHalvane::AddTagToList(TagVector* list, TagVector* target, tag_data_s* tag,
                                     unsigned int category) {
    if (list)
        list->push_back(tag);
    else
        AddTagToMainList(tag, category);
    ClassifyTag(target, tag, category);
    return 1;
}

// Within a sprite, display-list records are neither classified nor given ids. Definitions are
// classified into the document's class lists but not entered in the id maps.
unsigned char CHalvane::AddTagToList(sprite_tag_s* sprite, tag_data_s* tag, unsigned int category) {
    if (!sprite)
        return AddTagToList(static_cast<TagVector*>(nullptr), nullptr, tag, category);
    if (IsDisplaylistTag(static_cast<int16_t>(tag->code))) {
        sprite->displayList->push_back(tag);
    } else {
        sprite->defineList->push_back(tag);
        ClassifyTag(nullptr, tag, category);
    }
    return 1;
}

// Same filing as the main list, but into the first-frame list.
unsigned char CHalvane::AddTagOnFirstFrame(tag_data_s* tag, unsigned int category) {
    firstFrameTags->push_back(tag);
    AddTagId(tag, category);
    ClassifyTag(nullptr, tag, category);
    return 1;
}

unsigned char CHalvane::AddTagToInitialTags(tag_data_s* tag, unsigned int category) {
    initialTags->push_back(tag);
    AddTagId(tag, category);
    ClassifyTag(nullptr, tag, category);
    return 1;
}

// Id zero is never recorded. emplace keeps the first record for an id, so a later one with the
// same id returns 0 and leaves the map unchanged.
unsigned char CHalvane::AddTagId(tag_data_s* tag, unsigned int category) {
    if (tag->characterId == 0)
        return 0;
    if (isExportKind(category))
        return exportTagIds->emplace(tag->characterId, tag).second ? 1 : 0;
    // The id map names each character by the tag that defines it, wherever the tags that
    // refer to the id stand.
    if (!character_definition::DefinesCharacter(tag))
        return 0;
    return tagIds->emplace(tag->characterId, tag).second ? 1 : 0;
}

// A null map and a missing id both give null.
tag_data_s* CHalvane::FindTag(TagIdMap* map, unsigned short id) {
    if (!map)
        return nullptr;
    auto found = map->find(id);
    return found == map->end() ? nullptr : found->second;
}

tag_data_s* CHalvane::FindTag(unsigned short id) {
    return FindTag(tagIds, id);
}
tag_data_s* CHalvane::GetTag(unsigned short id) {
    return FindTag(tagIds, id);
}
tag_data_s* CHalvane::GetExportTag(unsigned short id) {
    return FindTag(exportTagIds, id);
}

// Matches on either the id or the code. An id of 0 turns off the id test and End turns off the
// code test, so with both off nothing matches.
tag_data_s* CHalvane::FindTag(TagVector* list, unsigned short id, unsigned short code) {
    return firstInList(list, [id, code](tag_data_s* tag) {
        return (id != 0 && tag->characterId == id) || (code != tag_code::End && tag->code == code);
    });
}

// The id wins when nonzero. bitmapId1 is searched only when the id is 0, and null is returned when
// both are 0.
tag_data_s* CHalvane::GetTag(TagVector* list, unsigned short id, unsigned short bitmapId) {
    if (id > 0)
        return firstInList(list, [id](tag_data_s* tag) { return tag->characterId == id; });
    if (bitmapId > 0)
        return firstInList(list,
                           [bitmapId](tag_data_s* tag) { return tag->bitmapId1 == bitmapId; });
    return nullptr;
}

tag_data_s* CHalvane::GetSpriteTag(unsigned short id) {
    return GetTag(spriteTags, id, 0);
}
tag_data_s* CHalvane::GetTextTag(unsigned short id) {
    return GetTag(textTags, id, 0);
}
tag_data_s* CHalvane::GetButtonTag(unsigned short id) {
    return GetTag(buttonTags, id, 0);
}
tag_data_s* CHalvane::GetFontTag(unsigned short id) {
    return GetTag(fontTags, id, 0);
}
tag_data_s* CHalvane::GetShapeTag(unsigned short id) {
    return GetTag(shapeTags, id, 0);
}
tag_data_s* CHalvane::GetImageTag(unsigned short id) {
    return GetTag(imageTags, id, 0);
}

tag_data_s* CHalvane::GetDisplayItemTag(unsigned short id, unsigned short bitmapId) {
    return GetTag(displayItemTags, id, bitmapId);
}

// Both the character id and the owning sprite id must match, so the same id under another sprite
// is not returned.
tag_data_s* CHalvane::GetActionTag(unsigned short spriteId, unsigned short id) {
    return firstInList(actionTags, [spriteId, id](tag_data_s* tag) {
        return tag->characterId == id && tag->parentSpriteId == spriteId;
    });
}

// rbegin gives the largest key of the ordered map. The export map is consulted only when tagIds is
// empty, and maxId only when both maps are empty.
unsigned short CHalvane::GetMaxTagId() {
    if (!tagIds->empty())
        return static_cast<unsigned short>(tagIds->rbegin()->first);
    if (!exportTagIds->empty())
        return static_cast<unsigned short>(exportTagIds->rbegin()->first);
    return maxId;
}

// 0 stands for no reference.
unsigned short CHalvane::GetRefId(unsigned short id) {
    auto found = refTagIds->find(id);
    return found == refTagIds->end() ? 0 : found->second;
}

unsigned char CHalvane::IsEndTag(short code) {
    return code == tag_code::End ? 1 : 0;
}
unsigned char CHalvane::IsSpriteTag(short code) {
    return code == tag_code::DefineSprite ? 1 : 0;
}

// An unknown id counts as not skipped. In loaded-only mode, records made through the API are
// skipped whatever their writeState.
unsigned char CHalvane::IsSkippedTag(unsigned short id) {
    tag_data_s* tag = FindTag(tagIds, id);
    if (!tag)
        return 0;
    if (writeMode & kWriteModeLoadedOnly)
        return (tag->apiFlags & kApiMade) ? 1 : 0;
    return (tag->writeState & kWriteSkipMask) ? 1 : 0;
}

// document must be a CHalvane, and the third argument is unused. Unlike IsSkippedTag, an unknown
// id gives 0 here, and loaded-only mode is not consulted.
unsigned char CHalvane::CALLBACK_IS_WRITABLE_TAG(void* document, unsigned short id, unsigned char) {
    tag_data_s* tag = static_cast<CHalvane*>(document)->FindTag(id);
    return (tag && !(tag->writeState & kWriteSkipMask)) ? 1 : 0;
}

unsigned int CHalvane::GetAddedTagsCount(TagVector* list) {
    unsigned int count = 0;
    if (list)
        for (tag_data_s* tag : *list)
            if (tag && (tag->apiFlags & kApiMade))
                ++count;
    return count;
}

// Records lacking either a converted length or body are passed over. Each counted record adds its
// length plus the header size that length needs. count is optional.
unsigned int CHalvane::GetConvertedDataSize(TagVector* list, unsigned int* count) {
    unsigned int records = 0;
    unsigned int size = 0;
    if (list) {
        for (tag_data_s* tag : *list) {
            if (!tag || !tag->convertedLength || !tag->convertedBody)
                continue;
            ++records;
            size += tag->convertedLength + tag_header::SizeForLength(tag->convertedLength);
        }
    }
    if (count)
        *count = records;
    return size;
}

// operator[] starts a new code at zero, so the first call for a code returns 1 and each later call
// returns the running count.
unsigned short CHalvane::AddUnusableTag(CodeCountMap* map, unsigned short code) {
    return ++(*map)[code];
}

unsigned short CHalvane::AddIgnoredTag(unsigned short code) {
    return AddUnusableTag(ignoredTags, code);
}

unsigned short CHalvane::AddUnusableTag(unsigned short code) {
    return AddUnusableTag(unusableTags, code);
}

// The number of distinct codes ignored, not of records.
unsigned int CHalvane::GetIgnoredTagsCount() {
    return static_cast<unsigned int>(ignoredTags->size());
}

void CHalvane::FreeAllRefIds() {
    refTagIds->clear();
}
void CHalvane::FreeAllIgnoredTagsList() {
    ignoredTags->clear();
}
void CHalvane::FreeAllUnusableTagsList() {
    unusableTags->clear();
}

// The QXF cases run first, and only for QXF outputs. The skipTagTypes category mask then applies
// to every output, so a code QXF would carry can still be dropped. For example, DefineShape4 in a
// version 7 QXF output is unusable, and in version 8 it passes on to the mask test.
unsigned char CHalvane::LeftOutReason(unsigned short code) {
    if ((outputHeader.fileType & kFileTypeFormatMask) == kFileTypeQXF) {
        // DefineBits and JPEGTables have no device form at all.
        if (code == tag_code::DefineBits || code == tag_code::JPEGTables)
            return kLeftOutDropped;
        if (code == tag_code::SoundStreamHead || code == tag_code::SoundStreamBlock ||
            code == tag_code::SoundStreamHead2)
            return (outputEngineFeatures & kKeepStreamSound) ? kCarried : kLeftOutIgnored;
        if (const DeviceRule* rule = findDeviceRule(code)) {
            if (outputHeader.version >= rule->firstVersion)
                return kCarried;
            return rule->counter == DeviceCount::kIgnored ? kLeftOutIgnored : kLeftOutUnusable;
        }
    }
    if (skipTagTypes != 0 && (GetTagCategory(static_cast<int16_t>(code)) & skipTagTypes))
        return kLeftOutDropped;
    return kCarried;
}

// Counting is a side effect, so each left-out record is tallied once per call. Callers that only
// want the answer use LeftOutReason or the countLeftOut overload.
unsigned char CHalvane::IsUnUsableTag(unsigned short code) {
    switch (LeftOutReason(code)) {
    case kCarried:
        return 0;
    case kLeftOutIgnored:
        AddIgnoredTag(code);
        break;
    case kLeftOutUnusable:
        AddUnusableTag(code);
        break;
    default:
        ++droppedTagCount;
        break;
    }
    return 1;
}

unsigned char CHalvane::IsNotWritableTag(tag_data_s* tag, unsigned char* useConverted,
                                         unsigned int* convertedLength) {
    return IsNotWritableTag(tag, useConverted, convertedLength, true);
}

// In loaded-only mode, API-made records are not writable, and converted bodies are never offered
// because length and useBody stay zero. Otherwise, a flagged converted body is chosen when its
// code is carried. If its code is left out, the original code decides next, and with counting on
// both codes may be tallied. The length output is set on every path.
unsigned char CHalvane::IsNotWritableTag(tag_data_s* tag, unsigned char* useConverted,
                                         unsigned int* convertedLength, bool countLeftOut) {
    const auto leftOut = [&](uint16_t code) {
        return countLeftOut ? IsUnUsableTag(code) != 0 : LeftOutReason(code) != kCarried;
    };
    uint8_t useBody = 0;
    uint32_t length = 0;
    uint8_t notWritable = 0;
    if (writeMode & kWriteModeLoadedOnly) {
        notWritable = (tag->apiFlags & kApiMade) ? 1 : 0;
    } else {
        length = tag->prefixLength + tag->convertedLength;
        useBody = (tag->flags & kTagWriteConverted) ? 1 : 0;
    }
    if (!notWritable && (tag->writeState & kWriteSkipMask))
        notWritable = 1;
    if (!notWritable && useBody) {
        if (!leftOut(tag->convertedCode)) {
            if (useConverted)
                *useConverted = 1;
            if (convertedLength)
                *convertedLength = length;
            return 0;
        }
        useBody = 0;
    }
    if (!notWritable)
        notWritable = leftOut(tag->code) || NamesCharacterLeftOut(tag);
    if (useConverted)
        *useConverted = 0;
    if (convertedLength)
        *convertedLength = length;
    return notWritable;
}

// A malformed entry, a zero count or a missing defining record all make the name record left out.
// The defining record is checked without counting, so its code is not tallied a second time.
bool CHalvane::NamesCharacterLeftOut(const tag_data_s* tag) {
    if (!(tag->apiFlags & kApiNamesCharacter))
        return false;
    // The record holds one entry: its count, then the id it names.
    export_entries::EntryReader reader(tag->body, tag->length);
    uint16_t count = 0;
    uint16_t id = 0;
    if (!reader.ReadU16(&count) || count == 0 || !reader.ReadU16(&id))
        return true;
    tag_data_s* defining = FindTag(tagIds, id);
    return !defining || IsNotWritableTag(defining, nullptr, nullptr, false);
}

// A null tag is ignored.
void CHalvane::SetSkipTag(tag_data_s* tag, unsigned char writeState) {
    if (tag)
        tag->writeState = writeState;
}

// Returns the record found, or null when the id is unknown, in which case nothing is set.
tag_data_s* CHalvane::SetSkipTag(unsigned short id, unsigned char writeState) {
    tag_data_s* tag = FindTag(tagIds, id);
    SetSkipTag(tag, writeState);
    return tag;
}

// Frees each non-null record, then empties this list only. Id maps and class lists that hold the
// same pointers are not touched here.
void CHalvane::FreeTagsList(TagVector* list) {
    if (!list)
        return;
    for (tag_data_s* tag : *list)
        if (tag)
            FreeTag(tag);
    list->clear();
}

void CHalvane::ClearInitialTags() {
    FreeTagsList(initialTags);
    FreeTagsList(firstFrameTags);
}

// Records marked to keep their conversion are skipped and not counted. Every other non-null record
// counts, whether or not it owned anything. Clearing kTagWriteConverted stops IsNotWritableTag
// from choosing a released body.
int CHalvane::RollbackConvertedTags(TagVector* list) {
    int visited = 0;
    if (!list)
        return 0;
    for (tag_data_s* tag : *list) {
        if (!tag || (tag->apiFlags & kApiKeepConverted))
            continue;
        if (TagOwns(tag, kTagOwnsPrefix)) {
            TagReleasePrefix(tag);
            tag->convertedCode = 0;
            tag->convertedQuality = kNoConvertedQuality;
        }
        if (TagOwns(tag, kTagOwnsConvertedBody)) {
            TagReleaseConvertedBody(tag);
            tag->flags &= static_cast<uint8_t>(~kTagWriteConverted);
            tag->convertedCode = 0;
            tag->convertedQuality = kNoConvertedQuality;
        }
        ++visited;
    }
    return visited;
}

int CHalvane::RollbackConvertedImages() {
    return RollbackConvertedTags(imageTags);
}
int CHalvane::RollbackConvertedSounds() {
    return RollbackConvertedTags(soundTags);
}

// Orders records by character id ascending, for use as a sort comparator.
bool CHalvane::IsTagIdLess(const tag_data_s* a, const tag_data_s* b) {
    return a->characterId < b->characterId;
}

// The descending counterpart of IsTagIdLess.
bool CHalvane::IsTagIdGreater(const tag_data_s* a, const tag_data_s* b) {
    return a->characterId > b->characterId;
}
