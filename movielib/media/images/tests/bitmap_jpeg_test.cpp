// Bitmap characters from JPEG files: the marker-by-marker copy keeps the frame, the tables and
// the scan, so that libjpeg decodes the character exactly as it decodes the file; JPEG kinds
// that players cannot show and malformed segments are refused.
#include "bitmap_fixtures.h"
#include "media/images/jpeg/jpeg_managers.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>

namespace {

using namespace bitmap_test;
using image_converter_test::Planes;
using image_converter_test::record;

// libjpeg's decode of a JPEG stream to packed RGB; empty when libjpeg refuses it.
Bytes libjpegRgb(const uint8_t* data, size_t size) {
    // The error manager jumps back to the setjmp point instead of exiting, so any libjpeg refusal
    // further down ends in the branch that destroys the decompressor and returns an empty vector.
    jpeg_decompress_struct info{};
    halvane::images::jpeg::JumpingErrorManager error{};
    info.err = halvane::images::jpeg::InstallSilentErrorManager(&error);
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, const_cast<uint8_t*>(data), static_cast<unsigned long>(size));
    // Passing TRUE asks for an image and not only tables, so a stream without a frame and scan
    // counts as a refusal.
    jpeg_read_header(&info, TRUE);
    // With RGB requested, libjpeg converts YCbCr itself, and every output row is width * 3 bytes.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // For the 24 x 16 fixture this is 24 * 16 * 3 = 1152 bytes.
    Bytes rgb(size_t(info.output_width) * info.output_height * 3);
    while (info.output_scanline < info.output_height) {
        // Each call to jpeg_read_scanlines advances output_scanline by one, so the row pointer
        // follows the rows down the buffer.
        JSAMPROW row = &rgb[size_t(info.output_scanline) * info.output_width * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return rgb;
}

// The markers of the segments before the scan, in order, and SOS.
std::vector<uint8_t> markersOf(const Bytes& jpeg) {
    // Starts at 2 to step over the start-of-image marker. Each segment is FF, the marker, then a
    // big-endian length that counts its own two bytes, hence 2 + length: a segment at 2 with
    // length 16 puts the next at 20. SOS ends the walk because the coded data after it carries no
    // length.
    std::vector<uint8_t> markers;
    for (size_t i = 2; i + 3 < jpeg.size();) {
        markers.push_back(jpeg[i + 1]);
        if (jpeg[i + 1] == 0xDA)
            break;
        i += 2 + (size_t(jpeg[i + 2]) << 8 | jpeg[i + 3]);
    }
    return markers;
}

// The offset of the first segment with this marker in a JPEG file.
size_t segmentAt(const Bytes& jpeg, uint8_t marker) {
    // Same walk as markersOf. A return of 0 means the marker was not found, since no segment can
    // start before offset 2.
    for (size_t i = 2; i + 3 < jpeg.size();) {
        if (jpeg[i + 1] == marker)
            return i;
        i += 2 + (size_t(jpeg[i + 2]) << 8 | jpeg[i + 3]);
    }
    return 0;
}

// Read once and shared by every test; the tests change only their own copies.
const Bytes& baseline() {
    static const Bytes bytes = fileBytes(fixture("baseline-exif-comment.jpg"));
    return bytes;
}

TEST(BitmapJpeg, BaselineCopyDropsExifAndCommentAndDecodesAsTheFile) {
    // The file itself opens with APP0, which the copy below must not keep.
    ASSERT_EQ(markersOf(baseline()).front(), 0xE0); // JFIF, then EXIF and the comment
    int8_t type = -1;
    CSWFBitmap bitmap(5, fixture("baseline-exif-comment.jpg").c_str(), 0, &type, 0, 1);
    ASSERT_EQ(bitmap.GetImageCount(), 1);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(bitmap.GetWidth(), 24);
    EXPECT_EQ(bitmap.GetHeight(), 16);
    // Tag 21 selects the JPEG character layout, so the cast follows the code checked on the next
    // line.
    auto* character = static_cast<SWFJpegBitmap_s*>(bitmap.GetBitmap());
    ASSERT_EQ(character->tagCode, 21);
    const Bytes copy(character->jpegData, character->jpegData + character->jpegLength);
    // Only the two quantisation tables, the baseline frame, the four Huffman tables and the scan
    // are kept; the APP0, APP1 and COM segments are gone.
    EXPECT_EQ(markersOf(copy),
              (std::vector<uint8_t>{0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA}));
    // The scan and everything after it are copied whole.
    const size_t scan = segmentAt(baseline(), 0xDA);
    // Compares the file from SOS to its end with the same number of bytes at the end of the copy.
    EXPECT_TRUE(std::equal(baseline().begin() + long(scan), baseline().end(),
                           copy.end() - long(baseline().size() - scan)));

    // A bitmap with no file only serves to reach the scanner.
    CSWFBitmap scanner(1, kNoFile, 0, nullptr, 0, 0);
    FILE* file = fileOf(baseline());
    // The scan reports the length the copy will have without making it; the result is released
    // with std::free.
    jpegInfo* info = scanner.ScanJpegFile(file);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->length, copy.size());
    EXPECT_EQ(info->width, 24u);
    EXPECT_EQ(info->height, 16u);
    std::free(info);
    std::fclose(file);

    // Both the file and the copy go through libjpeg, so any segment the copy lost would change the
    // pixels or make the decode fail.
    const Bytes fromFile = libjpegRgb(baseline().data(), baseline().size());
    ASSERT_FALSE(fromFile.empty());
    EXPECT_EQ(libjpegRgb(copy.data(), copy.size()), fromFile);

    const TagBody tag = tagBodyOf(bitmap, 5);
    ASSERT_EQ(tag.result, 1);
    EXPECT_EQ(tag.code, 21);
    // A header of 2 bytes is the character id alone; the JPEG data follows it.
    EXPECT_EQ(tag.headerSize, 2u);
    CImageConverter converter;
    auto rec = record(tag.code, tag.body);
    Planes planes;
    image_converter_test::decode(converter, rec.get(), planes);
    ASSERT_EQ(planes.result, 1);
    ASSERT_EQ(planes.w, 24);
    // fromFile holds 384 pixels of three bytes each; every one must match the converter's planes.
    for (size_t i = 0; i < fromFile.size() / 3; ++i) {
        ASSERT_EQ(planes.r[i], fromFile[3 * i]) << i;
        ASSERT_EQ(planes.g[i], fromFile[3 * i + 1]) << i;
        ASSERT_EQ(planes.b[i], fromFile[3 * i + 2]) << i;
    }
}

TEST(BitmapJpeg, TheThreeScannersAndCopiesAgree) {
    CSWFBitmap bitmap(1, kNoFile, 0, nullptr, 0, 0);
    Bytes bytes = baseline();
    // The buffer, file and copy paths must agree on length and size for the same bytes.
    jpegInfo* fromBuffer = bitmap.ScanJpegBuffer(bytes.data(), int(bytes.size()));
    FILE* file = fileOf(bytes);
    jpegInfo* fromFile = bitmap.ScanJpegFile(file);
    ASSERT_TRUE(fromBuffer && fromFile);
    EXPECT_EQ(fromBuffer->length, fromFile->length);
    EXPECT_EQ(fromBuffer->width, fromFile->width);
    CSWFOutput out;
    // No rewind between the two calls: each is expected to succeed on the same FILE, and both
    // copies must be equal byte for byte.
    ASSERT_EQ(bitmap.GetJpegData(file, &out), 1);
    Bytes buffer(fromFile->length);
    ASSERT_EQ(bitmap.GetJpegData(file, buffer.data()), 1);
    EXPECT_EQ(Bytes(out.GetBuffer(), out.GetBuffer() + out.GetBufferSize()), buffer);
    std::free(fromBuffer);
    std::free(fromFile);
    std::fclose(file);
}

TEST(BitmapJpeg, WithAlphaAnOpaquePlaneFollowsTheJpegData) {
    // The third argument set to 1 asks for the JPEG character with an alpha plane, tag 35.
    CSWFBitmap bitmap(3, fixture("baseline-exif-comment.jpg").c_str(), 1, nullptr, 0, 1);
    ASSERT_EQ(bitmap.GetImageCount(), 1);
    auto* character = static_cast<SWFJpegWithAlpha_s*>(bitmap.GetBitmap());
    ASSERT_EQ(character->tagCode, 35);
    // The zlib alpha stream starts right where the JPEG data ends.
    EXPECT_EQ(character->alphaOffset, character->jpegLength);
    ASSERT_GT(character->dataLength, character->jpegLength);
    // One byte more than the 384 pixels, so a stream inflating to more than one plane shows as a
    // size mismatch or as an error from uncompress.
    Bytes alpha(24 * 16 + 1);
    uLongf size = alpha.size();
    ASSERT_EQ(uncompress(alpha.data(), &size, character->data + character->alphaOffset,
                         character->dataLength - character->alphaOffset),
              Z_OK);
    alpha.resize(size);
    // A JPEG file has no alpha, so every pixel is fully opaque.
    EXPECT_EQ(alpha, Bytes(24 * 16, 255));

    const TagBody tag = tagBodyOf(bitmap, 3);
    EXPECT_EQ(tag.code, 35);
    // 6 bytes: the 2-byte id, then the 4-byte offset of the alpha data.
    EXPECT_EQ(tag.headerSize, 6u);
    uint32_t offset = 0;
    // The offset sits right after the id and is compared in host byte order.
    std::memcpy(&offset, &tag.body[2], 4);
    EXPECT_EQ(offset, character->jpegLength);
}

TEST(BitmapJpeg, AddAlphaReplacesThePlaneWhenItsSizeMatches) {
    CSWFBitmap bitmap(3, fixture("baseline-exif-comment.jpg").c_str(), 1, nullptr, 0, 1);
    Bytes plane(24 * 16);
    // Multiplying by 7 makes the values vary and wrap: i = 37 gives 259, stored as 3.
    for (size_t i = 0; i < plane.size(); ++i)
        plane[i] = uint8_t(i * 7);
    // A plane one byte short, or of length 0, is refused; only exactly width * height bytes
    // replace the plane.
    EXPECT_EQ(bitmap.AddAlpha(plane.data(), int(plane.size() - 1)), 0);
    EXPECT_EQ(bitmap.AddAlpha(plane.data(), 0), 0);
    ASSERT_EQ(bitmap.AddAlpha(plane.data(), int(plane.size())), 1);

    const TagBody tag = tagBodyOf(bitmap, 3);
    CImageConverter converter;
    auto rec = record(tag.code, tag.body);
    Planes planes;
    image_converter_test::decode(converter, rec.get(), planes);
    ASSERT_EQ(planes.result, 1);
    ASSERT_NE(planes.a, nullptr);
    EXPECT_EQ(Bytes(planes.a, planes.a + plane.size()), plane);
}

TEST(BitmapJpeg, AStreamWithoutADescriptorIsReadToo) {
    Bytes bytes = baseline();
    // A POSIX memory stream has no file descriptor behind it; it must give the same copy length as
    // a temporary file.
    FILE* memory = fmemopen(bytes.data(), bytes.size(), "rb");
    ASSERT_NE(memory, nullptr);
    CSWFBitmap bitmap(1, memory, 0, nullptr, 0, 1);
    ASSERT_EQ(bitmap.GetImageCount(), 1);
    CSWFBitmap fromFile(1, fileOf(baseline()), 0, nullptr, 0, 1);
    EXPECT_EQ(static_cast<SWFJpegBitmap_s*>(bitmap.GetBitmap())->jpegLength,
              static_cast<SWFJpegBitmap_s*>(fromFile.GetBitmap())->jpegLength);
}

TEST(BitmapJpeg, FillBytesBeforeAMarkerAreDropped) {
    Bytes padded = baseline();
    // Three 0xFF fill bytes go before the FF C0 of the frame. JPEG allows fill bytes before a
    // marker, and they must not reach the copy.
    padded.insert(padded.begin() + long(segmentAt(padded, 0xC0)), {0xFF, 0xFF, 0xFF});
    CSWFBitmap bitmap(1, fileOf(padded), 0, nullptr, 0, 1);
    ASSERT_EQ(bitmap.GetImageCount(), 1);
    CSWFBitmap plain(1, fileOf(baseline()), 0, nullptr, 0, 1);
    auto* copy = static_cast<SWFJpegBitmap_s*>(bitmap.GetBitmap());
    auto* expected = static_cast<SWFJpegBitmap_s*>(plain.GetBitmap());
    EXPECT_EQ(Bytes(copy->jpegData, copy->jpegData + copy->jpegLength),
              Bytes(expected->jpegData, expected->jpegData + expected->jpegLength));
}

// The baseline file with one change.
Bytes withFrameMarker(uint8_t marker) {
    Bytes bytes = baseline();
    // The byte after FF is the marker, so this turns the baseline frame into another frame kind.
    bytes[segmentAt(bytes, 0xC0) + 1] = marker;
    return bytes;
}

Bytes withoutSegment(uint8_t marker) {
    Bytes bytes = baseline();
    const size_t at = segmentAt(bytes, marker);
    // The stored length plus the two marker bytes covers the whole segment.
    const size_t length = 2 + (size_t(bytes[at + 2]) << 8 | bytes[at + 3]);
    bytes.erase(bytes.begin() + long(at), bytes.begin() + long(at + length));
    return bytes;
}

Bytes withSegmentLength(uint8_t marker, unsigned length) {
    Bytes bytes = baseline();
    const size_t at = segmentAt(bytes, marker);
    // Only the big-endian length changes; the segment's bytes stay as they were.
    bytes[at + 2] = uint8_t(length >> 8);
    bytes[at + 3] = uint8_t(length);
    return bytes;
}

TEST(BitmapJpeg, FilesPlayersCannotShowAreRefused) {
    const Bytes progressive = fileBytes(fixture("progressive.jpg"));
    Bytes arithmeticTables = baseline();
    // 0xCC is DAC, the arithmetic conditioning table.
    arithmeticTables[segmentAt(arithmeticTables, 0xC4) + 1] = 0xCC; // DAC in place of DHT
    Bytes truncated = baseline();
    // Cuts the file 10 bytes into the first Huffman table.
    truncated.resize(segmentAt(truncated, 0xC4) + 10);
    struct Case {
        const char* name;
        Bytes file;
    } const cases[] = {
        {"progressive", progressive},
        {"lossless frame", withFrameMarker(0xC3)},
        {"arithmetic-coded frame", withFrameMarker(0xC9)},
        {"hierarchical frame", withFrameMarker(0xC5)},
        {"arithmetic conditioning table", arithmeticTables},
        {"no frame header", withoutSegment(0xC0)},
        {"segment length 0", withSegmentLength(0xFE, 0)},
        {"segment length 1", withSegmentLength(0xE1, 1)},
        {"segment running past the end", withSegmentLength(0xFE, 0xFFFF)},
        {"cut inside the tables", truncated},
        {"no start of image", Bytes(baseline().begin() + 2, baseline().end())},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Each malformed file must be refused with and without the alpha plane.
        for (uint8_t withAlpha : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "with alpha " << +withAlpha);
            CSWFBitmap bitmap(1, fileOf(row.file), withAlpha, nullptr, 0, 1);
            EXPECT_EQ(bitmap.GetImageCount(), 0);
        }
        CSWFBitmap scanner(1, kNoFile, 0, nullptr, 0, 0);
        Bytes bytes = row.file;
        EXPECT_EQ(scanner.ScanJpegBuffer(bytes.data(), int(bytes.size())), nullptr);
        FILE* file = fileOf(bytes);
        CSWFOutput out;
        // The refusal must leave the output empty and not hold a partial copy.
        EXPECT_EQ(scanner.GetJpegData(file, &out), 0);
        EXPECT_EQ(out.GetBufferSize(), 0u);
        std::fclose(file);
    }
}

// The baseline file with its frame header declaring another size.
Bytes declaring(uint16_t width, uint16_t height) {
    Bytes bytes = baseline();
    const size_t frame = segmentAt(bytes, 0xC0);
    // In the frame header, FF C0 and the 2-byte length come first, then one precision byte, then
    // height and width, each big-endian, at offsets 5 to 8.
    bytes[frame + 5] = uint8_t(height >> 8);
    bytes[frame + 6] = uint8_t(height);
    bytes[frame + 7] = uint8_t(width >> 8);
    bytes[frame + 8] = uint8_t(width);
    return bytes;
}

// A frame of more pixels than the library's decoders take would make a character that nothing
// can decode again: it is refused at the frame header, before the copy and the alpha plane.
TEST(BitmapJpeg, FramesOfMorePixelsThanTheDecodersTakeAreRefused) {
    const struct {
        const char* name;
        uint16_t width, height;
        uint8_t withAlpha;
        int imageCount;
    } cases[] = {
        {"65535 x 65535", 65535, 65535, 0, 0},
        {"65535 x 65535 with alpha", 65535, 65535, 1, 0},
        {"one row past 8192 x 8192", 8192, 8193, 1, 0},
        {"one column past 8192 x 8192", 8193, 8192, 0, 0},
        {"8192 x 8192, the largest taken", 8192, 8192, 0, 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const Bytes file = declaring(row.width, row.height);
        CSWFBitmap bitmap(1, fileOf(file), row.withAlpha, nullptr, 0, 1);
        EXPECT_EQ(bitmap.GetImageCount(), row.imageCount);
        // A refused frame leaves no character and reports width 0.
        EXPECT_EQ(bitmap.GetBitmap() != nullptr, row.imageCount == 1);
        EXPECT_EQ(bitmap.GetWidth(), row.imageCount ? row.width : 0);
        CSWFBitmap scanner(1, kNoFile, 0, nullptr, 0, 0);
        Bytes bytes = file;
        // The buffer scanner applies the same pixel limit.
        jpegInfo* info = scanner.ScanJpegBuffer(bytes.data(), int(bytes.size()));
        EXPECT_EQ(info != nullptr, row.imageCount == 1);
        std::free(info);
    }
}

TEST(BitmapJpeg, SegmentCopyAndSkipRefuseLengthsBelowTwo) {
    CSWFBitmap bitmap(1, kNoFile, 0, nullptr, 0, 0);
    // Each entry is what follows a marker: lengths 0 and 1 are below the two bytes the length
    // field takes, and length 9 runs past the one payload byte present.
    for (const Bytes& length : {Bytes{0x00, 0x00}, Bytes{0x00, 0x01}, Bytes{0x00, 0x09, 1}}) {
        SCOPED_TRACE(int(length[1]));
        FILE* file = fileOf(length);
        CSWFOutput out;
        EXPECT_EQ(bitmap.DumpJpegBlock(0xE1, file, &out), nullptr);
        std::rewind(file);
        EXPECT_EQ(bitmap.SkipJpegBlock(file), 0);
        std::fclose(file);
    }
    FILE* file = fileOf({0x00, 0x04, 0xAB, 0xCD, 0x77});
    CSWFOutput out;
    // Length 4 covers itself and two payload bytes. The dump writes FF and the marker in front of
    // them and leaves 0x77 unread.
    ASSERT_NE(bitmap.DumpJpegBlock(0xE1, file, &out), nullptr);
    EXPECT_EQ(Bytes(out.GetBuffer(), out.GetBuffer() + out.GetBufferSize()),
              (Bytes{0xFF, 0xE1, 0x00, 0x04, 0xAB, 0xCD}));
    std::rewind(file);
    // The skip returns the length it read and leaves the file at the byte after the segment.
    EXPECT_EQ(bitmap.SkipJpegBlock(file), 4);
    EXPECT_EQ(std::fgetc(file), 0x77);
    std::fclose(file);
}

} // namespace
