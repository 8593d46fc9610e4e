#pragma once

// libpng's own decode of a PNG file as 8-bit RGBA, the reference the bitmap tests compare the
// library's characters with.

#include "swf_builder.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tarvo::test {

struct RgbaImage {
    uint32_t width = 0, height = 0;
    Bytes pixels;
};

// 255 for alpha where the file has none; 16-bit samples reduced by libpng. Empty when libpng
// refuses the file.
inline RgbaImage libpngRgba(FILE* file) {
    RgbaImage out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.pixels.resize(size_t{out.width} * out.height * 4);
    std::vector<png_bytep> rows;
    for (uint32_t y = 0; y < out.height; ++y)
        rows.push_back(out.pixels.data() + size_t{y} * out.width * 4);
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

inline RgbaImage libpngRgba(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return {};
    RgbaImage out = libpngRgba(file);
    std::fclose(file);
    return out;
}

} // namespace tarvo::test
