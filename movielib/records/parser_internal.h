#pragma once

// What the parser's files share: tag codes, per-tag notices and reading helpers.

#include "CFlashParser.h"
#include "SWFPlacementRecords.h"

#include <cstdint>

// What ParseTag reports for one tag besides the record itself.
struct CFlashParser::TagNotice {
    uint16_t ids[4] = {};
    uint8_t idCount = 1;
    uint8_t info1 = 0;
    uint8_t info2 = 0;
    uint8_t info3 = 0;
    char* text = nullptr;
    uint32_t value = 0;
    uint32_t extraCategory = 0;
    bool reportsItself = false; // sprites and export entries report themselves
};

// A string of an action record, in place in the body.
struct CFlashParser::ActionString {
    char* text = nullptr;
    unsigned length = 0;
    bool terminated = false; // its NUL lies within the input range
};

namespace parser {

// Tag codes the parser treats specially.
enum TagCode : uint16_t {
    kEnd = 0,
    kShowFrame = 1,
    kDefineShape = 2,
    kPlaceObject = 4,
    kRemoveObject = 5,
    kDefineButton = 7,
    kDoAction = 12,
    kDefineSound = 14,
    kStartSound = 15,
    kDefineButtonSound = 17,
    kDefineShape2 = 22,
    kPlaceObject2 = 26,
    kRemoveObject2 = 28,
    kDefineShape3 = 32,
    kDefineButton2 = 34,
    kDefineEditText = 37,
    kDefineSprite = 39,
    kDefineFont2 = 48,
    kExportAssets = 56,
    kImportAssets = 57,
    kDoInitAction = 59,
    kFileAttributes = 69,
    kPlaceObject3 = 70,
    kImportAssets2 = 71,
    kDefineFont3 = 75,
    kSymbolClass = 76,
    kMetadata = 77,
    kDefineShape4 = 83,
    kDefineMorphShape2 = 84,
    kStartSound2 = 89,
    kPlaceObject4 = 94,
    kDeviceSound = 514,
    kDeviceSoundReference = 515,
    kDeviceLossyImage = 513,
    kDeviceLosslessImage = 570,
    kDeviceLosslessImage2 = 571,
    kDeviceLosslessReference = 573,
    kDeviceLosslessReference2 = 574,
    kDeviceResource = 575,
    kDeviceResourceReference = 576,
    kVibrationStart = 562,
    kVibrationStop = 563,
    kContentIdentifier = 700,
};

// Ids that stand for no character: never shifted nor recorded.
inline bool IsNoCharacterId(uint16_t id) {
    return id == 0 || id == 0xFFFF;
}

// Category bit the parser adds to an action tag whose first action sets the high quality.
constexpr uint32_t kHighQualityCategory = 0x00100000;

// The file-type byte's low nibble of a QXF movie.
constexpr uint8_t kFileTypeQXF = 2;

} // namespace parser
