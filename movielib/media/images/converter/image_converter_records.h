#pragma once

// How the image converter leaves a bitmap record: converted body, prefix and marks.

#include "SWFTagData.h"
#include "document/tag_writer_constants.h"

#include <cstdint>

// How the image converter leaves a bitmap record, kept in one place: a converted record owns
// its converted body and a prefix holding the character id, carries the converted code and is
// marked for the writer; every release returns the record to "no converted image".
namespace halvane::images {

using tag_writer::kNoConvertedQuality;

inline void ReleaseConvertedImage(tag_data_s* rec) {
    TagReleaseConvertedBody(rec);
    rec->flags &= static_cast<uint8_t>(~kTagWriteConverted);
    rec->convertedCode = 0;
    rec->convertedQuality = kNoConvertedQuality;
}

inline void ReleaseConvertedPrefix(tag_data_s* rec) {
    TagReleasePrefix(rec);
    rec->convertedCode = 0;
    rec->convertedQuality = kNoConvertedQuality;
}

// The record takes over body (a malloc block) as its converted image of tag `code`.
inline void StoreConvertedImage(tag_data_s* rec, uint8_t* body, uint32_t length, uint16_t code) {
    TagTakeConvertedBody(rec, body, length);
    rec->convertedCode = code;
    rec->flags |= kTagWriteConverted;
}

// A conversion whose result was not kept leaves the record as if never converted.
inline void DropConversion(tag_data_s* rec) {
    ReleaseConvertedPrefix(rec);
    ReleaseConvertedImage(rec);
}

// SWF's own tag codes lie below the QXF device range 512 to 1022.
inline bool IsSwfCode(unsigned code) {
    return code < 512 || code > 1022;
}

inline void WriteLE16(uint8_t* p, unsigned value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

inline void WriteLE32(uint8_t* p, uint32_t value) {
    WriteLE16(p, value & 0xFFFF);
    WriteLE16(p + 2, value >> 16);
}

} // namespace halvane::images
