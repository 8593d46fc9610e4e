// Bitmap characters: how files are recognised, what the path and memory forms build, and the
// DBL header reader.
#include "bitmap_fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace bitmap_test;

// The PNG row accepts "xPNG" as well, so the first byte is not checked for PNG. "DBL" and "DBl"
// both give type 0.
TEST(BitmapFiles, TypesAreTakenFromTheFirstFourBytes) {
    struct Case {
        const char* bytes;
        int type;
    } const cases[] = {
        {"\xFF\xD8\xFF\xE0", 3}, {"GIF8", 2},    {"GIXX", -1},   {"\x89PNG", 4},  {"xPNG", 4},
        {"BM\x36\x00", 1},       {"DBL\x01", 0}, {"DBl\x02", 0}, {"DBX\x01", -1}, {"RIFF", -1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.bytes);
        const auto* b = reinterpret_cast<const uint8_t*>(row.bytes);
        // The type is checked twice: from the four bytes alone and through a file. The file form
        // must leave the position at 0.
        EXPECT_EQ(CSWFBitmap::GetImageType(b[0], b[1], b[2], b[3]), row.type);
        FILE* file = fileOf(Bytes(b, b + 4));
        CSWFBitmap bitmap(1, kNoFile, 0, nullptr, 0, 0);
        EXPECT_EQ(bitmap.GetImageType(file), row.type);
        EXPECT_EQ(std::ftell(file), 0);
        std::fclose(file);
    }
}

// The type is the file's, whatever its position: the probe reads its first bytes and leaves
// the position where it stood.
TEST(BitmapFiles, TypesAreTakenFromTheFilesStartAtAnyPosition) {
    // GIF and PNG magics sit at offsets 4 and 8. A probe that read from the current position would
    // report them, but type 3 at every position shows the start is read. Position 14 is the end of
    // the file.
    const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 'G', 'I', 'F', '8', 0x89, 'P', 'N', 'G', 0, 0};
    FILE* file = fileOf(jpeg);
    CSWFBitmap probe(1, kNoFile, 0, nullptr, 0, 0);
    for (long position : {0L, 4L, 8L, 12L, 14L}) {
        SCOPED_TRACE(position);
        std::fseek(file, position, SEEK_SET);
        EXPECT_EQ(probe.GetImageType(file), 3);
        EXPECT_EQ(std::ftell(file), position);
    }
    std::fclose(file);
}

// JPEG and PNG files alike are read from their first byte, wherever the caller left them: the
// character is the one read from a file at its start.
TEST(BitmapFiles, ImagesAreReadFromTheFilesStartAtAnyPosition) {
    for (const char* name : {"baseline-exif-comment.jpg", "palette-8.png", "rgba-8.png"}) {
        const Bytes bytes = fileBytes(fixture(name));
        ASSERT_GT(bytes.size(), 8u);
        // Builds character 5 from a fresh file seeked to the given position and returns its tag
        // body.
        auto bodyAt = [&](long position) {
            FILE* file = fileOf(bytes);
            std::fseek(file, position, SEEK_SET);
            int8_t type = -1;
            CSWFBitmap bitmap(5, file, 0, &type, 0, 1);
            EXPECT_EQ(bitmap.GetImageCount(), 1);
            return tagBodyOf(bitmap, 5).body;
        };
        const Bytes fromStart = bodyAt(0);
        ASSERT_GT(fromStart.size(), 2u);
        // The positions are the middle of the file and its end. Both must give the same body as
        // reading from 0.
        for (long position : {8L, static_cast<long>(bytes.size())}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(position));
            EXPECT_EQ(bodyAt(position), fromStart);
        }
    }
}

// A file that is no PNG is put back where its owner left it.
TEST(BitmapFiles, TheFileOfARefusedPngStaysWhereItStood) {
    CSWFBitmap probe(1, kNoFile, 0, nullptr, 0, 0);
    FILE* jpeg = fileOf(fileBytes(fixture("baseline-exif-comment.jpg")));
    std::fseek(jpeg, 5, SEEK_SET);
    int w = 0, h = 0;
    // A JPEG is refused by the PNG reader with a null result, and the test expects the position to
    // stay at 5.
    EXPECT_EQ(probe.AllocSWFDBLBitmapDataForPNG(1, jpeg, &w, &h, 0), nullptr);
    EXPECT_EQ(std::ftell(jpeg), 5);
    std::fclose(jpeg);
}

TEST(BitmapFiles, FilesShorterThanFourBytesAreNoImage) {
    for (const Bytes& bytes : {Bytes{}, Bytes{0xFF}, Bytes{0xFF, 0xD8}, Bytes{'G', 'I', 'F'}}) {
        SCOPED_TRACE(bytes.size());
        FILE* file = fileOf(bytes);
        CSWFBitmap probe(1, kNoFile, 0, nullptr, 0, 0);
        // Fewer than four bytes cannot be typed. The probe gives -1, and the building constructor
        // reports type -1 and no image.
        EXPECT_EQ(probe.GetImageType(file), -1);
        EXPECT_EQ(std::ftell(file), 0);
        int8_t type = -1;
        CSWFBitmap bitmap(1, file, 0, &type, 0, 1);
        EXPECT_EQ(type, -1);
        EXPECT_EQ(bitmap.GetImageCount(), 0);
    }
}

TEST(BitmapFiles, PathsOfFourCharactersOrFewerAndMemoryImagesGiveNoImage) {
    // Null, empty and short paths give neither an image nor a file. A missing file and the memory
    // form of a real PNG also give no image.
    for (const char* path : {static_cast<const char*>(nullptr), "", "a.pn", "/tmp"}) {
        CSWFBitmap bitmap(1, path, 0, nullptr, 0, 1);
        EXPECT_EQ(bitmap.GetImageCount(), 0);
        EXPECT_EQ(bitmap.GetFilePtr(), nullptr);
    }
    CSWFBitmap missing(1, "/nonexistent/picture.png", 0, nullptr, 0, 1);
    EXPECT_EQ(missing.GetImageCount(), 0);
    Bytes png = fileBytes(fixture("rgb-8.png"));
    CSWFBitmap memory(1, png.data(), unsigned(png.size()), 0, nullptr, 0, 1);
    EXPECT_EQ(memory.GetImageCount(), 0);
    EXPECT_EQ(memory.GetBitmap(), nullptr);
}

TEST(BitmapFiles, RecognisedFilesWithoutACharacterGiveNoBody) {
    // GIF, BMP and DBL heads of six bytes are recognised (type at least 0) but build no character.
    // GetBitmapData then returns null and sets the size to 0.
    for (const char* head : {"GIF89a", "BM\x36\x00\x00\x00", "DBL\x01\x00\x05"}) {
        SCOPED_TRACE(head);
        int8_t type = -1;
        CSWFBitmap bitmap(4, fileOf(Bytes(head, head + 6)), 0, &type, 0, 1);
        EXPECT_GE(type, 0);
        EXPECT_EQ(bitmap.GetImageCount(), 0);
        EXPECT_EQ(bitmap.GetBitmapID(), 0);
        EXPECT_EQ(tagBodyOf(bitmap, 4).result, 0);
        int size = -1;
        _SwfTag tag{};
        EXPECT_EQ(bitmap.GetBitmapData(&tag, nullptr, nullptr, nullptr, nullptr, &size, nullptr),
                  nullptr);
        EXPECT_EQ(size, 0);
    }
}

TEST(BitmapFiles, GetBitmapDataGivesWhatFollowsTheBodyHeader) {
    CSWFBitmap png(2, fixture("rgba-8.png").c_str(), 0, nullptr, 0, 1);
    _SwfTag tag{};
    uint8_t lossless = 0, format = 0, colours = 0, alpha = 0;
    int size = 0, alphaOffset = -1;
    const uint8_t* data =
        png.GetBitmapData(&tag, &lossless, &format, &colours, &alpha, &size, &alphaOffset);
    const TagBody body = tagBodyOf(png, 2);
    ASSERT_NE(data, nullptr);
    // The PNG with alpha becomes a DefineBitsLossless2 body of format 5, and the returned data is
    // the body after its header.
    EXPECT_EQ(tag, kSwfTagDefineBitsLossless2);
    EXPECT_EQ(lossless, 1);
    EXPECT_EQ(format, 5);
    EXPECT_EQ(alphaOffset, 0);
    EXPECT_EQ(Bytes(data, data + size),
              Bytes(body.body.begin() + body.headerSize, body.body.end()));

    CSWFBitmap jpeg(2, fixture("baseline-exif-comment.jpg").c_str(), 1, nullptr, 0, 1);
    data = jpeg.GetBitmapData(&tag, &lossless, &format, &colours, &alpha, &size, &alphaOffset);
    const TagBody jpegBody = tagBodyOf(jpeg, 2);
    EXPECT_EQ(tag, kSwfTagDefineBitsJPEG3);
    EXPECT_EQ(lossless, 0);
    EXPECT_EQ(alpha, 1);
    // For the JPEG, the alpha data starts right after the JPEG bytes, so its offset equals
    // jpegLength.
    EXPECT_EQ(alphaOffset, int(static_cast<SWFJpegWithAlpha_s*>(jpeg.GetBitmap())->jpegLength));
    EXPECT_EQ(Bytes(data, data + size),
              Bytes(jpegBody.body.begin() + jpegBody.headerSize, jpegBody.body.end()));
}

// A DBL file: magic, version, big-endian length, then the lossless body from its format byte.
Bytes dbl(char lengthKind, uint8_t version, uint32_t length, size_t bodyBytes) {
    // 'l' writes a four-byte length and 'L' a two-byte one. The body starts with format 3, then
    // 0x0021 and 0x0013, the width and height that become the bounds. The body is padded with 0x55
    // to bodyBytes.
    Bytes file = {'D', 'B', uint8_t(lengthKind), version};
    if (lengthKind == 'l')
        file.insert(file.end(), {uint8_t(length >> 24), uint8_t(length >> 16)});
    file.insert(file.end(), {uint8_t(length >> 8), uint8_t(length)});
    Bytes body = {3, 0x21, 0x00, 0x13, 0x00, 0x0F};
    body.resize(bodyBytes, 0x55);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

TEST(BitmapFiles, DblHeadersAreReadAndLeaveTheFileAtTheFormatByte) {
    struct Case {
        const char* name;
        Bytes file;
        int tag; // 0: refused
        uint32_t bodyLength;
    } const cases[] = {
        {"16-bit length, version 1", dbl('L', 1, 40, 40), 20, 42},
        {"32-bit length, version 2", dbl('l', 2, 40, 40), 36, 42},
        {"version 3", dbl('L', 3, 40, 40), 0, 0},
        {"body shorter than its length", dbl('L', 1, 41, 40), 0, 0},
        {"32-bit length at the limit", dbl('l', 1, 0xFFFFFFFF, 40), 0, 0},
        {"cut inside the header", Bytes{'D', 'B', 'L', 1, 0, 40, 3, 0x21}, 0, 0},
    };
    // Only versions 1 and 2 are read, and they give tags 20 and 36. A declared length of 40 gives
    // bodyLength 42 in both forms. A body shorter than its length, a length of 0xFFFFFFFF, or a
    // file cut inside the header is refused.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CSWFBitmap reader(1, kNoFile, 0, nullptr, 0, 0);
        FILE* file = fileOf(row.file);
        SWFDBLBitmap_s* rec = reader.AllocSWFDBLBitmap(6, file);
        if (row.tag == 0) {
            EXPECT_EQ(rec, nullptr);
        } else {
            ASSERT_NE(rec, nullptr);
            EXPECT_EQ(rec->tagCode, row.tag);
            EXPECT_EQ(rec->characterId, 6);
            // 0x21 is 33 and 0x13 is 19, the width and height taken from the body.
            EXPECT_EQ(rec->bounds.xmax, 0x21);
            EXPECT_EQ(rec->bounds.ymax, 0x13);
            EXPECT_EQ(rec->bodyLength, row.bodyLength);
            EXPECT_EQ(rec->file, file);
            // Reading the format byte 3 next shows the reader left the file at the start of the
            // body.
            EXPECT_EQ(std::fgetc(file), 3);
        }
        std::free(rec);
        std::fclose(file);
    }
}

} // namespace
