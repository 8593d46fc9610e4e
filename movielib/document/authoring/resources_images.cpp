// Image records of a movie: new image data put into a bitmap character, from memory or from a
// JPEG or PNG file, probing an image file, dropping a replaced image, and writing a record's
// body to a file.

#include "CHalvane.h"

#include "CImageConverter.h"
#include "CSWFBitmap.h"
#include "document/tag_writer_constants.h"
#include "media/images/converter/image_converter_planes.h"
#include "media/images/converter/image_converter_records.h"
#include "records/deflate_bound.h"
#include "records/tag_categories.h"
#include "records/tag_codes.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr uint8_t kApiLowBits = 0x3F;

// The codes of the new image data that keep the record a bitmap character. The converter also
// writes a JPEGTables body (8), which would leave the movie without the character.
bool definesImageCharacter(uint16_t code) {
    return code == tag_code::DefineBitsLossless || code == tag_code::DefineBitsJPEG2 ||
           code == tag_code::DefineBitsJPEG3 || code == tag_code::DefineBitsLossless2;
}

// A loaded body rebuilt in another code keeps its sub-header and size in step with it, so that
// the image's data and its equal-image search read the new image. JPEG bodies carry no size.
void readReplacedImageHeader(tag_data_s* image, uint16_t width, uint16_t height) {
    CSWFInput reader;
    reader.SetInputBufferPtr(image->body, image->body + image->length);
    unsigned subHeaderSize = 0, alphaOffset = 0;
    uint8_t format = 0, colourTableSize = 0;
    image->width = width;
    image->height = height;
    reader.ParseBitmapTagHeader(image, image->code, &image->width, &image->height, &format,
                                &colourTableSize, &subHeaderSize, &alphaOffset);
    image->subHeaderSize = subHeaderSize;
    image->longHeader = CSWFInput::IsLongTag(image->code, image->length);
    image->headerSize = image->longHeader ? 6 : 2;
}

using AlphaPlane = halvane::images::MallocBlock;

// The alpha plane behind the JPEG data of a DefineBitsJPEG3: a whole zlib stream of exactly
// width x height samples. Null when the offset leaves no JPEG data or no stream.
AlphaPlane inflatedAlpha(const uint8_t* data, uint32_t size, uint32_t alphaOffset, uint16_t width,
                         uint16_t height) {
    const uint64_t samples = uint64_t{width} * height;
    const uint64_t streamSize = alphaOffset < size ? size - alphaOffset : 0;
    if (alphaOffset == 0 || streamSize == 0 || samples == 0 ||
        samples > streamSize * deflate_bound::kMostExpansion)
        return nullptr;
    AlphaPlane plane(static_cast<uint8_t*>(std::malloc(samples)));
    if (!plane || CSWFInput::DecompressBuffer(data + alphaOffset, uint32_t(streamSize), plane.get(),
                                              uint32_t(samples)) != samples)
        return nullptr;
    return plane;
}

} // namespace

// The new image goes into the loaded body or into the converted body kept across writes, as
// the converter's replacement does.
unsigned char CHalvane::ReplaceImageData(unsigned short id, unsigned short code,
                                         unsigned char* data, unsigned int size,
                                         unsigned short width, unsigned short height,
                                         unsigned char format, unsigned char colourTableSize,
                                         unsigned int alphaOffset, unsigned char toLoaded,
                                         unsigned short* oldWidth, unsigned short* oldHeight) {
    tag_data_s* image = GetImageTag(id);
    if (!image || !data || size == 0 || !definesImageCharacter(code))
        return 0;
    // The converter writes the JPEG length as the alpha offset and compresses the plane it is
    // given behind the JPEG data.
    AlphaPlane alpha;
    uint32_t alphaSize = 0;
    if (code == tag_code::DefineBitsJPEG3) {
        alpha = inflatedAlpha(data, size, alphaOffset, width, height);
        if (!alpha)
            return 0;
        size = alphaOffset;
        alphaSize = uint32_t{width} * height;
    }
    CImageConverter converter;
    if (jpegTablesTag && jpegTablesTag->body)
        converter.SetJpegTable(jpegTablesTag->body, static_cast<int>(jpegTablesTag->length));
    unsigned short previousWidth = 0, previousHeight = 0;
    const unsigned char replaced = converter.ReplaceImageData(
        image, &previousWidth, &previousHeight, toLoaded, code, data, size, width, height, format,
        colourTableSize, alpha.get(), alphaSize);
    if (oldWidth)
        *oldWidth = previousWidth;
    if (oldHeight)
        *oldHeight = previousHeight;
    if (!replaced)
        return 0;
    if (toLoaded)
        readReplacedImageHeader(image, width, height);
    modified = 1;
    return 1;
}

unsigned char CHalvane::GetImageInfo(FILE* file, char* type, unsigned short* width,
                                     unsigned short* height) {
    int8_t detected = -1;
    // The probe closes the file when it goes.
    CSWFBitmap probe(1, file, 0, &detected, 0, 0);
    if (type)
        *type = static_cast<char>(detected);
    if (width)
        *width = static_cast<unsigned short>(probe.GetWidth());
    if (height)
        *height = static_cast<unsigned short>(probe.GetHeight());
    return detected != -1 && probe.GetWidth() > 0 && probe.GetHeight() > 0;
}

unsigned char CHalvane::ReplaceImage(unsigned short id, FILE* file, unsigned short* width,
                                     unsigned short* height, unsigned char toLoaded,
                                     unsigned char updateShapes) {
    if (!GetImageTag(id)) {
        if (file)
            std::fclose(file);
        return 0;
    }
    int8_t type = -1;
    // The bitmap closes the file when it goes.
    CSWFBitmap bitmap(id, file, 0, &type, 0, 1);
    const auto newWidth = static_cast<unsigned short>(bitmap.GetWidth());
    const auto newHeight = static_cast<unsigned short>(bitmap.GetHeight());
    if (width)
        *width = newWidth;
    if (height)
        *height = newHeight;
    _SwfTag code{};
    uint8_t lossless = 0, format = 0, colourTableSize = 0, hasAlpha = 0;
    int size = 0, alphaOffset = 0;
    uint8_t* data = bitmap.GetBitmapData(&code, &lossless, &format, &colourTableSize, &hasAlpha,
                                         &size, &alphaOffset);
    if (!data || size <= 0)
        return 0;
    unsigned short oldWidth = 0, oldHeight = 0;
    if (!ReplaceImageData(id, code, data, static_cast<unsigned>(size), newWidth, newHeight, format,
                          colourTableSize, static_cast<unsigned>(alphaOffset), toLoaded, &oldWidth,
                          &oldHeight))
        return 0;
    if (updateShapes && (oldWidth != newWidth || oldHeight != newHeight))
        UpdateShapeRect(id, newWidth, newHeight);
    return 1;
}

unsigned char CHalvane::DropReplacedImage(unsigned short id) {
    tag_data_s* image = GetImageTag(id);
    if (!image || !(image->apiFlags & tag_writer::kApiReplacedImage))
        return 0;
    if (TagOwns(image, kTagOwnsConvertedBody))
        halvane::images::ReleaseConvertedImage(image);
    image->flags &= static_cast<uint8_t>(~kTagWriteConverted);
    image->apiFlags &= kApiLowBits;
    return 1;
}

unsigned int CHalvane::ExportResourceToFile(FILE* file, unsigned char, tag_data_s* tag) {
    if (!file || !tag || tag->length == 0 || !tag->body)
        return 0;
    return static_cast<unsigned int>(std::fwrite(tag->body, 1, tag->length, file));
}

// The kind is the tag category of the list to look in; any other kind looks in every tag.
unsigned int CHalvane::ExportResourceToFile(FILE* file, unsigned char kind, unsigned short id) {
    TagVector* list = tags;
    switch (kind) {
    case tag_category::kSprite:
        list = spriteTags;
        break;
    case tag_category::kShape:
        list = shapeTags;
        break;
    case tag_category::kImage:
        list = imageTags;
        break;
    case tag_category::kSound:
        list = soundTags;
        break;
    default:
        break;
    }
    tag_data_s* tag = FindTag(list, id, 0);
    return tag ? ExportResourceToFile(file, kind, tag) : 0;
}
