#pragma once

// Shape records in memory: styles, edges and the shapes built or parsed from them.

#include "SWFGeometry.h"

#include <cstdint>
#include <vector>

// Shapes under construction or being parsed, with their style and record lists. Field orders
// are part of the library's binary interface.

// Kinds of ShapeRecord_s.
enum ShapeRecordKind : uint32_t {
    kShapeStyleChange = 0,
    kShapeStraightEdge = 1,
    kShapeCurvedEdge = 2,
};

// Bits of SWFStyleChangeRecord_s::flags (the state flags of a STYLECHANGERECORD).
enum ShapeStyleChangeFlag : uint8_t {
    kStyleChangeMoveTo = 0x01,
    kStyleChangeFillStyle0 = 0x02,
    kStyleChangeFillStyle1 = 0x04,
    kStyleChangeLineStyle = 0x08,
};

struct SWFStyleChangeRecord_s {
    uint8_t flags; // all 0 = the end of the shape
    int32_t moveX; // absolute twips
    int32_t moveY;
    uint32_t fillStyle0; // 1-based style indexes, 0 = none
    uint32_t fillStyle1;
    uint32_t lineStyle;
};

struct SWFStraightEdgeRecord_s {
    int32_t dx;
    int32_t dy;
};

struct SWFCurvedEdgeRecord_s {
    int32_t controlDx;
    int32_t controlDy;
    int32_t anchorDx;
    int32_t anchorDy;
};

// One shape record; data is a heap SWFStyleChangeRecord_s, SWFStraightEdgeRecord_s or
// SWFCurvedEdgeRecord_s by kind, owned by the record.
struct ShapeRecord_s {
    uint32_t kind;
    void* data;
};

struct SWFGradientRecord_s {
    uint8_t ratio;
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
};

struct SWFGradient_s {
    uint32_t interpolationMode;
    uint32_t spreadMode;
    SWFGradientRecord_s records[15];
    int32_t count;
    double focalPoint;
};

// Fill style types.
enum SWFFillType : uint8_t {
    kFillSolid = 0x00,
    kFillLinearGradient = 0x10,
    kFillRadialGradient = 0x12,
    kFillFocalGradient = 0x13,
    kFillRepeatingBitmap = 0x40,
    kFillClippedBitmap = 0x41,
    kFillRepeatingBitmapHard = 0x42,
    kFillClippedBitmapHard = 0x43,
};

struct SWFFillStyle_s {
    uint8_t type;
    _VyMatrix matrix; // gradient and bitmap fills
    uint8_t r;        // solid fills
    uint8_t g;
    uint8_t b;
    uint8_t a;
    SWFGradient_s* gradient; // gradient fills; owned by the fill style
    uint16_t bitmapId;       // bitmap fills
};

// Bits of SWFLineStyle_s::flags: the 16 flag bits of a LINESTYLE2 in file order.
enum SWFLineStyle2Flag : uint16_t {
    kLineJoinMiter = 0x2000, // JoinStyle 2: a miter limit follows
    kLineHasFill = 0x0800,
};

struct SWFLineStyle_s {
    uint16_t width; // twips
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
    uint16_t flags;
    float miterLimit;
    SWFFillStyle_s* fill; // for kLineHasFill; not owned by the line style
};

// A shape; zero-filled on creation. It owns its three lists, their elements, the records' data
// and the gradients of its fill styles (CSWFInput::FreeShapesMemberVars releases them).
struct SWFShape_s {
    uint32_t code; // shape tag code the body is written for (2, 22, 32 or 83)
    uint16_t id;
    uint16_t bitmapId;
    _VyRect bounds;
    std::vector<ShapeRecord_s*>* records;
    int32_t recordCount;
    int32_t penX; // absolute twips
    int32_t penY;
    std::vector<SWFLineStyle_s*>* lineStyles;
    std::vector<SWFFillStyle_s*>* fillStyles;
    uint16_t lineStyleCount;
    uint16_t fillStyleCount;
    uint16_t lineWidth; // width of the last line style read
    uint8_t r;          // colour of the last line style read
    uint8_t g;
    uint8_t b;
    uint8_t a;
    uint32_t endColor; // end colour of the last morph line style read (RGBA bytes)
    uint16_t startWidth;
    uint16_t endWidth;
    uint8_t closed;
    uint8_t shapeFlags; // DefineShape4 flags byte
    _VyRect edgeBounds; // DefineShape4 edge bounds
};

// Curves and points handed to the shape builder's cubic approximation and poly-lines.

// A cubic Bezier curve: start, first control, second control, end (absolute twips).
struct cubic {
    float x0;
    float y0;
    float x1;
    float y1;
    float x2;
    float y2;
    float x3;
    float y3;
};

// A quadratic Bezier curve: start, control, end (absolute twips).
struct quadratic {
    float x0;
    float y0;
    float x1;
    float y1;
    float x2;
    float y2;
};

// One poly-line point, in user units.
struct tagRPoint2 {
    double x;
    double y;
};
