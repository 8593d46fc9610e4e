// The payload compressions of lossless device images: UCL NRV2E and LZO1X-1.

#include "lossless_compression.h"

#include <lzo/lzo1x.h>
#include <ucl/ucl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Both libraries want their init called once before any other call; a failed check (a
// library built for other type sizes) disables that compression for the process.
bool uclReady() {
    static const bool ready = ucl_init() == UCL_E_OK;
    return ready;
}

bool lzoReady() {
    static const bool ready = lzo_init() == LZO_E_OK;
    return ready;
}

constexpr int kUclLevel = 10;

// At level 10 the "99" compressor searches its whole 8 MB window, and its time grows much faster
// than the payload: a 4 MB payload of photographic pixels takes minutes. Matches within the last
// 256 KB keep nearly all of the level's gain (such a payload grows by about 1 %) in a time that
// grows linearly with the payload.
constexpr ucl_uint kUclWindow = 256 * 1024;

ucl_compress_config_t boundedWindow() {
    ucl_compress_config_t config;
    // A field of all one bits keeps the library's default for the level.
    std::memset(&config, 0xff, sizeof config);
    config.max_offset = kUclWindow;
    return config;
}

bool fitsLibraryLength(size_t length) {
    return length <= std::numeric_limits<ucl_uint>::max();
}

} // namespace

int CompressUCL(uint8_t* data, int length, uint8_t** out) {
    *out = nullptr;
    if (!data || length <= 0 || !uclReady())
        return -1;
    // NRV2E's own worst case on incompressible input.
    const size_t capacity = size_t(length) + size_t(length) / 8 + 256;
    if (!fitsLibraryLength(capacity))
        return -1;
    auto* buffer = static_cast<uint8_t*>(std::malloc(capacity));
    if (!buffer)
        return -1;
    ucl_uint written = static_cast<ucl_uint>(capacity);
    const ucl_compress_config_t config = boundedWindow();
    const int status = ucl_nrv2e_99_compress(data, static_cast<ucl_uint>(length), buffer, &written,
                                             nullptr, kUclLevel, &config, nullptr);
    if (status != UCL_E_OK || written > capacity) {
        std::free(buffer);
        return -1;
    }
    *out = buffer;
    return static_cast<int>(written);
}

int CompressLZO(int length, uint8_t* data, uint8_t** out) {
    *out = nullptr;
    if (!data || length <= 0 || !lzoReady())
        return 0;
    const size_t worstCase = size_t(length) + size_t(length) / 16 + 64 + 3;
    std::vector<uint8_t> scratch(std::max(2 * size_t(length), worstCase));
    std::vector<uint8_t> workMemory(LZO1X_1_MEM_COMPRESS);
    lzo_uint written = scratch.size();
    if (lzo1x_1_compress(data, static_cast<lzo_uint>(length), scratch.data(), &written,
                         workMemory.data()) != LZO_E_OK ||
        written == 0 || written > scratch.size())
        return 0;
    auto* copy = static_cast<uint8_t*>(std::malloc(written));
    if (!copy)
        return 0;
    std::memcpy(copy, scratch.data(), written);
    *out = copy;
    return static_cast<int>(written);
}

namespace halvane::images::lossless {

bool DecompressUCL(const uint8_t* src, size_t srcLength, uint8_t* dst, size_t capacity,
                   size_t* produced, bool* outputFull) {
    *produced = 0;
    if (outputFull)
        *outputFull = false;
    if (!uclReady() || !fitsLibraryLength(srcLength) || !fitsLibraryLength(capacity))
        return false;
    ucl_uint written = static_cast<ucl_uint>(capacity);
    const int status =
        ucl_nrv2e_decompress_safe_8(src, static_cast<ucl_uint>(srcLength), dst, &written, nullptr);
    if (outputFull)
        *outputFull = status == UCL_E_OUTPUT_OVERRUN;
    // Bytes after the end of the stream are tolerated; the image is complete without them.
    if (status != UCL_E_OK && status != UCL_E_INPUT_NOT_CONSUMED)
        return false;
    *produced = std::min<size_t>(written, capacity);
    return true;
}

bool DecompressLZO(const uint8_t* src, size_t srcLength, uint8_t* dst, size_t capacity,
                   size_t* produced, bool* outputFull) {
    *produced = 0;
    if (outputFull)
        *outputFull = false;
    if (!lzoReady() || srcLength > std::numeric_limits<lzo_uint>::max())
        return false;
    lzo_uint written = capacity;
    const int status = lzo1x_decompress_safe(src, srcLength, dst, &written, nullptr);
    if (outputFull)
        *outputFull = status == LZO_E_OUTPUT_OVERRUN;
    if (status != LZO_E_OK)
        return false;
    *produced = std::min<size_t>(written, capacity);
    return true;
}

} // namespace halvane::images::lossless
