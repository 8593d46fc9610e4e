// Rows of the bitmap characters built from image files, each beside its floor on the same file:
// a PNG character beside libpng's own decode and zlib's compress of the rows at the character's
// level 9, a JPEG character beside reading the file; and the converter's area-average
// ResizeImage of the generated image to half size. The files are written in the run from the
// generated 2048 x 2048 image.
#include "bench_rows.h"
#include "jpeg_reference.h"

#include "CImageConverter.h"
#include "CSWFBitmap.h"
#include "SWFTagData.h"

#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace tarvo::bench {

namespace {

using Bytes = std::vector<uint8_t>;

// This is the zlib level the floor rows compress at, matching the level of the PNG character's
// body.
constexpr int kCharacterLevel = 9;
constexpr int kJpegFileQuality = 90;

// The image files of the rows, in a folder of their own that goes with the program.
class BitmapFiles {
public:
    // The folder name carries the process id so that runs at the same time keep separate files.
    // Because of the short-circuiting &&, a failed write skips the files after it, and ok_ stays
    // false.
    BitmapFiles() {
        folder_ = std::filesystem::temp_directory_path() /
                  ("tarvo-bench-bitmaps-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        const Planes& image = generatedImage();
        ok_ = writePng(rgbPath(), image, false) && writePng(rgbaPath(), image, true) &&
              writeJpeg(image);
    }
    ~BitmapFiles() {
        // The error_code overload keeps a failed removal from throwing while the static is
        // destroyed at exit.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    bool ok() const { return ok_; }
    std::string rgbPath() const { return (folder_ / "generated-rgb.png").string(); }
    std::string rgbaPath() const { return (folder_ / "generated-rgba.png").string(); }
    std::string jpegPath() const { return (folder_ / "generated.jpg").string(); }

private:
    static bool writePng(const std::string& path, const Planes& image, bool alpha) {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return false;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        const unsigned channels = alpha ? 4 : 3;
        Bytes row(size_t(image.width) * channels);
        // libpng reports an error by jumping back to the setjmp, which makes the lambda return
        // false. The structs are destroyed and the file closed on both paths. Each row interleaves
        // the planes into RGB or RGBA bytes, so a 2048-wide RGBA row takes 8192 bytes.
        const bool written = [&] {
            if (setjmp(png_jmpbuf(png)))
                return false;
            png_init_io(png, file);
            png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
                         alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, info);
            for (int y = 0; y < image.height; ++y) {
                for (int x = 0; x < image.width; ++x) {
                    const size_t i = size_t(y) * size_t(image.width) + size_t(x);
                    uint8_t* p = &row[size_t(x) * channels];
                    p[0] = image.red[i];
                    p[1] = image.green[i];
                    p[2] = image.blue[i];
                    if (alpha)
                        p[3] = image.alpha[i];
                }
                png_write_row(png, row.data());
            }
            png_write_end(png, nullptr);
            return true;
        }();
        png_destroy_write_struct(&png, &info);
        return std::fclose(file) == 0 && written;
    }

    bool writeJpeg(const Planes& image) const {
        const Bytes rgb = interleavedRgb(image);
        const Bytes jpeg = encodeJpeg(rgb.data(), image.width, image.height, kJpegFileQuality);
        FILE* file = std::fopen(jpegPath().c_str(), "wb");
        if (!file)
            return false;
        const bool written = std::fwrite(jpeg.data(), 1, jpeg.size(), file) == jpeg.size();
        // A JPEG encode that gives nothing counts as a failure even though writing zero bytes
        // succeeds.
        return std::fclose(file) == 0 && written && !jpeg.empty();
    }

    std::filesystem::path folder_;
    bool ok_ = false;
};

const BitmapFiles& bitmapFiles() {
    static const BitmapFiles files;
    return files;
}

// Rates are given in megapixels of the generated image per second, and the file size is reported
// beside them so that rows on different files can be compared.
void countFile(benchmark::State& state, const std::string& path) {
    countPixels(state, generatedImage().pixels());
    state.counters["file MB"] = double(std::filesystem::file_size(path)) / 1e6;
}

void characterRow(benchmark::State& state, bool alpha) {
    const std::string path = alpha ? bitmapFiles().rgbaPath() : bitmapFiles().rgbPath();
    size_t bodyBytes = 0;
    for (auto _ : state) {
        // The character is built from the file inside the timed loop on every iteration. bodyBytes
        // keeps the body length from the last iteration for the counter.
        CSWFBitmap bitmap(1, path.c_str(), 0, nullptr, 0, 1);
        if (bitmap.GetImageCount() != 1) {
            state.SkipWithError("the PNG file gave no character");
            return;
        }
        bodyBytes = static_cast<SWFDBLBitmapData_s*>(bitmap.GetBitmap())->bodyLength;
    }
    countFile(state, path);
    state.counters["body MB"] = double(bodyBytes) / 1e6;
}

// libpng's decode of the file to 8-bit RGBA rows (a filler byte after opaque pixels), then zlib
// over all of them: what any PNG reader that writes a lossless body has to do.
bool decodeAndCompress(const std::string& path, Bytes& rows, Bytes& stream, uLongf* size) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> pointers;
    const bool decoded = [&] {
        if (setjmp(png_jmpbuf(png)))
            return false;
        png_init_io(png, file);
        png_read_info(png, info);
        // A 0xFF filler after each opaque pixel gives both files 4 bytes per pixel, since the
        // filler does nothing to an image that already has alpha. For the 2048 × 2048 image that
        // means 16 MiB of rows. Because rows and stream are passed in and reused, resizing them to
        // the same size in later iterations does not allocate again.
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        const size_t stride = png_get_rowbytes(png, info);
        const png_uint_32 height = png_get_image_height(png, info);
        rows.resize(stride * height);
        pointers.resize(height);
        for (png_uint_32 y = 0; y < height; ++y)
            pointers[y] = rows.data() + y * stride;
        png_read_image(png, pointers.data());
        return true;
    }();
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    if (!decoded)
        return false;
    *size = compressBound(uLong(rows.size()));
    stream.resize(*size);
    return compress2(stream.data(), size, rows.data(), uLong(rows.size()), kCharacterLevel) == Z_OK;
}

void pngFloorRow(benchmark::State& state, bool alpha) {
    const std::string path = alpha ? bitmapFiles().rgbaPath() : bitmapFiles().rgbPath();
    Bytes rows, stream;
    uLongf size = 0;
    for (auto _ : state) {
        if (!decodeAndCompress(path, rows, stream, &size)) {
            state.SkipWithError("libpng or zlib failed");
            return;
        }
    }
    countFile(state, path);
    // This reports the zlib stream's size as the body, so it sits next to the character row's body
    // counter.
    state.counters["body MB"] = double(size) / 1e6;
}

void jpegCharacterRow(benchmark::State& state) {
    const std::string path = bitmapFiles().jpegPath();
    for (auto _ : state) {
        CSWFBitmap bitmap(1, path.c_str(), 0, nullptr, 0, 1);
        if (bitmap.GetImageCount() != 1) {
            state.SkipWithError("the JPEG file gave no character");
            return;
        }
    }
    countFile(state, path);
}

void readFileRow(benchmark::State& state) {
    const std::string path = bitmapFiles().jpegPath();
    // The buffer is sized once, outside the loop, so each iteration times only opening, reading
    // and closing the file; a short read skips the row.
    Bytes bytes(std::filesystem::file_size(path));
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "rb");
        const size_t got = file ? std::fread(bytes.data(), 1, bytes.size(), file) : 0;
        if (file)
            std::fclose(file);
        if (got != bytes.size()) {
            state.SkipWithError("the JPEG file could not be read");
            return;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    countFile(state, path);
}

// The converter holding the generated image's planes, decoded from a DefineBitsLossless body.
bool loadGeneratedImage(CImageConverter& converter) {
    const Planes& image = generatedImage();
    Bytes argb;
    argb.reserve(image.pixels() * 4);
    for (size_t i = 0; i < image.pixels(); ++i)
        argb.insert(argb.end(), {255, image.red[i], image.green[i], image.blue[i]});
    uint8_t* stream = nullptr;
    const unsigned size = CSWFInput::CompressBuffer(argb.data(), unsigned(argb.size()), &stream);
    // This is a DefineBitsLossless body: character id 1 (two bytes), format 5, then width and
    // height as 16-bit little-endian values; 2048 becomes 00 08. The zlib stream comes after it.
    Bytes body = {1,
                  0,
                  5,
                  uint8_t(image.width),
                  uint8_t(image.width >> 8),
                  uint8_t(image.height),
                  uint8_t(image.height >> 8)};
    body.insert(body.end(), stream, stream + size);
    std::free(stream);
    // An extra zero byte goes after the body, and the declared length on the next lines leaves it
    // out.
    body.push_back(0);
    tag_data_s rec{};
    rec.code = 20;
    rec.body = body.data();
    rec.length = uint32_t(body.size() - 1);
    uint8_t lossless = 0;
    // Because of the short-circuit, Decode runs only when CompressBuffer produced a stream.
    return size > 0 && converter.Decode(&rec, &lossless, 0, 1) == 1;
}

void resizeHalfRow(benchmark::State& state) {
    const Planes& image = generatedImage();
    CImageConverter converter;
    if (!loadGeneratedImage(converter)) {
        state.SkipWithError("the generated image did not load");
        return;
    }
    const int width = image.width / 2, height = image.height / 2;
    // The half-size RGB output is 1024 × 1024 × 3 = 3,145,728 bytes, allocated once outside the
    // loop. The rate counts the 4,194,304 source pixels.
    Bytes out(size_t(width) * size_t(height) * 3);
    for (auto _ : state) {
        converter.ResizeImage(image.width, image.height, width, height, out.data(), 0);
        benchmark::DoNotOptimize(out.data());
    }
    countPixels(state, image.pixels());
}

} // namespace

void registerBitmapRows() {
    // If any image file could not be written, none of the bitmap rows are registered, so no row
    // times a missing file.
    if (!bitmapFiles().ok()) {
        std::fprintf(stderr, "bitmap rows left out: the image files could not be written\n");
        return;
    }
    // Every PNG kind registers the character row and its libpng+zlib floor together, so the two
    // sit next to each other in the results.
    for (bool alpha : {false, true}) {
        const std::string kind = alpha ? "rgba" : "rgb";
        benchmark::RegisterBenchmark(("bitmap/png-" + kind + "/character/generated-2048").c_str(),
                                     characterRow, alpha)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            ("reference/libpng+zlib9/png-" + kind + "/generated-2048").c_str(), pngFloorRow, alpha)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("bitmap/jpeg/character/generated-2048", jpegCharacterRow)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("reference/read-file/jpeg/generated-2048", readFileRow)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("resize/area-average/half/generated-2048", resizeHalfRow)
        ->Unit(benchmark::kMillisecond);
}

} // namespace tarvo::bench
