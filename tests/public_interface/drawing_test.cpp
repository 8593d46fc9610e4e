// The converter's drawing as a caller outside the library sees it: a memory surface made, drawn
// into through CImageConverter and read back, with nothing but the public headers and the
// library.

#include "CImageConverter.h"
#include "DrawingSurface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using tarvo::platform::DrawingSurface;

constexpr COLORREF kWhite = 0x00FFFFFF;

// A 2 x 2 image: red, green on top; blue, a grey of (10, 20, 30) below.
struct Planes {
    uint8_t red[4] = {255, 0, 0, 10};
    uint8_t green[4] = {0, 255, 0, 20};
    uint8_t blue[4] = {0, 0, 255, 30};
};

constexpr COLORREF kImage[4] = {0x000000FF, 0x0000FF00, 0x00FF0000, 0x001E140A};

TEST(PublicDrawing, ConverterDrawsItsPlanesCentredOnTheBackground) {
    DrawingSurface surface(6, 6, kWhite);
    CImageConverter converter;
    converter.SetImageInfo(2, 2);
    Planes planes;
    // An image smaller than the area, drawn at its own size in the middle of it.
    ASSERT_EQ(
        converter.Draw(&surface, planes.red, planes.green, planes.blue, nullptr, 1, 1, 4, 4, 0, 0),
        1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
            const bool inArea = x >= 1 && x < 5 && y >= 1 && y < 5;
            const bool inImage = x >= 2 && x < 4 && y >= 2 && y < 4;
            const COLORREF expected = inImage  ? kImage[(y - 2) * 2 + (x - 2)]
                                      : inArea ? GetSysColor(COLOR_BACKGROUND)
                                               : kWhite;
            EXPECT_EQ(surface.colour(x, y), expected);
        }
    ASSERT_NE(surface.pixel(2, 2), nullptr);
    EXPECT_EQ(surface.pixel(2, 2)[3], 255) << "opaque without an alpha plane";
    EXPECT_EQ(surface.pixel(6, 0), nullptr);
    EXPECT_EQ(surface.colour(-1, 0), 0xFFFFFFFFu);
}

TEST(PublicDrawing, ABitmapOfTheConverterIsRedrawnStretched) {
    DrawingSurface surface(4, 4, kWhite);
    CImageConverter converter;
    converter.SetImageInfo(2, 2);
    Planes planes;
    std::vector<uint8_t> pixels(2 * 2 * 4);
    BITMAPINFO info{};
    ASSERT_NE(converter.GetBitmapPixelBuffer(pixels.data(), static_cast<unsigned>(pixels.size()),
                                             &info, planes.red, planes.green, planes.blue, nullptr),
              nullptr);
    EXPECT_EQ(info.bmiHeader.biWidth, 2);
    EXPECT_EQ(info.bmiHeader.biHeight, 2);
    // Neither keeping the aspect nor fitting: the image is stretched over the whole area.
    ASSERT_EQ(converter.ReDraw(&surface, pixels.data(), &info, 0, 0, 4, 4, 0, 1), 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(surface.colour(x, y), kImage[(y / 2) * 2 + x / 2]) << x << ", " << y;
    EXPECT_EQ(surface.stretchMode(), BLACKONWHITE) << "the stretch mode is put back";
}

TEST(PublicDrawing, TheGdiCallsDrawOnASurfaceOfTheCaller) {
    DrawingSurface surface(3, 2, kWhite);
    EXPECT_EQ(surface.width(), 3);
    EXPECT_EQ(surface.height(), 2);
    const RECT left{0, 0, 1, 2};
    ASSERT_EQ(FillRect(&surface, &left, GetSysColorBrush(COLOR_BACKGROUND)), 1);
    EXPECT_EQ(surface.colour(0, 1), GetSysColor(COLOR_BACKGROUND));
    EXPECT_EQ(SetStretchBltMode(&surface, COLORONCOLOR), BLACKONWHITE);
    // One blue pixel, top first (negative height), stretched over the two right columns.
    const uint8_t bits[4] = {255, 0, 0, 0};
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 1, -1, 1, 32, BI_RGB, 4, 0, 0, 0, 0};
    EXPECT_EQ(StretchDIBits(&surface, 1, 0, 2, 2, 0, 0, 1, 1, bits, &info, DIB_RGB_COLORS, SRCCOPY),
              1);
    EXPECT_EQ(surface.colour(2, 1), 0x00FF0000u);
    EXPECT_EQ(surface.colour(0, 0), GetSysColor(COLOR_BACKGROUND));
}

} // namespace
