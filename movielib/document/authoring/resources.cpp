// Resource queries that merging relies on: images and fonts already in the movie, and sound
// lookups.

#include "CHalvane.h"

#include "CFlashParser.h"

#include <cstring>

namespace {

constexpr uint16_t kDefineFont2 = 48;

// The font name of a DefineFont2 body, pointing into it; null when it holds none.
char* FontNameOf(CFlashParser* parser, tag_data_s* font) {
    if (font->code != kDefineFont2 || !font->body)
        return nullptr;
    parser->SetInputBufferPtr(font->body, font->body + font->length);
    char* name = nullptr;
    parser->ParseDefineFont2(nullptr, &name, 0);
    return name;
}

} // namespace

unsigned char CHalvane::IsExistImage(unsigned char* data, unsigned int size, unsigned short* id,
                                     unsigned short, unsigned short) {
    for (tag_data_s* image : *imageTags) {
        if (!image->body || image->subHeaderSize > image->length)
            continue;
        if (image->length - image->subHeaderSize != size)
            continue;
        if (size && std::memcmp(image->body + image->subHeaderSize, data, size) != 0)
            continue;
        if (id)
            *id = image->characterId;
        return 1;
    }
    return 0;
}

unsigned short CHalvane::IsExistFontName(char* name) {
    if (!name)
        return 0;
    for (tag_data_s* font : *fontTags) {
        char* fontName = FontNameOf(parser, font);
        if (fontName && std::strcmp(fontName, name) == 0)
            return font->characterId;
    }
    return 0;
}

unsigned short CHalvane::IsExistFont(tag_data_s* font) {
    return font ? IsExistFontName(FontNameOf(parser, font)) : 0;
}

tag_data_s* CHalvane::GetSoundTag(unsigned short id) {
    return GetTag(soundTags, id, 0);
}
