// Bitmap characters added through the authoring interface: a ready character body filed as a
// new image, or shared with an equal image the movie already holds, and a JPEG or PNG file
// added as a bitmap with the shape that shows it.

#include "CHalvane.h"
#include "CSWFBitmap.h"

#include "document/authoring/clips_under_construction.h"
#include "document/authoring/resources_index.h"
#include "document/authoring/shape_builder_internal.h"
#include "records/byte_order.h"

namespace {

constexpr uint32_t kIdBytes = 2;
constexpr uint16_t kLastId = 65535;
constexpr int kClippedFillType = 65;
constexpr int kNoLineType = 5;

template <class T> void setOutput(T* out, T value) {
    if (out)
        *out = value;
}

// Alignments 2, 3 and 4 put the image's bottom edge at y.
bool alignsBottom(uint8_t alignment) {
    return alignment >= 2 && alignment <= 4;
}

// The bitmap's character body behind a placeholder id, which AddImageCharacter fills.
tag_data_s* addBitmapCharacter(CHalvane& document, sprite_tag_s* clip, CSWFBitmap& bitmap,
                               unsigned short* bitmapId) {
    CSWFOutput body;
    body.WriteUInt16(0);
    uint16_t code = 0;
    unsigned headerSize = 0;
    if (!bitmap.GetImageDataForSWF(&code, &headerSize, &body))
        return nullptr;
    return document.AddImageCharacter(clip, code, body.GetBuffer(), body.GetBufferSize(),
                                      headerSize, static_cast<unsigned short>(bitmap.GetWidth()),
                                      static_cast<unsigned short>(bitmap.GetHeight()), bitmapId);
}

} // namespace

// The body is the whole character body, its id first, as a bitmap writes it behind the id;
// headerSize counts its bytes before the image data. The character takes the next id, which
// the body's first two bytes are given. An image of the movie with the same code, sub-header
// fields and data is handed out instead of a new one, unless another clip under construction
// defines it. The id is taken in both cases; with the ids used up nothing is added.
tag_data_s* CHalvane::AddImageCharacter(sprite_tag_s* clip, unsigned short code,
                                        unsigned char* body, unsigned int length,
                                        unsigned int headerSize, unsigned short width,
                                        unsigned short height, unsigned short* bitmapId) {
    if (bitmapId)
        *bitmapId = 0;
    if (!body || length < kIdBytes || headerSize < kIdBytes || headerSize > length ||
        maxId == kLastId)
        return nullptr;
    const uint16_t id = static_cast<uint16_t>(maxId + 1);
    const resource_index::ImageForm form{code, body + kIdBytes, headerSize - kIdBytes};
    // An image another clip under construction defines is written after this use.
    auto sameForm = [this, &form, clip](const tag_data_s* image) {
        return resource_index::HasImageForm(image, form) &&
               !clips_under_construction::DefinesPending(*spriteList, clip, image->characterId);
    };
    if (tag_data_s* equal = resource_index::FindEqualImage(
            reservedMap, imageTags, body + headerSize, length - headerSize, sameForm)) {
        ++maxId;
        if (bitmapId)
            *bitmapId = equal->characterId;
        return equal;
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

SWFShape_s* CHalvane::AddImage(FILE* file, sprite_tag_s* clip, unsigned char withAlpha,
                               unsigned short* shapeIdOut, unsigned short* bitmapIdOut,
                               char* imageType, unsigned short* widthOut, unsigned short* heightOut,
                               unsigned short* okOut, unsigned char place, unsigned char alignment,
                               float scaleX, float scaleY, int x, int y) {
    setOutput<unsigned short>(shapeIdOut, 0);
    setOutput<unsigned short>(bitmapIdOut, 0);
    setOutput<unsigned short>(okOut, 0);
    // The bitmap and the shape that shows it take an id each.
    if (maxId >= kLastId - 1) {
        if (file)
            std::fclose(file);
        return nullptr;
    }
    int8_t type = imageType ? static_cast<int8_t>(*imageType) : int8_t{-1};
    CSWFBitmap bitmap(static_cast<uint16_t>(maxId + 1), file, withAlpha, &type, 0, 1);
    setOutput(imageType, static_cast<char>(type));
    setOutput(okOut, static_cast<unsigned short>(bitmap.GetImageCount()));
    if (!bitmap.GetImageCount())
        return nullptr;
    const int width = bitmap.GetWidth();
    const int height = bitmap.GetHeight();
    setOutput(widthOut, static_cast<unsigned short>(width));
    setOutput(heightOut, static_cast<unsigned short>(height));
    unsigned short bitmapId = 0;
    if (!addBitmapCharacter(*this, clip, bitmap, &bitmapId))
        return nullptr;
    setOutput(bitmapIdOut, bitmapId);
    SWFShape_s* shape = AddShapeWithImageFilled(bitmapId, place ? 1 : 0, width, height,
                                                kClippedFillType, kNoLineType, 0, nullptr);
    if (!shape)
        return nullptr;
    const unsigned short shapeId = shape->id;
    if (!place) {
        setOutput(shapeIdOut, shapeId);
        return shape;
    }
    const double top = alignsBottom(alignment) ? static_cast<double>(y) - height : y;
    _VyMatrix matrix{scaleX,
                     0.0f,
                     0.0f,
                     scaleY,
                     shape_builder::truncated(x * twipsFactor),
                     shape_builder::truncated(top * twipsFactor)};
    if (WriteShapeToMovieClip(clip, shape, 1, &matrix, nullptr, nullptr, nullptr, 0, -1, -1))
        setOutput(shapeIdOut, shapeId);
    return nullptr;
}
