// Bitmap characters added through the authoring interface: a ready character body filed as a
// new image, or shared with an equal image the movie already holds.

#include "CHalvane.h"

#include "records/byte_order.h"

namespace {

constexpr uint32_t kIdBytes = 2;

} // namespace

// The body is the whole character body, its id first, as a bitmap writes it behind the id;
// headerSize counts its bytes before the image data. The character takes the next id, which
// the body's first two bytes are given. An image whose data equals the data of an image of the
// movie is not added: that image is handed out instead. The id is taken in both cases.
tag_data_s* CHalvane::AddImageCharacter(sprite_tag_s* clip, unsigned short code,
                                        unsigned char* body, unsigned int length,
                                        unsigned int headerSize, unsigned short width,
                                        unsigned short height, unsigned short* bitmapId) {
    if (bitmapId)
        *bitmapId = 0;
    if (!body || length < kIdBytes || headerSize < kIdBytes || headerSize > length)
        return nullptr;
    const uint16_t id = static_cast<uint16_t>(maxId + 1);
    unsigned short existing = 0;
    if (IsExistImage(body + headerSize, length - headerSize, &existing, width, height)) {
        ++maxId;
        if (bitmapId)
            *bitmapId = existing;
        return GetImageTag(existing);
    }
    tag_data_s* image = AllocTag(code, id, 0, body, length, headerSize, nullptr, 0);
    if (!image || !image->body) {
        FreeTag(image);
        return nullptr;
    }
    byte_order::storeLittleEndian(image->body, id, 2);
    image->bitmapId1 = id;
    image->width = width;
    image->height = height;
    AddTagToList(clip, image, GetTagCategory(static_cast<int16_t>(code)));
    modified = 1;
    ++maxId;
    if (bitmapId)
        *bitmapId = id;
    return image;
}
