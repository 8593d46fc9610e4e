#pragma once

// Tag codes of SWF and of QXF, by the names the formats give them, and the rule that picks the
// form of a tag record header.

#include <cstdint>

namespace tag_code {

enum : uint16_t {
    End = 0,
    ShowFrame = 1,
    DefineShape = 2,
    FreeCharacter = 3,
    PlaceObject = 4,
    RemoveObject = 5,
    DefineBits = 6,
    DefineButton = 7,
    JPEGTables = 8,
    SetBackgroundColor = 9,
    DefineFont = 10,
    DefineText = 11,
    DoAction = 12,
    DefineFontInfo = 13,
    DefineSound = 14,
    StartSound = 15,
    DefineButtonSound = 17,
    SoundStreamHead = 18,
    SoundStreamBlock = 19,
    DefineBitsLossless = 20,
    DefineBitsJPEG2 = 21,
    DefineShape2 = 22,
    DefineButtonCxform = 23,
    PlaceObject2 = 26,
    RemoveObject2 = 28,
    DefineShape3 = 32,
    DefineText2 = 33,
    DefineButton2 = 34,
    DefineBitsJPEG3 = 35,
    DefineBitsLossless2 = 36,
    DefineEditText = 37,
    DefineSprite = 39,
    NameCharacter = 40,
    ProductInfo = 41,
    FrameLabel = 43,
    SoundStreamHead2 = 45,
    DefineMorphShape = 46,
    DefineFont2 = 48,
    ExportAssets = 56,
    ImportAssets = 57,
    DoInitAction = 59,
    DefineVideoStream = 60,
    VideoFrame = 61,
    DefineFontInfo2 = 62,
    EnableDebugger2 = 64,
    ScriptLimits = 65,
    SetTabIndex = 66,
    FileAttributes = 69,
    PlaceObject3 = 70,
    ImportAssets2 = 71,
    DoABCDefine = 72,
    DefineFontAlignZones = 73,
    CSMTextSettings = 74,
    DefineFont3 = 75,
    SymbolClass = 76,
    Metadata = 77,
    DefineScalingGrid = 78,
    DoABC = 82,
    DefineShape4 = 83,
    DefineMorphShape2 = 84,
    DefineSceneAndFrameLabelData = 86,
    DefineBinaryData = 87,
    DefineFontName = 88,
    StartSound2 = 89,
    DefineBitsJPEG4 = 90,
    DefineFont4 = 91,
    PlaceObject4 = 94,

    // QXF device tags.
    DeviceLossyImage2 = 512, // the second code of a device lossy image
    DeviceLossyImage = 513,
    DeviceSound = 514,
    DeviceSoundReference = 515,
    DeviceShape = 521,
    DeviceShape2 = 522,
    DeviceShape3 = 523,
    DeviceFont = 524,
    DeviceFont2 = 525,
    VibrationStart = 562,
    VibrationStop = 563,
    DeviceLosslessImage = 570,
    DeviceLosslessImage2 = 571,
    DeviceLosslessReference = 573,
    DeviceLosslessReference2 = 574,
    DeviceResource = 575,
    DeviceResourceReference = 576,
    ConstantTable = 600,
    ContentIdentifier = 700,
    RequiredVersion = 800,
};

} // namespace tag_code

namespace tag_header {

// The u16 word holds the code in its high 10 bits and the body length in its low 6; a length
// field of 63 says a u32 length follows.
constexpr unsigned kShortSize = 2;
constexpr unsigned kLongSize = 6;
constexpr uint16_t kLongLengthMark = 63;
constexpr uint32_t kLongestShortBody = 62;

// Flash writes long headers for bitmap tags and stream blocks even when short would do.
constexpr bool IsAlwaysLong(uint16_t code) {
    switch (code) {
    case tag_code::DefineBits:
    case tag_code::SoundStreamBlock:
    case tag_code::DefineBitsLossless:
    case tag_code::DefineBitsJPEG2:
    case tag_code::DefineBitsJPEG3:
    case tag_code::DefineBitsLossless2:
        return true;
    default:
        return false;
    }
}

// A body over 62 bytes does not fit the 6-bit length field.
constexpr bool LengthNeedsLongForm(uint64_t length) {
    return length > kLongestShortBody;
}

constexpr bool TakesLongHeader(uint16_t code, uint64_t length) {
    return IsAlwaysLong(code) || LengthNeedsLongForm(length);
}

// The header size of a body written by its length alone.
constexpr unsigned SizeForLength(uint64_t length) {
    return LengthNeedsLongForm(length) ? kLongSize : kShortSize;
}

constexpr unsigned SizeFor(uint16_t code, uint64_t length) {
    return TakesLongHeader(code, length) ? kLongSize : kShortSize;
}

} // namespace tag_header
