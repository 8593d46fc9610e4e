/*
 * Measures how much a baseline JPEG encode and decode through libjpeg degrades a planar RGB image,
 * as a PSNR figure. jpegRoundTripPsnr interleaves the three planes, compresses them into an
 * in-memory stream, decodes that stream back at the same size, splits the result into planes again
 * and scores it with psnr against the original. The libjpeg work sits in two functions whose
 * errors longjmp back to their setjmp, which destroys the codec object and reports failure. The
 * caller frees the stream after either outcome.
 */
#include "jpeg_reference.h"
#include "media/images/jpeg/jpeg_managers.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace lossy_test {

namespace {

// Packs the planes into one R, G, B triple per pixel, the layout libjpeg reads with three input
// components; the pixel count comes from the red plane alone, so green and blue must be at least
// as long.
std::vector<uint8_t> interleaved(const Image& image) {
    std::vector<uint8_t> rgb(3 * image.red.size());
    for (size_t p = 0; p < image.red.size(); ++p) {
        rgb[3 * p] = image.red[p];
        rgb[3 * p + 1] = image.green[p];
        rgb[3 * p + 2] = image.blue[p];
    }
    return rgb;
}

// The libjpeg calls live in functions without C++ objects, so that a longjmp out of libjpeg
// leaves nothing half-built. Returns the malloc'd stream in `stream`, or false on an error.
bool compress(const uint8_t* rgb, int width, int height, int quality, unsigned char** stream,
              unsigned long* streamSize) {
    jpeg_compress_struct info{};
    halvane::images::jpeg::JumpingErrorManager error{};
    info.err = halvane::images::jpeg::InstallSilentErrorManager(&error);
    // setjmp returns nonzero only when the error manager jumps back from a libjpeg failure, so the
    // object is destroyed on that path instead of being left mid-use.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, stream, streamSize);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE forces baseline tables, limiting each scaled quantiser entry to 8 bits.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Rows follow each other every 3 * width bytes; libjpeg's row type is non-const, but
        // compression only reads it.
        JSAMPROW row = const_cast<uint8_t*>(rgb) + size_t{info.next_scanline} * 3 * width;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

// Decodes into `rgb` (width x height x 3 bytes); false on an error or another size.
bool decompress(unsigned char* stream, unsigned long streamSize, int width, int height,
                uint8_t* rgb) {
    jpeg_decompress_struct info{};
    halvane::images::jpeg::JumpingErrorManager error{};
    info.err = halvane::images::jpeg::InstallSilentErrorManager(&error);
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, stream, streamSize);
    jpeg_read_header(&info, TRUE);
    // Set after the header is read so it overrides the colour space libjpeg chose from the stream,
    // giving RGB triples out.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // The output buffer holds exactly width x height pixels, so a stream of any other size is
    // refused before a scanline is written.
    if (info.output_width != JDIMENSION(width) || info.output_height != JDIMENSION(height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgb + size_t{info.output_scanline} * 3 * width;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

double jpegRoundTripPsnr(const Image& image, int quality) {
    const std::vector<uint8_t> pixels = interleaved(image);
    std::vector<uint8_t> decoded(pixels.size());
    unsigned char* stream = nullptr;
    unsigned long streamSize = 0;
    const bool roundTripped =
        compress(pixels.data(), image.width, image.height, quality, &stream, &streamSize) &&
        decompress(stream, streamSize, image.width, image.height, decoded.data());
    // Freed on both outcomes, since compress may already have allocated the stream before failing;
    // free on a null pointer does nothing.
    std::free(stream);
    if (!roundTripped) {
        return 0;
    }
    // psnr takes the reference image and three separate planes, so the decoded triples are split
    // back out.
    std::vector<uint8_t> red(image.red.size()), green(red.size()), blue(red.size());
    for (size_t p = 0; p < red.size(); ++p) {
        red[p] = decoded[3 * p];
        green[p] = decoded[3 * p + 1];
        blue[p] = decoded[3 * p + 2];
    }
    return psnr(image, red.data(), green.data(), blue.data());
}

} // namespace lossy_test
