// CImageConverter: construction, settings, the planes it holds and their release.

#include "CImageConverter.h"

#include "image_converter_pixels.h"
#include "image_converter_planes.h"
#include "image_converter_records.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

using namespace halvane::images;

namespace {

// Nulling after free lets every release run again harmlessly and shows holdsPlanesOfItsSize that
// the plane is gone.
void freePlane(uint8_t*& plane) {
    std::free(plane);
    plane = nullptr;
}

} // namespace

CImageConverter::CImageConverter()
    : m_jpegTable(nullptr), m_jpegTableSize(0), m_quality(100), m_sourceLossless(0), m_id(0),
      m_width(0), m_height(0), m_orgWidth(0), m_orgHeight(0), m_patternWidth(0), m_patternHeight(0),
      m_red(nullptr), m_green(nullptr), m_blue(nullptr), m_alpha(nullptr), m_patternRed(nullptr),
      m_patternGreen(nullptr), m_patternBlue(nullptr), m_patternAlpha(nullptr),
      m_pixelBuffer(nullptr), m_planeWidth(0), m_planeHeight(0) {}

CImageConverter::~CImageConverter() {
    FreeImageData();
}

// Keeps the new quality but drops all planes, patterns and the pixel block; m_width and m_height
// stay as they were.
void CImageConverter::Clear(uint8_t quality) {
    m_quality = quality;
    FreeImageData();
}

void CImageConverter::FreeImagePixels() {
    freePlane(m_red);
    freePlane(m_green);
    freePlane(m_blue);
    freePlane(m_alpha);
    notePlaneSize();
}

// Must follow every change of the planes: holdsPlanesOfItsSize compares this recorded size with
// m_width and m_height, and null planes record 0 x 0.
void CImageConverter::notePlaneSize() {
    m_planeWidth = m_red ? m_width : 0;
    m_planeHeight = m_red ? m_height : 0;
}

bool CImageConverter::holdsPlanesOfItsSize() const {
    return m_red && m_green && m_blue && m_width == m_planeWidth && m_height == m_planeHeight;
}

void CImageConverter::FreeImagePatterns() {
    freePlane(m_patternRed);
    freePlane(m_patternGreen);
    freePlane(m_patternBlue);
    freePlane(m_patternAlpha);
}

void CImageConverter::FreeImageData() {
    FreeImagePixels();
    FreeImagePatterns();
    FreePixelBlock(m_pixelBuffer);
}

// Packs the caller's planes, each of m_width x m_height samples, into a malloc block the caller
// frees: alpha, red, green, blue per pixel at 4 bytes (alpha 0 without a plane), or red, green,
// blue at 3; 2 x 2 at 4 bytes gives 16 bytes.
uint8_t CImageConverter::GetBitmapPixels(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a,
                                         uint8_t bytesPerPixel, uint8_t** pixels, uint32_t* size) {
    *pixels = nullptr;
    *size = 0;
    const uint64_t count = uint64_t{m_width} * m_height;
    const uint64_t bytes = count * bytesPerPixel;
    // 65535 x 65535 x 4 does not fit the 32-bit size.
    if (!r || !g || !b || (bytesPerPixel != 3 && bytesPerPixel != 4) || bytes == 0 ||
        bytes > std::numeric_limits<uint32_t>::max())
        return 0;
    auto* out = static_cast<uint8_t*>(std::malloc(size_t(bytes)));
    if (!out)
        return 0;
    uint8_t* p = out;
    for (size_t i = 0; i < count; ++i) {
        if (bytesPerPixel == 4)
            *p++ = a ? a[i] : 0;
        *p++ = r[i];
        *p++ = g[i];
        *p++ = b[i];
    }
    *pixels = out;
    *size = uint32_t(bytes);
    return 1;
}

// Swaps the prefix for n zeroed bytes (one when n is 0) seeded from the start of the loaded body,
// so n = 2 takes the character id; a failed allocation leaves no prefix.
void CImageConverter::ReAllocConvertedImageHeader(tag_data_s* rec, unsigned n) {
    ReleaseConvertedPrefix(rec);
    auto* prefix = static_cast<uint8_t*>(std::calloc(std::max(n, 1u), 1));
    if (!prefix)
        return;
    if (rec->body)
        std::memcpy(prefix, rec->body, std::min<size_t>(n, rec->length));
    TagTakePrefix(rec, prefix, n);
}
