// The image and font index of a merge: images by a hash of their data, fonts by their names.

#include "resources_index.h"

#include <zlib.h>

#include <cstring>
#include <string>
#include <unordered_map>

namespace resource_index {

namespace {

// The key packs the CRC-32 of the bytes into the upper 32 bits and the size into the lower 32, so
// 10 bytes with CRC c give c·2^32 + 10. Equal data always give equal keys, but different data can
// share a key, so a key only picks candidates that are then compared byte by byte.
uint64_t imageKey(const uint8_t* data, uint32_t size) {
    // crc32_z takes the length as size_t, so no image is hashed in pieces.
    const uint64_t crc = crc32_z(0L, data, size);
    return crc << 32 | size;
}

// A list is indexed from its first entry up to its size and extended as it grows; a list that
// became shorter is indexed again.
struct ImageIndex {
    // Count of list positions already looked at; every position below it has been considered for
    // the map.
    size_t indexed = 0;
    // Each key's positions are in ascending order because CatchUp appends them in list order, so
    // the first match among them is also the first in the list.
    std::unordered_map<uint64_t, std::vector<size_t>> positionsByKey;

    void CatchUp(const TagList& images) {
        // A list shorter than what was indexed has lost entries and stored positions may be stale,
        // so the map is rebuilt from position 0.
        if (indexed > images.size()) {
            positionsByKey.clear();
            indexed = 0;
        }
        for (; indexed < images.size(); ++indexed) {
            const uint8_t* data = nullptr;
            uint32_t size = 0;
            // Null entries and records without data are passed over but still counted, so they are
            // not looked at again.
            if (images[indexed] && ImageDataOf(images[indexed], &data, &size))
                positionsByKey[imageKey(data, size)].push_back(indexed);
        }
    }
};

struct FontIndex {
    size_t indexed = 0;
    // emplace never overwrites, so when two fonts share a name the earlier one's id stays.
    std::unordered_map<std::string, uint16_t> firstIdByName;

    void CatchUp(const TagList& fonts, const FontNameOf& nameOf) {
        if (indexed > fonts.size()) {
            firstIdByName.clear();
            indexed = 0;
        }
        for (; indexed < fonts.size(); ++indexed) {
            tag_data_s* font = fonts[indexed];
            const char* name = font ? nameOf(font) : nullptr;
            if (name)
                firstIdByName.emplace(name, font->characterId);
        }
    }
};

// Remembers the two list pointers it was built for; lookups use it only when given those same
// pointers.
struct Index {
    Index(const TagList* imageList, const TagList* fontList) : images(imageList), fonts(fontList) {}

    const TagList* images;
    const TagList* fonts;
    ImageIndex imageIndex;
    FontIndex fontIndex;
};

// Typed handle for the Index held in the slot map under the resource-index key.
constexpr reserved_slots::Slot<Index> kIndexSlot{reserved_slots::kResourceIndex};

Index* indexIn(ReservedSlots* slots) {
    return reserved_slots::Find(slots, kIndexSlot);
}

} // namespace

MergeScope::MergeScope(ReservedSlots* slots, const TagList* images, const TagList* fonts)
    : slots_(slots), owner_(slots && !indexIn(slots)) {
    if (owner_)
        reserved_slots::Ensure(slots_, kIndexSlot, images, fonts);
}

MergeScope::~MergeScope() {
    // Only the owning scope removes the index, so a nested scope ending leaves the outer merge
    // indexed.
    if (!owner_)
        return;
    reserved_slots::Drop(slots_, kIndexSlot);
}

bool ImageDataOf(const tag_data_s* image, const uint8_t** data, uint32_t* size) {
    // Fails when there is no body or the sub-header claims more bytes than the body has; a
    // sub-header exactly as long as the body gives 0 bytes of data.
    if (!image->body || image->subHeaderSize > image->length)
        return false;
    *data = image->body + image->subHeaderSize;
    *size = image->length - image->subHeaderSize;
    return true;
}

bool ImageFormOf(const tag_data_s* image, ImageForm* form) {
    constexpr uint32_t kIdBytes = 2;
    // Fields start after the 2-byte character id: a 7-byte sub-header gives 5 field bytes at body
    // + 2.
    if (!image->body || image->subHeaderSize < kIdBytes || image->subHeaderSize > image->length)
        return false;
    *form = ImageForm{image->code, image->body + kIdBytes, image->subHeaderSize - kIdBytes};
    return true;
}

bool HasImageForm(const tag_data_s* image, const ImageForm& form) {
    ImageForm held;
    if (!ImageFormOf(image, &held))
        return true;
    // memcmp runs only for a non-empty field set, whose pointer may otherwise be null.
    return held.code == form.code && held.fieldsSize == form.fieldsSize &&
           (form.fieldsSize == 0 || std::memcmp(held.fields, form.fields, form.fieldsSize) == 0);
}

bool ImageSizeAgrees(const tag_data_s* image, uint16_t width, uint16_t height) {
    const bool known = width && height && image->width && image->height;
    return !known || (image->width == width && image->height == height);
}

tag_data_s* FindEqualImage(ReservedSlots* slots, const TagList* images, const uint8_t* data,
                           uint32_t size, const ImageMatch& match) {
    // A null list finds nothing; a size above 0 with null data is refused, while size 0 looks for
    // images with empty data.
    if (!images || (size && !data))
        return nullptr;
    auto equal = [&](const tag_data_s* image) {
        const uint8_t* held = nullptr;
        uint32_t heldSize = 0;
        return image && ImageDataOf(image, &held, &heldSize) && heldSize == size &&
               (size == 0 || std::memcmp(held, data, size) == 0) && match(image);
    };
    // The index is used only when it was built for this very list; otherwise, including outside a
    // scope, the list is scanned.
    Index* index = indexIn(slots);
    if (index && index->images == images) {
        // Catching up first makes images appended since the last lookup findable.
        index->imageIndex.CatchUp(*images);
        auto candidates = index->imageIndex.positionsByKey.find(imageKey(data, size));
        // No bucket means no image with that CRC and size, so nothing is scanned.
        if (candidates == index->imageIndex.positionsByKey.end())
            return nullptr;
        for (size_t position : candidates->second)
            if (equal((*images)[position]))
                return (*images)[position];
        return nullptr;
    }
    for (tag_data_s* image : *images)
        if (equal(image))
            return image;
    return nullptr;
}

std::optional<uint16_t> FindFont(ReservedSlots* slots, const TagList* fonts, const char* name,
                                 const FontNameOf& nameOf) {
    Index* index = indexIn(slots);
    if (!index || !fonts || index->fonts != fonts || !name)
        return std::nullopt;
    index->fontIndex.CatchUp(*fonts, nameOf);
    auto found = index->fontIndex.firstIdByName.find(name);
    // Once the index serves this list, a found id or 0 is returned; nullopt comes only from a
    // missing index, another list or a null name.
    return found == index->fontIndex.firstIdByName.end() ? 0 : found->second;
}

} // namespace resource_index
