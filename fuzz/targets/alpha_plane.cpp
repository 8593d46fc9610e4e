// The run-length alpha plane decoder on any records, at any declared size and offset.

#include "media/images/alpha/alpha_plane.h"

#include "fuzz_input.h"
#include "fuzz_targets.h"

#include <cstdlib>

// Width and height (16 bits each) and the offset of the plane in the blob (8 bits) lead the
// input; the blob is the rest.
int tarvo::fuzz::alpha_plane::fuzzOne(const uint8_t* data, size_t size) {
    InputCursor input(data, size);
    const unsigned width = input.u16();
    const unsigned height = input.u16();
    const uint64_t offset = input.byte();
    HeapBytes blob(input.data(), input.size());
    uint8_t* plane =
        halvane::images::decodeAlphaPlane(blob.data(), blob.size(), offset, width, height);
    touch(plane, plane ? size_t{width} * height : 0);
    std::free(plane);
    return 0;
}
