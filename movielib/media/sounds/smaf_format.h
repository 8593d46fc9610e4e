#pragma once

// SMAF pieces: Yamaha ADPCM encoding, the chunk CRC and variable-length numbers.

#include <cstddef>
#include <cstdint>
#include <vector>

// Pieces of the SMAF ("MMMD") file format that the SMAF writer puts together.
namespace halvane::sounds {

constexpr uint32_t kSmafSampleRate = 4000;

// Yamaha 4-bit ADPCM: two codes per byte, the first sample in the low nibble. Fails (false)
// when the output holds fewer than (count + 1) / 2 bytes.
bool EncodeYamahaAdpcm(const int16_t* samples, size_t count, uint8_t* output, size_t outputSize);

// CRC-16 of the SMAF file trailer: polynomial 0x1021 most significant bit first, initial value
// 0xFFFF, result complemented (CRC-16/GENIBUS).
uint16_t SmafCrc(const uint8_t* data, size_t length);

// SMAF variable-length number: one byte below 128, two bytes from 128 to 16511.
void AppendSmafNumber(std::vector<uint8_t>& out, uint32_t value);

// Wave length of the sequence in ticks of the ATR chunk's timebase.
uint32_t SmafWaveTicks(uint32_t adpcmBytes, bool mono);

} // namespace halvane::sounds
