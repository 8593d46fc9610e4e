#pragma once

// FlashFileHeader_s: a parsed SWF or QXF file header.

#include "SWFGeometry.h"

#include <cstdint>

// A parsed movie file header. The exported interface passes it by pointer and the document
// holds two of them, so the order and widths of its fields are binary interface.
struct FlashFileHeader_s {
    uint8_t magic[3]; // "FWS", "CWS", "QXF", "QXC", "QXT"; "QXW" for a wrapped payload
    uint8_t version;
    _VyRect frameRect;  // whole pixels: the RECT's twips over the twips factor, truncated
    uint16_t frameRate; // integer part of the 8.8 frame rate
    uint16_t frameCount;
    uint8_t reserved0[2];
    uint8_t fileType; // see FileType
    uint8_t compressed;
    uint8_t contentClass; // QXF device bytes, carried unchanged from input to output
    uint8_t previewCount;
    uint8_t selectableUI;
    uint8_t unicodeType; // the high four bits of its file byte, shifted down
    uint8_t deviceBlock[40];
    uint8_t reserved1[8];
    uint32_t fileLength; // the declared length: the whole uncompressed movie, post area excluded
    uint8_t headerLength;
    uint8_t backgroundFlags; // see BackgroundFlag; used in the document's output header only
};

// The file-type byte of FlashFileHeader_s. It is stored in no file.
enum FileType : uint8_t {
    kFileTypeSWF = 0x01,
    kFileTypeQXF = 0x02,
    kFileTypeQXT = 0x03, // read only
    kFileTypeFormatMask = 0x0F,
    kFileTypeTrailingBytes = 0x10, // bytes follow the declared length (the QXF post area)
    kFileTypeCompressed = 0x20,
};

enum BackgroundFlag : uint8_t {
    kBackgroundSetByMovie = 0x01, // the opened movie sets a colour before its first ShowFrame
    kBackgroundInsert = 0x02,     // the write inserts the document's background colour
};
