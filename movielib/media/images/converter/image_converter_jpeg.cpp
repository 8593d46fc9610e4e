// The JPEG bodies of SWF bitmap tags: DefineBits (6, with the movie's JPEGTables),
// DefineBitsJPEG2 (21) and DefineBitsJPEG3 (35, JPEG data followed by a zlib alpha plane).

#include "CImageConverter.h"

#include "image_converter_planes.h"
#include "media/images/jpeg/jpeg_glue.h"
#include "records/tag_codes.h"

#include <cstring>
#include <limits>

using namespace halvane::images;

namespace {

void clearSize(uint16_t* w, uint16_t* h) {
    if (w)
        *w = 0;
    if (h)
        *h = 0;
}

} // namespace

// Reads the optional id and, for JPEG3, the 32-bit offset of the alpha stream, then decodes the
// rest. Null data or a length above int's range returns 1 with a zero size.
uint8_t CImageConverter::DecodeJPEG(uint16_t code, uint8_t hasId, uint8_t* data, uint32_t length,
                                    uint16_t* w, uint16_t* h, uint8_t** r, uint8_t** g, uint8_t** b,
                                    uint8_t** a, uint8_t headerOnly) {
    clearSize(w, h);
    clearPlanePointers(r, g, b, a);
    if (!data || length > unsigned(std::numeric_limits<int>::max()))
        return 1;
    SetInputBufferPtr(data, data + length);
    if (hasId)
        m_id = GetWord();
    const unsigned alphaOffset = code == tag_code::DefineBitsJPEG3 ? GetDWord() : 0;
    uint8_t* jpeg = GetInputBufferCurPtr();
    return DecodeJPEG(code, 0, w, h, jpeg, GetRemainBytes(), r, g, b, a, headerOnly, alphaOffset);
}

uint8_t CImageConverter::DecodeJPEG(uint16_t code, uint8_t, uint16_t* w, uint16_t* h, uint8_t* jpeg,
                                    int length, uint8_t** r, uint8_t** g, uint8_t** b, uint8_t** a,
                                    uint8_t headerOnly, unsigned alphaOffset) {
    clearSize(w, h);
    clearPlanePointers(r, g, b, a);
    // The alpha offset is the length of the JPEG part; past the data there is no JPEG part.
    if (!jpeg || length <= 0 || alphaOffset > unsigned(length))
        return 1;
    jpeg::SwapLeadingEoiSoi(jpeg, size_t(length));
    // With an alpha offset, the JPEG part ends there and the remaining bytes are the zlib alpha
    // stream.
    jpeg::JpegInput input{nullptr, 0, jpeg, alphaOffset ? alphaOffset : size_t(length)};
    // Only DefineBits takes the movie's shared tables, and only when some are stored.
    if (code == tag_code::DefineBits && m_jpegTable && m_jpegTableSize > 0) {
        input.tables = m_jpegTable;
        input.tablesSize = size_t(m_jpegTableSize);
    }
    PlaneSet planes;
    uint16_t width = 0;
    uint16_t height = 0;
    if (!jpeg::DecodeJpeg(input, headerOnly != 0, &width, &height, &planes))
        return 1;
    if (!headerOnly && alphaOffset) {
        // Samples the zlib stream does not reach stay opaque. A plane that cannot be made fails
        // the decode (it reports no size) rather than give an opaque image.
        const size_t samples = size_t(width) * height;
        planes.alpha = allocateZeroed(samples);
        if (!planes.alpha)
            return 1;
        std::memset(planes.alpha.get(), 255, samples);
        if (!inflateIntoPlane(jpeg + alphaOffset, unsigned(length) - alphaOffset,
                              planes.alpha.get(), unsigned(samples)))
            return 1;
    }
    if (w)
        *w = width;
    if (h)
        *h = height;
    // A header-only call reports the size through w and h but leaves the member size and the
    // planes untouched.
    if (headerOnly)
        return 1;
    m_width = width;
    m_height = height;
    // handOver passes the plane buffers to the caller's pointers.
    planes.handOver(r, g, b, a);
    return 1;
}

uint8_t CImageConverter::DecodeJPEG(tag_data_s* rec, uint16_t* w, uint16_t* h, uint8_t** r,
                                    uint8_t** g, uint8_t** b, uint8_t** a, uint8_t headerOnly) {
    return DecodeJPEG(rec->code, 1, rec->body, rec->length, w, h, r, g, b, a, headerOnly);
}

// Returns the tag's id and reads the size with a header-only decode, using the caller's tables
// instead of the stored ones. For JPEG3 the alpha offset is skipped and everything after it is
// given to the decoder.
uint16_t CImageConverter::ScanJpegHeader(tag_data_s* rec, uint16_t* w, uint16_t* h, uint8_t* table,
                                         unsigned tableSize) {
    clearSize(w, h);
    if (!rec->body)
        return 0;
    SetInputBufferPtr(rec->body, rec->body + rec->length);
    const uint16_t id = GetWord();
    if (rec->code == tag_code::DefineBitsJPEG3)
        GetDWord();
    uint8_t* jpeg = GetInputBufferCurPtr();
    const size_t length = size_t(GetRemainBytes());
    jpeg::SwapLeadingEoiSoi(jpeg, length);
    jpeg::JpegInput input{nullptr, 0, jpeg, length};
    if (rec->code == tag_code::DefineBits && table && tableSize > 0) {
        input.tables = table;
        input.tablesSize = tableSize;
    }
    PlaneSet unused;
    uint16_t width = 0;
    uint16_t height = 0;
    // The result is ignored: a failed parse leaves width and height at zero, and that is what the
    // caller receives.
    jpeg::DecodeJpeg(input, true, &width, &height, &unused);
    if (w)
        *w = width;
    if (h)
        *h = height;
    return id;
}
