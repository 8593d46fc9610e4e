// New image data for a bitmap record from the document's image interface: as the record's
// loaded body, or as its converted body kept across writes.

#include "CImageConverter.h"

#include "image_converter_planes.h"
#include "image_converter_records.h"
#include "records/tag_codes.h"

#include <zlib.h>

#include <cstring>
#include <limits>

using namespace halvane::images;

namespace {

// Only this lossless format carries the extra byte giving the colour table size.
constexpr uint8_t kColourMappedFormat = 3;

// Returns the zlib-compressed alpha with its length, or null and 0 when there is no alpha,
// compressBound exceeds unsigned, malloc fails or compression yields nothing.
MallocBlock compressAlpha(const uint8_t* alpha, uint32_t alphaSize, uint32_t* compressedSize) {
    *compressedSize = 0;
    if (!alpha || alphaSize == 0)
        return nullptr;
    const uLong bound = compressBound(alphaSize);
    if (bound > std::numeric_limits<unsigned>::max())
        return nullptr;
    MallocBlock buffer(static_cast<uint8_t*>(std::malloc(bound)));
    if (buffer)
        *compressedSize =
            CSWFInput::CompressBuffer(alpha, alphaSize, buffer.get(), unsigned(bound));
    return *compressedSize ? std::move(buffer) : nullptr;
}

// Bytes of the new body after the character id; 0 for a code that holds no image.
uint64_t payloadLength(uint16_t code, uint32_t size, uint8_t format, uint32_t alphaSize) {
    // Lossless bodies add a format byte and two 16-bit sides (5 bytes) plus the table-size byte
    // for format 3, so format 3 with 1000 bytes of data gives 1006; DefineBitsJPEG3 adds a 4-byte
    // JPEG length and the compressed alpha.
    switch (code) {
    case tag_code::JPEGTables:
    case tag_code::DefineBitsJPEG2:
        return size;
    case tag_code::DefineBitsLossless:
    case tag_code::DefineBitsLossless2:
        return uint64_t{size} + 5 + (format == kColourMappedFormat ? 1 : 0);
    case tag_code::DefineBitsJPEG3:
        return uint64_t{size} + 4 + alphaSize;
    default:
        return 0;
    }
}

struct NewImage {
    uint16_t code;
    const uint8_t* data;
    uint32_t size;
    uint32_t width;
    uint32_t height;
    uint8_t format;
    uint8_t colourTableSize;
    const uint8_t* alpha;
    uint32_t alphaSize;
};

// out must hold payloadLength bytes; the fields are little-endian, and the alpha, set only for
// DefineBitsJPEG3, follows the image data.
void writePayload(uint8_t* out, const NewImage& image) {
    if (image.code == tag_code::DefineBitsJPEG3) {
        WriteLE32(out, image.size);
        out += 4;
    } else if (image.code == tag_code::DefineBitsLossless ||
               image.code == tag_code::DefineBitsLossless2) {
        *out++ = image.format;
        WriteLE16(out, image.width);
        WriteLE16(out + 2, image.height);
        out += 4;
        if (image.format == kColourMappedFormat)
            *out++ = image.colourTableSize;
    }
    std::memcpy(out, image.data, image.size);
    if (image.alpha)
        std::memcpy(out + image.size, image.alpha, image.alphaSize);
}

} // namespace

// Also refreshes m_id from the old body, which ReplaceImageData writes into the new body or
// prefix; rec->body must be non-null.
void CImageConverter::readReplacedImageSize(tag_data_s* rec, uint16_t* w, uint16_t* h) {
    *w = 0;
    *h = 0;
    switch (rec->code) {
    case tag_code::DefineBits:
    case tag_code::DefineBitsJPEG2:
    case tag_code::DefineBitsJPEG3:
        m_id = ScanJpegHeader(rec, w, h, m_jpegTable, unsigned(m_jpegTableSize));
        return;
    case tag_code::DefineBitsLossless:
    case tag_code::DefineBitsLossless2: {
        uint8_t format = 0;
        uint8_t colourTableSize = 0;
        unsigned subHeaderSize = 0;
        unsigned alphaOffset = 0;
        SetInputBufferPtr(rec->body, rec->body + rec->length);
        m_id = ParseBitmapTagHeader(rec, rec->code, w, h, &format, &colourTableSize, &subHeaderSize,
                                    &alphaOffset);
        return;
    }
    default:
        SetInputBufferPtr(rec->body, rec->body + rec->length);
        m_id = GetWord();
        return;
    }
}

// With toLoaded the new body, id first, replaces the loaded body and code; otherwise it becomes
// the converted body, with the id in a 2-byte prefix, kept across writes. Returns 1 on success.
uint8_t CImageConverter::ReplaceImageData(tag_data_s* rec, uint16_t* w, uint16_t* h,
                                          uint8_t toLoaded, uint16_t newCode, uint8_t* data,
                                          uint32_t size, uint32_t width, uint32_t height,
                                          uint8_t format, uint8_t colourTableSize, uint8_t* alpha,
                                          uint32_t alphaSize) {
    if (size == 0 || !data)
        return 0;
    uint16_t oldWidth = 0;
    uint16_t oldHeight = 0;
    // Without a loaded body the old size stays 0 x 0 and m_id keeps its previous value.
    if (rec->body)
        readReplacedImageSize(rec, &oldWidth, &oldHeight);
    if (w)
        *w = oldWidth;
    if (h)
        *h = oldHeight;
    uint32_t compressedAlphaSize = 0;
    MallocBlock compressedAlpha;
    if (newCode == tag_code::DefineBitsJPEG3)
        compressedAlpha = compressAlpha(alpha, alphaSize, &compressedAlphaSize);
    const uint64_t payload = payloadLength(newCode, size, format, compressedAlphaSize);
    // A JPEGTables body has no character id.
    const uint32_t idBytes = toLoaded && newCode != tag_code::JPEGTables ? 2 : 0;
    // A zero payload means newCode holds no image; the bound keeps bodyLength and its extra zero
    // byte within 32 bits.
    if (payload == 0 || payload + idBytes >= std::numeric_limits<uint32_t>::max())
        return 0;
    const uint32_t bodyLength = uint32_t(payload) + idBytes;
    // One zero byte past the end, as every body the record layer lends out.
    MallocBlock body = allocateZeroed(size_t(bodyLength) + 1);
    if (!body)
        return 0;
    if (idBytes)
        WriteLE16(body.get(), m_id);
    const NewImage image{newCode,
                         data,
                         size,
                         width,
                         height,
                         format,
                         colourTableSize,
                         compressedAlpha.get(),
                         compressedAlphaSize};
    writePayload(body.get() + idBytes, image);
    // Taking the new body as loaded also drops the converted mark and resets mediaType, so the
    // record no longer counts as converted.
    if (toLoaded) {
        TagTakeBody(rec, body.release(), bodyLength);
        rec->code = newCode;
        rec->flags &= uint8_t(~kTagWriteConverted);
        rec->mediaType = 0;
        return 1;
    }
    // Any earlier converted body goes first, resetting its code, quality and mark before the new
    // one is stored.
    ReleaseConvertedImage(rec);
    if (newCode == tag_code::JPEGTables) {
        ReleaseConvertedPrefix(rec);
    } else {
        // If this allocation fails, 0 is returned after the earlier converted image was already
        // released.
        MallocBlock prefix = allocateZeroed(2);
        if (!prefix)
            return 0;
        WriteLE16(prefix.get(), m_id);
        TagTakePrefix(rec, prefix.release(), 2);
    }
    StoreConvertedImage(rec, body.release(), bodyLength, newCode);
    rec->convertedType = 0;
    // Marks the record as replaced through the image interface and its converted body as kept.
    rec->apiFlags |= tag_writer::kApiReplacedImage | tag_writer::kApiKeepConverted;
    return 1;
}
