// JPEG files written from pixels, and whole JPEG streams decoded to packed RGB.

#include "jpeg_file_writers.h"

#include "jpeg_managers.h"
#include "media/images/image_limits.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace halvane::images::jpeg;

namespace {

// writeJpeg refuses any side above this before a compressor is created, so an oversized image
// returns 0 and nothing reaches the file.
constexpr int kMaxJpegSide = 65500;
// startFile hands all of this to libjpeg, and flushFile always writes exactly this many bytes,
// because libjpeg only asks for a flush once the buffer is full.
constexpr size_t kFileBufferSize = 32768;

// How the rows of a caller's pixels become packed RGB rows for libjpeg.
enum class RowLayout { kPackedRGB, kCopiedRGB, kBGRX, kXRGB };

// The job lives in writeJpeg's frame and is reached through a pointer, so its fields keep their
// values after a longjmp into runWrite; created tells writeJpeg whether jpeg_destroy_compress is
// due.
struct WriteJob {
    jpeg_compress_struct encoder;
    JumpingErrorManager errors;
    bool created = false;
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    RowLayout layout = RowLayout::kPackedRGB;
    // Scratch row of width * 3 samples, used by every layout except kPackedRGB.
    std::vector<JSAMPLE> row;
};

// A file destination over a buffer of its own, written out whenever it fills.
struct FileDestination {
    // base must stay the first member: fileDestinationOf casts encoder->dest, which points at
    // base, back to the whole struct.
    jpeg_destination_mgr base;
    FILE* file;
    JOCTET* buffer;
};

FileDestination* fileDestinationOf(j_compress_ptr encoder) {
    return reinterpret_cast<FileDestination*>(encoder->dest);
}

void startFile(j_compress_ptr encoder) {
    FileDestination* destination = fileDestinationOf(encoder);
    destination->base.next_output_byte = destination->buffer;
    destination->base.free_in_buffer = kFileBufferSize;
}

// libjpeg calls this only when free_in_buffer has reached 0. A short fwrite raises
// JERR_FILE_WRITE, which jumps back to runWrite. Returning TRUE tells libjpeg that writing never
// suspends.
boolean flushFile(j_compress_ptr encoder) {
    FileDestination* destination = fileDestinationOf(encoder);
    if (std::fwrite(destination->buffer, 1, kFileBufferSize, destination->file) != kFileBufferSize)
        ERREXIT(encoder, JERR_FILE_WRITE);
    startFile(encoder);
    return TRUE;
}

// Called from jpeg_finish_compress to write whatever the last flush left. For example, a
// 40000-byte JPEG gives one flush of 32768 bytes in flushFile and 7232 bytes here.
void endFile(j_compress_ptr encoder) {
    FileDestination* destination = fileDestinationOf(encoder);
    const size_t used = kFileBufferSize - destination->base.free_in_buffer;
    if (used && std::fwrite(destination->buffer, 1, used, destination->file) != used)
        ERREXIT(encoder, JERR_FILE_WRITE);
}

// Returns row y as packed RGB. kPackedRGB points straight into the caller's pixels, and kCopiedRGB
// copies the row into job.row first. The 4-byte layouts reorder bytes into job.row: kBGRX takes
// bytes 2, 1, 0, and kXRGB takes bytes 1, 2, 3. For example, the XRGB pixel {FF, 10, 20, 30}
// becomes 10, 20, 30.
const JSAMPLE* rowFor(WriteJob& job, int y) {
    const size_t width = size_t(job.width);
    if (job.layout == RowLayout::kPackedRGB)
        return job.pixels + size_t(y) * width * 3;
    if (job.layout == RowLayout::kCopiedRGB) {
        std::memcpy(job.row.data(), job.pixels + size_t(y) * width * 3, width * 3);
        return job.row.data();
    }
    const uint8_t* source = job.pixels + size_t(y) * width * 4;
    const bool bgra = job.layout == RowLayout::kBGRX;
    for (size_t x = 0; x < width; ++x) {
        const uint8_t* p = source + 4 * x;
        job.row[3 * x] = bgra ? p[2] : p[1];
        job.row[3 * x + 1] = bgra ? p[1] : p[2];
        job.row[3 * x + 2] = bgra ? p[0] : p[3];
    }
    return job.row.data();
}

struct WriteSettings {
    FILE* file;
    JOCTET* buffer; // the buffered destination's, or null for libjpeg's stdio destination
    int quality;
    bool fastDct;
    bool allTables;
};

// This setjmp arms the buffer that encoderFatal jumps to, so any fatal libjpeg error from here on
// returns false. created is set only once jpeg_create_compress has returned.
bool runWrite(WriteJob* job, const WriteSettings* settings) {
    if (setjmp(job->errors.jump))
        return false;
    jpeg_create_compress(&job->encoder);
    job->created = true;
    j_compress_ptr encoder = &job->encoder;
    // The FileDestination comes from the permanent pool, so jpeg_destroy_compress frees it;
    // without a buffer, libjpeg's stdio destination writes to the file.
    if (settings->buffer) {
        auto* destination = static_cast<FileDestination*>((*encoder->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(encoder), JPOOL_PERMANENT, sizeof(FileDestination)));
        destination->base.init_destination = startFile;
        destination->base.empty_output_buffer = flushFile;
        destination->base.term_destination = endFile;
        destination->file = settings->file;
        destination->buffer = settings->buffer;
        encoder->dest = &destination->base;
    } else {
        jpeg_stdio_dest(encoder, settings->file);
    }
    // The colour space and component count must be set before jpeg_set_defaults, which reads
    // in_color_space to choose its defaults.
    encoder->image_width = JDIMENSION(job->width);
    encoder->image_height = JDIMENSION(job->height);
    encoder->input_components = 3;
    encoder->in_color_space = JCS_RGB;
    jpeg_set_defaults(encoder);
    // Set after jpeg_set_defaults, which would otherwise overwrite the DCT method.
    if (settings->fastDct)
        encoder->dct_method = JDCT_IFAST;
    jpeg_set_quality(encoder, settings->quality, TRUE);
    jpeg_start_compress(encoder, settings->allTables ? TRUE : FALSE);
    while (encoder->next_scanline < encoder->image_height) {
        // The const_cast only satisfies libjpeg's row type; rows are passed to
        // jpeg_write_scanlines, which reads them.
        JSAMPROW row = const_cast<JSAMPROW>(rowFor(*job, int(encoder->next_scanline)));
        if (jpeg_write_scanlines(encoder, &row, 1) != 1)
            break;
    }
    // Flushes the last partial buffer through endFile, or through the stdio destination.
    jpeg_finish_compress(encoder);
    return true;
}

// Returns 1 only when the whole image was compressed and written; invalid arguments return 0
// before libjpeg is touched.
uint8_t writeJpeg(const uint8_t* pixels, int width, int height, RowLayout layout,
                  const WriteSettings& settings) {
    if (!settings.file || !pixels || width <= 0 || height <= 0 || width > kMaxJpegSide ||
        height > kMaxJpegSide)
        return 0;
    WriteJob job;
    job.pixels = pixels;
    job.width = width;
    job.height = height;
    job.layout = layout;
    job.row.resize(size_t(width) * 3);
    // The error manager has to be in place before runWrite calls jpeg_create_compress.
    job.encoder.err = InstallEncoderErrorManager(&job.errors);
    const bool written = runWrite(&job, &settings);
    // Runs after a jump as well, releasing libjpeg's pools, including the FileDestination.
    if (job.created)
        jpeg_destroy_compress(&job.encoder);
    return written ? 1 : 0;
}

// rgb belongs to the job until DecodeJpegFromMemory either hands it to the caller or frees it.
struct ReadJob {
    jpeg_decompress_struct decoder;
    JumpingErrorManager errors;
    MemorySource source;
    const uint8_t* data = nullptr;
    size_t length = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t* rgb = nullptr;
};

// Re-arms the jump buffer for this frame, so any fatal error while reading returns false here.
bool runRead(ReadJob* job) {
    if (setjmp(job->errors.jump))
        return false;
    j_decompress_ptr decoder = &job->decoder;
    SetMemorySource(decoder, &job->source, job->data, job->length);
    // With require_image TRUE, a tables-only stream is a fatal error and jumps back.
    jpeg_read_header(decoder, TRUE);
    if (decoder->jpeg_color_space != JCS_GRAYSCALE && decoder->jpeg_color_space != JCS_YCbCr &&
        decoder->jpeg_color_space != JCS_RGB)
        return false;
    decoder->out_color_space = JCS_RGB;
    // Computes the output size before jpeg_start_decompress so the image can be rejected before
    // any allocation.
    jpeg_calc_output_dimensions(decoder);
    // The product is taken in 64 bits so it cannot wrap; the 0xFFFF checks keep each side within
    // the uint16_t fields.
    const uint64_t pixels = uint64_t{decoder->output_width} * decoder->output_height;
    if (pixels == 0 || pixels > halvane::images::kMaxImagePixels ||
        decoder->output_width > 0xFFFF || decoder->output_height > 0xFFFF)
        return false;
    jpeg_start_decompress(decoder);
    job->width = uint16_t(decoder->output_width);
    job->height = uint16_t(decoder->output_height);
    // Zero-filled at 3 bytes per pixel, so rows that are never written stay black.
    job->rgb = static_cast<uint8_t*>(std::calloc(size_t(pixels) * 3, 1));
    if (!job->rgb)
        return false;
    const size_t stride = size_t(job->width) * 3;
    for (size_t row = 0; row < job->height; ++row) {
        JSAMPROW target = job->rgb + row * stride;
        // A read that returns no row fails the whole decode, and the buffer is freed by the
        // caller.
        if (jpeg_read_scanlines(decoder, &target, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(decoder);
    return true;
}

} // namespace

uint8_t WriteJpegFileRGB(FILE* out, uint8_t* pixels, int width, int height, int quality,
                         uint8_t viaRowCopy) {
    const WriteSettings settings{out, nullptr, quality, false, true};
    return writeJpeg(pixels, width, height,
                     viaRowCopy ? RowLayout::kCopiedRGB : RowLayout::kPackedRGB, settings);
}

uint8_t WriteJpegFileRGB32(FILE* out, uint8_t* pixels, int width, int height, int quality,
                           uint8_t bgra) {
    const WriteSettings settings{out, nullptr, quality, false, true};
    return writeJpeg(pixels, width, height, bgra ? RowLayout::kBGRX : RowLayout::kXRGB, settings);
}

// The buffer is freed whatever writeJpeg returns. Bytes already flushed stay in the file after a
// failure.
uint8_t WriteJpegFileBuffered(uint8_t* pixels, int width, int height, int quality, FILE* out) {
    auto* buffer = static_cast<JOCTET*>(std::calloc(kFileBufferSize, 1));
    if (!buffer) {
        std::fputs("Out of memory!\n", stdout);
        return 0;
    }
    const WriteSettings settings{out, buffer, quality, true, false};
    const uint8_t written = writeJpeg(pixels, width, height, RowLayout::kPackedRGB, settings);
    std::free(buffer);
    return written;
}

uint8_t WriteJpegFileByPath(uint8_t* pixels, int width, int height, int quality, const char* path) {
    if (!path)
        return 0;
    FILE* out = std::fopen(path, "wb");
    if (!out)
        return 0;
    const uint8_t written = WriteJpegFileBuffered(pixels, width, height, quality, out);
    // A failing fclose turns a successful encode into 0, because buffered bytes may not have
    // reached the file.
    return std::fclose(out) == 0 ? written : 0;
}

// The outputs are cleared first, so every failure leaves a null buffer and sizes of 0.
uint8_t DecodeJpegFromMemory(uint8_t* data, uint32_t length, uint8_t** rgb, uint16_t* w,
                             uint16_t* h) {
    *rgb = nullptr;
    *w = 0;
    *h = 0;
    if (!data || length == 0)
        return 0;
    ReadJob job;
    job.data = data;
    job.length = length;
    job.decoder.err = InstallSilentErrorManager(&job.errors);
    // Catches fatal errors raised inside jpeg_create_decompress; rgb is still null at that point.
    if (setjmp(job.errors.jump)) {
        std::free(job.rgb);
        return 0;
    }
    jpeg_create_decompress(&job.decoder);
    const bool decoded = runRead(&job);
    // Destroyed on both paths; this frees libjpeg's memory but not job.rgb.
    jpeg_destroy_decompress(&job.decoder);
    if (!decoded) {
        std::free(job.rgb);
        return 0;
    }
    *rgb = job.rgb;
    *w = job.width;
    *h = job.height;
    return 1;
}
