#pragma once

// Record bits shared by the tag writer, sprite packing and the write pipeline.

#include "FlashFileHeader.h"
#include "records/tag_codes.h"

#include <cstdint>

namespace tag_writer {

// A post-area placeholder: header, character id, payload offset and payload length.
constexpr unsigned kPlaceholderBodySize = 10;
constexpr unsigned kPlaceholderSize = tag_header::kShortSize + kPlaceholderBodySize;

// tag_data_s::writeState bits.
constexpr uint8_t kWriteSkip = 0x01;
constexpr uint8_t kWriteSkipOnce = 0x02;
constexpr uint8_t kWriteSkipMask = kWriteSkip | kWriteSkipOnce;
constexpr uint8_t kWriteInPostList = 0x04;

// tag_data_s::apiFlags bits.
constexpr uint8_t kApiMade = 0x01;
// A placement that AddRemoveTags (without erase) has made its removal for.
constexpr uint8_t kApiRemovalMade = 0x02;
// The definition of a shape still being drawn, filed ahead of a button that shows it; the
// shape's own write gives it its final body.
constexpr uint8_t kApiDefinedAhead = 0x04;
// A name record the document made for one character, written only where the output carries
// that character's definition.
constexpr uint8_t kApiNamesCharacter = 0x08;
// An image whose data the caller replaced, so that DropReplacedImage can undo it.
constexpr uint8_t kApiReplacedImage = 0x40;
constexpr uint8_t kApiKeepConverted = 0x80;

// CHalvane::outputEngineFeatures bit: the output keeps the movie's stream sounds.
constexpr uint32_t kKeepStreamSound = 0x200;

// CHalvane::writeMode bit: write only what was loaded, without conversions.
constexpr uint8_t kWriteModeLoadedOnly = 0x01;

constexpr uint8_t kNoConvertedQuality = 255;

// The version whose record forms the authoring interface writes.
constexpr int kAuthoredBodyVersion = 8;

// StartSound and the vibration tags come from the frame control records, never from a list.
inline bool IsControlRecordCode(uint16_t code) {
    return code == tag_code::StartSound || code == tag_code::VibrationStart ||
           code == tag_code::VibrationStop;
}

// Whether the header's output carries a post area, where the payloads of post tags go.
inline bool HasPostArea(const FlashFileHeader_s& header) {
    return (header.fileType & kFileTypeTrailingBytes) != 0;
}

} // namespace tag_writer
