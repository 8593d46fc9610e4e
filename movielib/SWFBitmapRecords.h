#pragma once

// Records of the bitmap characters that CSWFBitmap builds from image files.

#include "SWFGeometry.h"

#include <cstdint>
#include <cstdio>

// The bitmap characters that CSWFBitmap builds from image files, and the records its readers
// hand between them. The records are malloc blocks; the data pointers they own are malloc
// blocks too.

// Tag codes of the SWF bitmap characters.
enum _SwfTag : uint16_t {
    kSwfTagDefineBitsLossless = 20,
    kSwfTagDefineBitsJPEG2 = 21,
    kSwfTagDefineBitsJPEG3 = 35,
    kSwfTagDefineBitsLossless2 = 36,
};

// What every bitmap character starts with.
struct SWFCharacter_s {
    int tagCode; // 20, 21, 35 or 36
    uint16_t characterId;
    _VyRect bounds; // 0, 0, width, height in pixels
};

// DefineBitsJPEG2 (21): the JPEG data copied marker by marker from the file.
struct SWFJpegBitmap_s : SWFCharacter_s {
    FILE* file;
    uint32_t jpegLength;
    uint8_t* jpegData; // owned
};

// DefineBitsJPEG3 (35): the JPEG data followed by the zlib stream of the alpha plane.
struct SWFJpegWithAlpha_s : SWFCharacter_s {
    FILE* file;
    uint32_t dataLength;  // the JPEG length, plus the compressed alpha once it is added
    uint32_t alphaOffset; // the JPEG length
    int width;
    int height;
    uint32_t jpegLength;
    uint8_t* data; // owned; null when the data was not read
};

// A DefineBitsLossless body in a DBL file (version 1: tag 20, version 2: tag 36).
struct SWFDBLBitmap_s : SWFCharacter_s {
    uint32_t bodyLength; // the DBL length + 2: the character id included
    FILE* file;          // positioned at the body's format byte
};

// DefineBitsLossless (20) or DefineBitsLossless2 (36) data in memory, built from a PNG file.
struct SWFDBLBitmapData_s : SWFCharacter_s {
    uint8_t format;          // 3 (colour table and indices) or 5 (32-bit pixels)
    uint8_t colourTableSize; // entries - 1; format 3 only
    uint16_t width;
    uint16_t height;
    uint8_t* zlibData;   // owned
    uint32_t bodyLength; // dataSize + 7, + 8 for format 3: the whole tag body with its id
    uint32_t dataSize;
};

// What the PNG reader produces: the zlib stream of the lossless pixel data, colour table first
// for format 3.
struct dbl_data {
    uint32_t dataSize;
    uint8_t hasAlpha;
    uint8_t format;
    uint8_t colourTableSize;
    uint16_t width;
    uint16_t height;
    uint8_t* data;
};

// The result of the JPEG scanners; a malloc block that the caller frees.
struct jpegInfo {
    uint32_t width;
    uint32_t height;
    uint32_t length; // bytes of the JPEG data once copied marker by marker
};

// Rows that CSWFBitmap::AlignedCopy copies: rowCount rows of width x bytesPerPixel bytes.
struct pngdata {
    uint8_t** rows;
    uint32_t rowCount;
    uint32_t width;
    uint32_t bytesPerPixel;
};
