// Conversion of a decoded bitmap record: the target choice and the encodings that store the
// converted body (QXF lossless device images, SWF JPEG and SWF lossless bodies).

#include "CImageConverter.h"

#include "image_converter_planes.h"
#include "image_converter_records.h"
#include "media/images/jpeg/jpeg_glue.h"
#include "media/images/lossless/lossless_encoder.h"
#include "records/tag_codes.h"

#include <zlib.h>

#include <cstring>
#include <limits>

using namespace halvane::images;

namespace {

// Bits of the output encode-type mask that the converter reads itself.
constexpr uint8_t kMaskKeepOnlySmaller = 0x04; // keep an SWF result only when it is smaller
constexpr uint8_t kMaskForce = 0x08;           // convert even when the type already matches

// The format byte that opens a lossless body, SWF's 32-bit-per-pixel layout, chosen because the
// pixels are packed four bytes each.
constexpr uint8_t kSwfLosslessFormat32 = 5;
// One format byte plus two 16-bit sizes, so the zlib data starts at offset 5 of the body.
constexpr uint32_t kSwfLosslessHeader = 5; // format, width, height

// zlib into a buffer that always suffices, so that even a one-sample alpha plane compresses.
MallocBlock compressWhole(const uint8_t* data, size_t length, uint32_t* compressedSize) {
    *compressedSize = 0;
    // Both the input length and the bound are passed on as unsigned, so a size wider than that
    // returns null with a zero compressed size.
    if (length > std::numeric_limits<unsigned>::max())
        return nullptr;
    // compressBound is zlib's worst-case output size, so the buffer cannot be too small even for
    // data that grows when compressed.
    const uLong bound = compressBound(uLong(length));
    if (bound > std::numeric_limits<unsigned>::max())
        return nullptr;
    MallocBlock buffer(static_cast<uint8_t*>(std::malloc(bound)));
    if (!buffer)
        return nullptr;
    *compressedSize =
        CSWFInput::CompressBuffer(data, unsigned(length), buffer.get(), unsigned(bound));
    // A zero size from CompressBuffer counts as failure: the buffer is freed and null is returned.
    return *compressedSize ? std::move(buffer) : nullptr;
}

// This is true only when the mask asks to keep smaller results and the prefix plus the converted
// body is not below the stored length. For example, a prefix of 2, a converted body of 998 and a
// stored length of 1000 give 1000 >= 1000, so the conversion is dropped.
bool notSmaller(const tag_data_s* rec, uint8_t encodeTypeMask, uint64_t convertedLength) {
    return (encodeTypeMask & kMaskKeepOnlySmaller) &&
           uint64_t{rec->prefixLength} + convertedLength >= rec->length;
}

} // namespace

// Encodes the held planes into a device lossless body of the chosen target type. When the encoder
// produces no output, nothing is stored and the record's current converted length is returned.
unsigned CImageConverter::encodeLosslessDevice(tag_data_s* rec, unsigned target, uint8_t kind) {
    VyLosslessEncoder encoder(m_red, m_green, m_blue, m_alpha, m_width, m_height, kind,
                              int(target));
    encoder.Encode();
    if (encoder.outputSize() > 0) {
        const uint32_t size = uint32_t(encoder.outputSize());
        StoreConvertedImage(rec, encoder.takeOutput(), size, tag_code::DeviceLosslessImage);
        // Only an unset paired code is filled in, so a pairing chosen earlier is kept.
        if (rec->pairedCode == 0)
            rec->pairedCode = tag_code::DeviceLosslessReference;
    }
    return rec->convertedLength;
}

unsigned CImageConverter::encodeJpeg(tag_data_s* rec, uint16_t consideredCode, int quality,
                                     uint8_t encodeTypeMask) {
    // A JPEG of this quality is re-encoded only when forced.
    if (!(encodeTypeMask & kMaskForce) && m_quality == quality && !m_sourceLossless &&
        IsSwfCode(consideredCode))
        return rec->convertedLength;
    uint8_t* pixelData = nullptr;
    uint32_t pixelSize = 0;
    // Red, green and blue are packed three samples per pixel without alpha, since alpha travels
    // separately as zlib. If packing fails, the record is left as it is.
    if (!GetBitmapPixels(m_red, m_green, m_blue, nullptr, 3, &pixelData, &pixelSize))
        return rec->convertedLength;
    // MallocBlock owns each buffer from here on, so every early return frees what was allocated.
    MallocBlock pixels(pixelData);
    uint32_t alphaSize = 0;
    MallocBlock alpha;
    if (m_alpha) {
        // An alpha plane that cannot be compressed fails the image rather than drop its alpha.
        alpha = compressWhole(m_alpha, size_t(m_width) * m_height, &alphaSize);
        if (!alpha) {
            DropConversion(rec);
            return 0;
        }
    }
    uint8_t* jpegData = nullptr;
    uint32_t jpegSize = 0;
    // The encoder's result is not checked here; a null output is caught by the test below and
    // drops the conversion.
    EncodeJpegToMemory(pixels.get(), m_width, m_height, quality, &jpegData, &jpegSize);
    MallocBlock jpeg(jpegData);
    // A JPEG3 body is u32 JPEG size, the JPEG data and the zlib alpha plane.
    const uint64_t convertedLength = alpha ? uint64_t{4} + jpegSize + alphaSize : jpegSize;
    // The length is stored as uint32, so a larger total is dropped instead of truncated.
    if (!jpeg || notSmaller(rec, encodeTypeMask, convertedLength) ||
        convertedLength > std::numeric_limits<uint32_t>::max()) {
        DropConversion(rec);
        return 0;
    }
    if (alpha) {
        MallocBlock body(static_cast<uint8_t*>(std::malloc(size_t(convertedLength))));
        if (!body) {
            DropConversion(rec);
            return 0;
        }
        WriteLE32(body.get(), jpegSize);
        std::memcpy(body.get() + 4, jpeg.get(), jpegSize);
        std::memcpy(body.get() + 4 + jpegSize, alpha.get(), alphaSize);
        // release() hands the body to the record, so the block no longer frees it.
        StoreConvertedImage(rec, body.release(), uint32_t(convertedLength),
                            tag_code::DefineBitsJPEG3);
        // The part length is the JPEG size, which is also the alpha offset that a JPEG3 decode
        // reads back.
        rec->convertedPartLength = jpegSize;
    } else {
        StoreConvertedImage(rec, jpeg.release(), jpegSize, tag_code::DefineBitsJPEG2);
    }
    // Remembering the quality lets the check at the top of encodeJpeg skip a later call at the
    // same quality.
    m_quality = uint8_t(quality);
    rec->convertedQuality = uint8_t(quality);
    return rec->convertedLength;
}

// Encodes all four planes as a zlib-compressed lossless SWF body. A source that is already
// lossless SWF is skipped unless the force bit is set.
unsigned CImageConverter::encodeSwfLossless(tag_data_s* rec, uint16_t consideredCode,
                                            uint8_t encodeTypeMask) {
    if (!(encodeTypeMask & kMaskForce) && m_sourceLossless && IsSwfCode(consideredCode))
        return rec->convertedLength;
    uint8_t* pixelData = nullptr;
    uint32_t pixelSize = 0;
    if (!GetBitmapPixels(m_red, m_green, m_blue, m_alpha, 4, &pixelData, &pixelSize))
        return rec->convertedLength;
    MallocBlock pixels(pixelData);
    uint32_t compressedSize = 0;
    MallocBlock compressed = compressWhole(pixels.get(), pixelSize, &compressedSize);
    const uint64_t convertedLength = uint64_t{kSwfLosslessHeader} + compressedSize;
    // Without zlib data the header alone would make a corrupt bitmap.
    MallocBlock body;
    // A body is allocated only when compression succeeded, the size test passes and the total fits
    // in uint32; otherwise the conversion is dropped.
    if (compressed && !notSmaller(rec, encodeTypeMask, compressedSize) &&
        convertedLength <= std::numeric_limits<uint32_t>::max())
        body.reset(static_cast<uint8_t*>(std::malloc(size_t(convertedLength))));
    if (!body) {
        DropConversion(rec);
        return 0;
    }
    body[0] = kSwfLosslessFormat32;
    WriteLE16(&body[1], m_width);
    WriteLE16(&body[3], m_height);
    std::memcpy(&body[kSwfLosslessHeader], compressed.get(), compressedSize);
    // The alpha-carrying tag code is chosen whenever an alpha plane is held.
    StoreConvertedImage(rec, body.release(), uint32_t(convertedLength),
                        m_alpha ? tag_code::DefineBitsLossless2 : tag_code::DefineBitsLossless);
    return rec->convertedLength;
}

// Planes are decoded only when none are held, so planes left over from an earlier call are reused.
// The size is noted even after a failed decode.
bool CImageConverter::planesToConvert(tag_data_s* rec, uint8_t fromLoaded) {
    if (!m_red) {
        const uint8_t decoded = Decode(rec, fromLoaded, &m_sourceLossless, &m_width, &m_height,
                                       &m_red, &m_green, &m_blue, &m_alpha, 0, 0);
        notePlaneSize();
        if (!decoded)
            return false;
    }
    // Planes held at another size than width and height say would be encoded past their end.
    return holdsPlanesOfItsSize();
}

unsigned CImageConverter::Convert(tag_data_s* rec, uint8_t fromLoaded, uint8_t toQXF,
                                  uint8_t version, int quality, uint8_t encodeTypeMask,
                                  unsigned fallbackType, uint8_t imageType) {
    // Negative qualities are clamped to 0 so that they compare and store as a uint8_t.
    if (quality < 0)
        quality = 0;
    if (!planesToConvert(rec, fromLoaded))
        return 0;
    uint16_t consideredCode = 0;
    uint16_t pairCode = 0;
    uint8_t kind = 0;
    unsigned target = 0;
    // GetNewImageFormat picks the target type; a zero answer falls back to the caller's type.
    GetNewImageFormat(rec, int8_t(toQXF), version, encodeTypeMask, fromLoaded, imageType,
                      &consideredCode, &pairCode, &kind, &target);
    if (target == 0)
        target = fallbackType;
    // Unless forced, a call returns 0 when the loaded image already has the target type and
    // quality, and 1 when the stored conversion already does.
    if (!(encodeTypeMask & kMaskForce)) {
        if (rec->mediaType == target && rec->quality == quality)
            return 0;
        if (rec->convertedType == target && rec->convertedQuality == quality)
            return 1;
    }
    // The old conversion is discarded and a 2-byte header is set up first; a null prefix means
    // that allocation failed.
    ReleaseConvertedImage(rec);
    ReAllocConvertedImageHeader(rec, 2);
    if (!rec->prefix)
        return 0;
    // Type and quality are recorded before encoding, since each encoder may still drop the
    // conversion.
    rec->convertedQuality = uint8_t(quality);
    rec->convertedType = target;
    // 1–4 and 11 are device lossless types, 21–22 device lossy, 101 SWF JPEG and 102 SWF lossless,
    // the same numbers the decoders report.
    switch (target) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 11:
        return encodeLosslessDevice(rec, target, kind);
    case 21:
    case 22:
        return encodeLossyDevice(rec, target, quality);
    case 101:
        return encodeJpeg(rec, consideredCode, quality, encodeTypeMask);
    case 102:
        return encodeSwfLossless(rec, consideredCode, encodeTypeMask);
    // An unknown target leaves no converted type or quality behind.
    default:
        rec->convertedType = 0;
        rec->convertedQuality = kNoConvertedQuality;
        return rec->convertedLength;
    }
}
