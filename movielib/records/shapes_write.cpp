// CSWFOutput: fill and line styles, gradients and shape records of a DefineShape body.
#include "CSWFOutput.h"

#include "records/gradient_fit.h"
#include "records/output_scope.h"
#include "records/style_indexes.h"
#include "records/tag_codes.h"

#include <algorithm>
#include <cstdlib>

namespace {

// DefineShape3 and DefineShape4 give solid fills and gradient records an alpha value; for any
// other code the fill and gradient writers pass -1 in its place.
bool stylesCarryAlpha(int code) {
    return code == tag_code::DefineShape3 || code == tag_code::DefineShape4;
}

bool isGradientFill(uint8_t type) {
    return (type & 0x10) != 0;
}
bool isBitmapFill(uint8_t type) {
    return (type & 0x40) != 0;
}

// NumBits of an edge record is 4 bits of a width minus 2: deltas take at most 17 signed bits.
constexpr int32_t kEdgeDeltaLimit = (1 << 16) - 1;
// MoveBits is 5 bits wide: move coordinates take at most 31 signed bits.
constexpr int32_t kMoveLimit = (1 << 30) - 1;

// The range is symmetric, so -65536, which 17 signed bits could hold, still takes the splitting
// path, where a longest side of 65536 gives two pieces of 32768.
bool fitsEdgeDelta(int32_t value) {
    return value >= -kEdgeDeltaLimit && value <= kEdgeDeltaLimit;
}

// A negative count is written as 0 and one above 65535 as 65535. 255 itself takes the long form,
// because a first byte of 0xFF means a u16 follows, so 300 becomes FF 2C 01.
void writeCount(CSWFOutput& out, int count) {
    // The extended count (0xFF then a u16) exists from DefineShape2 on.
    if (count < 255) {
        out.WriteUInt8(static_cast<uint8_t>(std::max(count, 0)));
        return;
    }
    out.WriteUInt8(0xFF);
    out.WriteUInt16(static_cast<uint16_t>(std::min(count, 0xFFFF)));
}

// The 4-bit NumBits field stores the width less 2, so bits must lie between 2 and 17; callers keep
// deltas within kEdgeDeltaLimit to stay in that range.
void writeNumBitsAndFlagsForEdge(CSWFOutput& out, bool straight, int bits) {
    out.WriteBits(1, 1); // TypeFlag: an edge
    out.WriteBits(straight ? 1 : 0, 1);
    out.WriteBits(bits - 2, 4);
}

void writeStraightEdge(CSWFOutput& out, int32_t dx, int32_t dy) {
    // A vertical or horizontal line stores only its nonzero delta, with VertLineFlag choosing the
    // axis, and its width is raised to 2 because NumBits cannot store less. A general line stores
    // both deltas in the width of the wider one.
    if (dx == 0) {
        const int bits = std::max(2, CBitStreamBase::GetSBitsSize(dy));
        writeNumBitsAndFlagsForEdge(out, true, bits);
        out.WriteBits(0, 1); // GeneralLineFlag
        out.WriteBits(1, 1); // VertLineFlag
        out.WriteSBits(dy, bits);
    } else if (dy == 0) {
        const int bits = std::max(2, CBitStreamBase::GetSBitsSize(dx));
        writeNumBitsAndFlagsForEdge(out, true, bits);
        out.WriteBits(0, 1);
        out.WriteBits(0, 1);
        out.WriteSBits(dx, bits);
    } else {
        const int bits =
            std::max(CBitStreamBase::GetSBitsSize(dx), CBitStreamBase::GetSBitsSize(dy));
        writeNumBitsAndFlagsForEdge(out, true, bits);
        out.WriteBits(1, 1);
        out.WriteSBits(dx, bits);
        out.WriteSBits(dy, bits);
    }
}

// An edge longer than a record can hold is written as equal pieces that end exactly where
// the edge ends.
void writeLongStraightEdge(CSWFOutput& out, int32_t dx, int32_t dy) {
    // The piece count is the longest side divided by the limit, rounded up, so no piece is longer
    // than the limit; int64 keeps dx * piece from overflowing.
    const int64_t longest = std::max(std::llabs(int64_t{dx}), std::llabs(int64_t{dy}));
    const int64_t pieces = (longest + kEdgeDeltaLimit - 1) / kEdgeDeltaLimit;
    int64_t doneX = 0;
    int64_t doneY = 0;
    for (int64_t piece = 1; piece <= pieces; ++piece) {
        // Each end is taken from the total, not summed from pieces, so truncation never drifts.
        // For dx 200000 and dy -10 there are four pieces, with ends at y -2, -5, -7 and -10,
        // written as deltas -2, -3, -2 and -3.
        const int64_t x = int64_t{dx} * piece / pieces;
        const int64_t y = int64_t{dy} * piece / pieces;
        writeStraightEdge(out, static_cast<int32_t>(x - doneX), static_cast<int32_t>(y - doneY));
        doneX = x;
        doneY = y;
    }
}

void writeCurvedEdge(CSWFOutput& out, int32_t cx, int32_t cy, int32_t ax, int32_t ay) {
    int bits = 2;
    for (int32_t value : {cx, cy, ax, ay})
        bits = std::max(bits, CBitStreamBase::GetSBitsSize(value));
    writeNumBitsAndFlagsForEdge(out, false, bits);
    out.WriteSBits(cx, bits);
    out.WriteSBits(cy, bits);
    out.WriteSBits(ax, bits);
    out.WriteSBits(ay, bits);
}

// A curve too long for one record is halved (de Casteljau at t = 0.5) until every piece fits;
// the pieces end exactly at the curve's anchor.
void writeLongCurvedEdge(CSWFOutput& out, int64_t cx, int64_t cy, int64_t ax, int64_t ay) {
    const bool fits = std::llabs(cx) <= kEdgeDeltaLimit && std::llabs(cy) <= kEdgeDeltaLimit &&
                      std::llabs(ax) <= kEdgeDeltaLimit && std::llabs(ay) <= kEdgeDeltaLimit;
    if (fits) {
        writeCurvedEdge(out, static_cast<int32_t>(cx), static_cast<int32_t>(cy),
                        static_cast<int32_t>(ax), static_cast<int32_t>(ay));
        return;
    }
    // Points relative to the start: control C, end E = C + A.
    const int64_t ex = cx + ax;
    const int64_t ey = cy + ay;
    // Halving at t = 0.5: the left control is C/2, the split point (2C + E)/4 and the right
    // control (C + E)/2. The right half's anchor is E minus its control, so truncating division
    // never moves the final end. With C = (100000, 0) and A = (100000, 0), E is 200000, and both
    // halves become (50000, 0), (50000, 0), which fit.
    const int64_t leftControlX = cx / 2;
    const int64_t leftControlY = cy / 2;
    const int64_t middleX = (2 * cx + ex) / 4;
    const int64_t middleY = (2 * cy + ey) / 4;
    const int64_t rightControlX = (cx + ex) / 2;
    const int64_t rightControlY = (cy + ey) / 2;
    writeLongCurvedEdge(out, leftControlX, leftControlY, middleX - leftControlX,
                        middleY - leftControlY);
    writeLongCurvedEdge(out, rightControlX - middleX, rightControlY - middleY, ex - rightControlX,
                        ey - rightControlY);
}

void writeStyleChange(CSWFOutput& out, const SWFShape_s* shape,
                      const SWFStyleChangeRecord_s* change) {
    // TypeFlag 0 and the state flags; NewStyles is never written, as no style arrays follow.
    const uint8_t flags = change->flags & 0x0F;
    out.WriteBits(flags, 6);
    if (flags & kStyleChangeMoveTo) {
        // Move coordinates beyond kMoveLimit are pinned to it rather than split, so their width
        // fits the 5-bit MoveBits field.
        const int32_t x = std::clamp(change->moveX, -kMoveLimit, kMoveLimit);
        const int32_t y = std::clamp(change->moveY, -kMoveLimit, kMoveLimit);
        const int bits = std::max(CBitStreamBase::GetSBitsSize(x), CBitStreamBase::GetSBitsSize(y));
        out.WriteBits(bits, 5);
        out.WriteSBits(x, bits);
        out.WriteSBits(y, bits);
    }
    // Index widths come from the shape's current style counts. ParseShape takes the widths from
    // the 4-bit fields ahead of the records, so those fields must hold the same widths.
    const int fillBits = CBitStreamBase::GetBitsSize(shape->fillStyleCount);
    if (flags & kStyleChangeFillStyle0)
        out.WriteBits(static_cast<int>(change->fillStyle0), fillBits);
    if (flags & kStyleChangeFillStyle1)
        out.WriteBits(static_cast<int>(change->fillStyle1), fillBits);
    if (flags & kStyleChangeLineStyle)
        out.WriteBits(static_cast<int>(change->lineStyle),
                      CBitStreamBase::GetBitsSize(shape->lineStyleCount));
}

} // namespace

// A fill the shape tag cannot hold is refused before anything is written.
int CSWFOutput::WriteFillStyle(SWFFillStyle_s* style, int code) {
    // On refusal, 0 is returned and nothing is written; otherwise the result is that of
    // WriteFillStyleFields.
    if (!gradient_fit::ShapeHoldsFill(style, static_cast<uint32_t>(code)))
        return 0;
    return WriteFillStyleFields(style, code);
}

// The writers without a result write every style they are given: a focal point that only
// DefineShape4 holds is left out, and the type byte says so, so that a reader of the bytes finds
// the radial gradient they hold instead of reading two bytes on.
int CSWFOutput::WriteFillStyleFields(SWFFillStyle_s* style, int code) {
    const bool focalHeld = code == tag_code::DefineShape4;
    // Only the type byte changes. The checks below use the stored type, so a focal gradient
    // outside DefineShape4 still writes its matrix and gradient, and WriteGradientOfFill leaves
    // out the focal point.
    WriteUInt8(style->type == kFillFocalGradient && !focalHeld ? uint8_t{kFillRadialGradient}
                                                               : style->type);
    if (style->type == kFillSolid) {
        writeColor(style->r, style->g, style->b, stylesCarryAlpha(code) ? style->a : -1);
        return 1;
    }
    if (isGradientFill(style->type)) {
        WriteMatrix(&style->matrix);
        WriteGradientOfFill(style->gradient, code, style->type);
        return 1;
    }
    if (isBitmapFill(style->type)) {
        WriteUInt16(style->bitmapId);
        WriteMatrix(&style->matrix);
        return 1;
    }
    // An unknown type has already had its type byte written; 0 tells the caller that nothing
    // followed it.
    return 0;
}

int CSWFOutput::WriteFillStyle(std::vector<unsigned char>* output, SWFFillStyle_s* style,
                               int code) {
    OutputScope scope(this, output);
    return WriteFillStyle(style, code);
}

void CSWFOutput::WriteGradient(SWFGradient_s* gradient, int code) {
    // Passing a linear type means this entry point never writes a focal point.
    WriteGradientOfFill(gradient, code, kFillLinearGradient);
}

void CSWFOutput::WriteGradient(std::vector<unsigned char>* output, SWFGradient_s* gradient,
                               int code) {
    OutputScope scope(this, output);
    WriteGradient(gradient, code);
}

void CSWFOutput::WriteGradientOfFill(SWFGradient_s* gradient, int code, uint8_t fillType) {
    const bool shape4 = code == tag_code::DefineShape4;
    const int stored = gradient ? gradient->count : 0;
    // A null gradient gives count 0, so records is read only when a gradient exists. The stored
    // count is clamped to what gradient_fit allows for the code.
    const int count = std::clamp(stored, 0, gradient_fit::MostEntries(static_cast<uint32_t>(code)));
    if (shape4) {
        const uint32_t spread = gradient ? gradient->spreadMode & 3u : 0u;
        const uint32_t interpolation = gradient ? gradient->interpolationMode & 3u : 0u;
        // Spread goes in bits 7-6, interpolation in bits 5-4 and the count below them, which the
        // readers take with & 0x0F. Spread 1, interpolation 1 and 3 entries give 0x53.
        WriteUInt8(static_cast<uint8_t>((spread << 6) | (interpolation << 4) | count));
    } else {
        WriteUInt8(static_cast<uint8_t>(count));
    }
    for (int i = 0; i < count; ++i) {
        const SWFGradientRecord_s& entry = gradient->records[i];
        WriteUInt8(entry.ratio);
        writeColor(entry.r, entry.g, entry.b, stylesCarryAlpha(code) ? entry.a : -1);
    }
    // FOCALGRADIENT: the focal point belongs to fill type 0x13 of DefineShape4, zero or not.
    if (shape4 && fillType == kFillFocalGradient)
        WriteFixed8(gradient ? gradient->focalPoint : 0.0);
}

void CSWFOutput::WriteLineStyle1(SWFLineStyle_s* style, int code) {
    // WriteLineStyles sends DefineShape4 to WriteLineStyle2, so this writes DefineShape1 to 3, and
    // only DefineShape3 gets the alpha that ParseLineStyle reads from version 3 on.
    WriteUInt16(style->width);
    writeColor(style->r, style->g, style->b, code == tag_code::DefineShape3 ? style->a : -1);
}

void CSWFOutput::WriteLineStyle1(std::vector<unsigned char>* output, SWFLineStyle_s* style,
                                 int code) {
    OutputScope scope(this, output);
    WriteLineStyle1(style, code);
}

void CSWFOutput::WriteLineStyle2(SWFLineStyle_s* style, int code) {
    WriteUInt16(style->width);
    // The 16 flag bits go high byte first, the order in which ParseMorphLineStyle2 reads cap,
    // join, fill flag and the rest bit by bit.
    WriteUInt8(static_cast<uint8_t>(style->flags >> 8));
    WriteUInt8(static_cast<uint8_t>(style->flags));
    if (style->flags & kLineJoinMiter)
        WriteFixed8(style->miterLimit);
    if (!(style->flags & kLineHasFill)) {
        writeColor(style->r, style->g, style->b, style->a);
        return;
    }
    if (style->fill) {
        // The fill goes through WriteFillStyleFields, not WriteFillStyle, so no gradient_fit check
        // is made here.
        WriteFillStyleFields(style->fill, code);
        return;
    }
    // The flags promise a fill style: without one, the line's own colour is that fill.
    SWFFillStyle_s solid{};
    solid.r = style->r;
    solid.g = style->g;
    solid.b = style->b;
    solid.a = style->a;
    WriteFillStyleFields(&solid, code);
}

void CSWFOutput::WriteLineStyle2(std::vector<unsigned char>* output, SWFLineStyle_s* style,
                                 int code) {
    OutputScope scope(this, output);
    WriteLineStyle2(style, code);
}

void CSWFOutput::WriteFillStyles(std::vector<SWFFillStyle_s*>* styles, int count, int code) {
    // The count argument is written as given, then every style in the vector; a null vector writes
    // the count alone.
    writeCount(*this, count);
    if (!styles)
        return;
    for (SWFFillStyle_s* style : *styles)
        WriteFillStyleFields(style, code);
}

void CSWFOutput::WriteFillStyles(std::vector<unsigned char>* output,
                                 std::vector<SWFFillStyle_s*>* styles, int count, int code) {
    OutputScope scope(this, output);
    WriteFillStyles(styles, count, code);
}

void CSWFOutput::WriteLineStyles(std::vector<SWFLineStyle_s*>* styles, int count, int code) {
    writeCount(*this, count);
    if (!styles)
        return;
    for (SWFLineStyle_s* style : *styles) {
        if (code == tag_code::DefineShape4)
            WriteLineStyle2(style, code);
        else
            WriteLineStyle1(style, code);
    }
}

void CSWFOutput::WriteLineStyles(std::vector<unsigned char>* output,
                                 std::vector<SWFLineStyle_s*>* styles, int count, int code) {
    OutputScope scope(this, output);
    WriteLineStyles(styles, count, code);
}

void CSWFOutput::AddShapeStyleHeader(SWFShape_s* shape) {
    // Fields go out in the order ParseDefineShape reads them: id, bounds, the DefineShape4 edge
    // bounds and flags, then the fill and line style arrays.
    const int code = static_cast<int>(shape->code);
    WriteUInt16(shape->id);
    WriteRect(&shape->bounds);
    if (code == tag_code::DefineShape4) {
        WriteRect(&shape->edgeBounds);
        WriteUInt8(shape->shapeFlags);
    }
    WriteFillStyles(shape->fillStyles, shape->fillStyleCount, code);
    WriteLineStyles(shape->lineStyles, shape->lineStyleCount, code);
}

uint8_t CSWFOutput::WriteShapeRecord(SWFShape_s* shape, ShapeRecord_s* record) {
    if (!record || !record->data)
        return 0;
    switch (record->kind) {
    case kShapeStyleChange: {
        const auto* change = static_cast<const SWFStyleChangeRecord_s*>(record->data);
        // A style change with no state flags is refused, because five zero bits after TypeFlag 0
        // read as the end of the shape in ParseShapeRecord. So is one that
        // style_indexes::ShapeHoldsStyles rejects.
        if ((change->flags & 0x0F) == 0 || !style_indexes::ShapeHoldsStyles(shape, change))
            return 0;
        writeStyleChange(*this, shape, change);
        return 1;
    }
    case kShapeStraightEdge: {
        const auto* edge = static_cast<const SWFStraightEdgeRecord_s*>(record->data);
        if (fitsEdgeDelta(edge->dx) && fitsEdgeDelta(edge->dy))
            writeStraightEdge(*this, edge->dx, edge->dy);
        else
            writeLongStraightEdge(*this, edge->dx, edge->dy);
        return 1;
    }
    case kShapeCurvedEdge: {
        const auto* curve = static_cast<const SWFCurvedEdgeRecord_s*>(record->data);
        // Curves always go through the splitting writer, which writes a curve that fits as a
        // single record.
        writeLongCurvedEdge(*this, curve->controlDx, curve->controlDy, curve->anchorDx,
                            curve->anchorDy);
        return 1;
    }
    default:
        return 0;
    }
}
