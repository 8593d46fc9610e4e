/*
 * Checks the JPEG file writers end to end: each writer writes a generated picture to a temporary
 * file, the bytes are read back and decoded in memory with DecodeJpegFromMemory, and the decoded
 * pixels are scored by PSNR against the source. The writers take packed RGB or 32-bit pixels in
 * two byte orders; the path-based writer is checked on a large noisy picture and on paths it
 * cannot open. The memory decoder is also fed prefixes of a stream and must either decode at full
 * size or hand back no buffer.
 */
#include "media/images/jpeg/jpeg_file_writers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Packed RGB, three bytes a pixel, rows top first: red rises with x, green with y, and blue cycles
// through 100 to 139 along the diagonals.
Bytes smoothPicture(int width, int height) {
    Bytes rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c : {x * 255 / width, y * 255 / height, 100 + (x + y) % 40})
                rgb.push_back(uint8_t(c));
    return rgb;
}

Bytes writtenThrough(const std::function<uint8_t(FILE*)>& write) {
    FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    EXPECT_EQ(write(file), 1);
    // ftell after the write gives the file's length because writing leaves the position at the
    // end; rewind is needed before reading it back.
    Bytes bytes(size_t(std::ftell(file)));
    std::rewind(file);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
    return bytes;
}

double psnrAgainst(const Bytes& rgb, const Bytes& jpeg, int width, int height) {
    uint8_t* decoded = nullptr;
    uint16_t w = 0, h = 0;
    EXPECT_EQ(DecodeJpegFromMemory(const_cast<uint8_t*>(jpeg.data()), uint32_t(jpeg.size()),
                                   &decoded, &w, &h),
              1);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    if (!decoded)
        return 0;
    double squared = 0;
    for (size_t i = 0; i < rgb.size(); ++i)
        squared += std::pow(double(rgb[i]) - decoded[i], 2);
    std::free(decoded);
    // PSNR over every sample: 10 log10(255² x n / sum of squared errors), the sum floored at 1 so
    // an exact decode still gives a finite value.
    return 10 * std::log10(255.0 * 255.0 * double(rgb.size()) / std::max(squared, 1.0));
}

TEST(JpegFileWriters, EveryWriterMakesADecodableFile) {
    const int w = 37, h = 21;
    Bytes rgb = smoothPicture(w, h);
    Bytes bgrx, xrgb;
    for (size_t i = 0; i < rgb.size(); i += 3) {
        // Two 32-bit layouts of the same picture, blue, green, red, 0 and 0, red, green, blue,
        // each paired below with the writer flag used for it.
        for (uint8_t sample : {rgb[i + 2], rgb[i + 1], rgb[i], uint8_t(0)})
            bgrx.push_back(sample);
        for (uint8_t sample : {uint8_t(0), rgb[i], rgb[i + 1], rgb[i + 2]})
            xrgb.push_back(sample);
    }
    const std::vector<std::pair<std::string, std::function<uint8_t(FILE*)>>> writers = {
        {"rgb", [&](FILE* f) { return WriteJpegFileRGB(f, rgb.data(), w, h, 90, 0); }},
        {"rgbRowCopy", [&](FILE* f) { return WriteJpegFileRGB(f, rgb.data(), w, h, 90, 1); }},
        {"bgra", [&](FILE* f) { return WriteJpegFileRGB32(f, bgrx.data(), w, h, 90, 1); }},
        {"argb", [&](FILE* f) { return WriteJpegFileRGB32(f, xrgb.data(), w, h, 90, 0); }},
        {"buffered", [&](FILE* f) { return WriteJpegFileBuffered(rgb.data(), w, h, 90, f); }},
    };
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        const Bytes jpeg = writtenThrough(write);
        ASSERT_GT(jpeg.size(), 100u);
        EXPECT_GE(psnrAgainst(rgb, jpeg, w, h), 30.0);
    }
}

TEST(JpegFileWriters, BufferedWriterFlushesLargeFiles) {
    const int w = 300, h = 200;
    Bytes rgb(size_t(w) * h * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t(i * 2654435761u >> 13);
    const auto path = std::filesystem::temp_directory_path() / "lossless-writer-test.jpg";
    ASSERT_EQ(WriteJpegFileByPath(rgb.data(), w, h, 95, path.string().c_str()), 1);
    const auto size = std::filesystem::file_size(path);
    EXPECT_GT(size, 32768u);
    FILE* file = std::fopen(path.string().c_str(), "rb");
    Bytes jpeg(size);
    ASSERT_EQ(std::fread(jpeg.data(), 1, jpeg.size(), file), jpeg.size());
    std::fclose(file);
    std::filesystem::remove(path);
    uint8_t* decoded = nullptr;
    uint16_t dw = 0, dh = 0;
    ASSERT_EQ(DecodeJpegFromMemory(jpeg.data(), uint32_t(jpeg.size()), &decoded, &dw, &dh), 1);
    EXPECT_EQ(dw, w);
    std::free(decoded);
    // A null path and a path in a folder that does not exist both return 0.
    EXPECT_EQ(WriteJpegFileByPath(rgb.data(), w, h, 95, nullptr), 0);
    EXPECT_EQ(WriteJpegFileByPath(rgb.data(), w, h, 95, "/nonexistent-folder/x.jpg"), 0);
}

TEST(JpegFileWriters, MemoryDecoderRefusesBrokenStreams) {
    Bytes rgb = smoothPicture(16, 16);
    const Bytes jpeg =
        writtenThrough([&](FILE* f) { return WriteJpegFileRGB(f, rgb.data(), 16, 16, 75, 0); });
    // Prefixes in steps of 7 bytes, starting with the empty one.
    for (size_t cut = 0; cut < jpeg.size(); cut += 7) {
        Bytes part(jpeg.begin(), jpeg.begin() + long(cut));
        uint8_t* decoded = nullptr;
        uint16_t w = 0, h = 0;
        const uint8_t result =
            DecodeJpegFromMemory(part.data(), uint32_t(part.size()), &decoded, &w, &h);
        if (result) {
            ASSERT_NE(decoded, nullptr);
            ASSERT_EQ(w, 16);
        } else {
            ASSERT_EQ(decoded, nullptr);
        }
        std::free(decoded);
    }
}

} // namespace
