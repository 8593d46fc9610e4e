// The run-length alpha plane of lossy device images, encoded and decoded.

#include "alpha_plane.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "media/images/lossy/device_bit_reader.h"
#include "media/images/lossy/lossy_encoder.h"

using namespace halvane::images;

namespace {

// The 4-bit size field allows run fields of up to 15 bits, and 32767 is the largest count that 15
// bits can hold.
constexpr uint32_t kLongestRun = 32767;

// The number of bits needed to write value: 0 gives 0, 5 gives 3, 32767 gives 15.
unsigned bitLength(uint32_t value) {
    unsigned length = 0;
    for (; value; value >>= 1) {
        ++length;
    }
    return length;
}

} // namespace

// A record is 12 bits plus the length of its count, so the worst case is a run of 1 for every
// sample, 13 bits each. For example, 10 samples give (130 + 7) / 8 = 17 bytes.
uint64_t halvane::images::alphaPlaneMaxBytes(uint64_t samples) {
    return (13 * samples + 7) / 8;
}

void VyLossyEncoder::EncodeAlpha(const uint8_t* alpha) {
    if (!m_writePosition || !alpha || m_width <= 0 || m_height <= 0) {
        return;
    }
    // A run of 5 is written as the 8-bit value, then 3 in four bits, then binary 101: 15 bits in
    // all.
    auto writeRecord = [this](uint8_t value, uint32_t count) {
        const unsigned size = bitLength(count);
        PutBits(8, value);
        PutBits(4, size);
        PutBits(static_cast<int>(size), count);
    };
    const size_t samples = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    // count starts at 0, so the first sample, which equals current, opens the first run with a
    // count of 1.
    uint8_t current = alpha[0];
    uint32_t count = 0;
    for (size_t s = 0; s < samples; ++s) {
        if (alpha[s] == current) {
            // A run that reaches kLongestRun is written out and counting restarts at 0. The check
            // on count below then keeps an empty record from being written when the next sample
            // differs.
            if (++count == kLongestRun) {
                writeRecord(current, count);
                count = 0;
            }
            continue;
        }
        if (count) {
            writeRecord(current, count);
        }
        current = alpha[s];
        count = 1;
    }
    if (count) {
        writeRecord(current, count);
    }
    FlushBits();
}

uint8_t* halvane::images::decodeAlphaPlane(const uint8_t* blob, size_t size, uint64_t offset,
                                           unsigned width, unsigned height) {
    const size_t samples = static_cast<size_t>(width) * height;
    // A record takes at least 12 bits and fills at most kLongestRun samples, so a plane that
    // the bytes present cannot fill is refused before its block is allocated.
    const uint64_t presentBytes = offset < size ? size - offset : 0;
    // For example, 3 bytes present give 24 bits, at most 2 records, and so at most 65534 samples.
    if (samples > presentBytes * 8 / 12 * kLongestRun) {
        return nullptr;
    }
    // At least one byte is allocated, so a plane of zero samples still returns a block rather than
    // null.
    uint8_t* plane = static_cast<uint8_t*>(std::malloc(std::max<size_t>(samples, 1)));
    if (!plane) {
        return nullptr;
    }
    DeviceBitReader reader(blob + std::min<uint64_t>(offset, size), blob + size);
    size_t filled = 0;
    while (filled < samples) {
        const uint8_t value = static_cast<uint8_t>(reader.getBits(8));
        const uint16_t runSize = reader.getBits(4);
        const size_t run = reader.getBits(runSize);
        // A record counts only if all three of its fields came from bytes present; otherwise the
        // partly filled block is freed.
        if (reader.pastEnd()) {
            std::free(plane);
            return nullptr;
        }
        // A run longer than what remains is cut to fit the plane, so its extra samples are
        // ignored.
        const size_t count = std::min(run, samples - filled);
        std::memset(plane + filled, value, count);
        filled += count;
    }
    return plane;
}
