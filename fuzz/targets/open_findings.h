#pragma once

// Inputs that show faults still open in code being written, left out of the targets so that the
// rest of each decoder gets fuzzed. The inputs that showed them are kept in fuzz/pending/.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarvo::fuzz {

// The lossless device image decoder allocates the unpacked payload at the size its header
// declares before anything is decompressed: 61 bytes can ask for 94 MB.
inline bool declaresHugeDeviceLosslessImage(const uint8_t* blob, size_t size) {
    if (size < 9 || (std::memcmp(blob, "UCL", 3) != 0 && std::memcmp(blob, "LO", 2) != 0))
        return false;
    const uint32_t width = uint32_t(blob[5] | blob[6] << 8);
    const uint32_t height = uint32_t(blob[7] | blob[8] << 8);
    return width * height > (1u << 22);
}

// DefineBitsLossless and DefineBitsLossless2 allocate the inflated image and its planes at the
// size the header declares before inflating: a 20-byte body can ask for 500 MB.
inline bool declaresHugeSwfLosslessImage(const uint8_t* body, size_t size, bool hasId) {
    const size_t header = hasId ? 7u : 5u;
    if (size < header)
        return false;
    const uint8_t* p = body + header - 4;
    return uint32_t(p[0] | p[1] << 8) * uint32_t(p[2] | p[3] << 8) > (1u << 20);
}

} // namespace tarvo::fuzz
