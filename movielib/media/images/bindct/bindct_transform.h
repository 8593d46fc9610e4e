#pragma once

// The BinDCT: an integer lifting approximation of the 8 x 8 DCT, forward and inverse.

#include <cstdint>

// The BinDCT: an integer, multiplier-free approximation of the 8 x 8 DCT built from lifting
// steps. A block of one value v transforms to 64v at the DC and zeros elsewhere.
namespace halvane::images {

// Rows, then columns; 16-bit results.
void forwardBinDct(int16_t* block);
// Columns, then rows; the results are samples limited to 0..255, except rows whose AC values are
// all zero, which keep their plain scaled DC.
void inverseBinDct(int16_t* block);

} // namespace halvane::images
