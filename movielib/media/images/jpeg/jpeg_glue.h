#pragma once

// The library's JPEG decoding and encoding over libjpeg.

#include "media/images/converter/image_converter_planes.h"

#include <cstddef>
#include <cstdint>

// Decoding of the JPEG data of SWF bitmap tags into planes and encoding of packed RGB pixels
// into JPEG data, over libjpeg with the library's own managers.
namespace halvane::images::jpeg {

// Some SWF writers put an EOI marker before the SOI of DefineBits data (FF D9 FF D8). Exchanging
// the two marker codes in place turns the data into an empty tables-only stream (FF D8 FF D9)
// followed by the image.
void SwapLeadingEoiSoi(uint8_t* data, size_t length);

struct JpegInput {
    const uint8_t* tables; // JPEGTables data read ahead of the body (DefineBits), or null
    size_t tablesSize;
    const uint8_t* data; // the body's JPEG part: optional tables-only stream, then the image
    size_t length;
};

// Reads the image header and, unless headerOnly, every row into zero-filled red, green and blue
// planes (greyscale goes to all three; other colour spaces leave the planes zero). False, with
// no planes and sizes of 0, when libjpeg gives up or the image is larger than the library takes.
bool DecodeJpeg(const JpegInput& input, bool headerOnly, uint16_t* width, uint16_t* height,
                PlaneSet* planes);

} // namespace halvane::images::jpeg

// Encodes packed RGB rows (3 bytes per pixel, top row first) into a new malloc buffer that
// becomes the caller's; returns the JPEG size, also written to *size. A libjpeg failure gives a
// null buffer and 0.
uint32_t EncodeJpegToMemory(uint8_t* pixels, int width, int height, int quality, uint8_t** jpeg,
                            uint32_t* size);
