// PNG files for bitmap characters: decoded through libpng into DefineBitsLossless data (a grey
// or palette colour table with index rows, format 3) or DefineBitsLossless2 data (premultiplied
// alpha, red, green, blue pixels, format 5), rows padded to 4 bytes, compressed with zlib.
#include "CSWFBitmap.h"
#include "media/images/image_limits.h"
#include "records/deflate_bound.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr size_t kSignatureSize = 8;
constexpr int kCompressionLevel = 9;
constexpr uint32_t kMaxSide = 0xFFFF; // the u16 width and height of the lossless header

// libpng reports through these instead of printing; an error never returns to libpng.
void throwPngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void dropPngWarning(png_structp, png_const_charp) {}

uint64_t roundUpTo4(uint64_t n) {
    return (n + 3) & ~uint64_t{3};
}

// Everything the guarded read changes, kept outside the frame that calls setjmp.
struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    uint8_t* pixels = nullptr; // colour table, then the padded rows
    uint64_t pixelsSize = 0;
    png_bytep* rows = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    unsigned channels = 0;
    int colourType = 0;
    unsigned tableEntries = 0;
};

// The file cannot hold the image when even deflate's densest stream of what is left of it would
// not fill the image's rows: refuse before allocating for them.
bool fileCanHoldImage(png_structp png, uint32_t width, uint32_t height, int bitDepth,
                      int colourType) {
    auto* file = static_cast<FILE*>(png_get_io_ptr(png));
    const long position = std::ftell(file);
    const long length = CSWFInput::GetFileLength(file);
    if (position < 0 || length <= 0)
        return true;
    const unsigned samples = colourType == PNG_COLOR_TYPE_RGB          ? 3
                             : colourType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                             : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                       : 1;
    const uint64_t rowBytes = (uint64_t(width) * samples * unsigned(bitDepth) + 7) / 8 + 1;
    const uint64_t left = length > position ? uint64_t(length - position) : 0;
    return rowBytes * height <= (left + 1) * deflate_bound::kMostExpansion;
}

// A grey image becomes a colour table of 2^depth evenly spaced greys.
void fillGreyTable(uint8_t* table, unsigned entries) {
    for (unsigned i = 0; i < entries; ++i) {
        const auto grey = uint8_t(i * 255 / (entries - 1));
        table[3 * i] = table[3 * i + 1] = table[3 * i + 2] = grey;
    }
}

// Red, green, blue, alpha to alpha, red, green, blue; with alpha the colours are premultiplied,
// as DefineBitsLossless2 stores them. Opaque images carry their filler, 255, as alpha.
void toPremultipliedArgb(uint8_t* pixels, uint64_t count, bool premultiply) {
    for (uint64_t i = 0; i < count; ++i, pixels += 4) {
        const unsigned a = pixels[3];
        unsigned r = pixels[0], g = pixels[1], b = pixels[2];
        if (premultiply && a != 255) {
            r = (r * a + 127) / 255;
            g = (g * a + 127) / 255;
            b = (b * a + 127) / 255;
        }
        pixels[0] = uint8_t(a);
        pixels[1] = uint8_t(r);
        pixels[2] = uint8_t(g);
        pixels[3] = uint8_t(b);
    }
}

// Header, transformations and allocation; the colour table of a palette or grey image.
bool prepareRead(PngRead& read) {
    png_structp png = read.png;
    png_infop info = read.info;
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    png_set_sig_bytes(png, int(kSignatureSize));
    png_read_info(png, info);
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    // Past the pixels the library's decoders take, the character could never be read again.
    if (width > kMaxSide || height > kMaxSide ||
        uint64_t{width} * height > halvane::images::kMaxImagePixels ||
        !fileCanHoldImage(png, width, height, bitDepth, colourType))
        return false;
    png_colorp palette = nullptr;
    int paletteEntries = 0;
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_get_PLTE(png, info, &palette, &paletteEntries);
    const bool grey = (colourType & PNG_COLOR_MASK_COLOR) == 0;
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (bitDepth < 8)
        png_set_packing(png);
    if (transparency)
        png_set_expand(png);
    if (bitDepth == 16)
        png_set_strip_16(png);
    // Grey with an alpha channel, or given one by its tRNS chunk, is stored as RGBA: the
    // lossless formats have no grey-and-alpha pixel.
    if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA || (grey && transparency))
        png_set_gray_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_RGB)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    png_get_IHDR(png, info, &width, &height, nullptr, &read.colourType, nullptr, nullptr, nullptr);
    read.width = width;
    read.height = height;
    read.channels = png_get_channels(png, info);
    if (read.channels != 1 && read.channels != 4)
        return false;
    if (read.colourType == PNG_COLOR_TYPE_GRAY)
        read.tableEntries = 1u << (bitDepth == 16 ? 8 : bitDepth);
    else if (read.colourType == PNG_COLOR_TYPE_PALETTE)
        read.tableEntries = unsigned(paletteEntries);
    if (read.channels == 1 && (read.tableEntries == 0 || read.tableEntries > 256))
        return false;

    const uint64_t stride = roundUpTo4(uint64_t(width) * read.channels);
    const uint64_t tableSize = uint64_t(read.tableEntries) * 3;
    read.pixelsSize = tableSize + stride * height;
    // The zlib stream and the header must fit the body's 32-bit length.
    if (compressBound(uLong(read.pixelsSize)) > std::numeric_limits<uint32_t>::max() - 16)
        return false;
    read.pixels = static_cast<uint8_t*>(std::calloc(size_t(read.pixelsSize), 1));
    read.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!read.pixels || !read.rows)
        return false;
    for (uint32_t y = 0; y < height; ++y)
        read.rows[y] = read.pixels + tableSize + y * stride;
    if (read.colourType == PNG_COLOR_TYPE_GRAY)
        fillGreyTable(read.pixels, read.tableEntries);
    for (unsigned i = 0; palette && i < read.tableEntries; ++i) {
        read.pixels[3 * i] = palette[i].red;
        read.pixels[3 * i + 1] = palette[i].green;
        read.pixels[3 * i + 2] = palette[i].blue;
    }
    return true;
}

// The read under libpng's recovery point; a libpng error comes back here as false.
bool readGuarded(PngRead& read) {
    if (setjmp(png_jmpbuf(read.png)))
        return false;
    if (!prepareRead(read))
        return false;
    png_read_image(read.png, read.rows);
    return true;
}

bool compressPixels(const PngRead& read, dbl_data* out) {
    uLongf size = compressBound(uLong(read.pixelsSize));
    auto* stream = static_cast<uint8_t*>(std::malloc(size));
    if (!stream)
        return false;
    if (compress2(stream, &size, read.pixels, uLong(read.pixelsSize), kCompressionLevel) != Z_OK) {
        std::free(stream);
        return false;
    }
    if (auto* fitted = static_cast<uint8_t*>(std::realloc(stream, size)))
        stream = fitted;
    out->data = stream;
    out->dataSize = uint32_t(size);
    return true;
}

} // namespace

png_struct* CSWFBitmap::LoadPNGDataFromFile(FILE* file) {
    png_byte signature[kSignatureSize];
    if (!file || std::fread(signature, 1, kSignatureSize, file) != kSignatureSize ||
        png_sig_cmp(signature, 0, kSignatureSize) != 0)
        return nullptr;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, throwPngError, dropPngWarning);
    if (png)
        png_init_io(png, file);
    return png;
}

int CSWFBitmap::ReadPNGDBLData(png_struct* png, dbl_data* out) {
    if (!png || !out)
        return 0;
    PngRead read;
    read.png = png;
    read.info = png_create_info_struct(png);
    png_infop endInfo = png_create_info_struct(png);
    const bool decoded = read.info && endInfo && readGuarded(read);
    png_destroy_read_struct(&read.png, &read.info, &endInfo);
    std::free(read.rows);
    bool ok = false;
    if (decoded) {
        const bool alpha = read.colourType & PNG_COLOR_MASK_ALPHA;
        if (read.channels == 4)
            toPremultipliedArgb(read.pixels, uint64_t(read.width) * read.height, alpha);
        *out = {};
        out->hasAlpha = alpha ? 1 : 0;
        out->format = read.channels == 4 ? 5 : 3;
        out->colourTableSize = read.channels == 4 ? 0 : uint8_t(read.tableEntries - 1);
        out->width = uint16_t(read.width);
        out->height = uint16_t(read.height);
        ok = compressPixels(read, out);
    }
    std::free(read.pixels);
    return ok ? 1 : 0;
}

// A PNG file is read from its first byte, as type detection and the JPEG reader read theirs,
// wherever the caller left it; a file that is no PNG is put back where it stood.
SWFDBLBitmapData_s* CSWFBitmap::readPngFile(uint16_t id, FILE* file, int* w, int* h, bool* closed) {
    *closed = false;
    if (!file)
        return nullptr;
    const long position = std::ftell(file);
    png_struct* png = std::fseek(file, 0, SEEK_SET) == 0 ? LoadPNGDataFromFile(file) : nullptr;
    if (!png) {
        std::fseek(file, position < 0 ? 0 : position, SEEK_SET);
        return nullptr;
    }
    dbl_data data{};
    const int read = ReadPNGDBLData(png, &data);
    std::fclose(file);
    *closed = true;
    if (!read)
        return nullptr;
    SWFDBLBitmapData_s* rec = AllocSWFDBLBitmapDataFromDblData(id, &data);
    if (!rec) {
        std::free(data.data);
        return nullptr;
    }
    *w = data.width;
    *h = data.height;
    return rec;
}

SWFDBLBitmapData_s* CSWFBitmap::AllocSWFDBLBitmapDataForPNG(uint16_t id, FILE* file, int* w, int* h,
                                                            uint8_t) {
    bool closed = false;
    SWFDBLBitmapData_s* rec = readPngFile(id, file, w, h, &closed);
    // The bitmap's own file, once closed here, is not closed again when the bitmap goes.
    if (closed && file == m_file)
        m_file = nullptr;
    return rec;
}

SWFDBLBitmapData_s* CSWFBitmap::AllocSWFDBLBitmapDataForPNG(uint16_t id, const char* path, int* w,
                                                            int* h, uint8_t) {
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return nullptr;
    bool closed = false;
    SWFDBLBitmapData_s* rec = readPngFile(id, file, w, h, &closed);
    if (!closed)
        std::fclose(file);
    return rec;
}

SWFDBLBitmapData_s* CSWFBitmap::AllocSWFDBLBitmapDataFromDblData(uint16_t id, dbl_data* data) {
    const uint64_t header = data->format == 3 ? 8 : 7;
    if (!data->data || uint64_t(data->dataSize) + header > std::numeric_limits<uint32_t>::max())
        return nullptr;
    auto* rec = static_cast<SWFDBLBitmapData_s*>(std::calloc(1, sizeof(SWFDBLBitmapData_s)));
    if (!rec)
        return nullptr;
    rec->tagCode = data->hasAlpha ? kSwfTagDefineBitsLossless2 : kSwfTagDefineBitsLossless;
    rec->characterId = id;
    rec->bounds = {0, 0, data->width, data->height};
    rec->format = data->format;
    rec->colourTableSize = data->colourTableSize;
    rec->width = data->width;
    rec->height = data->height;
    rec->zlibData = data->data;
    rec->dataSize = data->dataSize;
    rec->bodyLength = uint32_t(data->dataSize + header);
    return rec;
}

void CSWFBitmap::AlignedCopy(pngdata* source, uint8_t* dst) {
    const uint64_t rowBytes = uint64_t(source->width) * source->bytesPerPixel;
    const uint64_t stride = roundUpTo4(rowBytes);
    for (uint32_t y = 0; y < source->rowCount; ++y) {
        std::memcpy(dst, source->rows[y], size_t(rowBytes));
        dst += stride;
    }
}
