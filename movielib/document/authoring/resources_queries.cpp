// Resource queries: counts and positions of images and sounds, the data of image and sound
// records, the movie clips placed in a sprite, the bookkeeping of a sprite's children, and the
// names of sound formats.

#include "CHalvane.h"

#include "CFlashParser.h"
#include "CSoundConverter.h"
#include "records/tag_codes.h"
#include "resources_index.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace {

constexpr uint8_t kMaskLossy = 0x01;
constexpr uint8_t kMaskLossless = 0x02;

// The data of a record: its body after the sub-header, or null when the body is shorter.
unsigned char* dataAfterSubHeader(tag_data_s* tag, unsigned int* size) {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    const bool present = tag && resource_index::ImageDataOf(tag, &data, &length);
    if (size)
        *size = present ? length : 0;
    return present ? const_cast<uint8_t*>(data) : nullptr;
}

unsigned char* convertedBodyOf(tag_data_s* tag, unsigned int* size) {
    if (size)
        *size = tag ? tag->convertedLength : 0;
    return tag ? tag->convertedBody : nullptr;
}

uint16_t effectiveCode(const tag_data_s* image) {
    return image->convertedBody && image->convertedCode >= 1 ? image->convertedCode : image->code;
}

// Copies of one action are equal in parent, id, code and body.
void dropRepeatedActionCopies(CHalvane::TagVector* actionTags, size_t firstNew) {
    auto keyOf = [](const tag_data_s* copy) {
        const uint64_t crc = copy->body ? crc32_z(0L, copy->body, copy->length) : 0;
        return crc << 32 | uint64_t{copy->parentSpriteId} << 16 | copy->code;
    };
    auto equal = [](const tag_data_s* a, const tag_data_s* b) {
        return a->parentSpriteId == b->parentSpriteId && a->characterId == b->characterId &&
               a->code == b->code && a->length == b->length &&
               (a->length == 0 || std::memcmp(a->body, b->body, a->length) == 0);
    };
    if (firstNew >= actionTags->size())
        return;
    std::unordered_multimap<uint64_t, const tag_data_s*> earlier;
    for (size_t at = 0; at < firstNew; ++at) {
        const tag_data_s* action = (*actionTags)[at];
        if (action && (action->flags & kTagSpriteActionCopy))
            earlier.emplace(keyOf(action), action);
    }
    auto kept = std::remove_if(actionTags->begin() + static_cast<long>(firstNew), actionTags->end(),
                               [&](tag_data_s* copy) {
                                   if (!(copy->flags & kTagSpriteActionCopy))
                                       return false;
                                   auto range = earlier.equal_range(keyOf(copy));
                                   for (auto it = range.first; it != range.second; ++it) {
                                       if (equal(it->second, copy)) {
                                           CSWFInput::FreeTag(copy);
                                           return true;
                                       }
                                   }
                                   return false;
                               });
    actionTags->erase(kept, actionTags->end());
}

} // namespace

unsigned short CHalvane::GetImageCount() {
    return static_cast<unsigned short>(imageTags->size());
}

unsigned int CHalvane::GetImageCount(unsigned int* total, unsigned char mask) {
    unsigned int lossy = 0, lossless = 0;
    for (tag_data_s* image : *imageTags) {
        if (!image)
            continue;
        uint16_t pairCode = 0;
        uint8_t isDeviceCode = 0;
        if (IsLosslessTag(effectiveCode(image), &pairCode, &isDeviceCode))
            ++lossless;
        else
            ++lossy;
    }
    if (total)
        *total = lossy + lossless;
    return ((mask & kMaskLossy) ? lossy : 0) + ((mask & kMaskLossless) ? lossless : 0);
}

int CHalvane::GetImagePos(unsigned short id) {
    for (size_t position = 0; position < imageTags->size(); ++position)
        if ((*imageTags)[position] && (*imageTags)[position]->characterId == id)
            return static_cast<int>(position);
    return -1;
}

unsigned short CHalvane::GetSoundCount() {
    return static_cast<unsigned short>(soundTags->size());
}

unsigned int CHalvane::GetAddedSoundCount() {
    return GetAddedTagsCount(soundTags);
}

unsigned int CHalvane::GetImageConvertedDataSize(unsigned int* count) {
    return GetConvertedDataSize(imageTags, count);
}

unsigned int CHalvane::GetSoundConvertedDataSize(unsigned int* count) {
    return GetConvertedDataSize(soundTags, count);
}

// The body bytes of the sound, video and image tags that the document's parser read while the
// movie loaded.
unsigned int CHalvane::GetSoundTagsSize() {
    return parser->GetSoundTagsSize();
}

unsigned int CHalvane::GetVideoTagsSize() {
    return parser->GetVideoTagsSize();
}

unsigned int CHalvane::GetImageTagsSize() {
    return parser->GetImageTagsSize();
}

tag_data_s* CHalvane::GetJpegTablesTag() {
    return jpegTablesTag;
}

unsigned char* CHalvane::GetImageData(tag_data_s* image, unsigned int* size) {
    return dataAfterSubHeader(image, size);
}

unsigned char* CHalvane::GetImageConvertedData(tag_data_s* image, unsigned int* size) {
    return convertedBodyOf(image, size);
}

unsigned char* CHalvane::GetImageData(unsigned short id, unsigned int* size) {
    return GetImageData(GetImageTag(id), size);
}

unsigned char* CHalvane::GetImageConvertedData(unsigned short id, unsigned int* size) {
    return GetImageConvertedData(GetImageTag(id), size);
}

unsigned char* CHalvane::GetSoundData(tag_data_s* sound, int* code, unsigned int* size) {
    if (code)
        *code = sound ? static_cast<int16_t>(sound->code) : 0;
    return dataAfterSubHeader(sound, size);
}

unsigned char* CHalvane::GetSoundConvertedData(tag_data_s* sound, int* type, unsigned int* size) {
    if (type)
        *type = sound ? static_cast<int>(sound->convertedType) : 0;
    return convertedBodyOf(sound, size);
}

unsigned char* CHalvane::GetSoundData(unsigned short id, int* code, unsigned int* size) {
    return GetSoundData(GetSoundTag(id), code, size);
}

unsigned char* CHalvane::GetSoundConvertedData(unsigned short id, int* type, unsigned int* size) {
    return GetSoundConvertedData(GetSoundTag(id), type, size);
}

CHalvane::TagVector* CHalvane::GetChildSprites(unsigned short spriteId) {
    if (!spritesLevel)
        return nullptr;
    auto found = spritesLevel->find(spriteId);
    return found == spritesLevel->end() ? nullptr : found->second;
}

// The children of a sprite have, once parsed, the effects they have during a load. A sprite
// parsed again finds its action copies already in the action list: the copies it makes again
// are dropped, so that the list holds each once.
CHalvane::TagVectorMap* CHalvane::ParseResourcesInSprite(tag_data_s* sprite) {
    ClearImageShownInfo();
    ClearSpritesLevel();
    if (!sprite || !sprite->body)
        return imageTagsShownInfo;
    const size_t actionsBefore = actionTags->size();
    CFlashParser reader(this);
    reader.SetTagParseCallback(CALLBACK_FLASH_TAG_PARSED, CALLBACK_CHECK_RESOURCE, this);
    reader.SetInputBufferPtr(sprite->body, sprite->body + sprite->length);
    reader.ParseDefineSprite(sprite, 0);
    dropRepeatedActionCopies(actionTags, actionsBefore);
    return imageTagsShownInfo;
}

const char* CHalvane::GetSoundTypeName(unsigned int typeBit) {
    // The converter names every type bit; these names are the ones this interface offers.
    switch (typeBit) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 32:
    case 64:
    case 128:
    case 8192:
    case 16384:
    case 32768:
    case 65536:
    case 131072:
    case 524288:
    case 1073741824:
        return CSoundConverter::GetSoundTypeName(typeBit);
    default:
        return nullptr;
    }
}

const char* CHalvane::GetSoundTypeNameByQXFFlag(unsigned char code) {
    const char* name = CSoundConverter::GetSoundTypeNameByQXFFlag(code);
    return name && *name ? name : nullptr;
}

const char* CHalvane::GetSoundTypeNameBySWFFlag(unsigned char flags) {
    const char* name = CSoundConverter::GetSoundTypeNameBySWFFlag(flags & 0xF0);
    return name && *name ? name : nullptr;
}

const char* CHalvane::GetSoundTypeName(tag_data_s* sound) {
    // The byte after the character id: the device code of a device sound, else the flag byte.
    if (!sound || !sound->body || sound->length < 3)
        return nullptr;
    const uint8_t flag = sound->body[2];
    const bool device =
        sound->code == tag_code::DeviceSound || sound->code == tag_code::DeviceSoundReference;
    return device ? GetSoundTypeNameByQXFFlag(flag) : GetSoundTypeNameBySWFFlag(flag);
}

const char* CHalvane::GetSoundTypeName(unsigned char flag, unsigned char device) {
    return device ? GetSoundTypeNameByQXFFlag(flag) : GetSoundTypeNameBySWFFlag(flag);
}
