// zlib streams of whole buffers, each finished in one Z_FINISH step.
#include "CSWFInput.h"
#include "CSWFOutput.h"

#include <cstdlib>
#include <zlib.h>

// Inflates a zlib stream in one step, so dst must hold the whole output. A stream that is corrupt
// or does not end within dstCapacity gives 0 rather than a partial count.
unsigned CSWFInput::DecompressBuffer(const uint8_t* src, unsigned srcLength, uint8_t* dst,
                                     unsigned dstCapacity) {
    if (!src || !dst)
        return 0;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return 0;
    stream.next_in = const_cast<Bytef*>(src);
    stream.avail_in = srcLength;
    stream.next_out = dst;
    stream.avail_out = dstCapacity;
    const int status = inflate(&stream, Z_FINISH);
    const unsigned produced = static_cast<unsigned>(stream.total_out);
    inflateEnd(&stream);
    // A stream that decodes to no bytes also gives 0, so callers cannot tell it from a failure.
    return status == Z_STREAM_END ? produced : 0;
}

// Deflates all of src at the default level. The result is 0 when the finished stream does not fit
// in dstCapacity, so a truncated stream is never returned.
unsigned CSWFInput::CompressBuffer(const uint8_t* src, unsigned srcLength, uint8_t* dst,
                                   unsigned dstCapacity) {
    if (!src || !dst)
        return 0;
    z_stream stream{};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK)
        return 0;
    stream.next_in = const_cast<Bytef*>(src);
    stream.avail_in = srcLength;
    stream.next_out = dst;
    stream.avail_out = dstCapacity;
    const int status = deflate(&stream, Z_FINISH);
    const unsigned produced = static_cast<unsigned>(stream.total_out);
    deflateEnd(&stream);
    return status == Z_STREAM_END ? produced : 0;
}

// The output buffer is twice the input: enough for any input of more than a few bytes.
unsigned CSWFInput::CompressBuffer(const uint8_t* src, unsigned srcLength, uint8_t** out) {
    *out = nullptr;
    // Worked out in 64 bits so that an input over 2 GiB is refused instead of wrapping. An empty
    // input is refused here too.
    const uint64_t capacity = uint64_t{srcLength} * 2;
    if (capacity == 0 || capacity > UINT32_MAX)
        return 0;
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(capacity));
    if (!buffer)
        return 0;
    const unsigned size = CompressBuffer(src, srcLength, buffer, static_cast<unsigned>(capacity));
    // The buffer is freed on failure, so out is set only together with a nonzero size, and the
    // caller must release it with free.
    if (size == 0) {
        std::free(buffer);
        return 0;
    }
    *out = buffer;
    return size;
}

unsigned CSWFOutput::CompressBuffer(uint8_t* src, int srcLength, uint8_t** out) {
    *out = nullptr;
    if (srcLength < 0)
        return 0;
    return CSWFInput::CompressBuffer(src, static_cast<unsigned>(srcLength), out);
}

// The first 8 bytes of movie are left out and only the rest is compressed into out. A movie
// shorter than that gives 0.
unsigned CSWFOutput::compressAllBuffer(uint8_t* movie, int length, uint8_t, uint8_t** out) {
    *out = nullptr;
    if (!movie || length < 8)
        return 0;
    return CompressBuffer(movie + 8, length - 8, out);
}
