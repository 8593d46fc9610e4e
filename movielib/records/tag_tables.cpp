// CSWFInput: the tables that classify every tag code of SWF and QXF.
#include "CSWFInput.h"

#include "records/tag_categories.h"
#include "records/tag_codes.h"

#include <array>

namespace {

using namespace tag_category;
// The marks, by letter, so that the table below reads as one line per code.
constexpr uint32_t D = kDefine;
constexpr uint32_t P = kPlacement;
constexpr uint32_t R = kRemoval;
constexpr uint32_t C = kByCallback;
constexpr uint32_t S = kSoundFamily;
constexpr uint32_t M = kMarked;
constexpr uint32_t V = kVideoFamily;
// X marks only the device sound reference and the two lossless image references.
// DeviceResourceReference is plain kOther.
constexpr uint32_t X = kPostReference;

// The define flag is kept apart from the D mark, and the two differ for some codes.
// SetBackgroundColor and FrameLabel carry D but are not defining. The bitmap tags and
// DefineScalingGrid are defining without D.
struct TagClass {
    uint16_t code;
    uint32_t category;
    bool define;
    // This is true for End, ShowFrame, placements, removals, DoAction, the sound start and stream
    // tags, NameCharacter, StartSound2 and both video tags. DefineVideoStream is the one code that
    // is both defining and display-list.
    bool displayList;
};

// Every code that any table knows; all others are "other" and in no table.
constexpr TagClass kKnownTags[] = {
    {tag_code::End, kOther, false, true},
    {tag_code::ShowFrame, kOther, false, true},
    {tag_code::DefineShape, D | kShape, true, false},
    {tag_code::FreeCharacter, kOther, false, true},
    {tag_code::PlaceObject, P, false, true},
    {tag_code::RemoveObject, R, false, true},
    {tag_code::DefineBits, kImage, true, false},
    {tag_code::DefineButton, D | kButton, true, false},
    {tag_code::JPEGTables, kJpegTables, false, false},
    {tag_code::SetBackgroundColor, M | D, false, false},
    {tag_code::DefineFont, D | kFont, true, false},
    {tag_code::DefineText, D | kText, true, false},
    {tag_code::DoAction, kAction, false, true},
    {tag_code::DefineFontInfo, D | kFont, true, false},
    {tag_code::DefineSound, S | D | kSound, true, false},
    {tag_code::StartSound, S | C, false, true},
    {tag_code::DefineButtonSound, S | C | kButtonSound, false, true},
    {tag_code::SoundStreamHead, S | C | kStreamHead, false, true},
    {tag_code::SoundStreamBlock, S | C | kStreamBlock, false, true},
    {tag_code::DefineBitsLossless, kImage, true, false},
    {tag_code::DefineBitsJPEG2, kImage, true, false},
    {tag_code::DefineShape2, D | kShape, true, false},
    {tag_code::DefineButtonCxform, D, true, false},
    {tag_code::PlaceObject2, P, false, true},
    {tag_code::RemoveObject2, R, false, true},
    {tag_code::DefineShape3, D | kShape, true, false},
    {tag_code::DefineText2, D | kText, true, false},
    {tag_code::DefineButton2, D | kButton, true, false},
    {tag_code::DefineBitsJPEG3, kImage, true, false},
    {tag_code::DefineBitsLossless2, kImage, true, false},
    {tag_code::DefineEditText, D | kText, true, false},
    {tag_code::DefineSprite, D | kSprite, true, false},
    {tag_code::NameCharacter, kOther, false, true},
    {tag_code::FrameLabel, M | D, false, true},
    {tag_code::SoundStreamHead2, S | C | kStreamHead, false, true},
    {tag_code::DefineMorphShape, D | kShape, true, false},
    {tag_code::DefineFont2, D | kFont, true, false},
    {tag_code::ExportAssets, kExportImport, false, false},
    {tag_code::ImportAssets, kExportImport, false, false},
    {tag_code::DoInitAction, kAction, false, false},
    {tag_code::DefineVideoStream, V | M | D | kVideoStream, true, true},
    {tag_code::VideoFrame, V | M | kVideoFrame, false, true},
    {tag_code::DefineFontInfo2, D | kFont, true, false},
    {tag_code::FileAttributes, kOther, false, false},
    {tag_code::PlaceObject3, P, false, true},
    {tag_code::DefineFontAlignZones, D, true, false},
    {tag_code::DefineFont3, D | kFont, true, false},
    {tag_code::SymbolClass, kSymbolClass, false, false},
    {tag_code::Metadata, C, false, false},
    {tag_code::DefineScalingGrid, kOther, true, false},
    {tag_code::DefineShape4, D | kShape, true, false},
    {tag_code::DefineMorphShape2, D | kShape, true, false},
    {tag_code::DefineSceneAndFrameLabelData, kOther, false, false},
    {tag_code::DefineBinaryData, kOther, false, false},
    {tag_code::StartSound2, kOther, false, true},
    {tag_code::DeviceLossyImage2, kOther, false, false},  // device lossy image, second code
    {tag_code::DeviceLossyImage, kImage, true, false},    // device lossy image
    {tag_code::DeviceSound, S | D | kSound, true, false}, // device sound
    {tag_code::DeviceSoundReference, X | S | D | kSound, true, false}, // device sound reference
    {tag_code::DeviceShape, D | kShape, true, false},                  // device shape 1
    {tag_code::DeviceShape2, D | kShape, true, false},                 // device shape 2
    {tag_code::DeviceShape3, D | kShape, true, false},                 // device shape 3
    {tag_code::DeviceFont, D | kFont, true, false},                    // device font 1
    {tag_code::DeviceFont2, D | kFont, true, false},                   // device font 2
    {tag_code::VibrationStart, C | kOther, false, false},              // vibration start
    {tag_code::VibrationStop, C | kOther, false, false},               // vibration stop
    {tag_code::DeviceLosslessImage, kImage, true, false},              // device lossless image
    {tag_code::DeviceLosslessImage2, kImage, true, false}, // device lossless image, second form
    {tag_code::DeviceLosslessReference, X | kImage, true,
     false}, // reference to a device lossless image
    {tag_code::DeviceLosslessReference2, X | kImage, true,
     false},                                          // reference to a second-form lossless image
    {tag_code::DeviceResource, kOther, false, false}, // device post-area resource
    {tag_code::DeviceResourceReference, kOther, false,
     false},                                         // reference to a device post-area resource
    {tag_code::ConstantTable, kOther, false, false}, // constant table
    {tag_code::ContentIdentifier, C | kOther, false, false},     // content identifier
    {tag_code::RequiredVersion, kRequiredVersion, false, false}, // required library version
};

// The record header holds the code in 10 bits.
constexpr int kCodeSpace = 1024;

// These are three parallel arrays indexed by tag code, covering every value the 10-bit code field
// can hold.
struct TagTable {
    std::array<uint32_t, kCodeSpace> category{};
    std::array<bool, kCodeSpace> define{};
    std::array<bool, kCodeSpace> displayList{};
};

// Every category is first set to kOther, so codes missing from kKnownTags report kOther. The
// define and displayList arrays start false through value-initialisation. Every known code is
// below 1024 (the largest is 800). An index past the arrays would stop constant evaluation, so the
// build would fail rather than write out of bounds.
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

// The table is built at compile time, so lookups need no initialisation at run time.
constexpr TagTable kTagTable = makeTagTable();

// This guards negative int16_t values and codes of 1024 or more.
bool inCodeSpace(int code) {
    return code >= 0 && code < kCodeSpace;
}

} // namespace

// Code 14 gives 0x11000020, which is the sound family, define and kSound bits. Code -1 or 1024
// gives kOther.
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
    // This test does not consult the table, so it accepts any int16_t.
    return code == tag_code::FileAttributes || code == tag_code::Metadata ||
                   code == tag_code::DefineSceneAndFrameLabelData
               ? 1
               : 0;
}

// This form looks at the code alone. DefineShape with a 100-byte body gives 0 here but 1 from the
// two-argument form.
uint8_t CSWFInput::IsLongTag(uint16_t code) {
    return tag_header::IsAlwaysLong(code) ? 1 : 0;
}

// PlaceObject2 with length 62 gives 0 and with length 63 gives 1. DefineBitsLossless gives 1 even
// at length 0.
uint8_t CSWFInput::IsLongTag(uint16_t code, uint32_t length) {
    return tag_header::TakesLongHeader(code, length) ? 1 : 0;
}

// This forwards a null pointer, so only the yes or no answer is returned.
uint8_t CSWFInput::IsPostTag(int16_t code) {
    return IsPostTag(code, nullptr);
}

// Tags whose payload QXF output can move to the post area, with the code of the reference tag
// left in the tag stream.
uint8_t CSWFInput::IsPostTag(int16_t code, int16_t* referenceCode) {
    int16_t reference = 0;
    switch (code) {
    case tag_code::DeviceSound:
        reference = tag_code::DeviceSoundReference;
        break;
    case tag_code::DeviceLosslessImage:
        reference = tag_code::DeviceLosslessReference;
        break;
    case tag_code::DeviceLosslessImage2:
        reference = tag_code::DeviceLosslessReference2;
        break;
    case tag_code::DeviceResource:
        reference = tag_code::DeviceResourceReference;
        break;
    // For any other code the referenceCode output is left untouched.
    default:
        return 0;
    }
    if (referenceCode)
        *referenceCode = reference;
    return 1;
}

// pairCode is written on every call and must not be null. isDeviceCode is written only for the
// listed codes. The return is 1 only for the lossless families. For example, 20 gives pair 570
// with device 0 and returns 1, while 513 gives pair 21 with device 1 and returns 0.
uint8_t CSWFInput::IsLosslessTag(uint16_t code, uint16_t* pairCode, uint8_t* isDeviceCode) {
    *pairCode = 0;
    switch (code) {
    case tag_code::DefineBits:
    case tag_code::DefineBitsJPEG2:
    case tag_code::DefineBitsJPEG3:
        *pairCode = tag_code::DeviceLossyImage;
        *isDeviceCode = 0;
        return 0;
    case tag_code::DefineBitsLossless:
    case tag_code::DefineBitsLossless2:
        *pairCode = tag_code::DeviceLosslessImage;
        *isDeviceCode = 0;
        return 1;
    // Both device lossy codes pair with DefineBitsJPEG2.
    case tag_code::DeviceLossyImage2:
    case tag_code::DeviceLossyImage:
        *pairCode = tag_code::DefineBitsJPEG2;
        *isDeviceCode = 1;
        return 0;
    case tag_code::DeviceLosslessImage:
    case tag_code::DeviceLosslessImage2:
    case tag_code::DeviceLosslessReference:
        *pairCode = tag_code::DefineBitsLossless;
        *isDeviceCode = 1;
        return 1;
    // Any code not listed leaves pairCode at 0 and isDeviceCode unchanged.
    default:
        return 0;
    }
}
