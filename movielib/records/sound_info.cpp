// The SOUNDINFO record of a StartSound body: its flags, its length and its bytes.

#include "records/sound_info.h"

#include "ObjectControl.h"
#include "records/byte_order.h"

using namespace sound_info;

// Each nonzero field sets its Has flag, so an in point, out point or loop count of 0 is never
// written; stop with 3 loops gives 0x24.
uint8_t sound_info::FlagsFor(bool stop, bool noMultiple, uint32_t inPoint, uint32_t outPoint,
                             uint16_t loops, uint8_t envelopeCount) {
    uint8_t flags = 0;
    if (stop)
        flags |= kSyncStop;
    if (noMultiple)
        flags |= kSyncNoMultiple;
    if (inPoint)
        flags |= kHasInPoint;
    if (outPoint)
        flags |= kHasOutPoint;
    if (loops)
        flags |= kHasLoops;
    if (envelopeCount)
        flags |= kHasEnvelope;
    return flags;
}

// The 3 covers the u16 sound id and the flags byte; each envelope point takes 8 bytes, a u32
// position and two u16 levels. Flags 0x0C with 2 points give 3 + 2 + 1 + 16 = 22.
uint32_t sound_info::BodyLength(uint8_t flags, uint8_t envelopeCount) {
    uint32_t length = 3;
    if (flags & kHasInPoint)
        length += 4;
    if (flags & kHasOutPoint)
        length += 4;
    if (flags & kHasLoops)
        length += 2;
    if (flags & kHasEnvelope)
        length += 1 + 8u * envelopeCount;
    return length;
}

uint8_t* sound_info::WriteBody(uint8_t* out, uint16_t soundId, uint8_t flags, uint16_t loops,
                               uint32_t inPoint, uint32_t outPoint, uint8_t envelopeCount,
                               const envPoint* envelope) {
    // Fields are little-endian and follow the flag order that BodyLength counts, so out needs that
    // many bytes.
    out = byte_order::storeLittleEndian(out, soundId, 2);
    *out++ = flags;
    if (flags & kHasInPoint)
        out = byte_order::storeLittleEndian(out, inPoint, 4);
    if (flags & kHasOutPoint)
        out = byte_order::storeLittleEndian(out, outPoint, 4);
    if (flags & kHasLoops)
        out = byte_order::storeLittleEndian(out, loops, 2);
    if (flags & kHasEnvelope) {
        *out++ = envelopeCount;
        for (unsigned i = 0; i < envelopeCount; ++i) {
            const envPoint point = envelope ? envelope[i] : envPoint{};
            out = byte_order::storeLittleEndian(out, point.position, 4);
            out = byte_order::storeLittleEndian(out, point.leftLevel, 2);
            out = byte_order::storeLittleEndian(out, point.rightLevel, 2);
        }
    }
    return out;
}
