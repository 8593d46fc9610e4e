// The memory drawing surface: rectangles filled and 32-bit bitmaps stretched as GDI draws them.
#include "DrawingSurface.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using tarvo::platform::DrawingSurface;

// A bottom-first 32-bit bitmap whose pixel (x, y), y counted from the top, has blue x, green y.
struct Bitmap {
    BITMAPINFO info{};
    std::vector<uint8_t> pixels;
    // Rows are pushed in stored order, so for a bottom-first bitmap the first stored row is image
    // row height - 1. Each pixel is the bytes x, y, 0x80 and 0xFF, read as blue, green, red and
    // alpha.
    Bitmap(int width, int height, bool bottomFirst = true) {
        // 40 is the header's size, and a negative height marks the rows as stored top first.
        info.bmiHeader = {40, width, bottomFirst ? height : -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        for (int row = 0; row < height; ++row) {
            const int y = bottomFirst ? height - 1 - row : row;
            for (int x = 0; x < width; ++x)
                pixels.insert(pixels.end(), {uint8_t(x), uint8_t(y), 0x80, 0xFF});
        }
    }
};

// The COLORREF the surface reports for bitmap pixel (x, y): red 0x80 in the low byte, green y and
// blue x. The alpha byte is dropped.
COLORREF sourcePixel(int x, int y) {
    return COLORREF(0x80) | COLORREF(y) << 8 | COLORREF(x) << 16;
}

TEST(DrawingSurface, FillRectIsClippedToTheSurface) {
    DrawingSurface surface(4, 3, 0x00112233);
    // Clipped to x 0 to 1 and y 1 to 2 on the 4 x 3 surface.
    const RECT rect{-2, 1, 2, 10};
    ASSERT_NE(FillRect(&surface, &rect, GetSysColorBrush(COLOR_BACKGROUND)), 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(surface.colour(x, y),
                      y >= 1 && x < 2 ? GetSysColor(COLOR_BACKGROUND) : COLORREF(0x00112233))
                << x << "," << y;
    // An unknown index gives a null brush, which FillRect refuses.
    EXPECT_EQ(FillRect(&surface, &rect, GetSysColorBrush(99)), 0);
}

TEST(DrawingSurface, StretchDIBitsDrawsBottomFirstAndTopFirstBitmapsUpright) {
    for (bool bottomFirst : {true, false}) {
        SCOPED_TRACE(bottomFirst);
        DrawingSurface surface(6, 5);
        const Bitmap bitmap(3, 2, bottomFirst);
        // Unscaled, a 3 x 2 source goes into 3 x 2 at (1, 2), and the result is srcHeight, 2.
        EXPECT_EQ(StretchDIBits(&surface, 1, 2, 3, 2, 0, 0, 3, 2, bitmap.pixels.data(),
                                &bitmap.info, DIB_RGB_COLORS, SRCCOPY),
                  2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(surface.colour(1 + x, 2 + y), sourcePixel(x, y));
        // The column left of the image keeps the colour a surface starts with when given none,
        // which reads as 0.
        EXPECT_EQ(surface.colour(0, 2), 0u);
    }
}

TEST(DrawingSurface, StretchDIBitsTakesTheNearestSourcePixelAndClips) {
    DrawingSurface surface(5, 5);
    const Bitmap bitmap(2, 2);
    // Doubled to 4 x 4 from (-1, 2): one column and two rows fall outside.
    ASSERT_EQ(StretchDIBits(&surface, -1, 2, 4, 4, 0, 0, 2, 2, bitmap.pixels.data(), &bitmap.info,
                            DIB_RGB_COLORS, SRCCOPY),
              2);
    // Surface x maps to source column (x + 1) / 2, because the image starts one column left of the
    // surface.
    for (int y = 2; y < 5; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(surface.colour(x, y), sourcePixel((x + 1) / 2, (y - 2) / 2)) << x << "," << y;
    // Column 3 is at xDest + destWidth = 3, past the last drawn column, so it is left untouched.
    EXPECT_EQ(surface.colour(3, 2), 0u);
}

TEST(DrawingSurface, StretchDIBitsRefusesWhatItDoesNotDraw) {
    DrawingSurface surface(4, 4);
    const Bitmap bitmap(2, 2);
    BITMAPINFO bits24 = bitmap.info;
    bits24.bmiHeader.biBitCount = 24;
    const void* pixels = bitmap.pixels.data();
    // Refused in turn: a 24-bit bitmap, a zero destination width, a source rectangle one column
    // past the bitmap, null bits and a null surface.
    EXPECT_EQ(StretchDIBits(&surface, 0, 0, 2, 2, 0, 0, 2, 2, pixels, &bits24, 0, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(&surface, 0, 0, 0, 2, 0, 0, 2, 2, pixels, &bitmap.info, 0, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(&surface, 0, 0, 2, 2, 1, 0, 2, 2, pixels, &bitmap.info, 0, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(&surface, 0, 0, 2, 2, 0, 0, 2, 2, nullptr, &bitmap.info, 0, SRCCOPY),
              0);
    EXPECT_EQ(StretchDIBits(nullptr, 0, 0, 2, 2, 0, 0, 2, 2, pixels, &bitmap.info, 0, SRCCOPY), 0);
    // None of the refused calls drew anything.
    EXPECT_EQ(surface.colour(0, 0), 0u);
}

TEST(DrawingSurface, SetStretchBltModeReturnsThePreviousMode) {
    DrawingSurface surface(1, 1);
    // A new surface starts in BLACKONWHITE. 9 is refused, so the next call still returns
    // COLORONCOLOR.
    EXPECT_EQ(SetStretchBltMode(&surface, COLORONCOLOR), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(&surface, 9), 0);
    EXPECT_EQ(SetStretchBltMode(&surface, HALFTONE), COLORONCOLOR);
    EXPECT_EQ(surface.stretchMode(), HALFTONE);
}

} // namespace
