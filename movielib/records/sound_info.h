#pragma once

// The SOUNDINFO record of a StartSound body: the flags that its fields call for, the length
// that its flags announce, and its bytes.

#include <cstdint>

struct envPoint;

namespace sound_info {

constexpr uint8_t kSyncStop = 0x20;
constexpr uint8_t kSyncNoMultiple = 0x10;
constexpr uint8_t kHasEnvelope = 0x08;
constexpr uint8_t kHasLoops = 0x04;
constexpr uint8_t kHasOutPoint = 0x02;
constexpr uint8_t kHasInPoint = 0x01;
// The two high bits are reserved and written as 0.
constexpr uint8_t kDefinedFlags = 0x3F;

// A field of 0 is left out, except that stop and noMultiple set their sync flags.
uint8_t FlagsFor(bool stop, bool noMultiple, uint32_t inPoint, uint32_t outPoint, uint16_t loops,
                 uint8_t envelopeCount);

// The whole body, sound id included.
uint32_t BodyLength(uint8_t flags, uint8_t envelopeCount);

// Writes the body of BodyLength bytes; without points the envelope is zero-filled.
uint8_t* WriteBody(uint8_t* out, uint16_t soundId, uint8_t flags, uint16_t loops, uint32_t inPoint,
                   uint32_t outPoint, uint8_t envelopeCount, const envPoint* envelope);

} // namespace sound_info
