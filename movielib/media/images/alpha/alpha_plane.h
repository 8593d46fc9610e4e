#pragma once

// The run-length alpha plane of lossy device images, encoded and decoded.

#include <cstddef>
#include <cstdint>

// The run-length alpha plane that may follow the colour data of a lossy device image: records of
// an 8-bit value, a 4-bit run field size k and a k-bit run, in raster order, padded to a byte.
namespace halvane::images {

// The most bytes the plane of `samples` samples can take: 13 bits per sample, padded to a byte.
uint64_t alphaPlaneMaxBytes(uint64_t samples);

// Decodes the plane that starts `offset` bytes into the blob into a new malloc block of
// width x height samples. Null when the records end before every sample is filled, or when the
// block cannot be allocated.
uint8_t* decodeAlphaPlane(const uint8_t* blob, size_t size, uint64_t offset, unsigned width,
                          unsigned height);

} // namespace halvane::images
