// The memory drawing surface with the GDI calls the image converter draws through.
#include "DrawingSurface.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr COLORREF kDesktopBackground = 0x00A56E3A; // red 58, green 110, blue 165
// A static brush, so GetSysColorBrush can hand out its address for as long as the program runs.
const tarvo::platform::SolidBrush kBackgroundBrush = {kDesktopBackground};

// COLORREF keeps red in its low byte, green in the next byte and blue in the third, as these
// shifts read it. The top byte is ignored.
uint8_t redOf(COLORREF c) {
    return uint8_t(c);
}
uint8_t greenOf(COLORREF c) {
    return uint8_t(c >> 8);
}
uint8_t blueOf(COLORREF c) {
    return uint8_t(c >> 16);
}

// Only uncompressed, single-plane 32-bit bitmaps with colours given directly and a plain copy are
// drawn. A height of INT32_MIN is refused because its magnitude has no int32 value.
bool drawableBitmap(const BITMAPINFO* info, unsigned usage, uint32_t rop) {
    const BITMAPINFOHEADER& header = info->bmiHeader;
    return header.biSize >= sizeof(BITMAPINFOHEADER) && header.biWidth > 0 &&
           header.biHeight != 0 && header.biHeight != INT32_MIN && header.biPlanes == 1 &&
           header.biBitCount == 32 && header.biCompression == BI_RGB && usage == DIB_RGB_COLORS &&
           rop == SRCCOPY;
}

} // namespace

// Only COLOR_BACKGROUND has a colour. Any other index gives 0, and its brush is null, which
// FillRect refuses.
COLORREF GetSysColor(int index) {
    return index == COLOR_BACKGROUND ? kDesktopBackground : 0;
}

HBRUSH GetSysColorBrush(int index) {
    return index == COLOR_BACKGROUND ? &kBackgroundBrush : nullptr;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (!dc || !rect || !brush)
        return 0;
    // The rectangle is clipped to the surface. An empty rectangle, or one fully outside, leaves
    // the loops empty and still returns 1. Example: {-2, 1, 2, 10} on a 4 x 3 surface fills x 0 to
    // 1 and y 1 to 2.
    const int left = std::max(rect->left, 0), right = std::min(rect->right, dc->width_);
    const int top = std::max(rect->top, 0), bottom = std::min(rect->bottom, dc->height_);
    // Pixels are stored as blue, green and red, then a zero byte.
    const uint8_t bgra[4] = {blueOf(brush->colour), greenOf(brush->colour), redOf(brush->colour),
                             0};
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            std::copy(bgra, bgra + 4, dc->row(y) + size_t(x) * 4);
    return 1;
}

int SetStretchBltMode(HDC dc, int mode) {
    // A mode outside BLACKONWHITE to HALFTONE returns 0 and leaves the stored mode as it was.
    if (!dc || mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    const int previous = dc->stretchMode_;
    dc->stretchMode_ = mode;
    return previous;
}

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info,
                  unsigned usage, uint32_t rop) {
    if (!dc || !bits || !info || !drawableBitmap(info, usage, rop) || destWidth <= 0 ||
        destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0 || xSrc < 0 || ySrc < 0)
        return 0;
    const int64_t bitmapWidth = info->bmiHeader.biWidth;
    const int64_t bitmapHeight = std::abs(int64_t(info->bmiHeader.biHeight));
    const bool bottomFirst = info->bmiHeader.biHeight > 0;
    // The source rectangle must lie inside the bitmap, while the destination is clipped instead.
    if (int64_t(xSrc) + srcWidth > bitmapWidth || int64_t(ySrc) + srcHeight > bitmapHeight)
        return 0;
    // The source rectangle's top row, counted from the top of the image.
    const int64_t sourceTop = bottomFirst ? bitmapHeight - ySrc - srcHeight : ySrc;
    const auto* source = static_cast<const uint8_t*>(bits);
    const int firstY = std::max(yDest, 0);
    const int endY = int(std::min<int64_t>(int64_t(yDest) + destHeight, dc->height_));
    const int firstX = std::max(xDest, 0);
    const int endX = int(std::min<int64_t>(int64_t(xDest) + destWidth, dc->width_));
    for (int y = firstY; y < endY; ++y) {
        const int64_t imageRow = sourceTop + (int64_t(y) - yDest) * srcHeight / destHeight;
        // A bottom-first bitmap stores the image's last row first, so the row is counted back from
        // the end of the bits.
        const int64_t storedRow = bottomFirst ? bitmapHeight - 1 - imageRow : imageRow;
        // Rows lie back to back with no padding, since a 32-bit row is always a multiple of four
        // bytes.
        const uint8_t* sourceRow = source + storedRow * bitmapWidth * 4;
        for (int x = firstX; x < endX; ++x) {
            // Nearest-neighbour scaling by integer division. Example: 2 source columns doubled to
            // 4 from xDest -1 give surface x 0, 1 and 2 the columns 1*2/4 = 0, 2*2/4 = 1 and 3*2/4
            // = 1.
            const int64_t column = xSrc + (int64_t(x) - xDest) * srcWidth / destWidth;
            std::copy(sourceRow + column * 4, sourceRow + column * 4 + 4,
                      dc->row(y) + size_t(x) * 4);
        }
    }
    // srcHeight is returned whenever the arguments are accepted, even when clipping leaves nothing
    // on the surface.
    return srcHeight;
}

namespace tarvo::platform {

// Negative sizes become 0, and the surface is filled through ::FillRect with itself as the device
// context.
DrawingSurface::DrawingSurface(int width, int height, COLORREF colour)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(size_t(width_) * size_t(height_) * 4) {
    const SolidBrush brush{colour};
    const RECT whole{0, 0, width_, height_};
    ::FillRect(this, &whole, &brush);
}

const uint8_t* DrawingSurface::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return nullptr;
    return pixels_.data() + (size_t(y) * size_t(width_) + size_t(x)) * 4;
}

// A point outside the surface gives 0xFFFFFFFF, which no pixel can give, since the top byte of a
// pixel's COLORREF is always 0.
COLORREF DrawingSurface::colour(int x, int y) const {
    const uint8_t* p = pixel(x, y);
    return p ? COLORREF(p[2]) | COLORREF(p[1]) << 8 | COLORREF(p[0]) << 16 : 0xFFFFFFFF;
}

} // namespace tarvo::platform
