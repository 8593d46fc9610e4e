#pragma once

// The category word of a tag code (CSWFInput::GetTagCategory): its kind in the low 24 bits,
// marks in the high bits.

#include <cstdint>

namespace tag_category {

// Kinds; placements and removals have none.
constexpr uint32_t kOther = 0x1;
constexpr uint32_t kSprite = 0x2;
constexpr uint32_t kShape = 0x4;
constexpr uint32_t kImage = 0x8;
constexpr uint32_t kJpegTables = 0x10;
constexpr uint32_t kSound = 0x20;
constexpr uint32_t kStreamHead = 0x40;
constexpr uint32_t kStreamBlock = 0x80;
constexpr uint32_t kButtonSound = 0x100;
constexpr uint32_t kVideoStream = 0x200;
constexpr uint32_t kVideoFrame = 0x400;
constexpr uint32_t kFont = 0x800;
constexpr uint32_t kText = 0x1000;
constexpr uint32_t kButton = 0x2000;
constexpr uint32_t kExportImport = 0x4000;
constexpr uint32_t kSymbolClass = 0x8000;
constexpr uint32_t kAction = 0x10000;
constexpr uint32_t kRequiredVersion = 0x80000;
constexpr uint32_t kKindMask = 0x00FFFFFF;

// Added by the parser to an action tag whose first action sets the high quality.
constexpr uint32_t kHighQuality = 0x00100000;

// The kind of a category, without the marks and the high-quality bit.
constexpr uint32_t KindOf(uint32_t category) {
    return category & kKindMask & ~kHighQuality;
}

// Marks.
constexpr uint32_t kDefine = 0x01000000;        // kept in the document's list of defining tags
constexpr uint32_t kPlacement = 0x02000000;     // placement
constexpr uint32_t kRemoval = 0x04000000;       // removal
constexpr uint32_t kByCallback = 0x08000000;    // handled by the parse callback itself
constexpr uint32_t kSoundFamily = 0x10000000;   // sound family
constexpr uint32_t kMarked = 0x20000000;        // carried by 9, 43, 60 and 61; nothing tests it
constexpr uint32_t kVideoFamily = 0x40000000;   // video family
constexpr uint32_t kPostReference = 0x80000000; // reference to a payload in the QXF post area

} // namespace tag_category
