/*
 * Tests the JPEG glue: pictures encoded to memory with EncodeJpegToMemory or written with libjpeg
 * directly are decoded by DecodeJpeg into red, green and blue planes and checked for size and
 * PSNR. libjpeg makes the stream layouts the glue's encoder does not write: tables in a separate
 * stream, an abbreviated image, greyscale and CMYK. Further cases cover the memory destination
 * growing its buffer, a leading EOI/SOI pair exchanged in place, header-only decoding, an
 * oversized frame, and cut or flipped bytes that must end in failure or full-size planes.
 */
#include "case_rows.h"
#include "media/images/jpeg/jpeg_glue.h"
#include "media/images/jpeg/jpeg_managers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <jpeglib.h>

namespace {

using Bytes = std::vector<uint8_t>;
using halvane::images::PlaneSet;
using halvane::images::jpeg::DecodeJpeg;
using halvane::images::jpeg::JpegInput;

// A smooth picture with some detail, packed RGB.
Bytes testPicture(int width, int height) {
    Bytes rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            rgb.push_back(uint8_t(x * 255 / width));
            rgb.push_back(uint8_t(y * 255 / height));
            // Blue swings around 128 by up to 60, giving the encoder detail beyond the two
            // gradients.
            rgb.push_back(uint8_t(128 + 60 * std::sin(x / 5.0) * std::cos(y / 7.0)));
        }
    return rgb;
}

Bytes encodeWithGlue(Bytes rgb, int width, int height, int quality) {
    uint8_t* jpeg = nullptr;
    uint32_t size = 0;
    // The return value must equal the size written; the glue's buffer is released with std::free
    // once copied.
    EXPECT_EQ(EncodeJpegToMemory(rgb.data(), width, height, quality, &jpeg, &size), size);
    Bytes out(jpeg, jpeg + size);
    std::free(jpeg);
    return out;
}

// What other SWF writers put in DefineBits and JPEGTables: with libjpeg's own stream writer, a
// tables-only stream and an abbreviated image stream, or a greyscale image.
struct LibjpegStreams {
    Bytes tables;
    Bytes image;
};

LibjpegStreams writeWithLibjpeg(const Bytes& samples, int width, int height, bool grey) {
    jpeg_compress_struct encoder;
    jpeg_error_mgr errors;
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    encoder.image_width = JDIMENSION(width);
    encoder.image_height = JDIMENSION(height);
    encoder.input_components = grey ? 1 : 3;
    encoder.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, 90, TRUE);
    LibjpegStreams streams;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&encoder, &buffer, &size);
    // jpeg_write_tables writes a stream of tables only and marks them as sent, so the
    // jpeg_start_compress below with FALSE leaves them out of the image stream; the greyscale case
    // passes TRUE and gets a complete stream.
    jpeg_write_tables(&encoder);
    streams.tables.assign(buffer, buffer + size);
    std::free(buffer);
    buffer = nullptr;
    size = 0;
    // A fresh memory destination, so the image stream is collected apart from the tables.
    jpeg_mem_dest(&encoder, &buffer, &size);
    jpeg_start_compress(&encoder, grey ? TRUE : FALSE);
    const size_t stride = size_t(width) * size_t(encoder.input_components);
    while (encoder.next_scanline < encoder.image_height) {
        // next_scanline is the row libjpeg wants next, and stride is width x components bytes.
        JSAMPROW row = const_cast<uint8_t*>(&samples[encoder.next_scanline * stride]);
        jpeg_write_scanlines(&encoder, &row, 1);
    }
    jpeg_finish_compress(&encoder);
    streams.image.assign(buffer, buffer + size);
    std::free(buffer);
    jpeg_destroy_compress(&encoder);
    return streams;
}

struct Decoded {
    bool ok = false;
    uint16_t width = 0, height = 0;
    PlaneSet planes;
};

Decoded decode(const Bytes& data, const Bytes* tables = nullptr, bool headerOnly = false) {
    Decoded out;
    // Without tables the first pair is null and 0, so the data must carry its own tables.
    const JpegInput input{tables ? tables->data() : nullptr, tables ? tables->size() : 0,
                          data.data(), data.size()};
    out.ok = DecodeJpeg(input, headerOnly, &out.width, &out.height, &out.planes);
    return out;
}

double psnr(const Bytes& rgb, const PlaneSet& planes, size_t pixels) {
    double squared = 0;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t decoded[3] = {planes.red[i], planes.green[i], planes.blue[i]};
        for (int c = 0; c < 3; ++c) {
            const double d = double(rgb[3 * i + size_t(c)]) - decoded[c];
            squared += d * d;
        }
    }
    const double mse = squared / double(3 * pixels);
    // Identical planes would put a zero under the log; 99 stands in for that.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

Bytes concat(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

TEST(JpegGlue, EncodedPicturesDecodeWithinTheBound) {
    const Bytes rgb = testPicture(61, 37);
    for (int quality : {50, 75, 90}) {
        SCOPED_TRACE(testing::Message() << "quality " << +quality);
        const Bytes jpeg = encodeWithGlue(rgb, 61, 37, quality);
        ASSERT_GT(jpeg.size(), 4u);
        // A stream from the glue must start with the SOI marker FF D8.
        EXPECT_EQ(jpeg[0], 0xFF);
        EXPECT_EQ(jpeg[1], 0xD8);
        const Decoded out = decode(jpeg);
        ASSERT_TRUE(out.ok);
        EXPECT_EQ(out.width, 61);
        EXPECT_EQ(out.height, 37);
        EXPECT_GE(psnr(rgb, out.planes, 61 * 37), 30.0) << "quality " << quality;
    }
}

// The memory destination starts over a buffer far too small for the stream and must grow it.
TEST(JpegGlue, MemoryDestinationGrowsAndKeepsTheStream) {
    const Bytes rgb = testPicture(64, 48);
    jpeg_compress_struct encoder;
    jpeg_error_mgr errors;
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    // Starts with 16 bytes from malloc; after finishing, destination->buffer may be a larger
    // block, and that is the one freed.
    auto* destination = halvane::images::jpeg::SetMemoryDestination(
        &encoder, static_cast<uint8_t*>(std::malloc(16)), 16);
    encoder.image_width = 64;
    encoder.image_height = 48;
    encoder.input_components = 3;
    encoder.in_color_space = JCS_RGB;
    jpeg_set_defaults(&encoder);
    jpeg_start_compress(&encoder, TRUE);
    while (encoder.next_scanline < encoder.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(&rgb[encoder.next_scanline * 64 * 3]);
        jpeg_write_scanlines(&encoder, &row, 1);
    }
    jpeg_finish_compress(&encoder);
    const Bytes jpeg(destination->buffer, destination->buffer + destination->writtenSize);
    std::free(destination->buffer);
    jpeg_destroy_compress(&encoder);
    ASSERT_GT(jpeg.size(), 16u);
    // The stream ends in the EOI marker, so none of it was lost while the buffer grew.
    EXPECT_EQ(Bytes(jpeg.end() - 2, jpeg.end()), (Bytes{0xFF, 0xD9}));
    const Decoded out = decode(jpeg);
    ASSERT_TRUE(out.ok);
    EXPECT_GE(psnr(rgb, out.planes, 64 * 48), 30.0);
}

TEST(JpegGlue, SwfStreamLayoutsDecodeAlike) {
    const Bytes rgb = testPicture(40, 24);
    const LibjpegStreams streams = writeWithLibjpeg(rgb, 40, 24, false);
    // SOI followed at once by EOI: a stream with nothing in it.
    const Bytes empty = {0xFF, 0xD8, 0xFF, 0xD9};
    const Bytes jpeg2 = concat(streams.tables, streams.image); // DefineBitsJPEG2 form
    // An empty tables-only stream before one complete stream.
    const Bytes emptyFirst = concat(empty, encodeWithGlue(rgb, 40, 24, 90));
    // The tables-then-image form is the reference the other layouts must match in size and
    // quality.
    const Decoded reference = decode(jpeg2);
    ASSERT_TRUE(reference.ok);
    EXPECT_GE(psnr(rgb, reference.planes, 40 * 24), 30.0);

    const Decoded withTables = decode(streams.image, &streams.tables); // DefineBits + JPEGTables
    const Decoded afterEmpty = decode(emptyFirst);
    for (auto [name, out] : {std::pair{"with tables", &withTables},
                             std::pair{"after an empty tables stream", &afterEmpty}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(out->ok);
        ASSERT_EQ(out->width, 40);
        ASSERT_EQ(out->height, 24);
        EXPECT_GE(psnr(rgb, out->planes, 40 * 24), 30.0);
    }
    EXPECT_FALSE(decode(streams.image).ok) << "an abbreviated image needs its tables";
    EXPECT_FALSE(decode(streams.tables).ok) << "tables alone hold no image";
}

TEST(JpegGlue, LeadingEoiSoiIsExchangedInPlace) {
    const Bytes rgb = testPicture(16, 16);
    Bytes data = concat({0xFF, 0xD9, 0xFF, 0xD8}, encodeWithGlue(rgb, 16, 16, 80));
    // Without the exchange the stream begins with an EOI marker; libjpeg refuses it.
    EXPECT_FALSE(decode(data).ok);
    // Exchanging the first two markers turns the start into SOI, EOI, the same shape as the empty
    // stream before a full one above.
    halvane::images::jpeg::SwapLeadingEoiSoi(data.data(), data.size());
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 4), (Bytes{0xFF, 0xD8, 0xFF, 0xD9}));
    EXPECT_TRUE(decode(data).ok);
    Bytes shortData = {0xFF, 0xD9, 0xFF};
    // Three bytes cannot hold both markers, so nothing changes.
    halvane::images::jpeg::SwapLeadingEoiSoi(shortData.data(), shortData.size());
    EXPECT_EQ(shortData, (Bytes{0xFF, 0xD9, 0xFF}));
}

TEST(JpegGlue, GreyscaleFillsThreeEqualPlanes) {
    Bytes grey;
    for (int i = 0; i < 24 * 8; ++i)
        grey.push_back(uint8_t(i));
    // TRUE in writeWithLibjpeg gives a complete greyscale stream with its tables.
    const LibjpegStreams streams = writeWithLibjpeg(grey, 24, 8, true);
    const Decoded out = decode(streams.image);
    ASSERT_TRUE(out.ok);
    for (size_t i = 0; i < 24 * 8; ++i) {
        ASSERT_EQ(out.planes.red[i], out.planes.green[i]);
        ASSERT_EQ(out.planes.red[i], out.planes.blue[i]);
        // Lossy coding moves each sample by at most 6 here.
        ASSERT_NEAR(out.planes.red[i], grey[i], 6);
    }
}

// Adobe CMYK images have no RGB form here: the size is reported and the planes stay zero.
TEST(JpegGlue, CmykLeavesZeroPlanesOfTheImageSize) {
    jpeg_compress_struct encoder;
    jpeg_error_mgr errors;
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    encoder.image_width = 8;
    encoder.image_height = 2;
    encoder.input_components = 4;
    encoder.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&encoder);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&encoder, &buffer, &size);
    jpeg_start_compress(&encoder, TRUE);
    // Every sample is 90 in all four channels.
    Bytes row(8 * 4, 90);
    while (encoder.next_scanline < encoder.image_height) {
        JSAMPROW rows = row.data();
        jpeg_write_scanlines(&encoder, &rows, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    const Bytes cmyk(buffer, buffer + size);
    std::free(buffer);
    const Decoded out = decode(cmyk);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.width, 8);
    EXPECT_EQ(out.height, 2);
    // 16 = 8 x 2, the whole red plane.
    EXPECT_EQ(Bytes(out.planes.red.get(), out.planes.red.get() + 16), Bytes(16, 0));
}

TEST(JpegGlue, HeaderOnlyReadsTheSizeWithoutPlanes) {
    const Decoded out = decode(encodeWithGlue(testPicture(33, 7), 33, 7, 75), nullptr, true);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.width, 33);
    EXPECT_EQ(out.height, 7);
    // Only the size is read, so no plane is allocated.
    EXPECT_EQ(out.planes.red, nullptr);
}

// Offset of the frame header's height field (SOF0: FF C0, length, precision, height, width).
size_t frameSizeOffset(const Bytes& jpeg) {
    // i + 9 < size keeps the height and width bytes, i + 5 to i + 8, inside the stream; 0 can only
    // mean no SOF0 marker, since a found offset is at least 5.
    for (size_t i = 0; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0)
            return i + 5;
    return 0;
}

TEST(JpegGlue, OversizedFrameIsRefusedBeforeAllocating) {
    Bytes jpeg = encodeWithGlue(testPicture(16, 16), 16, 16, 75);
    const size_t offset = frameSizeOffset(jpeg);
    ASSERT_NE(offset, 0u);
    for (size_t i = 0; i < 4; ++i)
        jpeg[offset + i] = 0xFF;
    const Decoded out = decode(jpeg);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.width, 0);
    EXPECT_EQ(out.planes.red, nullptr);
}

TEST(JpegGlue, TruncatedAndCorruptedStreamsEndCleanly) {
    const Bytes rgb = testPicture(48, 32);
    const LibjpegStreams streams = writeWithLibjpeg(rgb, 48, 32, false);
    const std::vector<Bytes> samples = {encodeWithGlue(rgb, 48, 32, 75),
                                        concat(streams.tables, streams.image)};
    // A fixed seed makes the 300 corrupted trials the same on each run.
    std::mt19937 random(11);
    for (const Bytes& sample : samples) {
        SCOPED_TRACE(tarvo::test::rowOf(samples, sample));
        // scanStart is the frame header's height offset, and every cut at or before it leaves the
        // frame header incomplete.
        const size_t scanStart = frameSizeOffset(sample);
        for (size_t cut = 0; cut < sample.size(); ++cut) {
            const Decoded out = decode(Bytes(sample.begin(), sample.begin() + long(cut)));
            // A cut in the headers fails; a cut in the scan data ends the image early, and
            // the rows past the cut are libjpeg's fill, with planes of the full size.
            if (cut <= scanStart) {
                ASSERT_FALSE(out.ok) << "cut at " << cut;
            }
            if (out.ok) {
                ASSERT_EQ(out.width, 48);
                ASSERT_NE(out.planes.red, nullptr);
            }
        }
        for (int trial = 0; trial < 300; ++trial) {
            Bytes corrupted = sample;
            for (int flips = 0; flips < 3; ++flips)
                corrupted[random() % corrupted.size()] ^= uint8_t(1 + random() % 255);
            const Decoded out = decode(corrupted);
            // A corrupted stream may still decode; when it does, the planes must exist and the
            // image must have an area.
            if (out.ok) {
                ASSERT_NE(out.planes.red, nullptr);
                ASSERT_GT(size_t(out.width) * out.height, 0u);
            }
        }
    }
}

TEST(JpegGlue, EncoderRefusesImagesItCannotHold) {
    Bytes rgb(3);
    uint8_t* jpeg = reinterpret_cast<uint8_t*>(1);
    uint32_t size = 7;
    // A zero width is refused, and the output pointer and size, set to 1 and 7 beforehand, come
    // back cleared.
    EXPECT_EQ(EncodeJpegToMemory(rgb.data(), 0, 1, 75, &jpeg, &size), 0u);
    EXPECT_EQ(jpeg, nullptr);
    EXPECT_EQ(size, 0u);
    // 70000 exceeds the 65535 a JPEG frame header can store.
    EXPECT_EQ(EncodeJpegToMemory(rgb.data(), 70000, 1, 75, &jpeg, &size), 0u);
}

} // namespace
