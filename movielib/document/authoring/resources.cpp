// Resource queries that merging and authoring rely on: images and fonts already in the movie,
// font names and their replacement, and sound lookups.

#include "CHalvane.h"

#include "CFlashParser.h"
#include "font_names.h"
#include "records/tag_codes.h"
#include "resources_index.h"

#include <cstring>

namespace {

// The font name of a DefineFont2 body, with or without its NUL; null when it holds none.
const char* fontNameOf(reserved_slots::ReservedSlots* slots, const tag_data_s* font) {
    if (font->code != tag_code::DefineFont2)
        return nullptr;
    return font_names::NameOf(slots, font->body, font->length);
}

} // namespace

namespace {

unsigned char reportEqualImage(const tag_data_s* equal, unsigned short* id) {
    if (!equal)
        return 0;
    if (id)
        *id = equal->characterId;
    return 1;
}

} // namespace

// Equal data with a size that agrees: the data alone does not tell the format and the size of
// a lossless image, which its sub-header holds.
unsigned char CHalvane::IsExistImage(unsigned char* data, unsigned int size, unsigned short* id,
                                     unsigned short width, unsigned short height) {
    auto sizeAgrees = [width, height](const tag_data_s* image) {
        return resource_index::ImageSizeAgrees(image, width, height);
    };
    return reportEqualImage(
        resource_index::FindEqualImage(reservedMap, imageTags, data, size, sizeAgrees), id);
}

// Equal data in the same code and sub-header fields; a record without a sub-header (a
// placeholder of the post area) is compared by its data alone.
unsigned char CHalvane::IsExistImage(tag_data_s* tag, unsigned short* id) {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!tag || !resource_index::ImageDataOf(tag, &data, &size))
        return 0;
    resource_index::ImageForm form;
    const bool formed = resource_index::ImageFormOf(tag, &form);
    auto sameForm = [formed, &form](const tag_data_s* image) {
        return !formed || resource_index::HasImageForm(image, form);
    };
    return reportEqualImage(
        resource_index::FindEqualImage(reservedMap, imageTags, data, size, sameForm), id);
}

unsigned short CHalvane::IsExistFontName(char* name) {
    if (!name)
        return 0;
    auto nameOf = [this](tag_data_s* font) -> const char* { return fontNameOf(reservedMap, font); };
    if (auto indexed = resource_index::FindFont(reservedMap, fontTags, name, nameOf))
        return *indexed;
    for (tag_data_s* font : *fontTags) {
        const char* fontName = font ? nameOf(font) : nullptr;
        if (fontName && std::strcmp(fontName, name) == 0)
            return font->characterId;
    }
    return 0;
}

unsigned short CHalvane::IsExistFont(tag_data_s* font) {
    return font ? IsExistFontName(const_cast<char*>(fontNameOf(reservedMap, font))) : 0;
}

// Names without their NUL are handed out as the document's copies.
char* CHalvane::GetFontName(unsigned char* body, unsigned int length) {
    if (!body || length == 0)
        return nullptr;
    return const_cast<char*>(font_names::NameOf(reservedMap, body, length));
}

char* CHalvane::GetFontName(tag_data_s* font) {
    return font ? GetFontName(font->body, font->length) : nullptr;
}

char* CHalvane::GetNewFontName(tag_data_s* font) {
    return font ? GetFontName(font->convertedBody, font->convertedLength) : nullptr;
}

char* CHalvane::GetFontName(unsigned short id) {
    return GetFontName(GetFontTag(id));
}

unsigned char CHalvane::ReplaceFont(tag_data_s* font, char* name) {
    if (!font)
        return 0;
    CFlashParser editor(this);
    editor.SetInputBufferPtr(font->body, font->body ? font->body + font->length : nullptr);
    return editor.ReplaceFontName(font, name);
}

tag_data_s* CHalvane::ReplaceFont(unsigned short id, char* name) {
    tag_data_s* font = GetFontTag(id);
    return ReplaceFont(font, name) ? font : nullptr;
}

tag_data_s* CHalvane::GetSoundTag(unsigned short id) {
    return GetTag(soundTags, id, 0);
}
