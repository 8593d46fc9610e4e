// Decodes the JPEG data of SWF bitmap tags into planes through libjpeg.

#include "jpeg_glue.h"
#include "jpeg_managers.h"

#include "media/images/image_limits.h"

#include <cstring>
#include <vector>

namespace halvane::images::jpeg {

namespace {

// Everything a decode touches between the arming of the jump buffer and a fatal error lives
// here, in the caller's frame, so that a jump back skips no destructor and no value is lost.
struct DecodeJob {
    jpeg_decompress_struct decoder;
    JumpingErrorManager errors;
    MemorySource source;
    JpegInput input;
    bool headerOnly;
    uint16_t width = 0;
    uint16_t height = 0;
    PlaneSet* planes = nullptr;
    std::vector<JSAMPLE> row;
};

void readHeaders(DecodeJob& job) {
    j_decompress_ptr decoder = &job.decoder;
    int status;
    if (job.input.tables) {
        SetMemorySource(decoder, &job.source, job.input.tables, job.input.tablesSize);
        status = jpeg_read_header(decoder, FALSE);
        SetMemorySource(decoder, &job.source, job.input.data, job.input.length);
    } else {
        SetMemorySource(decoder, &job.source, job.input.data, job.input.length);
        status = jpeg_read_header(decoder, FALSE);
        RewindHeldBytes(decoder, &job.source);
    }
    if (status != JPEG_HEADER_OK)
        jpeg_read_header(decoder, TRUE);
}

bool sizeAccepted(const DecodeJob& job) {
    const uint64_t pixels = uint64_t{job.decoder.output_width} * job.decoder.output_height;
    return pixels > 0 && pixels <= kMaxImagePixels && job.decoder.output_width <= 0xFFFF &&
           job.decoder.output_height <= 0xFFFF;
}

void copyRow(DecodeJob& job, size_t rowIndex) {
    const size_t width = job.width;
    const size_t offset = rowIndex * width;
    const bool grey = job.decoder.out_color_space == JCS_GRAYSCALE;
    for (size_t x = 0; x < width; ++x) {
        const JSAMPLE* sample = &job.row[grey ? x : 3 * x];
        job.planes->red[offset + x] = sample[0];
        job.planes->green[offset + x] = sample[grey ? 0 : 1];
        job.planes->blue[offset + x] = sample[grey ? 0 : 2];
    }
}

// Rows go to the plane row counted by what libjpeg returned, never by its scanline counter, so
// that a call that yields no row cannot write outside the planes.
void readRows(DecodeJob& job) {
    j_decompress_ptr decoder = &job.decoder;
    const bool known = decoder->out_color_space == JCS_RGB && decoder->output_components == 3;
    const bool grey = decoder->out_color_space == JCS_GRAYSCALE && decoder->output_components == 1;
    if (!known && !grey)
        return;
    job.row.resize(size_t(decoder->output_components) * job.width);
    size_t rowIndex = 0;
    while (rowIndex < job.height) {
        JSAMPROW row = job.row.data();
        if (jpeg_read_scanlines(decoder, &row, 1) != 1)
            return;
        copyRow(job, rowIndex++);
    }
    jpeg_finish_decompress(decoder);
}

// Returns false after a fatal libjpeg error; the planes may then hold part of the image.
bool runDecode(DecodeJob* job) {
    if (setjmp(job->errors.jump))
        return false;
    readHeaders(*job);
    // The size is judged before decompression starts: a progressive image makes libjpeg
    // allocate coefficients for the whole image at the start.
    jpeg_calc_output_dimensions(&job->decoder);
    if (!sizeAccepted(*job))
        return false;
    job->width = uint16_t(job->decoder.output_width);
    job->height = uint16_t(job->decoder.output_height);
    if (job->headerOnly)
        return true;
    jpeg_start_decompress(&job->decoder);
    if (!job->planes->allocate(size_t(job->width) * job->height, false))
        return false;
    readRows(*job);
    return true;
}

} // namespace

void SwapLeadingEoiSoi(uint8_t* data, size_t length) {
    if (data && length >= 4 && data[0] == 0xFF && data[1] == JPEG_EOI && data[2] == 0xFF &&
        data[3] == 0xD8) {
        data[1] = 0xD8;
        data[3] = JPEG_EOI;
    }
}

bool DecodeJpeg(const JpegInput& input, bool headerOnly, uint16_t* width, uint16_t* height,
                PlaneSet* planes) {
    *width = 0;
    *height = 0;
    if (!input.data || input.length == 0)
        return false;
    DecodeJob job;
    job.input = input;
    job.headerOnly = headerOnly;
    job.planes = planes;
    job.decoder.err = InstallSilentErrorManager(&job.errors);
    if (setjmp(job.errors.jump))
        return false;
    jpeg_create_decompress(&job.decoder);
    const bool decoded = runDecode(&job);
    jpeg_destroy_decompress(&job.decoder);
    if (!decoded) {
        *planes = PlaneSet();
        return false;
    }
    *width = job.width;
    *height = job.height;
    return true;
}

} // namespace halvane::images::jpeg
