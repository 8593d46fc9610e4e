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

unsigned char CHalvane::IsExistImage(unsigned char* data, unsigned int size, unsigned short* id,
                                     unsigned short, unsigned short) {
    if (!data && size)
        return 0;
    tag_data_s* equal = nullptr;
    if (auto indexed = resource_index::FindImage(reservedMap, imageTags, data, size)) {
        equal = *indexed;
    } else {
        for (tag_data_s* image : *imageTags) {
            const uint8_t* held = nullptr;
            uint32_t heldSize = 0;
            if (image && resource_index::ImageDataOf(image, &held, &heldSize) && heldSize == size &&
                (size == 0 || std::memcmp(held, data, size) == 0)) {
                equal = image;
                break;
            }
        }
    }
    if (!equal)
        return 0;
    if (id)
        *id = equal->characterId;
    return 1;
}

unsigned char CHalvane::IsExistImage(tag_data_s* tag, unsigned short* id) {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!tag || !resource_index::ImageDataOf(tag, &data, &size))
        return 0;
    return IsExistImage(const_cast<uint8_t*>(data), size, id, 0, 0);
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
