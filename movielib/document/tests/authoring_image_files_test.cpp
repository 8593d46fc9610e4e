// Image files through the authoring interface: JPEG and PNG files added to a movie with the
// shapes that show them, probed, and put in the place of an image, each written and read back
// apart from the library; the pixels decode as libjpeg and libpng decode the files.

#include "CHalvane.h"
#include "CSWFBitmap.h"
#include "authoring_shape_records.h"
#include "corpus.h"
#include "document_fixtures.h"
#include "movie_tags.h"
#include "png_reference.h"
#include "swf_builder.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace {

using tarvo::test::Bytes;
using tarvo::test::MovieTag;

// Reads a little-endian 16-bit value: the byte at `at` is the low half and the next byte is the
// high half, so 0x18 0x00 gives 24. There is no bounds check, so callers make sure the body holds
// `at + 2` bytes.
uint16_t U16At(const Bytes& body, size_t at) {
    return static_cast<uint16_t>(body[at] | body[at + 1] << 8);
}

// Builds a little-endian 32-bit value from two 16-bit reads, the low half at `at` and the high
// half at `at + 2`. For example 0x10 0x02 0x00 0x00 gives 528.
uint32_t U32At(const Bytes& body, size_t at) {
    return U16At(body, at) | static_cast<uint32_t>(U16At(body, at + 2)) << 16;
}

using authoring_shape_test::decodeDefineShape3;
using authoring_shape_test::DecodedShape;
using authoring_shape_test::decodePlaceObject2;

// SWF tag codes for the bitmap, placement and shape tags that these tests look for in written
// movies.
constexpr uint16_t kDefineBitsLossless = 20;
constexpr uint16_t kDefineBitsJPEG2 = 21;
constexpr uint16_t kPlaceObject2 = 26;
constexpr uint16_t kDefineShape3 = 32;
constexpr uint16_t kDefineBitsJPEG3 = 35;
constexpr uint16_t kDefineBitsLossless2 = 36;
// Every bitmap code an added file may be written as. DefinitionOf searches all of them, so a test
// finds the bitmap by id whichever code the library chose.
const std::vector<uint16_t> kBitmapCodes = {kDefineBitsLossless, kDefineBitsJPEG2, kDefineBitsJPEG3,
                                            kDefineBitsLossless2};
// The JPEG fixture is 24 x 16 pixels; the expected sizes below and the 24 * 16 alpha planes rely
// on this.
constexpr char kJpegFile[] = "baseline-exif-comment.jpg";
// Twenty twips to the pixel. Pixel sizes are multiplied by this before they are compared with
// shape bounds and matrix translations, so 24 pixels become 480 twips.
constexpr int kTwips = 20;

// Opens in binary mode and returns null when the fixture cannot be opened. The image functions
// under test take the FILE and close it themselves, which the tests check through IsClosed.
FILE* OpenFixture(const char* name) {
    return std::fopen(document_test::imageFixture(name).c_str(), "rb");
}

using document_test::FileOf;

// Whether a file's descriptor has been closed; the tests open no files meanwhile.
bool IsClosed(int descriptor) {
    // F_GETFD fails with EBADF only for a descriptor that is not open. Success, or any other
    // error, counts as still open.
    return fcntl(descriptor, F_GETFD) == -1 && errno == EBADF;
}

// Inflates with zlib's uncompress into a buffer one byte larger than expected. A stream that
// inflates to more than `expected` then either fails with a buffer error or comes back one byte
// too long, and never matches the expected size. For example, 384 expected means a 385-byte
// buffer. Any zlib error gives an empty result.
Bytes Inflated(const uint8_t* stream, size_t size, size_t expected) {
    Bytes out(expected + 1);
    uLongf produced = out.size();
    if (uncompress(out.data(), &produced, stream, static_cast<uLong>(size)) != Z_OK)
        return {};
    // Trims the buffer to what zlib actually produced, so a short stream shows up as a size
    // mismatch in the caller.
    out.resize(produced);
    return out;
}

// Writes the document through WriteAuthored with the rectangle {0, 0, 200, 150}, passing toQXF
// through unchanged.
Bytes WriteMovie(CHalvane& doc, signed char toQXF) {
    return writer_test::WriteAuthored(doc, toQXF, {0, 0, 200, 150});
}

// The jpeg_error_mgr is the first member, so the pointer libjpeg keeps in `common->err` can be
// cast back to the whole struct to reach `jump`.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg's decode of a JPEG stream to its packed samples; empty when libjpeg refuses it.
Bytes LibjpegSamples(const Bytes& data) {
    // Zero-initialised before anything else, so the error path can call jpeg_destroy_decompress on
    // it at any point.
    jpeg_decompress_struct info{};
    JpegError error;
    // jpeg_std_error fills in the default handlers, and error_exit is then replaced. libjpeg's
    // default error_exit ends the process; this one longjmps back to the setjmp below.
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<JpegError*>(common->err)->jump, 1);
    };
    // Drops libjpeg's warnings and its message before an error, so refused streams stay quiet in
    // the test output.
    error.manager.output_message = [](j_common_ptr) {};
    Bytes samples;
    // setjmp returns zero when first called and non-zero when error_exit jumps back. On the jump
    // the decompressor is destroyed and an empty result is returned, which callers read as libjpeg
    // refusing the stream.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    // Reads the stream from memory, so `data` must stay alive until the decode finishes.
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    // TRUE makes libjpeg require an image; a stream holding only tables or no image fails through
    // error_exit.
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    // Bytes per output row are width times components. The colour fixture gives 24 * 3 = 72 per
    // row and 72 * 16 = 1152 in all.
    const size_t rowBytes = size_t{info.output_width} * info.output_components;
    samples.resize(rowBytes * info.output_height);
    // Reads one scanline per call into its own place in `samples`; output_scanline advances by one
    // row each time.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = samples.data() + rowBytes * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return samples;
}

using Rgba = tarvo::test::RgbaImage;

// The pixels of a DefineBitsLossless (alpha 255) or DefineBitsLossless2 body by the published
// layout: format 3 a colour table (RGB, or RGBA in a Lossless2) and index rows padded to four
// bytes, format 5 ARGB pixels.
Rgba LosslessRgba(const MovieTag& image) {
    Rgba out;
    const Bytes& body = image.body;
    // Fewer than 7 bytes cannot hold the id, format, width and height, so the result is an empty
    // image with width and height 0.
    if (body.size() < 7)
        return out;
    // The body is laid out as: id at 0, format at 2, width at 3, height at 5. Format 5 has its
    // zlib data from 7. Format 3 has a table-size byte at 7 and its zlib data from 8.
    const uint8_t format = body[2];
    out.width = U16At(body, 3);
    out.height = U16At(body, 5);
    // Only a Lossless2 carries alpha; a DefineBitsLossless pixel is given 255.
    const bool withAlpha = image.code == kDefineBitsLossless2;
    const size_t pixels = size_t{out.width} * out.height;
    if (format == 5) {
        // Format 5 stores each pixel as A, R, G, B. The loop reorders it to R, G, B, A and drops
        // the first byte of a plain Lossless in favour of 255. A stream of the wrong inflated size
        // gives an empty image.
        const Bytes argb = Inflated(body.data() + 7, body.size() - 7, pixels * 4);
        if (argb.size() != pixels * 4)
            return {};
        for (size_t i = 0; i < pixels; ++i)
            out.pixels.insert(out.pixels.end(), {argb[4 * i + 1], argb[4 * i + 2], argb[4 * i + 3],
                                                 withAlpha ? argb[4 * i] : uint8_t{255}});
        return out;
    }
    // Only formats 3 and 5 are decoded here; any other format, or a format 3 body without its
    // table-size byte, gives an empty image.
    if (format != 3 || body.size() < 8)
        return {};
    // The byte holds the entry count minus one, so 0 means one entry and 255 means 256.
    const size_t entries = size_t{body[7]} + 1;
    const size_t entryBytes = withAlpha ? 4 : 3;
    // Index rows are padded to a multiple of four bytes. A width of 3 gives 4 bytes per row and a
    // width of 7 gives 8, so the 3 x 5 palette fixture needs the table plus 20 bytes.
    const size_t rowBytes = (size_t{out.width} + 3) / 4 * 4;
    const size_t tableBytes = entries * entryBytes;
    const Bytes data =
        Inflated(body.data() + 8, body.size() - 8, tableBytes + rowBytes * out.height);
    if (data.size() != tableBytes + rowBytes * out.height)
        return {};
    for (uint32_t y = 0; y < out.height; ++y)
        for (uint32_t x = 0; x < out.width; ++x) {
            // Each index picks a table entry, which is expanded to RGBA in row order; row y starts
            // at tableBytes + y * rowBytes.
            const size_t index = data[tableBytes + y * rowBytes + x];
            const uint8_t* entry = &data[index * entryBytes];
            out.pixels.insert(out.pixels.end(),
                              {entry[0], entry[1], entry[2], withAlpha ? entry[3] : uint8_t{255}});
        }
    return out;
}

// Scales a colour by alpha / 255, rounded to nearest. For example 200 at alpha 128 gives (25600 +
// 127) / 255 = 100, and any colour at alpha 255 comes back unchanged.
uint8_t Premultiplied(uint8_t colour, uint8_t alpha) {
    return static_cast<uint8_t>((unsigned{colour} * alpha + 127) / 255);
}

// The bitmap's pixels against libjpeg's or libpng's decode of the file it was built from.
void ExpectPixelsOfFile(const MovieTag& image, const char* file) {
    SCOPED_TRACE(file);
    const Bytes source = tarvo::test::readFile(document_test::imageFixture(file));
    if (image.code == kDefineBitsJPEG2 || image.code == kDefineBitsJPEG3) {
        // A DefineBitsJPEG2 body is the 2-byte id followed by the JPEG stream. A JPEG3 body adds a
        // 32-bit JPEG length at 2, then the stream from 6, then the compressed alpha.
        size_t jpegAt = 2, jpegLength = image.body.size() - 2;
        if (image.code == kDefineBitsJPEG3) {
            jpegAt = 6;
            jpegLength = U32At(image.body, 2);
            // Stops the check before slicing when the stated length would run past the body.
            ASSERT_LE(jpegAt + jpegLength, image.body.size());
            const size_t alphaAt = jpegAt + jpegLength;
            // The stored alpha plane must inflate to 24 * 16 bytes of 255, the opaque plane for
            // the JPEG fixture.
            EXPECT_EQ(Inflated(image.body.data() + alphaAt, image.body.size() - alphaAt, 24 * 16),
                      Bytes(24 * 16, 255))
                << "an opaque alpha plane";
        }
        const Bytes jpeg(image.body.begin() + jpegAt, image.body.begin() + jpegAt + jpegLength);
        // The stored stream and the file are compared by their decoded samples, not byte for byte,
        // so the check still holds if the stored stream's bytes differ from the file's. The
        // non-empty check keeps two refusals from passing as equal empty results.
        const Bytes decoded = LibjpegSamples(jpeg);
        EXPECT_FALSE(decoded.empty());
        EXPECT_EQ(decoded, LibjpegSamples(source));
        return;
    }
    // libpng's decode gives straight RGBA, while the stored lossless pixels are compared as
    // premultiplied colour with the alpha unchanged. For opaque pixels the two are the same.
    const Rgba reference = tarvo::test::libpngRgba(document_test::imageFixture(file));
    const Rgba stored = LosslessRgba(image);
    ASSERT_EQ(stored.width, reference.width);
    ASSERT_EQ(stored.height, reference.height);
    ASSERT_EQ(stored.pixels.size(), reference.pixels.size());
    // Counts every mismatching channel instead of stopping at the first, so one failure reports
    // how far the pixels differ.
    int wrong = 0;
    for (size_t i = 0; i < reference.pixels.size(); i += 4) {
        const uint8_t alpha = reference.pixels[i + 3];
        for (size_t c = 0; c < 3; ++c)
            wrong += stored.pixels[i + c] != Premultiplied(reference.pixels[i + c], alpha);
        wrong += stored.pixels[i + 3] != alpha;
    }
    EXPECT_EQ(wrong, 0);
}

// A movie opened with its shapes parsed (parse mode 2), so that each shape records the bitmap
// its fills show, as one authored in the document does; the bytes live as long as the document.
struct ShapesParsedMovie {
    // Declared before `document`, so it is destroyed after it and the buffer outlives the document
    // that reads from it.
    Bytes bytes;
    CHalvane document;
    // OpenBuffer's result; the tests treat non-zero as opened.
    unsigned opened = 0;

    explicit ShapesParsedMovie(Bytes data) : bytes(std::move(data)) {
        // The parse mode is set on the document before OpenBuffer reads the buffer.
        document.SetParseMode(2);
        opened = document.OpenBuffer(bytes.data(), static_cast<unsigned>(bytes.size()), nullptr,
                                     nullptr, nullptr, nullptr, 0, 0);
    }
};

// The bitmap or shape that defines the id, as the walker reads the movie.
const MovieTag* DefinitionOf(const std::vector<MovieTag>& tags, std::vector<uint16_t> codes,
                             uint16_t id) {
    // Returns the first tag with one of the codes whose first two bytes, the character id, equal
    // `id`. Bodies shorter than two bytes are skipped. The pointer points into `tags` and is valid
    // only while that vector lives.
    for (const MovieTag& tag : tags)
        for (uint16_t code : codes)
            if (tag.code == code && tag.body.size() >= 2 && U16At(tag.body, 0) == id)
                return &tag;
    return nullptr;
}

// A document holding the JPEG fixture as a DefineBitsJPEG2, filed through the seam the file
// forms use.
struct MovieWithJpeg {
    CHalvane doc;
    unsigned short id = 0;

    MovieWithJpeg() {
        // Starts at -1 so that a value written by the bitmap can be told from none.
        int8_t type = -1;
        CSWFBitmap bitmap(1, document_test::imageFixture("baseline-exif-comment.jpg").c_str(), 0,
                          &type, 0, 1);
        CSWFOutput body;
        // Reserves two zero bytes at the start of the body, where a bitmap body holds its
        // character id; GetImageDataForSWF appends the image data after them.
        body.WriteUInt16(0);
        uint16_t code = 0;
        unsigned headerSize = 0;
        // When GetImageDataForSWF fails nothing is added and `id` stays 0, which the tests check
        // before using the movie.
        if (bitmap.GetImageDataForSWF(&code, &headerSize, &body))
            doc.AddImageCharacter(nullptr, code, body.GetBuffer(), body.GetBufferSize(), headerSize,
                                  24, 16, &id);
        // Adds one frame after the image, so the written movie ends with a shown frame.
        doc.AddShowFrameTag(nullptr, 1);
    }
};

// JPEG data and alpha plane as a bitmap built with alpha hands them out.
struct JpegWithAlpha {
    int8_t type = -1;
    CSWFBitmap bitmap{
        1, document_test::imageFixture("baseline-exif-comment.jpg").c_str(), 1, &type, 0, 1};
    // `size` is the length of the whole block handed out, and `alphaOffset` is where the
    // compressed alpha starts within it, which is the JPEG length.
    int size = 0;
    int alphaOffset = 0;
    uint8_t* data = nullptr;

    JpegWithAlpha() {
        _SwfTag code{};
        uint8_t lossless = 0, format = 0, colourTableSize = 0, hasAlpha = 0;
        // GetBitmapData reports its other outputs through the locals above; only the data pointer,
        // size and alpha offset are kept.
        data = bitmap.GetBitmapData(&code, &lossless, &format, &colourTableSize, &hasAlpha, &size,
                                    &alphaOffset);
    }
};

// A DefineBitsJPEG3 handed out by a bitmap is its JPEG data and then the compressed alpha: the
// replacement writes the JPEG length as the alpha offset, in the loaded body and in the
// converted one.
TEST(ImageReplacement, JpegWithAlphaKeepsItsAlphaOffset) {
    JpegWithAlpha jpeg;
    ASSERT_NE(jpeg.data, nullptr);
    ASSERT_GT(jpeg.alphaOffset, 0);
    ASSERT_LT(jpeg.alphaOffset, jpeg.size);
    // The JPEG part of the handed-out data, which the written body must repeat exactly after its
    // 6-byte header.
    const Bytes jpegData(jpeg.data, jpeg.data + jpeg.alphaOffset);
    // Each pass builds a fresh movie, so replacing into the loaded body does not affect the pass
    // over the converted one.
    for (unsigned char toLoaded : {1, 0}) {
        SCOPED_TRACE(toLoaded ? "loaded body" : "converted body");
        MovieWithJpeg movie;
        ASSERT_NE(movie.id, 0);
        unsigned short oldWidth = 0, oldHeight = 0;
        // A successful replacement returns 1 and reports the size of the JPEG2 it replaced, which
        // is 24 x 16.
        ASSERT_EQ(movie.doc.ReplaceImageData(movie.id, kDefineBitsJPEG3, jpeg.data,
                                             static_cast<unsigned>(jpeg.size), 24, 16, 0, 0,
                                             static_cast<unsigned>(jpeg.alphaOffset), toLoaded,
                                             &oldWidth, &oldHeight),
                  1);
        EXPECT_EQ(oldWidth, 24);
        EXPECT_EQ(oldHeight, 16);
        const std::vector<MovieTag> tags = tarvo::test::movieTags(WriteMovie(movie.doc, 0));
        const MovieTag* image = DefinitionOf(tags, {kDefineBitsJPEG3}, movie.id);
        ASSERT_NE(image, nullptr);
        // The written JPEG3 must hold more than its header and JPEG data, since the compressed
        // alpha follows them.
        ASSERT_GT(image->body.size(), 6u + jpegData.size());
        EXPECT_EQ(U32At(image->body, 2), jpegData.size());
        EXPECT_EQ(Bytes(image->body.begin() + 6, image->body.begin() + 6 + jpegData.size()),
                  jpegData);
        const size_t alphaAt = 6 + jpegData.size();
        // The rest of the body inflates to the 384 opaque alpha bytes the bitmap built from the
        // opaque JPEG.
        EXPECT_EQ(Inflated(image->body.data() + alphaAt, image->body.size() - alphaAt, 24 * 16),
                  Bytes(24 * 16, 255));
    }
}

TEST(ImageReplacement, JpegWithAlphaRefusesAnOffsetThatSplitsNoAlphaStream) {
    JpegWithAlpha jpeg;
    ASSERT_NE(jpeg.data, nullptr);
    const unsigned size = static_cast<unsigned>(jpeg.size);
    const unsigned offset = static_cast<unsigned>(jpeg.alphaOffset);
    // Each row breaks one rule. There is no offset, or the offset leaves no alpha bytes after it.
    // The size is one byte short, which cuts the alpha stream. A height of 17 calls for 24 * 17 =
    // 408 alpha bytes where the plane holds 24 * 16 = 384. A width of 0 asks for no plane at all.
    const struct {
        const char* name;
        unsigned size, alphaOffset;
        unsigned short width, height;
    } refused[] = {
        {"no offset", size, 0, 24, 16},
        {"offset at the end", size, size, 24, 16},
        {"offset past the end", size, size + 1, 24, 16},
        {"stream cut short", size - 1, offset, 24, 16},
        {"plane larger than the stream", size, offset, 24, 17},
        {"no plane", size, offset, 0, 16},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.name);
        MovieWithJpeg movie;
        // The tag pointer is taken before the call; after a refusal the same tag must still be a
        // JPEG2 with its original body.
        tag_data_s* image = movie.doc.GetImageTag(movie.id);
        ASSERT_NE(image, nullptr);
        // Copies the body now, because the comparison after the refusal reads through the same
        // pointer.
        const Bytes before(image->body, image->body + image->length);
        EXPECT_EQ(movie.doc.ReplaceImageData(movie.id, kDefineBitsJPEG3, jpeg.data, row.size,
                                             row.width, row.height, 0, 0, row.alphaOffset, 1,
                                             nullptr, nullptr),
                  0);
        EXPECT_EQ(image->code, kDefineBitsJPEG2);
        EXPECT_EQ(Bytes(image->body, image->body + image->length), before);
    }
}

// The placement of the character after its definition, null when there is none.
const MovieTag* PlacementAfter(const std::vector<MovieTag>& tags, const MovieTag* definition,
                               uint16_t id) {
    // Scans from the definition to the end, so a placement that comes before the definition is not
    // found. `definition` must point into `tags`.
    for (const MovieTag* tag = definition; tag != tags.data() + tags.size(); ++tag)
        if (tag->code == kPlaceObject2 && decodePlaceObject2(tag->body).id == id)
            return tag;
    return nullptr;
}

// An image file added through AddImage and what it reported.
struct AddedImage {
    // Null when the image was placed at once; otherwise the shape handed out for the caller to
    // draw.
    SWFShape_s* shape = nullptr;
    // `ok` is 1 when the image was added. The ids stay 0 when nothing was added.
    unsigned short shapeId = 0, bitmapId = 0, width = 0, height = 0, ok = 0;
    // Starts at -1 so the tests can tell the type AddImage reports from none.
    char type = -1;
    bool closed = false;
};

AddedImage AddImageFile(CHalvane& doc, FILE* file, unsigned char withAlpha, unsigned char place,
                        unsigned char alignment = 0, float scaleX = 1.0f, float scaleY = 1.0f,
                        int x = 0, int y = 0) {
    AddedImage added;
    // The descriptor is read before AddImage, because the call closes the FILE and fileno could no
    // longer be used on it. A null file gives -1 and counts as closed.
    const int descriptor = file ? fileno(file) : -1;
    added.shape = doc.AddImage(file, nullptr, withAlpha, &added.shapeId, &added.bitmapId,
                               &added.type, &added.width, &added.height, &added.ok, place,
                               alignment, scaleX, scaleY, x, y);
    added.closed = descriptor < 0 || IsClosed(descriptor);
    return added;
}

// `type` is the kind AddImage reports and `code` is the bitmap tag expected in the written movie.
struct ImageFileCase {
    const char* file;
    unsigned char withAlpha;
    unsigned char place;
    char type;
    uint16_t code;
    uint16_t width, height;
};

// The JPEG becomes a JPEG2 without alpha and a JPEG3 with it, both reported as type 3. The RGB and
// palette PNGs become Lossless and the RGBA PNG becomes Lossless2, all type 4. Rows with place 1
// come back without a shape.
const ImageFileCase kImageFiles[] = {
    {kJpegFile, 0, 1, 3, kDefineBitsJPEG2, 24, 16},
    {kJpegFile, 1, 0, 3, kDefineBitsJPEG3, 24, 16},
    {"rgb-8.png", 0, 0, 4, kDefineBitsLossless, 7, 5},
    {"rgba-8.png", 0, 1, 4, kDefineBitsLossless2, 6, 5},
    {"palette-8.png", 0, 1, 4, kDefineBitsLossless, 3, 5},
};

// Each file becomes a bitmap and a shape filled with it: placed at once, or handed out for an
// outline of the caller's, which is then written and placed.
TEST(ImageFiles, JpegAndPngFilesReopenFromAnEmptyMovieWithTheirPixels) {
    CHalvane doc;
    std::vector<AddedImage> added;
    for (const ImageFileCase& row : kImageFiles) {
        SCOPED_TRACE(row.file);
        // All rows go into one document in table order, so `added[i]` later matches
        // `kImageFiles[i]`.
        AddedImage image = AddImageFile(doc, OpenFixture(row.file), row.withAlpha, row.place);
        EXPECT_TRUE(image.closed);
        EXPECT_EQ(image.ok, 1);
        EXPECT_EQ(image.type, row.type);
        EXPECT_EQ(image.width, row.width);
        EXPECT_EQ(image.height, row.height);
        EXPECT_NE(image.bitmapId, 0);
        EXPECT_NE(image.shapeId, 0);
        // Placed images return no shape, while unplaced ones hand out their shape for drawing.
        EXPECT_EQ(image.shape == nullptr, row.place == 1);
        if (image.shape) {
            // A triangle over the bitmap's rectangle.
            EXPECT_EQ(image.shape->id, image.shapeId);
            doc.AddLineX(image.shape, row.width * kTwips, 0);
            doc.AddLineX(image.shape, 0, row.height * kTwips);
            doc.AddLineToX(image.shape, 0, 0);
            // WriteShape returns non-zero when it files the drawn shape.
            EXPECT_NE(doc.WriteShape(image.shape, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1),
                      0);
        }
        added.push_back(image);
    }
    // The movie is read twice: once by the test's own tag reader, which must reach the end
    // (`whole`), and once by the library with its shapes parsed.
    doc.AddShowFrameTag(nullptr, 1);
    const Bytes written = WriteMovie(doc, 0);
    const tarvo::test::MovieTagList list = tarvo::test::readMovieTags(written);
    ASSERT_TRUE(list.whole);
    ShapesParsedMovie reopened(written);
    ASSERT_TRUE(reopened.opened);
    for (size_t i = 0; i < added.size(); ++i) {
        const ImageFileCase& row = kImageFiles[i];
        SCOPED_TRACE(row.file);
        const MovieTag* image = DefinitionOf(list.tags, kBitmapCodes, added[i].bitmapId);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->code, row.code);
        ExpectPixelsOfFile(*image, row.file);
        const MovieTag* shape = DefinitionOf(list.tags, {kDefineShape3}, added[i].shapeId);
        ASSERT_NE(shape, nullptr);
        // Both pointers point into the same tag vector, so a greater address means a later tag in
        // the file.
        EXPECT_GT(shape, image) << "the shape follows its bitmap";
        const DecodedShape decoded = decodeDefineShape3(shape->body);
        // Exactly one bitmap fill, which refers to this row's bitmap.
        EXPECT_EQ(decoded.bitmapFills, std::vector<uint16_t>{added[i].bitmapId});
        // The triangle spans the whole rectangle, so the bounds are the pixel size in twips in
        // both cases.
        EXPECT_EQ(decoded.xmax, row.width * kTwips);
        EXPECT_EQ(decoded.ymax, row.height * kTwips);
        // One record more than the edges: four edges for the placed rectangle and three for the
        // triangle.
        EXPECT_EQ(decoded.records.size(), row.place ? 5u : 4u) << "the rectangle or triangle";
        EXPECT_NE(PlacementAfter(list.tags, shape, added[i].shapeId), nullptr);

        // The library's own reading must also give the bitmap code and tie the shape to its bitmap
        // through bitmapId1.
        ASSERT_NE(reopened.document.GetImageTag(added[i].bitmapId), nullptr);
        EXPECT_EQ(reopened.document.GetImageTag(added[i].bitmapId)->code, row.code);
        ASSERT_NE(reopened.document.GetShapeTag(added[i].shapeId), nullptr);
        EXPECT_EQ(reopened.document.GetShapeTag(added[i].shapeId)->bitmapId1, added[i].bitmapId);
    }
}

TEST(ImageFiles, AnImageEqualToOneOfTheMovieIsSharedAndStillTakesAnId) {
    CHalvane doc;
    const AddedImage first = AddImageFile(doc, OpenFixture(kJpegFile), 0, 1);
    const AddedImage second = AddImageFile(doc, OpenFixture(kJpegFile), 0, 1);
    // The first file takes id 1 for its bitmap and id 2 for its shape. The equal second file takes
    // id 3, finds the equal bitmap and uses id 1, and its shape gets id 4. That leaves one image
    // tag and two shape tags.
    EXPECT_EQ(first.bitmapId, 1);
    EXPECT_EQ(first.shapeId, 2);
    EXPECT_EQ(second.ok, 1);
    EXPECT_EQ(second.bitmapId, first.bitmapId);
    EXPECT_EQ(second.shapeId, 4) << "id 3 was taken for the image found equal";
    EXPECT_EQ(doc.GetImageTagsPtr()->size(), 1u);
    EXPECT_EQ(doc.GetShapeTagsPtr()->size(), 2u);
}

// An 8-bit RGB PNG file of width x height pixels made by libpng, positioned at its start.
FILE* RgbPngFileOf(uint32_t width, uint32_t height, const Bytes& rgb) {
    // std::tmpfile's file is removed when closed; AddImage closes it here. The rewind puts the
    // reader at the PNG signature.
    FILE* file = std::tmpfile();
    if (!file)
        return nullptr;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng longjmps here on a write error, and the file is then closed and null returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return nullptr;
    }
    png_init_io(png, file);
    // `rgb` must hold width * height * 3 bytes. Row y starts at y * width * 3, so with width 4 row
    // 1 starts at byte 12.
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, rgb.data() + size_t{y} * width * 3);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::rewind(file);
    return file;
}

// Pixels that are the same bytes in another size make another image: each file is a bitmap of
// its own, with its own size and pixels.
TEST(ImageFiles, TheSameBytesInAnotherSizeAreAnotherImage) {
    Bytes rgb;
    for (uint8_t i = 0; i < 8; ++i)
        rgb.insert(rgb.end(), {uint8_t(30 * i), uint8_t(255 - 20 * i), uint8_t(7 * i)});
    // Each pair holds the same eight pixels in two shapes: 4 x 2 and 2 x 4, then 8 x 1 and 1 x 8.
    const struct { uint16_t width, height; } pairs[][2] = {{{4, 2}, {2, 4}}, {{8, 1}, {1, 8}}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(testing::Message() << pair[0].width << "x" << pair[0].height << " and "
                                        << pair[1].width << "x" << pair[1].height);
        CHalvane doc;
        AddedImage added[2];
        for (int i = 0; i < 2; ++i) {
            // A fresh temporary PNG for each add, closed by AddImage.
            added[i] = AddImageFile(doc, RgbPngFileOf(pair[i].width, pair[i].height, rgb), 0, 1);
            EXPECT_EQ(added[i].ok, 1);
        }
        EXPECT_NE(added[0].bitmapId, added[1].bitmapId);
        doc.AddShowFrameTag(nullptr, 1);
        const tarvo::test::MovieTagList list = tarvo::test::readMovieTags(WriteMovie(doc, 0));
        ASSERT_TRUE(list.whole);
        int bitmaps = 0;
        for (const MovieTag& tag : list.tags)
            bitmaps += tag.code == kDefineBitsLossless;
        EXPECT_EQ(bitmaps, 2);
        for (int i = 0; i < 2; ++i) {
            const MovieTag* image =
                DefinitionOf(list.tags, {kDefineBitsLossless}, added[i].bitmapId);
            ASSERT_NE(image, nullptr);
            const Rgba stored = LosslessRgba(*image);
            EXPECT_EQ(stored.width, pair[i].width);
            EXPECT_EQ(stored.height, pair[i].height);
            ASSERT_EQ(stored.pixels.size(), 8u * 4);
            // Compares only the RGB of each stored pixel with the source, in row order; the alpha
            // is not checked here.
            for (size_t p = 0; p < 8; ++p)
                EXPECT_EQ(Bytes(stored.pixels.begin() + 4 * p, stored.pixels.begin() + 4 * p + 3),
                          Bytes(rgb.begin() + 3 * p, rgb.begin() + 3 * p + 3));
        }
        // The same file again is still shared.
        const AddedImage again =
            AddImageFile(doc, RgbPngFileOf(pair[1].width, pair[1].height, rgb), 0, 1);
        EXPECT_EQ(again.bitmapId, added[1].bitmapId);
    }
}

// A character body is shared only with an image of the same code and the same fields before
// its data: the data of a lossless image does not tell its format, size or alpha.
TEST(ImageFiles, CharacterBodiesAreSharedOnlyInTheSameCodeAndHeader) {
    // The same zlib stream follows every header, so only the code and the fields before the data
    // differ between rows.
    const Bytes pixels = {0x78, 0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01};
    // Builds a 7-byte header (id 0, format, little-endian width and height) followed by the data.
    // This matches the header size of 7 passed to AddImageCharacter.
    auto body = [&](uint8_t format, uint16_t width, uint16_t height) {
        Bytes out = {0,
                     0,
                     format,
                     uint8_t(width),
                     uint8_t(width >> 8),
                     uint8_t(height),
                     uint8_t(height >> 8)};
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    };
    // Each row differs from the first image in one thing only: the code, swapped width and height,
    // or the format.
    const struct {
        const char* name;
        uint16_t code;
        Bytes body;
        bool shared;
    } rows[] = {
        {"the same image", kDefineBitsLossless, body(5, 2, 1), true},
        {"with alpha", kDefineBitsLossless2, body(5, 2, 1), false},
        {"turned", kDefineBitsLossless, body(5, 1, 2), false},
        {"another format", kDefineBitsLossless, body(4, 2, 1), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CHalvane doc;
        Bytes first = body(5, 2, 1);
        unsigned short firstId = 0, secondId = 0;
        // Both calls pass width 2 and height 1, even for the turned body. So a "turned" image
        // found unshared shows the comparison reads the body's header, not these arguments.
        ASSERT_NE(doc.AddImageCharacter(nullptr, kDefineBitsLossless, first.data(),
                                        static_cast<unsigned>(first.size()), 7, 2, 1, &firstId),
                  nullptr);
        Bytes second = row.body;
        ASSERT_NE(doc.AddImageCharacter(nullptr, row.code, second.data(),
                                        static_cast<unsigned>(second.size()), 7, 2, 1, &secondId),
                  nullptr);
        EXPECT_EQ(secondId == firstId, row.shared);
        EXPECT_EQ(doc.GetImageTagsPtr()->size(), row.shared ? 1u : 2u);
    }
}

// A merged movie's image is shared with one of the document only when it is the same image:
// the same data in another size or with alpha stays a character of its own.
TEST(ImageFiles, MergedImagesAreSharedOnlyInTheSameCodeAndHeader) {
    using tarvo::test::bytes;
    using tarvo::test::concat;
    using tarvo::test::u16le;
    const Bytes pixels = bytes({0x78, 0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01});
    // Every lossless tag built here has character id 1 and format 5, with only the code and size
    // varying.
    auto lossless = [&](uint16_t code, uint16_t width, uint16_t height) {
        return tarvo::test::tag(
            code, concat({u16le(1), bytes({5}), u16le(width), u16le(height), pixels}), true);
    };
    const struct {
        const char* name;
        Bytes image;
        bool shared;
    } rows[] = {
        {"the same image", lossless(kDefineBitsLossless, 4, 2), true},
        {"turned", lossless(kDefineBitsLossless, 2, 4), false},
        {"with alpha", lossless(kDefineBitsLossless2, 4, 2), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The base movie holds a 4 x 2 Lossless with id 1, followed by tag 1 with an empty body, a
        // frame end in SWF.
        Bytes base =
            tarvo::test::movie(8, {lossless(kDefineBitsLossless, 4, 2), tarvo::test::tag(1, {})});
        CHalvane doc;
        ASSERT_EQ(doc.OpenBuffer(base.data(), static_cast<unsigned>(base.size()), nullptr, nullptr,
                                 nullptr, nullptr, 0, 0),
                  base.size());
        // The merged movie also uses id 1 for its image, so it collides with the document's image
        // unless the two are shared.
        const Bytes merged = tarvo::test::movie(8, {row.image, tarvo::test::tag(1, {})});
        FILE* file = FileOf(merged);
        ASSERT_EQ(doc.AddFile(file), merged.size());
        // AddFile leaves the FILE open, so the test closes it here.
        std::fclose(file);
        EXPECT_EQ(doc.GetImageTagsPtr()->size(), row.shared ? 1u : 2u);
        // The lookup for id 2 gives 1 when the merged image was shared and 0 when it stayed a
        // character of its own.
        EXPECT_EQ(doc.GetRefId(2), row.shared ? 1 : 0);
    }
}

// Placed images: the scale as given, the position in twips, and alignments 2 to 4 put the
// image's bottom edge at y.
TEST(ImageFiles, PlacementTakesScaleAlignmentAndPositionInTwips) {
    // For alignments 2 and 4, y less the image's 16-pixel height gives (20 - 16) x 20 = 80 twips.
    // Alignments 0, 1 and 5 keep y at 20 x 20 = 400 twips.
    const struct {
        unsigned char alignment;
        int32_t translateY;
    } rows[] = {
        {0, 20 * kTwips}, {1, 20 * kTwips}, {2, 4 * kTwips}, {4, 4 * kTwips}, {5, 20 * kTwips}};
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.alignment));
        CHalvane doc;
        const AddedImage image =
            AddImageFile(doc, OpenFixture(kJpegFile), 0, 1, row.alignment, 2.0f, 0.5f, 10, 20);
        ASSERT_NE(image.shapeId, 0);
        const std::vector<MovieTag> tags = tarvo::test::movieTags(WriteMovie(doc, 0));
        // Scans from the first tag, since only this one image was added.
        const MovieTag* placement = PlacementAfter(tags, tags.data(), image.shapeId);
        ASSERT_NE(placement, nullptr);
        const auto placed = decodePlaceObject2(placement->body);
        // The scales are 16.16 fixed point: 2.0 is 0x20000 and 0.5 is 0x8000.
        EXPECT_EQ(placed.matrix.scaleX, 0x20000);
        EXPECT_EQ(placed.matrix.scaleY, 0x8000);
        // x is 10 pixels, 200 twips, whatever the alignment.
        EXPECT_EQ(placed.matrix.translateX, 10 * kTwips);
        EXPECT_EQ(placed.matrix.translateY, row.translateY);
    }
}

Bytes FirstBytes(const std::string& path, size_t count) {
    Bytes bytes = tarvo::test::readFile(path);
    // Files shorter than `count` come back whole.
    bytes.resize(std::min(bytes.size(), count));
    return bytes;
}

// The JPEG fixture with its frame header declaring width x height.
Bytes JpegDeclaring(uint16_t width, uint16_t height) {
    Bytes bytes = tarvo::test::readFile(document_test::imageFixture(kJpegFile));
    size_t at = 2;
    // Walks the JPEG segments from offset 2, just past the start marker. Each big-endian length
    // counts its own two bytes, so the next marker is at at + 2 + length. The walk stops at the
    // 0xC0 frame header.
    while (at + 8 < bytes.size() && bytes[at + 1] != 0xC0)
        at += 2 + (size_t{bytes[at + 2]} << 8 | bytes[at + 3]);
    const uint8_t size[] = {uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8),
                            uint8_t(width)};
    // In the frame header, after the marker, length and precision byte, the big-endian height sits
    // at +5 and the width at +7. Writing 65535 puts FF FF in both.
    std::copy(std::begin(size), std::end(size), bytes.begin() + long(at + 5));
    return bytes;
}

// `type` is what the functions report for each file even though no image comes of it: 3 for the
// JPEGs and 4 for the PNG, as in the rows above. The PNG keeps only 33 bytes: the 8-byte signature
// and the 25-byte IHDR chunk (length, type, 13 data bytes, CRC).
const struct {
    const char* name;
    Bytes bytes;
    char type;
} kFilesWithoutImage[] = {
    {"a text file", Bytes{'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n'}, -1},
    {"an empty file", Bytes{}, -1},
    {"a progressive JPEG", tarvo::test::readFile(document_test::imageFixture("progressive.jpg")),
     3},
    {"a PNG cut after its header", FirstBytes(document_test::imageFixture("rgb-8.png"), 33), 4},
    {"a GIF", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, 2},
    {"a BMP", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0}, 1},
    {"a DBL file", Bytes{'D', 'B', 'L', 1, 0, 5, 5, 1, 0, 1, 0}, 0},
    {"a JPEG declaring more pixels than the library decodes", JpegDeclaring(65535, 65535), 3},
};

TEST(ImageFiles, FilesThatGiveNoImageAddNothingAndAreClosed) {
    CHalvane doc;
    // Every refusal goes into one document, so the later checks see whether any of them left a tag
    // or took an id.
    for (const auto& row : kFilesWithoutImage) {
        SCOPED_TRACE(row.name);
        const AddedImage image = AddImageFile(doc, FileOf(row.bytes), 0, 1);
        EXPECT_TRUE(image.closed);
        EXPECT_EQ(image.shape, nullptr);
        EXPECT_EQ(image.ok, 0);
        EXPECT_EQ(image.type, row.type);
        EXPECT_EQ(image.bitmapId, 0);
        EXPECT_EQ(image.shapeId, 0);
    }
    // A null file is refused as well.
    EXPECT_EQ(AddImageFile(doc, nullptr, 0, 0).ok, 0);
    EXPECT_TRUE(doc.GetTagsPtr()->empty());
    // Nothing refused took an id, so the first real image still gets id 1.
    EXPECT_EQ(AddImageFile(doc, OpenFixture(kJpegFile), 0, 1).bitmapId, 1) << "no id was taken";
}

// The bitmap and its shape take an id each: with fewer left nothing is added.
TEST(ImageFiles, TooFewIdsLeftRefuseTheImage) {
    CHalvane doc;
    // Ids run up to 65535 and the next id is one past the max. At 65534 only 65535 is left, while
    // the bitmap and its shape need two ids.
    doc.SetMaxId(65534);
    const AddedImage image = AddImageFile(doc, OpenFixture(kJpegFile), 0, 1);
    EXPECT_TRUE(image.closed);
    EXPECT_EQ(image.ok, 0);
    EXPECT_EQ(image.bitmapId, 0);
    EXPECT_TRUE(doc.GetTagsPtr()->empty());
    doc.SetMaxId(65533);
    // With max 65533 the bitmap takes 65534 and the shape takes 65535.
    EXPECT_EQ(AddImageFile(doc, OpenFixture(kJpegFile), 0, 1).shapeId, 65535);
}

// A ready bitmap body under the last id is refused instead of taking id 0 and wrapping the id
// counter back to the start.
TEST(ImageFiles, ABitmapBodyAfterTheLastIdIsRefused) {
    CHalvane doc;
    Bytes body = {0, 0, 0xFF, 0xD8, 0xFF, 0xD9};
    // At 65535 no id is left. The call returns null and sets `id` to 0 instead of taking id 0.
    doc.SetMaxId(65535);
    unsigned short id = 9;
    EXPECT_EQ(doc.AddImageCharacter(nullptr, kDefineBitsJPEG2, body.data(), 6, 2, 1, 1, &id),
              nullptr);
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(doc.GetTagsPtr()->empty());
    doc.SetMaxId(65534);
    EXPECT_NE(doc.AddImageCharacter(nullptr, kDefineBitsJPEG2, body.data(), 6, 2, 1, 1, &id),
              nullptr);
    // At 65534 the one id left, 65535, is taken.
    EXPECT_EQ(id, 65535);
}

TEST(ImageInfo, EachKindOfFileAndAFileThatIsNoImage) {
    struct Row {
        const char* name;
        FILE* file;
        unsigned char result;
        char type;
        unsigned short width, height;
    };
    // The expected sizes are the fixtures' own: 24 x 16, 7 x 5, 7 x 3 and 5 x 4.
    std::vector<Row> rows = {
        {kJpegFile, OpenFixture(kJpegFile), 1, 3, 24, 16},
        {"rgb-8.png", OpenFixture("rgb-8.png"), 1, 4, 7, 5},
        {"palette-4.png", OpenFixture("palette-4.png"), 1, 4, 7, 3},
        {"grey-16.png", OpenFixture("grey-16.png"), 1, 4, 5, 4},
    };
    for (const auto& other : kFilesWithoutImage)
        rows.push_back({other.name, FileOf(other.bytes), 0, other.type, 0, 0});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.file, nullptr);
        const int descriptor = fileno(row.file);
        CHalvane doc;
        char type = 0;
        // Width and height start at 99, so the check shows GetImageInfo wrote 0 on a refusal.
        unsigned short width = 99, height = 99;
        EXPECT_EQ(doc.GetImageInfo(row.file, &type, &width, &height), row.result);
        // GetImageInfo closes the file whether or not it finds an image.
        EXPECT_TRUE(IsClosed(descriptor));
        EXPECT_EQ(type, row.type);
        EXPECT_EQ(width, row.width);
        EXPECT_EQ(height, row.height);
    }
    CHalvane doc;
    EXPECT_EQ(doc.GetImageInfo(nullptr, nullptr, nullptr, nullptr), 0);
}

// A movie of two placed images and a drawn shape, written once: the source of the
// replacement tests.
struct MovieOfImages {
    Bytes bytes;
    unsigned short jpegId = 0, jpegShapeId = 0, pngId = 0, pngShapeId = 0;

    MovieOfImages() {
        // The document is local; only the written bytes and the ids are kept, so each test opens
        // its own copy.
        CHalvane doc;
        const AddedImage jpeg = AddImageFile(doc, OpenFixture(kJpegFile), 0, 1);
        const AddedImage png = AddImageFile(doc, OpenFixture("rgb-8.png"), 0, 1);
        SWFShape_s* square = doc.StartShapeX(0, 20, 0, 0, 0, 255, 0, 0, 0);
        doc.AddRectX(square, 0, 0, 400, 400);
        doc.WriteShape(square, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1);
        doc.AddShowFrameTag(nullptr, 1);
        bytes = WriteMovie(doc, 0);
        jpegId = jpeg.bitmapId;
        jpegShapeId = jpeg.shapeId;
        pngId = png.bitmapId;
        pngShapeId = png.shapeId;
    }
};

// Built once, on the first call, and shared by the replacement tests, which only read it.
const MovieOfImages& SourceMovie() {
    static const MovieOfImages source;
    return source;
}

// The written movie with the replacement against the movie written without it: the image
// changes (to the PNG's code and pixels), every other tag stays byte for byte; with
// updateShapes the shape that shows it becomes a rectangle of the new size.
TEST(ImageReplacement, AFileTakesTheImagesPlaceAndNothingElseChanges) {
    const MovieOfImages& source = SourceMovie();
    ASSERT_FALSE(source.bytes.empty());
    for (unsigned char toLoaded : {1, 0})
        for (unsigned char updateShapes : {0, 1}) {
            SCOPED_TRACE(std::string(toLoaded ? "loaded" : "converted") +
                         (updateShapes ? ", shapes updated" : ""));
            // The baseline is opened from the same bytes and written unchanged, so differences
            // that come only from rewriting the movie cancel out in the comparison.
            ShapesParsedMovie baseline(source.bytes);
            ShapesParsedMovie edited(source.bytes);
            ASSERT_TRUE(baseline.opened && edited.opened);
            FILE* file = OpenFixture("rgba-8.png");
            const int descriptor = fileno(file);
            unsigned short width = 0, height = 0;
            // rgba-8.png replaces the 24 x 16 JPEG and reports its own size, 6 x 5.
            ASSERT_EQ(edited.document.ReplaceImage(source.jpegId, file, &width, &height, toLoaded,
                                                   updateShapes),
                      1);
            EXPECT_TRUE(IsClosed(descriptor));
            EXPECT_EQ(width, 6);
            EXPECT_EQ(height, 5);
            const std::vector<MovieTag> before =
                tarvo::test::movieTags(writer_test::Write(baseline.document, 0, 0, 0, 8));
            const Bytes after = writer_test::Write(edited.document, 0, 0, 0, 8);
            const std::vector<MovieTag> changed = tarvo::test::movieTags(after);
            // The replacement neither adds nor removes tags, so the tags can be compared by
            // position.
            ASSERT_EQ(before.size(), changed.size());
            for (size_t i = 0; i < before.size(); ++i) {
                SCOPED_TRACE(i);
                // Tags shorter than two bytes get id 0, which matches neither source id, and are
                // compared whole.
                const uint16_t id = changed[i].body.size() >= 2 ? U16At(changed[i].body, 0) : 0;
                // The replaced bitmap keeps its id but becomes a Lossless2 with the PNG's
                // premultiplied pixels.
                if (changed[i].code == kDefineBitsLossless2 && id == source.jpegId) {
                    EXPECT_EQ(before[i].code, kDefineBitsJPEG2);
                    ExpectPixelsOfFile(changed[i], "rgba-8.png");
                } else if (updateShapes && changed[i].code == kDefineShape3 &&
                           id == source.jpegShapeId) {
                    const DecodedShape rebuilt = decodeDefineShape3(changed[i].body);
                    EXPECT_EQ(rebuilt.xmax, 6 * kTwips);
                    EXPECT_EQ(rebuilt.ymax, 5 * kTwips);
                    EXPECT_EQ(rebuilt.bitmapFills, std::vector<uint16_t>{source.jpegId});
                    EXPECT_EQ(decodeDefineShape3(before[i].body).xmax, 24 * kTwips);
                } else {
                    EXPECT_EQ(changed[i].code, before[i].code);
                    EXPECT_EQ(changed[i].body, before[i].body);
                }
            }
            writer_test::OpenedMovie reopened(after);
            ASSERT_TRUE(reopened.opened);
            EXPECT_EQ(reopened.document.GetImageTag(source.jpegId)->code, kDefineBitsLossless2);
        }
}

// A replacement of the same size leaves the shapes alone, also when asked to update them.
TEST(ImageReplacement, ShapesAreRebuiltOnlyForANewSize) {
    const MovieOfImages& source = SourceMovie();
    ShapesParsedMovie edited(source.bytes);
    ASSERT_TRUE(edited.opened);
    // The shape pointer is kept across both replacements, and the body is read through it after
    // each one.
    tag_data_s* shape = edited.document.GetShapeTag(source.pngShapeId);
    ASSERT_NE(shape, nullptr);
    const Bytes before(shape->body, shape->body + shape->length);
    // rgb-8.png is 7 x 5, the same as the PNG it replaces, so the shape body stays byte for byte.
    ASSERT_EQ(edited.document.ReplaceImage(source.pngId, OpenFixture("rgb-8.png"), nullptr, nullptr,
                                           1, 1),
              1);
    EXPECT_EQ(Bytes(shape->body, shape->body + shape->length), before);
    // palette-4.png is 7 x 3, so the shape is rebuilt to 140 x 60 twips.
    ASSERT_EQ(edited.document.ReplaceImage(source.pngId, OpenFixture("palette-4.png"), nullptr,
                                           nullptr, 1, 1),
              1);
    const DecodedShape rebuilt =
        decodeDefineShape3(Bytes(shape->body, shape->body + shape->length));
    EXPECT_EQ(rebuilt.xmax, 7 * kTwips);
    EXPECT_EQ(rebuilt.ymax, 3 * kTwips) << "7 x 3 for 7 x 5";
}

TEST(ImageReplacement, RefusedFilesLeaveTheImageAsItWasAndAreClosed) {
    const MovieOfImages& source = SourceMovie();
    ShapesParsedMovie edited(source.bytes);
    ASSERT_TRUE(edited.opened);
    tag_data_s* image = edited.document.GetImageTag(source.jpegId);
    ASSERT_NE(image, nullptr);
    const Bytes before(image->body, image->body + image->length);
    FILE* unknownId = OpenFixture("rgb-8.png");
    int descriptor = fileno(unknownId);
    // An unknown id is refused, but the file is still closed.
    EXPECT_EQ(edited.document.ReplaceImage(999, unknownId, nullptr, nullptr, 1, 1), 0);
    EXPECT_TRUE(IsClosed(descriptor));
    for (const auto& row : kFilesWithoutImage) {
        SCOPED_TRACE(row.name);
        FILE* file = FileOf(row.bytes);
        descriptor = fileno(file);
        // Width and height start at 99, so each refusal must be seen to write 0.
        unsigned short width = 99, height = 99;
        EXPECT_EQ(edited.document.ReplaceImage(source.jpegId, file, &width, &height, 1, 1), 0);
        EXPECT_TRUE(IsClosed(descriptor));
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
    }
    EXPECT_EQ(edited.document.ReplaceImage(source.jpegId, nullptr, nullptr, nullptr, 1, 1), 0);
    // After all the refusals, the image is still the JPEG2 with its original body.
    EXPECT_EQ(image->code, kDefineBitsJPEG2);
    EXPECT_EQ(Bytes(image->body, image->body + image->length), before);
}

TEST(BitmapFilledShapes, TakeTheIdAndSizeOfABitmapCharacter) {
    CHalvane doc;
    int8_t type = -1;
    // A bitmap with id 9 built from the 7 x 5 PNG; the filled shapes take this id and size.
    CSWFBitmap bitmap(9, document_test::imageFixture("rgb-8.png").c_str(), 0, &type, 0, 1);
    ASSERT_EQ(bitmap.GetImageCount(), 1);
    SWFShape_s* filled = doc.AddShapeWithImageFilled(&bitmap, 1, 65, 5, 0, nullptr);
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->bitmapId, 9);
    // The rectangle has no line style, a clipped bitmap fill, bounds of 140 x 100 twips and 5
    // records.
    EXPECT_EQ(filled->lineStyleCount, 0);
    EXPECT_EQ(filled->fillStyles->at(0)->type, kFillClippedBitmap);
    EXPECT_EQ(filled->bounds.xmax, 7 * kTwips);
    EXPECT_EQ(filled->bounds.ymax, 5 * kTwips);
    EXPECT_EQ(filled->records->size(), 5u);
    tagRGBA line{1, 2, 3, 255};
    // The outline shape is given a line colour. It comes back with one line style, a repeating
    // bitmap fill and a single record, but still the bitmap's width in its bounds.
    SWFShape_s* outline = doc.AddNonRectShapeWithImageFilled(&bitmap, 0, 0, 20, &line);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->bitmapId, 9);
    EXPECT_EQ(outline->lineStyleCount, 1);
    EXPECT_EQ(outline->fillStyles->at(0)->type, kFillRepeatingBitmap);
    EXPECT_EQ(outline->records->size(), 1u);
    EXPECT_EQ(outline->bounds.xmax, 7 * kTwips);
    doc.WriteShape(filled, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1);
    doc.WriteShape(outline, 0, nullptr, nullptr, nullptr, nullptr, 0, -1, -1);
    ASSERT_EQ(doc.GetShapeTagsPtr()->size(), 2u);
    // Both written shape tags record the bitmap's id 9 in bitmapId1.
    for (tag_data_s* shape : *doc.GetShapeTagsPtr())
        EXPECT_EQ(shape->bitmapId1, 9);

    // The progressive JPEG gives no image, so neither shape function builds a shape from it, and a
    // null bitmap is refused too.
    CSWFBitmap noImage(9, document_test::imageFixture("progressive.jpg").c_str(), 0, &type, 0, 1);
    EXPECT_EQ(doc.AddShapeWithImageFilled(&noImage, 1, 65, 5, 0, nullptr), nullptr);
    EXPECT_EQ(doc.AddNonRectShapeWithImageFilled(&noImage, 65, 5, 0, nullptr), nullptr);
    EXPECT_EQ(doc.AddShapeWithImageFilled(static_cast<CSWFBitmap*>(nullptr), 1, 65, 5, 0, nullptr),
              nullptr);
    EXPECT_EQ(doc.GetShapeTagsPtr()->size(), 2u) << "no id taken for what was refused";
}

} // namespace
