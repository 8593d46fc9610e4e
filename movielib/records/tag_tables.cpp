// CSWFInput: the tables that classify every tag code of SWF and QXF.
#include "CSWFInput.h"

#include <array>

namespace {

// Kinds (low 24 bits of a category word).
constexpr uint32_t kOther = 0x1, kSprite = 0x2, kShape = 0x4, kImage = 0x8, kJpegTables = 0x10,
                   kSound = 0x20, kStreamHead = 0x40, kStreamBlock = 0x80, kButtonSound = 0x100,
                   kVideoStream = 0x200, kVideoFrame = 0x400, kFont = 0x800, kText = 0x1000,
                   kButton = 0x2000, kExportImport = 0x4000, kSymbolClass = 0x8000,
                   kAction = 0x10000, kRequiredVersion = 0x80000;
// Marks (high bits).
constexpr uint32_t D = 0x01000000; // kept in the document's list of defining tags
constexpr uint32_t P = 0x02000000; // placement
constexpr uint32_t R = 0x04000000; // removal
constexpr uint32_t C = 0x08000000; // handled by the parse callback itself
constexpr uint32_t S = 0x10000000; // sound family
constexpr uint32_t M = 0x20000000; // carried by 9, 43, 60 and 61; nothing tests it
constexpr uint32_t V = 0x40000000; // video family
constexpr uint32_t X = 0x80000000; // reference to a payload in the QXF post area

struct TagClass {
    uint16_t code;
    uint32_t category;
    bool define;
    bool displayList;
};

// Every code that any table knows; all others are "other" and in no table.
constexpr TagClass kKnownTags[] = {
    {0, kOther, false, true},                   // End
    {1, kOther, false, true},                   // ShowFrame
    {2, D | kShape, true, false},               // DefineShape
    {3, kOther, false, true},                   // FreeCharacter
    {4, P, false, true},                        // PlaceObject
    {5, R, false, true},                        // RemoveObject
    {6, kImage, true, false},                   // DefineBits
    {7, D | kButton, true, false},              // DefineButton
    {8, kJpegTables, false, false},             // JPEGTables
    {9, M | D, false, false},                   // SetBackgroundColor
    {10, D | kFont, true, false},               // DefineFont
    {11, D | kText, true, false},               // DefineText
    {12, kAction, false, true},                 // DoAction
    {13, D | kFont, true, false},               // DefineFontInfo
    {14, S | D | kSound, true, false},          // DefineSound
    {15, S | C, false, true},                   // StartSound
    {17, S | C | kButtonSound, false, true},    // DefineButtonSound
    {18, S | C | kStreamHead, false, true},     // SoundStreamHead
    {19, S | C | kStreamBlock, false, true},    // SoundStreamBlock
    {20, kImage, true, false},                  // DefineBitsLossless
    {21, kImage, true, false},                  // DefineBitsJPEG2
    {22, D | kShape, true, false},              // DefineShape2
    {23, D, true, false},                       // DefineButtonCxform
    {26, P, false, true},                       // PlaceObject2
    {28, R, false, true},                       // RemoveObject2
    {32, D | kShape, true, false},              // DefineShape3
    {33, D | kText, true, false},               // DefineText2
    {34, D | kButton, true, false},             // DefineButton2
    {35, kImage, true, false},                  // DefineBitsJPEG3
    {36, kImage, true, false},                  // DefineBitsLossless2
    {37, D | kText, true, false},               // DefineEditText
    {39, D | kSprite, true, false},             // DefineSprite
    {40, kOther, false, true},                  // NameCharacter
    {43, M | D, false, true},                   // FrameLabel
    {45, S | C | kStreamHead, false, true},     // SoundStreamHead2
    {46, D | kShape, true, false},              // DefineMorphShape
    {48, D | kFont, true, false},               // DefineFont2
    {56, kExportImport, false, false},          // ExportAssets
    {57, kExportImport, false, false},          // ImportAssets
    {59, kAction, false, false},                // DoInitAction
    {60, V | M | D | kVideoStream, true, true}, // DefineVideoStream
    {61, V | M | kVideoFrame, false, true},     // VideoFrame
    {62, D | kFont, true, false},               // DefineFontInfo2
    {69, kOther, false, false},                 // FileAttributes
    {70, P, false, true},                       // PlaceObject3
    {73, D, true, false},                       // DefineFontAlignZones
    {75, D | kFont, true, false},               // DefineFont3
    {76, kSymbolClass, false, false},           // SymbolClass
    {77, C, false, false},                      // Metadata
    {78, kOther, true, false},                  // DefineScalingGrid
    {83, D | kShape, true, false},              // DefineShape4
    {84, D | kShape, true, false},              // DefineMorphShape2
    {86, kOther, false, false},                 // DefineSceneAndFrameLabelData
    {87, kOther, false, false},                 // DefineBinaryData
    {89, kOther, false, true},                  // StartSound2
    {512, kOther, false, false},                // device lossy image, second code
    {513, kImage, true, false},                 // device lossy image
    {514, S | D | kSound, true, false},         // device sound
    {515, X | S | D | kSound, true, false},     // device sound reference
    {521, D | kShape, true, false},             // device shape 1
    {522, D | kShape, true, false},             // device shape 2
    {523, D | kShape, true, false},             // device shape 3
    {524, D | kFont, true, false},              // device font 1
    {525, D | kFont, true, false},              // device font 2
    {562, C | kOther, false, false},            // vibration start
    {563, C | kOther, false, false},            // vibration stop
    {570, kImage, true, false},                 // device lossless image
    {571, kImage, true, false},                 // device lossless image, second form
    {573, X | kImage, true, false},             // reference to a device lossless image
    {574, X | kImage, true, false},             // reference to a second-form lossless image
    {575, kOther, false, false},                // device post-area resource
    {576, kOther, false, false},                // reference to a device post-area resource
    {600, kOther, false, false},                // constant table
    {700, C | kOther, false, false},            // content identifier
    {800, kRequiredVersion, false, false},      // required library version
};

// The record header holds the code in 10 bits.
constexpr int kCodeSpace = 1024;

struct TagTable {
    std::array<uint32_t, kCodeSpace> category{};
    std::array<bool, kCodeSpace> define{};
    std::array<bool, kCodeSpace> displayList{};
};

constexpr TagTable makeTagTable() {
    TagTable table;
    for (int code = 0; code < kCodeSpace; ++code)
        table.category[code] = kOther;
    for (const TagClass& known : kKnownTags) {
        table.category[known.code] = known.category;
        table.define[known.code] = known.define;
        table.displayList[known.code] = known.displayList;
    }
    return table;
}

constexpr TagTable kTagTable = makeTagTable();

bool inCodeSpace(int code) {
    return code >= 0 && code < kCodeSpace;
}

} // namespace

uint32_t CSWFInput::GetTagCategory(int16_t code) {
    return inCodeSpace(code) ? kTagTable.category[code] : kOther;
}

uint8_t CSWFInput::IsDefineTag(int16_t code) {
    return inCodeSpace(code) && kTagTable.define[code] ? 1 : 0;
}

uint8_t CSWFInput::IsDisplaylistTag(int16_t code) {
    return inCodeSpace(code) && kTagTable.displayList[code] ? 1 : 0;
}

// FileAttributes, Metadata and DefineSceneAndFrameLabelData describe a whole movie.
uint8_t CSWFInput::IsDropTagOnMerge(int16_t code) {
    return code == 69 || code == 77 || code == 86 ? 1 : 0;
}

// Flash writes long headers for bitmap tags and stream blocks even when short would do.
uint8_t CSWFInput::IsLongTag(uint16_t code) {
    switch (code) {
    case 6:
    case 19:
    case 20:
    case 21:
    case 35:
    case 36:
        return 1;
    default:
        return 0;
    }
}

uint8_t CSWFInput::IsLongTag(uint16_t code, uint32_t length) {
    return IsLongTag(code) || length > 62 ? 1 : 0;
}

uint8_t CSWFInput::IsPostTag(int16_t code) {
    return IsPostTag(code, nullptr);
}

// Tags whose payload QXF output can move to the post area, with the code of the reference tag
// left in the tag stream.
uint8_t CSWFInput::IsPostTag(int16_t code, int16_t* referenceCode) {
    int16_t reference = 0;
    switch (code) {
    case 514:
        reference = 515;
        break;
    case 570:
        reference = 573;
        break;
    case 571:
        reference = 574;
        break;
    case 575:
        reference = 576;
        break;
    default:
        return 0;
    }
    if (referenceCode)
        *referenceCode = reference;
    return 1;
}

uint8_t CSWFInput::IsLosslessTag(uint16_t code, uint16_t* pairCode, uint8_t* isDeviceCode) {
    *pairCode = 0;
    switch (code) {
    case 6:
    case 21:
    case 35:
        *pairCode = 513;
        *isDeviceCode = 0;
        return 0;
    case 20:
    case 36:
        *pairCode = 570;
        *isDeviceCode = 0;
        return 1;
    case 512:
    case 513:
        *pairCode = 21;
        *isDeviceCode = 1;
        return 0;
    case 570:
    case 571:
    case 573:
        *pairCode = 20;
        *isDeviceCode = 1;
        return 1;
    default:
        return 0;
    }
}
