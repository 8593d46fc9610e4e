// CFlashParser: shapes and morph shapes walked for the bitmap ids of their fills.

#include "records/parser_internal.h"

#include <cstring>

using namespace parser;

// Shapes and morph shapes are walked to find the bitmap ids of their fill styles; colours,
// matrices and edges are read only to move past them.

namespace {

enum ShapeRecordFlag : unsigned {
    kStateNewStyles = 0x10,
    kStateLineStyle = 0x08,
    kStateFillStyle1 = 0x04,
    kStateFillStyle0 = 0x02,
    kStateMoveTo = 0x01,
};

bool isGradientFill(uint8_t type) {
    return type == kFillLinearGradient || type == kFillRadialGradient || type == kFillFocalGradient;
}

bool isBitmapFill(uint8_t type) {
    return type >= kFillRepeatingBitmap && type <= kFillClippedBitmapHard;
}

constexpr int kSmallestLineStyle = 4; // a LINESTYLE2 without fill: width and flags
constexpr int kMorphEdgeVersion = 3;  // the edges of a morph shape carry RGBA styles

} // namespace

// A style array count: one byte, or 0xFF and a u16.
uint16_t CFlashParser::ParseStyleArrayCount() {
    const uint8_t count = GetByte();
    return count == 0xFF ? GetWord() : count;
}

// A bitmap id of a fill style: shifted in place with remap and recorded in the tag.
void CFlashParser::ParseFillBitmapId(tag_data_s* tag, uint8_t remap) {
    uint16_t id = RemapIdAtCursor(remap);
    if (IsNoCharacterId(id))
        return;
    if (tag->bitmapId1 == 0)
        tag->bitmapId1 = id;
    else
        tag->bitmapId2 = id;
}

void CFlashParser::ParseDefineShape(tag_data_s* tag, int version, SWFShape_s* shape,
                                    uint8_t remap) {
    if (!tag || !shape)
        return;
    shape->id = TakeCharacterId(tag, remap);
    GetRect(&shape->bounds);
    if (version == 4) {
        GetRect(&shape->edgeBounds);
        shape->shapeFlags = GetByte();
    }
    ParseFillAndLineStyles(tag, version, shape, remap);
    ParseShape(tag, version, shape, remap);
}

uint8_t CFlashParser::GetDetailsOfShape(tag_data_s* tag, int version, SWFShape_s* shape) {
    ParseDefineShape(tag, version, shape, 0);
    return 1;
}

void CFlashParser::ParseShape(tag_data_s* tag, int version, SWFShape_s* shape, uint8_t remap) {
    InitBits();
    const int fillBits = static_cast<int>(GetBits(4));
    const int lineBits = static_cast<int>(GetBits(4));
    ParseShapeRecord(tag, fillBits, lineBits, version, shape, remap);
}

// In parse mode 3 every record is walked, so that the bitmap fills of new style arrays are
// found; otherwise only the first record is read.
void CFlashParser::ParseShapeRecord(tag_data_s* tag, int fillBits, int lineBits, int version,
                                    SWFShape_s* shape, uint8_t remap) {
    do {
        if (GetBits(1)) {
            const bool straight = GetBits(1) != 0;
            const unsigned numBits = GetBits(4) + 2;
            if (straight) {
                if (GetBits(1)) {
                    GetSBits(numBits);
                    GetSBits(numBits);
                } else {
                    GetBits(1);
                    GetSBits(numBits);
                }
            } else {
                for (int i = 0; i < 4; ++i)
                    GetSBits(numBits);
            }
            continue;
        }
        const unsigned flags = GetBits(5);
        if (flags == 0)
            return;
        if (flags & kStateMoveTo) {
            const unsigned moveBits = GetBits(5);
            GetSBits(moveBits);
            GetSBits(moveBits);
        }
        if (flags & kStateFillStyle0)
            GetBits(fillBits);
        if (flags & kStateFillStyle1)
            GetBits(fillBits);
        if (flags & kStateLineStyle)
            GetBits(lineBits);
        if (flags & kStateNewStyles) {
            ParseFillAndLineStyles(tag, version, shape, remap);
            InitBits();
            fillBits = static_cast<int>(GetBits(4));
            lineBits = static_cast<int>(GetBits(4));
        }
    } while (parseMode == 3 && !IsEnded());
}

// A count larger than the body ends with the body: every fill style takes a byte, every line
// style at least kSmallestLineStyle, so each turn of the loops moves on.
void CFlashParser::ParseFillAndLineStyles(tag_data_s* tag, int version, SWFShape_s* shape,
                                          uint8_t remap) {
    const uint16_t fillCount = ParseStyleArrayCount();
    shape->fillStyleCount = fillCount;
    for (unsigned i = 0; i < fillCount && !IsEnded(); ++i)
        ParseFillStyle(tag, version, shape, remap);
    const uint16_t lineCount = ParseStyleArrayCount();
    shape->lineStyleCount = lineCount;
    for (unsigned i = 0; i < lineCount && GetRemainBytes() >= kSmallestLineStyle; ++i) {
        if (version == 4)
            ParseMorphLineStyle2(tag, shape, remap);
        else
            ParseLineStyle(tag, version, shape);
    }
}

uint8_t CFlashParser::ParseFillStyle(tag_data_s* tag, int version, SWFShape_s*, uint8_t remap) {
    const uint8_t type = GetByte();
    _VyMatrix matrix;
    if (type == kFillSolid) {
        if (version >= 3)
            GetRGBA();
        else
            GetRGB();
    } else if (isGradientFill(type)) {
        GetMatrix(&matrix);
        ParseGradient(tag, version >= 3 ? 1 : 0, type);
    } else if (isBitmapFill(type)) {
        ParseFillBitmapId(tag, remap);
        GetMatrix(&matrix);
    }
    return 1;
}

void CFlashParser::ParseGradient(tag_data_s*, uint8_t withAlpha, int fillType) {
    const unsigned count = GetByte() & 0x0F;
    for (unsigned i = 0; i < count; ++i) {
        GetByte();
        if (withAlpha)
            GetRGBA();
        else
            GetRGB();
    }
    if (fillType == kFillFocalGradient)
        GetWord();
}

void CFlashParser::ParseLineStyle(tag_data_s*, int version, SWFShape_s* shape) {
    shape->lineWidth = GetWord();
    GetRGB(&shape->r, &shape->g, &shape->b);
    shape->a = version >= 3 ? GetByte() : 0xFF;
    AddShapesLineStyle(shape, shape->lineWidth, shape->r, shape->g, shape->b, shape->a);
}

void CFlashParser::ParseDefineMorphShape(tag_data_s* tag, int version, SWFShape_s* shape,
                                         uint8_t remap) {
    if (!tag || !shape)
        return;
    shape->id = TakeCharacterId(tag, remap);
    _VyRect endBounds;
    GetRect(&shape->bounds);
    GetRect(&endBounds);
    if (version == 2) {
        _VyRect endEdgeBounds;
        GetRect(&shape->edgeBounds);
        GetRect(&endEdgeBounds);
        shape->shapeFlags = GetByte();
    }
    GetDWord(); // offset of the end edges, which hold no ids
    const uint16_t fillCount = ParseStyleArrayCount();
    shape->fillStyleCount = fillCount;
    for (unsigned i = 0; i < fillCount && !IsEnded(); ++i)
        ParseMorphFillStyle(tag, shape, remap);
    const uint16_t lineCount = ParseStyleArrayCount();
    shape->lineStyleCount = lineCount;
    for (unsigned i = 0; i < lineCount && GetRemainBytes() >= kSmallestLineStyle; ++i) {
        if (version == 2)
            ParseMorphLineStyle2(tag, shape, remap);
        else
            ParseMorphLineStyle(tag, shape);
    }
    ParseShape(tag, kMorphEdgeVersion, shape, remap);
}

void CFlashParser::ParseMorphFillStyle(tag_data_s* tag, SWFShape_s*, uint8_t remap) {
    const uint8_t type = GetByte();
    _VyMatrix matrix;
    if (type == kFillSolid) {
        GetRGBA();
        GetRGBA();
    } else if (isGradientFill(type)) {
        GetMatrix(&matrix);
        GetMatrix(&matrix);
        ParseMorphGradient(tag);
        if (type == kFillFocalGradient) {
            GetWord(); // start focal point, signed 8.8
            GetWord(); // end focal point
        }
    } else if (isBitmapFill(type)) {
        ParseFillBitmapId(tag, remap);
        GetMatrix(&matrix);
        GetMatrix(&matrix);
    }
}

// As in GRADIENT, the first byte holds the spread and interpolation modes (2 bits each) above
// a 4-bit record count.
void CFlashParser::ParseMorphGradient(tag_data_s*) {
    const unsigned count = GetByte() & 0x0F;
    for (unsigned i = 0; i < count && !IsEnded(); ++i) {
        GetByte();
        GetRGBA();
        GetByte();
        GetRGBA();
    }
}

// LINESTYLE2 of DefineShape4, or MORPHLINESTYLE2 of DefineMorphShape2.
void CFlashParser::ParseMorphLineStyle2(tag_data_s* tag, SWFShape_s* shape, uint8_t remap) {
    if (GetRemainBytes() < 4)
        return;
    const bool morph = tag->code == tag_code::DefineMorphShape2;
    shape->startWidth = GetWord();
    if (morph)
        shape->endWidth = GetWord();
    InitBits();
    GetBits(2); // StartCapStyle
    const unsigned joinStyle = GetBits(2);
    const bool hasFill = GetBits(1) != 0;
    GetBits(11); // scale, hinting, close and end cap flags
    if (joinStyle == 2)
        GetWord(); // miter limit
    if (hasFill) {
        if (morph)
            ParseMorphFillStyle(tag, shape, remap);
        else
            ParseFillStyle(tag, 4, shape, remap);
    } else {
        GetRGBA();
        if (morph)
            GetRGBA();
    }
}

void CFlashParser::ParseMorphLineStyle(tag_data_s*, SWFShape_s* shape) {
    shape->startWidth = GetWord();
    shape->endWidth = GetWord();
    GetRGBA(&shape->r, &shape->g, &shape->b, &shape->a);
    const tagRGBA end = GetRGBA();
    std::memcpy(&shape->endColor, &end, sizeof end);
    AddShapesLineStyle(shape, shape->startWidth, shape->r, shape->g, shape->b, shape->a);
}
