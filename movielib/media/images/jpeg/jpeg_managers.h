#pragma once

// libjpeg's manager structures of the library's own: a memory source and a silent error manager
// for decoding, a growing memory destination for encoding. Every fatal libjpeg error jumps back
// to the function that armed the error manager, so libjpeg never ends the process and never
// regains control after a fatal error.

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace halvane::images::jpeg {

// libjpeg's error manager followed by the jump buffer of the decode or encode in progress.
struct JumpingErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// Drops every message; a fatal error jumps back through the jump buffer.
jpeg_error_mgr* InstallSilentErrorManager(JumpingErrorManager* manager);

// Formats each message into a small buffer and discards it; a fatal error does the same, then
// jumps back through the jump buffer.
jpeg_error_mgr* InstallEncoderErrorManager(JumpingErrorManager* manager);

// libjpeg's source manager followed by the next byte not yet handed to the decoder and the end
// of the data.
struct MemorySource {
    jpeg_source_mgr base;
    const uint8_t* position;
    const uint8_t* end;
};

// Points the decoder at [data, data + length). Past the end the source supplies an EOI marker,
// so that a truncated stream ends like a complete one instead of suspending forever.
void SetMemorySource(j_decompress_ptr decoder, MemorySource* source, const uint8_t* data,
                     size_t length);

// Gives back the bytes that the decoder holds but has not consumed, so that a stream that
// follows in the same data starts exactly where the last header read stopped.
void RewindHeldBytes(j_decompress_ptr decoder, MemorySource* source);

// libjpeg's destination manager followed by the buffer (a malloc block, enlarged when full),
// its size and the number of bytes written.
struct MemoryDestination {
    jpeg_destination_mgr base;
    uint8_t* buffer;
    uint32_t bufferSize;
    uint32_t writtenSize;
};

// Installs the memory destination over a caller's malloc buffer, allocating the manager from
// the compressor's permanent pool when the compressor has none yet.
MemoryDestination* SetMemoryDestination(j_compress_ptr encoder, uint8_t* buffer, uint32_t size);

} // namespace halvane::images::jpeg
