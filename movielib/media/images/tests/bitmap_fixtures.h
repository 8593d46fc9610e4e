#pragma once

// Image files and bitmap bodies for the bitmap character tests.

#include "CSWFBitmap.h"
#include "CSWFOutput.h"
#include "image_converter_fixtures.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace bitmap_test {

using image_converter_test::Bytes;

// A bitmap made from no file has no image; tests use one to reach the readers.
inline FILE* const kNoFile = nullptr;

// A file of tests/data/ (see its README for how each was made).
inline std::string fixture(const char* name) {
    return (std::filesystem::path(__FILE__).parent_path() / "data" / name).string();
}

inline Bytes fileBytes(const std::string& path) {
    Bytes bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(file)) != EOF)
            bytes.push_back(uint8_t(c));
        std::fclose(file);
    }
    return bytes;
}

// An anonymous file holding bytes, positioned at its start; whoever takes it closes it.
inline FILE* fileOf(const Bytes& bytes) {
    FILE* file = std::tmpfile();
    if (file) {
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::rewind(file);
    }
    return file;
}

// The tag body the document writes for a bitmap: the id, then what GetImageDataForSWF appends.
struct TagBody {
    int result = 0;
    uint16_t code = 0;
    unsigned headerSize = 0;
    Bytes body;
};

inline TagBody tagBodyOf(CSWFBitmap& bitmap, uint16_t id) {
    TagBody out;
    CSWFOutput writer;
    writer.WriteUInt16(id);
    out.result = bitmap.GetImageDataForSWF(&out.code, &out.headerSize, &writer);
    out.body.assign(writer.GetBuffer(), writer.GetBuffer() + writer.GetBufferSize());
    return out;
}

} // namespace bitmap_test
