// CSWFInput: image type names and checks, the choice of a converted image type, and the
// headers of bitmap tags of both formats.
#include "CSWFInput.h"

#include "records/byte_order.h"
#include "records/tag_codes.h"

#include <cstring>

namespace {

// Image type numbers that GetImageTypeName names: 22 is Lossy(qxf), 101 Lossy(swf) and 102
// Lossless.
constexpr unsigned kTypeLossyQXF = 22;
constexpr unsigned kTypeLossySWF = 101;
constexpr unsigned kTypeLosslessSWF = 102;

// Writes through an optional out-pointer and skips null ones, so callers of the methods below may
// pass null for any value they do not need.
template <typename T> void store(T* out, T value) {
    if (out)
        *out = value;
}

uint16_t bigEndian16(const uint8_t* p) {
    return static_cast<uint16_t>(byte_order::loadBigEndian(p, 2));
}

// The six types GetImageTypeName names as GLES ones.
bool isGlesType(unsigned type) {
    return type >= 201 && type <= 206;
}

unsigned lossyTarget(int8_t toQXF) {
    return toQXF ? kTypeLossyQXF : kTypeLossySWF;
}

// QXF lossless targets name their compressor: 1 for "LOL" (LZO), 2 for "UCL".
unsigned losslessTarget(int8_t toQXF, uint8_t version, uint8_t imageType,
                        uint8_t* compressionKind) {
    // Without QXF every lossless target is 102. With imageType 0 the version decides: version 1
    // gives 11 with compressor 1, version 2 gives 2 and any other version gives 3, both with
    // compressor 2. A nonzero imageType is kept as the target; 1 to 4 and the GLES types get
    // compressor 2, 11 gets 1, and any other gets 0.
    if (!toQXF)
        return kTypeLosslessSWF;
    if (imageType == 0) {
        if (version == 1) {
            store<uint8_t>(compressionKind, 1);
            return 11;
        }
        store<uint8_t>(compressionKind, 2);
        return version == 2 ? 2 : 3;
    }
    if ((imageType >= 1 && imageType <= 4) || isGlesType(imageType))
        store<uint8_t>(compressionKind, 2);
    else
        store<uint8_t>(compressionKind, imageType == 11 ? 1 : 0);
    return imageType;
}

} // namespace

// An unknown type gets an empty string, never null.
const char* CSWFInput::GetImageTypeName(int type) {
    switch (type) {
    case 1:
        return "24 Bit";
    case 2:
    case 3:
    case 4:
        return "16 Bit";
    case 11:
        return "16 Bit(3.1)";
    case 22:
        return "Lossy(qxf)";
    case 101:
        return "Lossy(swf)";
    case 102:
        return "Lossless";
    case 201:
        return "GLES Texture";
    case 202:
        return "GLES ATITC";
    case 203:
        return "GLES DXT";
    case 204:
        return "GLES DXT NVIDIA";
    case 205:
        return "GLES ETC";
    case 206:
        return "GLES PVRTC";
    default:
        return "";
    }
}

uint8_t CSWFInput::CheckImageType(unsigned type, uint8_t* isDevice, uint8_t* kind, uint8_t* quality,
                                  uint8_t* mode) {
    // Mode is written before any check, so even a rejected type leaves it at 5. Type 65535 is
    // accepted with the other outputs untouched.
    store<uint8_t>(mode, 5);
    if (type == 65535)
        return 1;
    if (type == 0 || type > 206)
        return 0;
    struct Description {
        uint8_t isDevice, kind, mode;
    };
    Description description;
    if (type == 1 || type == 3 || type == 4 || isGlesType(type))
        description = {1, 2, 5};
    else if (type == 2)
        description = {1, 2, 2};
    else if (type == 11)
        description = {1, 2, 1};
    else if (type == kTypeLossyQXF)
        description = {1, 1, 5};
    else if (type == kTypeLossySWF)
        description = {0, 1, 5};
    else if (type == kTypeLosslessSWF)
        description = {0, 2, 5};
    else
        return 0;
    store(isDevice, description.isDevice);
    store(kind, description.kind);
    store(mode, description.mode);
    // A quality of 8 or more is cut to 3 for every accepted type except 101 and 102.
    if (quality && *quality >= 8 && type != kTypeLossySWF && type != kTypeLosslessSWF)
        *quality = 3;
    return 1;
}

unsigned CSWFInput::GetImageConvertTag(uint16_t code, uint16_t convertedCode, uint8_t fromLoaded,
                                       uint16_t* pairCode, uint8_t encodeTypeMask, int8_t toQXF,
                                       uint8_t version, uint8_t imageType, uint8_t* compressionKind,
                                       unsigned* chosenType) {
    if (encodeTypeMask == 0)
        return 0;
    uint16_t pair = 0;
    uint8_t isDeviceCode = 0;
    // A lossy source goes to the lossy target when 0x01 or 0x10 is set, else lossless when 0x02 is
    // set. A lossless source stays lossless under 0x02 or 0x10, else goes lossy under 0x01. Thus a
    // lossless tag with mask 0x01 gets 22 with toQXF and 101 without.
    bool lossless = IsLosslessTag(code, &pair, &isDeviceCode) != 0;
    // A converted code replaces the tag's own unless fromLoaded is set.
    if (convertedCode != 0 && fromLoaded == 0)
        lossless = IsLosslessTag(convertedCode, &pair, &isDeviceCode) != 0;
    store(pairCode, pair);

    const bool keepKind = (encodeTypeMask & 0x10) != 0;
    const bool toLossy = (encodeTypeMask & 0x01) != 0;
    const bool toLossless = (encodeTypeMask & 0x02) != 0;
    if (!lossless && (toLossy || keepKind)) {
        store(chosenType, lossyTarget(toQXF));
        return 1;
    }
    if (!lossless && !toLossless)
        return 0;
    if (lossless && !toLossless && !keepKind) {
        if (!toLossy)
            return 0;
        store(chosenType, lossyTarget(toQXF));
        return 1;
    }
    store(chosenType, losslessTarget(toQXF, version, imageType, compressionKind));
    return 1;
}

uint8_t CSWFInput::GetNewImageFormat(tag_data_s* tag, int8_t toQXF, uint8_t version,
                                     uint8_t encodeTypeMask, uint8_t fromLoaded, uint8_t imageType,
                                     uint16_t* newCode, uint16_t* pairCode,
                                     uint8_t* compressionKind, unsigned* chosenType) {
    // Both are zeroed first, so they read 0 when no conversion is chosen.
    store<uint8_t>(compressionKind, 0);
    store<uint16_t>(pairCode, 0);
    uint16_t code = tag->code;
    // The converted code is used only when a converted body exists and was made for this
    // imageType.
    if (tag->convertedBody && tag->convertedCode > 0 && tag->convertedType == imageType)
        code = tag->convertedCode;
    store(newCode, code);
    GetImageConvertTag(code, tag->convertedCode, fromLoaded, pairCode, encodeTypeMask, toQXF,
                       version, imageType, compressionKind, chosenType);
    // Success is read back from chosenType, so passing null for it always yields 0.
    return chosenType && *chosenType != 0 ? 1 : 0;
}

uint8_t CSWFInput::GetImageSubType(uint8_t* data) {
    // Only the first three bytes are compared, so data needs at least three bytes.
    if (std::memcmp(data, "VYI", 3) == 0 || std::memcmp(data, "VYR", 3) == 0)
        return kTypeLossyQXF;
    if (std::memcmp(data, "LOL", 3) == 0)
        return 11;
    if (std::memcmp(data, "UCL", 3) == 0)
        return 3;
    return 0;
}

uint8_t CSWFInput::GetImageInfoOfBINDCT(uint8_t* data, uint16_t* width, uint16_t* height,
                                        uint8_t* byte3, uint8_t* byte12) {
    // Data must span at least 13 bytes. Width sits at bytes 4–5 and height at 6–7, big-endian,
    // while bytes 3 and 12 are handed out raw.
    if (std::memcmp(data, "VYI", 3) != 0)
        return 0;
    store(byte3, data[3]);
    store(width, bigEndian16(data + 4));
    store(height, bigEndian16(data + 6));
    store(byte12, data[12]);
    return 1;
}

uint16_t CSWFInput::ParseBitmapTagHeader(tag_data_s* tag, uint16_t code, uint16_t* width,
                                         uint16_t* height, uint8_t* format,
                                         uint8_t* colourTableSize, unsigned* subHeaderSize,
                                         unsigned* alphaOffset) {
    // Reads the character id, then the header fixed for that tag code, leaving the stream at the
    // image data. For the lossless and device lossy-image codes, subHeaderSize counts the id too:
    // 2 + 1 + 2 + 2 = 7 bytes for lossless, plus the table-size byte for format 3. Unknown codes
    // read only the id.
    const uint16_t id = GetWord();
    tag->characterId = id;
    store(subHeaderSize, 2u);
    store(alphaOffset, 0u);
    switch (code) {
    case tag_code::DefineBits:
    case tag_code::DefineBitsJPEG2:
        tag->mediaType = kTypeLossySWF;
        break;
    case tag_code::DefineBitsJPEG3:
        tag->mediaType = kTypeLossySWF;
        store(alphaOffset, unsigned{GetDWord()});
        break;
    case tag_code::DefineBitsLossless:
    case tag_code::DefineBitsLossless2: {
        tag->mediaType = kTypeLosslessSWF;
        const uint8_t bitmapFormat = GetByte();
        store(format, bitmapFormat);
        store(width, GetWord());
        store(height, GetWord());
        // Format 3 (8-bit colour-mapped) carries its colour-table size.
        const bool mapped = bitmapFormat == 3;
        store<uint8_t>(colourTableSize, mapped ? GetByte() : 0);
        store(subHeaderSize, mapped ? 8u : 7u);
        break;
    }
    case tag_code::DeviceLossyImage2:
    case tag_code::DeviceLossyImage: {
        // Device image data: magic, a byte, then width and height big-endian. Data shorter
        // than this header reads as zero fields.
        uint8_t header[8] = {};
        if (GetRemainBytes() >= 8)
            ReadBytes(header, 8);
        else
            SkipBytes(8);
        const uint8_t subType = GetImageSubType(header);
        store(format, subType);
        store(width, bigEndian16(header + 4));
        store(height, bigEndian16(header + 6));
        tag->mediaType = subType;
        store(subHeaderSize, 10u);
        break;
    }
    case tag_code::DeviceLosslessImage: {
        uint8_t header[5] = {};
        if (GetRemainBytes() >= 5)
            ReadBytes(header, 5);
        else
            SkipBytes(5);
        // Other magic, or a UCL type byte outside 1 to 4, leaves the tag's mediaType as it was.
        if (std::memcmp(header, "UCL", 3) == 0 && header[3] >= 1 && header[3] <= 4)
            tag->mediaType = header[3];
        else if (std::memcmp(header, "LOL", 3) == 0)
            tag->mediaType = 11;
        store(width, GetWord());
        store(height, GetWord());
        store(format, GetByte()); // palette entries - 1, 0 for direct colour
        break;
    }
    case tag_code::DeviceLosslessImage2:
        store(width, GetWord());
        store(height, GetWord());
        store(subHeaderSize, 6u);
        break;
    default:
        break;
    }
    return id;
}
