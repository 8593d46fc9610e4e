// The zlib stream of a compressed movie body: its header checked and its body inflated.

#include "zlib_body.h"

#include <cstring>

namespace movie_inflate {

namespace {

constexpr uint64_t kHeaderBytes = 2;
constexpr unsigned kLargestWindowInfo = 7; // a window of 2^(7 + 8) bytes
constexpr uint8_t kPresetDictionary = 0x20;

// The method and window byte and the flag byte: a multiple of 31 together, deflate with a
// window zlib holds, no preset dictionary.
bool isInflatableHeader(uint8_t method, uint8_t flags) {
    return ((unsigned{method} << 8) | flags) % 31 == 0 && (method & 0x0F) == Z_DEFLATED &&
           (method >> 4) <= kLargestWindowInfo && !(flags & kPresetDictionary);
}

} // namespace

bool BeginBody(z_stream& stream, const uint8_t* src, uint64_t srcLength) {
    std::memset(&stream, 0, sizeof(stream));
    if (srcLength < kHeaderBytes || !isInflatableHeader(src[0], src[1]))
        return false;
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(src + kHeaderBytes);
    stream.avail_in = static_cast<uInt>(srcLength - kHeaderBytes);
    return true;
}

} // namespace movie_inflate
