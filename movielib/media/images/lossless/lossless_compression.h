#pragma once

// The payload compressions of lossless device images: UCL NRV2E and LZO1X-1.

#include <cstddef>
#include <cstdint>

// The two payload compressions of the lossless device images: UCL's NRV2E ("UCL" images and
// the GL texture tiles) and LZO1X-1 ("LOL" images).

// NRV2E at level 10 into a new buffer; returns the compressed length, or -1 with *out null.
int CompressUCL(uint8_t* data, int length, uint8_t** out);

// LZO1X-1 into a new buffer of exactly the compressed length; returns that length, or 0 with
// *out null.
int CompressLZO(int length, uint8_t* data, uint8_t** out);

namespace halvane::images::lossless {

// Inflates a whole stream into dst, never writing past capacity; *produced receives the bytes
// written. False when the stream is broken: it runs past its input or past capacity, or
// refers back before the start of the output; *outputFull, when given, tells the stream that
// ran past capacity from the others.
bool DecompressUCL(const uint8_t* src, size_t srcLength, uint8_t* dst, size_t capacity,
                   size_t* produced, bool* outputFull = nullptr);
bool DecompressLZO(const uint8_t* src, size_t srcLength, uint8_t* dst, size_t capacity,
                   size_t* produced, bool* outputFull = nullptr);

} // namespace halvane::images::lossless
