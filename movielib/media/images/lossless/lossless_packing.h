#pragma once

// Packing of four planes into the uncompressed payload of a lossless device image.

#include <cstdint>

// Packs four planes into the uncompressed payload of a lossless device image. *packed becomes
// a new malloc block of *packedSize bytes (null and 0 when nothing is produced); *paletteSize
// receives the palette's entry count, 0 for direct colours; *format may change (a format the
// image cannot use, or 3 without alpha, falls back to 2). littleEndian565 selects the
// little-endian RGB565 form for an opaque format-4 image.
void PackLosslessPixels(int width, int height, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a,
                        uint8_t** packed, int* packedSize, int* paletteSize,
                        uint8_t littleEndian565, int* format);
