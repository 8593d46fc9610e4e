#pragma once

// Decoded bitmaps as the image codecs exchange them: red, green, blue and alpha planes.

#include "CSWFInput.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>

// A decoded bitmap as the image codecs exchange it: red, green, blue and an optional alpha
// plane of width x height samples each. The planes are malloc blocks because the caller that
// receives them frees them with free().
namespace halvane::images {

struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};

using MallocBlock = std::unique_ptr<uint8_t[], FreeDeleter>;

inline MallocBlock allocateZeroed(size_t size) {
    return MallocBlock(static_cast<uint8_t*>(std::calloc(size ? size : 1, 1)));
}

class PlaneSet {
public:
    // Zero-filled planes, so that a decode that stops early leaves defined samples behind.
    bool allocate(size_t sampleCount, bool withAlpha) {
        red = allocateZeroed(sampleCount);
        green = allocateZeroed(sampleCount);
        blue = allocateZeroed(sampleCount);
        alpha = withAlpha ? allocateZeroed(sampleCount) : nullptr;
        return red && green && blue && (alpha || !withAlpha);
    }

    // Gives every plane to the caller's pointers (each may be null: that plane is dropped).
    void handOver(uint8_t** r, uint8_t** g, uint8_t** b, uint8_t** a) {
        giveTo(r, red);
        giveTo(g, green);
        giveTo(b, blue);
        giveTo(a, alpha);
    }

    MallocBlock red, green, blue, alpha;

private:
    static void giveTo(uint8_t** target, MallocBlock& plane) {
        if (target)
            *target = plane.release();
        else
            plane.reset();
    }
};

// Inflates a zlib stream into a plane of capacity bytes. A stream that is damaged or ends early
// leaves the rest of the plane as it was; only zlib refused memory (C's allocators set errno to
// ENOMEM) fails.
inline bool inflateIntoPlane(const uint8_t* stream, unsigned length, uint8_t* plane,
                             unsigned capacity) {
    errno = 0;
    CSWFInput::DecompressBuffer(stream, length, plane, capacity);
    return errno != ENOMEM;
}

// Clears the caller's plane pointers, so that a failed decode hands over nothing.
inline void clearPlanePointers(uint8_t** r, uint8_t** g, uint8_t** b, uint8_t** a) {
    for (uint8_t** plane : {r, g, b, a})
        if (plane)
            *plane = nullptr;
}

} // namespace halvane::images
