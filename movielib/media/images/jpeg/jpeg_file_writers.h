#pragma once

// JPEG files written from pixels, and whole JPEG streams decoded to packed RGB.

#include <cstdint>
#include <cstdio>

// JPEG writers to files and a decoder of a whole JPEG stream to packed RGB. Nothing in the
// conversion road calls them; they serve callers that work with JPEG files directly. Each
// returns 1 on success and 0 when libjpeg gives up or the file cannot be written.

// Packed RGB rows (3 bytes per pixel); with viaRowCopy each row goes through a copy first.
uint8_t WriteJpegFileRGB(FILE* out, uint8_t* pixels, int width, int height, int quality,
                         uint8_t viaRowCopy);
// Four bytes per pixel: blue, green, red in bytes 0 to 2 when bgra is set, else red, green,
// blue in bytes 1 to 3.
uint8_t WriteJpegFileRGB32(FILE* out, uint8_t* pixels, int width, int height, int quality,
                           uint8_t bgra);
// Packed RGB through a 32 KB write buffer of its own.
uint8_t WriteJpegFileBuffered(uint8_t* pixels, int width, int height, int quality, FILE* out);
uint8_t WriteJpegFileByPath(uint8_t* pixels, int width, int height, int quality, const char* path);
// A new malloc buffer of width x height packed RGB pixels; greyscale is widened to RGB.
uint8_t DecodeJpegFromMemory(uint8_t* data, uint32_t length, uint8_t** rgb, uint16_t* w,
                             uint16_t* h);
