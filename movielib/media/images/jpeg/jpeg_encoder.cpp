// Encodes packed RGB pixels into JPEG data through libjpeg.

#include "jpeg_glue.h"
#include "jpeg_managers.h"

#include <cstdlib>
#include <limits>

using namespace halvane::images::jpeg;

namespace {

// JPEG frame headers hold 16-bit sizes, and libjpeg refuses anything above 65500.
constexpr int kMaxJpegSide = 65500;

// Holds all a run touches, in the caller's frame, so that the fields set before a fatal error are
// still read after the jump.
struct EncodeJob {
    jpeg_compress_struct encoder;
    JumpingErrorManager errors;
    // Set once the compressor exists, so that it is destroyed only then, even after a jump out of
    // runEncode.
    bool created = false;
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int quality = 0;
    uint8_t* buffer = nullptr; // the first buffer; the destination holds it once installed
    uint32_t bufferSize = 0;
    MemoryDestination* destination = nullptr;

    // Reads whichever buffer is current, as the destination holds it once it is installed.
    uint8_t* currentBuffer() const { return destination ? destination->buffer : buffer; }
};

void writeRows(EncodeJob& job) {
    j_compress_ptr encoder = &job.encoder;
    // Pixels are packed RGB, three bytes each, rows without padding.
    const size_t stride = size_t(job.width) * 3;
    while (encoder->next_scanline < encoder->image_height) {
        JSAMPROW row = job.pixels + size_t(encoder->next_scanline) * stride;
        // Stops when a call takes no row, so the loop cannot spin forever.
        if (jpeg_write_scanlines(encoder, &row, 1) != 1)
            break;
    }
}

// Returns false after a fatal libjpeg error.
bool runEncode(EncodeJob* job) {
    if (setjmp(job->errors.jump))
        return false;
    jpeg_create_compress(&job->encoder);
    job->created = true;
    job->destination = SetMemoryDestination(&job->encoder, job->buffer, job->bufferSize);
    j_compress_ptr encoder = &job->encoder;
    encoder->image_width = JDIMENSION(job->width);
    encoder->image_height = JDIMENSION(job->height);
    encoder->input_components = 3;
    encoder->in_color_space = JCS_RGB;
    jpeg_set_defaults(encoder);
    // The fast integer DCT of libjpeg.
    encoder->dct_method = JDCT_IFAST;
    // FALSE lets low qualities keep quantisation values above 255 rather than limiting them to
    // baseline.
    jpeg_set_quality(encoder, job->quality, FALSE);
    jpeg_start_compress(encoder, TRUE);
    writeRows(*job);
    jpeg_finish_compress(encoder);
    return true;
}

} // namespace

uint32_t EncodeJpegToMemory(uint8_t* pixels, int width, int height, int quality, uint8_t** jpeg,
                            uint32_t* size) {
    *jpeg = nullptr;
    *size = 0;
    if (!pixels || width <= 0 || height <= 0 || width > kMaxJpegSide || height > kMaxJpegSide)
        return 0;
    // Three bytes a pixel plus 1024: 100 x 100 gives 31024; it must fit the 32-bit size the
    // destination takes.
    const uint64_t bufferSize = uint64_t(width) * uint64_t(height) * 3 + 1024;
    if (bufferSize > std::numeric_limits<uint32_t>::max())
        return 0;
    EncodeJob job;
    job.pixels = pixels;
    job.width = width;
    job.height = height;
    job.quality = quality;
    job.bufferSize = uint32_t(bufferSize);
    job.buffer = static_cast<uint8_t*>(std::calloc(size_t(bufferSize), 1));
    if (!job.buffer)
        return 0;
    job.encoder.err = InstallEncoderErrorManager(&job.errors);
    const bool encoded = runEncode(&job);
    // Read after the run, so that the buffer freed or handed over is the one the destination holds
    // at the end.
    uint8_t* buffer = job.currentBuffer();
    const uint32_t written = job.destination ? job.destination->writtenSize : 0;
    if (job.created)
        jpeg_destroy_compress(&job.encoder);
    // On failure or empty output the buffer is freed; otherwise the caller owns it and frees it
    // with std::free.
    if (!encoded || written == 0) {
        std::free(buffer);
        return 0;
    }
    *jpeg = buffer;
    *size = written;
    return written;
}
