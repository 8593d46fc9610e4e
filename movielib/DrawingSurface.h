#pragma once

// DrawingSurface: the memory surface that CImageConverter draws into, with its GDI calls.

#include "HalvaneExport.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The GDI drawing that the image converter does, over a memory surface of our own in place of a
// Windows device context: device-independent bitmaps described by a BITMAPINFO, stretched onto
// the surface with StretchDIBits, and rectangles filled with FillRect. Only what the converter
// uses is here: 32-bit BI_RGB bitmaps, DIB_RGB_COLORS and SRCCOPY; every stretch mode samples
// the nearest source pixel, as COLORONCOLOR does.

struct BITMAPINFOHEADER {
    uint32_t biSize; // 40
    int32_t biWidth;
    int32_t biHeight; // positive: rows bottom first; negative: top first
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};

struct RGBQUAD {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// 0x00BBGGRR.
using COLORREF = uint32_t;

namespace tarvo::platform {
class DrawingSurface;
struct SolidBrush {
    COLORREF colour;
};
} // namespace tarvo::platform

using HDC = tarvo::platform::DrawingSurface*;
using HBRUSH = const tarvo::platform::SolidBrush*;

constexpr uint32_t BI_RGB = 0;
constexpr unsigned DIB_RGB_COLORS = 0;
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
constexpr int COLOR_BACKGROUND = 1;

// The system colours: only the desktop background, the classic Windows blue-grey.
HALVANE_API COLORREF GetSysColor(int index);
// Null for an index without a colour.
HALVANE_API HBRUSH GetSysColorBrush(int index);

// Fills [left, right) x [top, bottom), clipped to the surface, with the brush's colour (alpha
// byte 0, as GDI leaves it). Non-zero on success.
HALVANE_API int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

// Returns the previous mode, or 0 for a null surface or an unknown mode.
HALVANE_API int SetStretchBltMode(HDC dc, int mode);

// Stretches the source rectangle of a 32-bit BI_RGB bitmap (ySrc counted from the bottom row of
// a bottom-first bitmap, as GDI counts it) onto the destination rectangle, clipped to the
// surface. Returns the source rows drawn, or 0 when the bitmap, the rectangles or the
// operation are not ones the surface draws.
HALVANE_API int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc,
                              int ySrc, int srcWidth, int srcHeight, const void* bits,
                              const BITMAPINFO* info, unsigned usage, uint32_t rop);

namespace tarvo::platform {

// A surface of width x height pixels, 4 bytes each in the order of a 32-bit bitmap (blue, green,
// red, alpha), rows top first. A surface is its own device context: pass its address as the HDC.
class HALVANE_API DrawingSurface {
public:
    DrawingSurface(int width, int height, COLORREF colour = 0);

    int width() const { return width_; }
    int height() const { return height_; }
    // The pixel's bytes, blue first; null outside the surface.
    const uint8_t* pixel(int x, int y) const;
    // The pixel as 0x00BBGGRR, or 0xFFFFFFFF outside the surface.
    COLORREF colour(int x, int y) const;
    int stretchMode() const { return stretchMode_; }

private:
    friend int ::FillRect(HDC, const RECT*, HBRUSH);
    friend int ::SetStretchBltMode(HDC, int);
    friend int ::StretchDIBits(HDC, int, int, int, int, int, int, int, int, const void*,
                               const BITMAPINFO*, unsigned, uint32_t);
    uint8_t* row(int y) { return pixels_.data() + std::size_t(y) * std::size_t(width_) * 4; }

    int width_;
    int height_;
    int stretchMode_ = BLACKONWHITE;
    std::vector<uint8_t> pixels_;
};

} // namespace tarvo::platform
