// 32-bit device-independent bitmaps of the converter's planes and their drawing into a device
// context, fitted to a rectangle.
#include "CImageConverter.h"

#include "image_converter_pixels.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace halvane::images;

namespace {

// The header of a bottom-first 32-bit bitmap of width x height.
BITMAPINFO bitmapInfoOf(int width, int height) {
    // A positive biHeight marks the bitmap bottom-up; biSizeImage is width x height x 4, so 100 x
    // 50 gives 20000 bytes.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = uint32_t(width) * uint32_t(height) * 4;
    return info;
}

// Bottom row first, blue, green, red, alpha (255 without an alpha plane).
void fillBitmap(uint8_t* buf, int width, int height, const uint8_t* r, const uint8_t* g,
                const uint8_t* b, const uint8_t* a) {
    // Plane row y lands in buffer row height - 1 - y, so with height 3 plane row 0 goes to the
    // last row in memory; 32-bit rows need no padding.
    for (int y = 0; y < height; ++y) {
        uint8_t* row = buf + size_t(height - 1 - y) * size_t(width) * 4;
        const size_t first = size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const size_t i = first + size_t(x);
            row[4 * x] = b[i];
            row[4 * x + 1] = g[i];
            row[4 * x + 2] = r[i];
            row[4 * x + 3] = a ? a[i] : 255;
        }
    }
}

struct DrawnArea {
    int x, y, width, height;
};

// Where the bitmap lands in the rectangle: reduced to fit when it is larger, enlarged or kept
// at its own size when smaller, by the two flags; centred unless it fits exactly.
DrawnArea fit(int imageWidth, int imageHeight, int x, int y, int cx, int cy, int keepAspect,
              int fitSmaller) {
    // f is the larger side ratio, above 1 when the image overflows the rectangle. 200 x 100 in 100
    // x 100 gives f = 2; with keepAspect it is drawn 100 x 50, moved down 25.
    const double f = std::max(double(imageWidth) / cx, double(imageHeight) / cy);
    DrawnArea area{x, y, cx, cy};
    // A larger image keeps its aspect only with keepAspect, else it is stretched to the whole
    // rectangle; a smaller one is scaled up with both flags, kept at its own size without
    // fitSmaller, and stretched with fitSmaller alone.
    const bool scaleKeepingAspect = f > 1 ? keepAspect : keepAspect && fitSmaller;
    if (f != 1 && scaleKeepingAspect) {
        area.width = int(imageWidth / f);
        area.height = int(imageHeight / f);
    } else if (f < 1 && !fitSmaller) {
        area.width = imageWidth;
        area.height = imageHeight;
    }
    if (f != 1) {
        area.x += int((cx - area.width) * 0.5);
        area.y += int((cy - area.height) * 0.5);
    }
    return area;
}

} // namespace

// Fills buf with the planes as a bottom-up 32-bit bitmap; size must equal m_width x m_height x 4
// exactly. bi is zeroed first, so a refusal leaves an empty header.
uint8_t* CImageConverter::GetBitmapPixelBuffer(uint8_t* buf, unsigned size, BITMAPINFO* bi,
                                               uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) {
    if (bi)
        *bi = BITMAPINFO{};
    const uint64_t expected = uint64_t(m_width) * m_height * 4;
    if (!buf || !bi || !r || !g || !b || size == 0 || size != expected)
        return nullptr;
    fillBitmap(buf, m_width, m_height, r, g, b, a);
    *bi = bitmapInfoOf(m_width, m_height);
    return buf;
}

// The held planes are used only when they were made for the current size.
uint8_t* CImageConverter::GetBitmapPixelBuffer(uint8_t* buf, unsigned size, BITMAPINFO* bi) {
    if (!holdsPlanesOfItsSize()) {
        if (bi)
            *bi = BITMAPINFO{};
        return nullptr;
    }
    return GetBitmapPixelBuffer(buf, size, bi, m_red, m_green, m_blue, m_alpha);
}

uint8_t* CImageConverter::GetBitmapPixelBuffer(BITMAPINFO* bi) {
    uint8_t* pixels = GetBitmapPixelBuffer();
    if (pixels && bi)
        *bi = *PixelBlockInfo(pixels);
    else if (bi)
        *bi = BITMAPINFO{};
    return pixels;
}

// Rebuilds the converter-owned block on each call, freeing the old one first, so earlier pointers
// become invalid; yields null and holds no block when the size is 0 or past 32 bits, the planes
// mismatch, or allocation fails.
uint8_t* CImageConverter::GetBitmapPixelBuffer() {
    const uint64_t size = uint64_t(m_width) * m_height * 4;
    FreePixelBlock(m_pixelBuffer);
    if (size == 0 || size > std::numeric_limits<uint32_t>::max() || !holdsPlanesOfItsSize())
        return nullptr;
    m_pixelBuffer = AllocPixelBlock(size_t(size));
    // The header is written into the block's own front, which keeps it matched to these pixels.
    if (m_pixelBuffer &&
        !GetBitmapPixelBuffer(m_pixelBuffer, unsigned(size), PixelBlockInfo(m_pixelBuffer)))
        FreePixelBlock(m_pixelBuffer);
    return m_pixelBuffer;
}

// On success the filled block is kept, so the ReDraw overload without pixels can repaint it; on
// any failure it is freed, and that ReDraw then returns 0.
uint8_t CImageConverter::Draw(HDC dc, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a, int x, int y,
                              int cx, int cy, int keepAspect, int fitSmaller) {
    const uint64_t size = uint64_t(m_width) * m_height * 4;
    if (!dc || size == 0 || size > std::numeric_limits<uint32_t>::max() || !r || !g || !b)
        return 0;
    FreePixelBlock(m_pixelBuffer);
    m_pixelBuffer = AllocPixelBlock(size_t(size));
    const bool drawn = m_pixelBuffer &&
                       GetBitmapPixelBuffer(m_pixelBuffer, unsigned(size),
                                            PixelBlockInfo(m_pixelBuffer), r, g, b, a) &&
                       ReDraw(dc, x, y, cx, cy, keepAspect, fitSmaller);
    if (!drawn)
        FreePixelBlock(m_pixelBuffer);
    return drawn ? 1 : 0;
}

uint8_t CImageConverter::Draw(HDC dc, int x, int y, int cx, int cy, int keepAspect,
                              int fitSmaller) {
    if (!holdsPlanesOfItsSize())
        return 0;
    return Draw(dc, m_red, m_green, m_blue, m_alpha, x, y, cx, cy, keepAspect, fitSmaller);
}

uint8_t CImageConverter::ReDraw(HDC dc, uint8_t* pixels, BITMAPINFO* bi, int x, int y, int cx,
                                int cy, int keepAspect, int fitSmaller) {
    // An empty rectangle has no fit: the scale of the image to it would divide by zero.
    if (!dc || !pixels || !bi || cx <= 0 || cy <= 0)
        return 0;
    const int imageWidth = bi->bmiHeader.biWidth;
    // The absolute value accepts top-down bitmaps, whose biHeight is negative.
    const int imageHeight = std::abs(bi->bmiHeader.biHeight);
    const RECT area{x, y, x + cx, y + cy};
    // The whole rectangle is cleared to the system background first, so bars left beside a centred
    // image show that colour.
    FillRect(dc, &area, GetSysColorBrush(COLOR_BACKGROUND));
    const DrawnArea drawn = fit(imageWidth, imageHeight, x, y, cx, cy, keepAspect, fitSmaller);
    // COLORONCOLOR drops rows and columns rather than blending them; the previous mode is restored
    // afterwards.
    const int previousMode = SetStretchBltMode(dc, COLORONCOLOR);
    const int rows = StretchDIBits(dc, drawn.x, drawn.y, drawn.width, drawn.height, 0, 0,
                                   imageWidth, imageHeight, pixels, bi, DIB_RGB_COLORS, SRCCOPY);
    SetStretchBltMode(dc, previousMode);
    return rows > 0 ? 1 : 0;
}

uint8_t CImageConverter::ReDraw(HDC dc, int x, int y, int cx, int cy, int keepAspect,
                                int fitSmaller) {
    if (!m_pixelBuffer)
        return 0;
    return ReDraw(dc, m_pixelBuffer, PixelBlockInfo(m_pixelBuffer), x, y, cx, cy, keepAspect,
                  fitSmaller);
}
