// Writes the image files of the bitmap tests once, with libpng and libjpeg:
//   c++ -O1 make_fixtures.cpp -lpng -ljpeg -o /tmp/make_fixtures && /tmp/make_fixtures .
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Set by main before any file is created.
std::string folder;

FILE* create(const char* name) {
    return std::fopen((folder + "/" + name).c_str(), "wb");
}

// A sample that changes along both axes and by channel, so that any misplaced byte shows.
unsigned sample(unsigned x, unsigned y, unsigned channel, unsigned maxValue) {
    // For x = 1, y = 1, channel 0 and a maximum of 255, this is 37 + 71 + 13 = 121. For 1-bit grey
    // it is 121 % 2 = 1.
    return (x * 37 + y * 71 + channel * 101 + x * y * 13) % (maxValue + 1);
}

struct PngSpec {
    const char* name;
    unsigned width, height;
    int colourType, bitDepth;
    bool interlaced;
    bool transparency; // a tRNS chunk
};

void writePng(const PngSpec& spec) {
    FILE* file = create(spec.name);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colourType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // 1 for 1-bit samples, 15 for 4-bit, 65535 for 16-bit.
    const unsigned maxValue = (1u << spec.bitDepth) - 1;
    if (spec.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[16];
        for (unsigned i = 0; i <= maxValue && i < 16; ++i)
            palette[i] = {png_byte(i * 16), png_byte(255 - i * 9), png_byte((i * 53) & 255)};
        // A palette has at most 16 entries. The 8-bit palette file (maxValue 255) gets 16, and so
        // does the 4-bit one.
        png_set_PLTE(png, info, palette, int(maxValue + 1 < 16 ? maxValue + 1 : 16));
        if (spec.transparency) {
            // Four alpha values cover palette indices 0 to 3; PNG treats the entries past them as
            // opaque.
            png_byte alpha[4] = {0, 64, 128, 200};
            png_set_tRNS(png, info, alpha, 4, nullptr);
        }
    } else if (spec.transparency) {
        // The key is the colour of pixel (1, 1), so at least that pixel of the grey or RGB file
        // becomes transparent.
        png_color_16 key{};
        key.gray = png_uint_16(sample(1, 1, 0, maxValue));
        key.red = png_uint_16(sample(1, 1, 0, maxValue));
        key.green = png_uint_16(sample(1, 1, 1, maxValue));
        key.blue = png_uint_16(sample(1, 1, 2, maxValue));
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    // Read after png_write_info, so it counts the channels of the colour type: 1 for palette and
    // grey, 4 for RGBA.
    const unsigned channels = png_get_channels(png, info);
    const unsigned bitsPerPixel = channels * unsigned(spec.bitDepth);
    // Keeps palette indices within the 16 entries written, even when the depth allows 255.
    const unsigned limit =
        spec.colourType == PNG_COLOR_TYPE_PALETTE && maxValue > 15 ? 15 : maxValue;
    std::vector<std::vector<png_byte>> rows(spec.height);
    for (unsigned y = 0; y < spec.height; ++y) {
        // Rounded up to whole bytes: 1-bit grey at width 9 needs 2 bytes.
        rows[y].assign((spec.width * bitsPerPixel + 7) / 8, 0);
        for (unsigned x = 0; x < spec.width; ++x) {
            for (unsigned c = 0; c < channels; ++c) {
                const unsigned value = sample(x, y, c, limit);
                // Bit position of this sample in the row. Samples below 8 bits are packed from the
                // high end of each byte: at depth 4, x = 1 gives bit 4 and a shift of 0, the low
                // nibble.
                const unsigned bit = (x * channels + c) * unsigned(spec.bitDepth);
                if (spec.bitDepth == 16) {
                    // PNG stores 16-bit samples high byte first.
                    rows[y][bit / 8] = png_byte(value >> 8);
                    rows[y][bit / 8 + 1] = png_byte(value);
                } else {
                    rows[y][bit / 8] |= png_byte(value << (8 - spec.bitDepth - bit % 8));
                }
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    // png_write_image handles the Adam7 passes itself when the header asks for interlacing, so
    // whole rows are given in both cases.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

void writeJpeg(const char* name, unsigned width, unsigned height, bool progressive,
               bool withExifAndComment) {
    FILE* file = create(name);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // TRUE forces baseline-compatible quantisation tables.
    jpeg_set_quality(&cinfo, 90, TRUE);
    // The progressive file is one the bitmap tests expect to be refused.
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // The markers go after jpeg_start_compress, which has already written SOI and the JFIF APP0,
    // and before the first scanline. This gives the order APP0, APP1, COM that the JPEG test
    // relies on.
    if (withExifAndComment) {
        const char exif[] = "Exif\0\0MM\0*\0\0\0\x08\0\0";
        // sizeof - 1 drops only the terminating NUL of the literal; the zeros inside it are
        // written.
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif),
                          sizeof exif - 1);
        const char comment[] = "made for the bitmap tests";
        jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(comment),
                          sizeof comment - 1);
    }
    std::vector<JSAMPLE> row(width * 3);
    while (cinfo.next_scanline < height) {
        const unsigned y = cinfo.next_scanline;
        for (unsigned x = 0; x < width; ++x)
            for (unsigned c = 0; c < 3; ++c)
                row[x * 3 + c] = JSAMPLE((x * 8 + y * 3 * (c + 1)) & 255);
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&cinfo, &pointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
}

} // namespace

int main(int argc, char** argv) {
    // With no argument, the files are written to the current folder.
    folder = argc > 1 ? argv[1] : ".";
    const PngSpec pngs[] = {
        {"palette-8.png", 3, 5, PNG_COLOR_TYPE_PALETTE, 8, false, false},
        {"palette-4.png", 7, 3, PNG_COLOR_TYPE_PALETTE, 4, false, false},
        {"palette-trns.png", 6, 4, PNG_COLOR_TYPE_PALETTE, 4, false, true},
        {"grey-1.png", 9, 2, PNG_COLOR_TYPE_GRAY, 1, false, false},
        {"grey-8.png", 5, 4, PNG_COLOR_TYPE_GRAY, 8, false, false},
        {"grey-16.png", 5, 4, PNG_COLOR_TYPE_GRAY, 16, false, false},
        {"grey-trns.png", 6, 3, PNG_COLOR_TYPE_GRAY, 8, false, true},
        {"grey-alpha.png", 4, 4, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
        {"rgb-8.png", 7, 5, PNG_COLOR_TYPE_RGB, 8, false, false},
        {"rgb-16.png", 4, 3, PNG_COLOR_TYPE_RGB, 16, false, false},
        {"rgb-interlaced.png", 11, 9, PNG_COLOR_TYPE_RGB, 8, true, false},
        {"rgba-8.png", 6, 5, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},
        {"rgba-16.png", 3, 3, PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
    };
    for (const PngSpec& spec : pngs)
        writePng(spec);
    // 24 x 16 are the sides the JPEG tests check.
    writeJpeg("baseline-exif-comment.jpg", 24, 16, false, true);
    writeJpeg("progressive.jpg", 24, 16, true, false);
    return 0;
}
