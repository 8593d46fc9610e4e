// Decoding dispatch: which decoder reads the body of each bitmap tag, and what image type,
// lossless flag and quality it reports.

#include "CImageConverter.h"
#include "CxImageDecoder.h"

#include "image_converter_planes.h"
#include "image_converter_records.h"
#include "media/images/dct/dct_header.h"
#include "records/tag_codes.h"

#include <cstring>

using namespace halvane::images;

namespace {

constexpr uint32_t kImageTypeLossySwf = 101;
constexpr uint32_t kImageTypeLosslessSwf = 102;

// Only the first three bytes are compared; shorter data never matches.
bool startsWith(const uint8_t* data, uint32_t length, const char* magic) {
    return length >= 3 && std::memcmp(data, magic, 3) == 0;
}

} // namespace

// Maps the three magic bytes of a device body to its image type, with 0 for anything unknown. It
// reads three bytes unchecked, so the caller must supply at least that many.
unsigned CImageConverter::GetImageSubType(uint8_t* p) {
    if (!p)
        return 0;
    if (std::memcmp(p, "VYI", 3) == 0 || std::memcmp(p, "VYR", 3) == 0)
        return 22;
    if (std::memcmp(p, "LOL", 3) == 0)
        return 11;
    if (std::memcmp(p, "UCL", 3) == 0)
        return 3;
    return 0;
}

uint8_t CImageConverter::decodeDevice(short code, uint32_t* imageType, uint8_t* quality,
                                      uint8_t* data, uint32_t length, uint16_t* w, uint16_t* h,
                                      uint8_t** r, uint8_t** g, uint8_t** b, uint8_t** a,
                                      uint8_t headerOnly) {
    CxImageDecoder decoder;
    if (code == tag_code::DeviceLosslessImage) {
        // The type is passed through a local unsigned because the lossless decoder takes an
        // unsigned pointer.
        unsigned type = *imageType;
        const uint8_t result = decoder.DecodeKXLosslessImage(data, length, &type, w, h, nullptr, r,
                                                             g, b, a, headerOnly);
        *imageType = type;
        return result;
    }
    // Every device image header is longer than its three magic bytes.
    if (length < 3 || startsWith(data, length, "UCL"))
        return 0;
    *imageType = GetImageSubType(data);
    // The DCT decoder always decodes whole; a caller asking for the size reads it in the header.
    if (headerOnly && !startsWith(data, length, "VYI"))
        return ReadDctImageSize(data, length, w, h) ? 1 : 0;
    return decoder.DecodePixelsOfDCT(data, length, w, h, quality, r, g, b, a, headerOnly);
}

// Null output pointers are redirected to locals, so each decoder can write its results without
// checking.
uint8_t CImageConverter::Decode(short code, uint32_t* imageType, uint8_t* lossless,
                                uint8_t* quality, uint8_t hasId, uint8_t* data, uint32_t length,
                                uint16_t* w, uint16_t* h, uint8_t** r, uint8_t** g, uint8_t** b,
                                uint8_t** a, uint8_t headerOnly, uint8_t) {
    uint32_t unusedType = 0;
    uint8_t unusedFlag = 0;
    uint8_t unusedQuality = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    imageType = imageType ? imageType : &unusedType;
    lossless = lossless ? lossless : &unusedFlag;
    quality = quality ? quality : &unusedQuality;
    w = w ? w : &width;
    h = h ? h : &height;
    // The planes are cleared before any early return, so a caller never sees stale pointers on
    // failure.
    clearPlanePointers(r, g, b, a);
    // A body that carries an id needs at least its 2 id bytes.
    if (!data || (hasId && length < 2))
        return 0;
    switch (code) {
    case tag_code::DefineBits:
    case tag_code::DefineBitsJPEG2:
    case tag_code::DefineBitsJPEG3:
        *imageType = kImageTypeLossySwf;
        *lossless = 0;
        *quality = kNoConvertedQuality;
        // The JPEG decoders always answer 1; a decode that failed reports no size.
        DecodeJPEG(uint16_t(code), hasId, data, length, w, h, r, g, b, a, headerOnly);
        return *w > 0 && *h > 0 ? 1 : 0;
    case tag_code::DefineBitsLossless:
    case tag_code::DefineBitsLossless2:
        *imageType = kImageTypeLosslessSwf;
        *lossless = 1;
        *quality = kNoConvertedQuality;
        return DecodeLossless(code, hasId, data, length, w, h, r, g, b, a, headerOnly);
    case tag_code::DeviceLossyImage:
    case tag_code::DeviceLosslessImage:
        *lossless = code == tag_code::DeviceLosslessImage ? 1 : 0;
        // Device bodies start with a little-endian 16-bit id, which is stored and stripped before
        // decoding.
        if (hasId) {
            m_id = uint16_t(data[0] | data[1] << 8);
            data += 2;
            length -= 2;
        }
        return decodeDevice(code, imageType, quality, data, length, w, h, r, g, b, a, headerOnly);
    default:
        *imageType = 0;
        *lossless = 0;
        return 0;
    }
}

// Decodes the stored converted body under its converted code, or under the original code when none
// is set. The type and quality found are written into the converted fields.
uint8_t CImageConverter::decodeConverted(tag_data_s* rec, uint8_t hasId, uint8_t* lossless,
                                         uint16_t* w, uint16_t* h, uint8_t** r, uint8_t** g,
                                         uint8_t** b, uint8_t** a, uint8_t headerOnly) {
    const uint16_t code = rec->convertedCode ? rec->convertedCode : rec->code;
    return Decode(short(code), &rec->convertedType, lossless, &rec->convertedQuality, hasId,
                  rec->convertedBody, rec->convertedLength, w, h, r, g, b, a, headerOnly, 0);
}

// A loaded body always starts with an id. A converted body carries one only when the record has no
// separate prefix.
uint8_t CImageConverter::Decode(tag_data_s* rec, uint8_t fromLoaded, uint8_t* lossless, uint16_t* w,
                                uint16_t* h, uint8_t** r, uint8_t** g, uint8_t** b, uint8_t** a,
                                uint8_t headerOnly, uint8_t ignored) {
    if (fromLoaded)
        return Decode(short(rec->code), &rec->mediaType, lossless, &rec->quality, 1, rec->body,
                      rec->length, w, h, r, g, b, a, headerOnly, ignored);
    return decodeConverted(rec, rec->prefix ? 0 : 1, lossless, w, h, r, g, b, a, headerOnly);
}

// Held planes are returned as they are unless redecode is set, which frees them and decodes again.
uint8_t CImageConverter::Decode(tag_data_s* rec, uint8_t* lossless, uint8_t headerOnly,
                                uint8_t redecode) {
    if (m_red) {
        if (!redecode)
            return 1;
        FreeImageData();
    }
    // Records flagged to write their conversion decode that form. Its body holds the id itself
    // when the prefix is shorter than 2 bytes.
    if (rec->flags & kTagWriteConverted) {
        const uint8_t decoded =
            decodeConverted(rec, rec->prefixLength < 2 ? 1 : 0, lossless, &m_width, &m_height,
                            &m_red, &m_green, &m_blue, &m_alpha, headerOnly);
        notePlaneSize();
        return decoded;
    }
    const uint8_t decoded = Decode(rec, 1, lossless, &m_width, &m_height, &m_red, &m_green, &m_blue,
                                   &m_alpha, headerOnly, 0);
    notePlaneSize();
    // Only a decode of the loaded image records the original size.
    if (decoded)
        SetOrgImageInfo(m_width, m_height);
    return decoded;
}

// Reads the id and size from a tag's header into the member fields. The JPEG case returns
// DecodeJPEG's answer, which is always 1; every other case returns 0.
uint8_t CImageConverter::ParseImageTagHeader(tag_data_s* rec) {
    if (!rec->body)
        return 0;
    switch (rec->code) {
    case tag_code::DefineBits:
    case tag_code::DefineBitsJPEG2:
    case tag_code::DefineBitsJPEG3:
        return DecodeJPEG(rec, &m_width, &m_height, nullptr, nullptr, nullptr, nullptr, 1);
    case tag_code::DefineBitsLossless:
    case tag_code::DefineBitsLossless2:
        SetInputBufferPtr(rec->body, rec->body + rec->length);
        m_id = GetWord();
        GetByte();
        m_width = GetWord();
        // A lossless body starts with the id, one format byte, then width and height.
        m_height = GetWord();
        return 0;
    case tag_code::DeviceLossyImage2:
    case tag_code::DeviceLossyImage:
    case tag_code::DeviceLosslessImage:
    case tag_code::DeviceLosslessImage2: {
        uint8_t format = 0;
        uint8_t colourTableSize = 0;
        unsigned subHeaderSize = 0;
        unsigned alphaOffset = 0;
        SetInputBufferPtr(rec->body, rec->body + rec->length);
        m_id = ParseBitmapTagHeader(rec, rec->code, &m_width, &m_height, &format, &colourTableSize,
                                    &subHeaderSize, &alphaOffset);
        return 0;
    }
    default:
        return 0;
    }
}
