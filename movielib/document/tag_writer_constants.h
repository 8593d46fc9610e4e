#pragma once

// Tag codes and record bits shared by the tag writer, sprite packing and the write pipeline.

#include <cstdint>

namespace tag_writer {

constexpr uint16_t kEndCode = 0;
constexpr uint16_t kShowFrameCode = 1;
constexpr uint16_t kSetBackgroundColorCode = 9;
constexpr uint16_t kStartSoundCode = 15;
constexpr uint16_t kDefineButtonSoundCode = 17;
constexpr uint16_t kDefineSpriteCode = 39;
constexpr uint16_t kExportAssetsCode = 56;
constexpr uint16_t kFileAttributesCode = 69;
constexpr uint16_t kSymbolClassCode = 76;
constexpr uint16_t kVibrationStartCode = 562;
constexpr uint16_t kVibrationStopCode = 563;

// A record header: the long form adds a u32 length to the u16 word.
constexpr unsigned kShortHeaderSize = 2;
constexpr unsigned kLongHeaderSize = 6;
constexpr unsigned kLongLengthMark = 63;
// A post-area placeholder: header, character id, payload offset and payload length.
constexpr unsigned kPlaceholderBodySize = 10;
constexpr unsigned kPlaceholderSize = kShortHeaderSize + kPlaceholderBodySize;

// tag_data_s::writeState bits.
constexpr uint8_t kWriteSkip = 0x01;
constexpr uint8_t kWriteSkipOnce = 0x02;
constexpr uint8_t kWriteSkipMask = kWriteSkip | kWriteSkipOnce;
constexpr uint8_t kWriteInPostList = 0x04;

// tag_data_s::apiFlags bits.
constexpr uint8_t kApiMade = 0x01;
constexpr uint8_t kApiKeepConverted = 0x80;

// CHalvane::writeMode bit: write only what was loaded, without conversions.
constexpr uint8_t kWriteModeLoadedOnly = 0x01;

constexpr uint8_t kNoConvertedQuality = 255;

// The version whose record forms the authoring interface writes.
constexpr int kAuthoredBodyVersion = 8;

// StartSound and the vibration tags come from the frame control records, never from a list.
inline bool IsControlRecordCode(uint16_t code) {
    return code == kStartSoundCode || code == kVibrationStartCode || code == kVibrationStopCode;
}

} // namespace tag_writer
