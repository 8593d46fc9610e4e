// Reading the style arrays of a shape tag back into a shape under construction.

#include "document/authoring/shape_tags_style_reader.h"

#include "SWFTagData.h"
#include "records/tag_codes.h"

#include <cstdlib>

namespace shape_style_reader {

namespace {

// A count byte of this value means the real style count follows as a 16-bit word.
constexpr uint8_t kExtendedCount = 0xFF;

// Any code other than DefineShape2, 3 or 4 is read as version 1; the version decides the colour
// format and whether line styles carry flags and fills.
int shapeVersion(uint16_t code) {
    switch (code) {
    case tag_code::DefineShape2:
        return 2;
    case tag_code::DefineShape3:
        return 3;
    case tag_code::DefineShape4:
        return 4;
    case tag_code::DefineShape:
    default:
        return 1;
    }
}

// A byte of 5 gives 5 styles; a byte of 0xFF makes the next word the count, so an array can hold
// up to 65535 styles.
uint16_t readCount(CSWFInput& in) {
    const uint8_t count = in.GetByte();
    return count == kExtendedCount ? in.GetWord() : count;
}

// Every field starts at zero, so a fill without a gradient keeps a null gradient that the later
// std::free accepts; the block must be released with std::free.
template <typename T> T* newZeroed() {
    return static_cast<T*>(std::calloc(1, sizeof(T)));
}

// The head byte packs two bits of spread mode, two of interpolation and four of record count: 0x52
// gives spread 1, interpolation 1 and 2 records.
bool readGradient(CSWFInput& in, int version, uint8_t type, SWFGradient_s* gradient) {
    const uint8_t head = in.GetByte();
    gradient->spreadMode = head >> 6;
    gradient->interpolationMode = (head >> 4) & 3;
    gradient->count = head & 0x0F;
    for (int i = 0; i < gradient->count; ++i) {
        SWFGradientRecord_s& entry = gradient->records[i];
        entry.ratio = in.GetByte();
        // From version 3 each record stores RGBA; earlier records store RGB and are made opaque.
        if (version >= 3) {
            in.GetRGBA(&entry.r, &entry.g, &entry.b, &entry.a);
        } else {
            in.GetRGB(&entry.r, &entry.g, &entry.b);
            entry.a = 0xFF;
        }
    }
    // Only a focal gradient has the signed 8.8 focal point after its records: the word 0xFF80 read
    // as -128 gives -0.5.
    if (type == kFillFocalGradient)
        gradient->focalPoint = static_cast<int16_t>(in.GetWord()) / 256.0;
    // Running past the body is detected only here, once the whole gradient has been read.
    return !in.IsEnded();
}

} // namespace

// lists_ serves here only for its shape helpers; the shape's lists must exist before read pushes
// styles into them.
ParsedShape::ParsedShape(CSWFInput& lists) : lists_(lists) {
    lists_.InitShapesMemberVars(&shape_);
}

// Line-style fills are released through lineFills_, apart from the shape's own members.
ParsedShape::~ParsedShape() {
    lists_.FreeShapesMemberVars(&shape_, true);
    lists_.FreeShapesFillStyles(&lineFills_);
}

// The version follows the tag code; version 4 adds edge bounds and a flag byte before the style
// arrays.
bool ParsedShape::read(tag_data_s* tag) {
    if (!tag || !tag->body)
        return false;
    CSWFInput in;
    in.SetInputBufferPtr(tag->body, tag->body + tag->length);
    const int version = shapeVersion(tag->code);
    shape_.code = tag->code;
    shape_.id = in.GetWord();
    in.GetRect(&shape_.bounds);
    if (version == 4) {
        in.GetRect(&shape_.edgeBounds);
        shape_.shapeFlags = in.GetByte();
    }
    // Line styles are read only after every fill style succeeded; styles read before a failure
    // stay in the shape until the destructor frees them.
    return readFillStyles(in, version) && readLineStyles(in, version);
}

// fillStyleCount is set only when every style was read; a failure leaves the earlier fills in the
// list.
bool ParsedShape::readFillStyles(CSWFInput& in, int version) {
    const uint16_t count = readCount(in);
    for (unsigned i = 0; i < count; ++i) {
        SWFFillStyle_s* fill = readFillStyle(in, version);
        if (!fill)
            return false;
        shape_.fillStyles->push_back(fill);
    }
    shape_.fillStyleCount = static_cast<uint16_t>(shape_.fillStyles->size());
    return true;
}

// Null at the end of input, on allocation failure, or for a type that is neither solid, one of the
// three gradients nor in the bitmap range; the caller then stops the whole read.
SWFFillStyle_s* ParsedShape::readFillStyle(CSWFInput& in, int version) {
    if (in.IsEnded())
        return nullptr;
    auto* fill = newZeroed<SWFFillStyle_s>();
    if (!fill)
        return nullptr;
    fill->type = in.GetByte();
    bool known = true;
    if (fill->type == kFillSolid) {
        // Preset opaque so that an RGB read keeps alpha at 0xFF.
        fill->a = 0xFF;
        if (version >= 3)
            in.GetRGBA(&fill->r, &fill->g, &fill->b, &fill->a);
        else
            in.GetRGB(&fill->r, &fill->g, &fill->b);
    } else if (fill->type == kFillLinearGradient || fill->type == kFillRadialGradient ||
               fill->type == kFillFocalGradient) {
        in.GetMatrix(&fill->matrix);
        fill->gradient = newZeroed<SWFGradient_s>();
        known = fill->gradient && readGradient(in, version, fill->type, fill->gradient);
    } else if (fill->type >= kFillRepeatingBitmap && fill->type <= kFillClippedBitmapHard) {
        fill->bitmapId = in.GetWord();
        in.GetMatrix(&fill->matrix);
    } else {
        known = false;
    }
    if (!known) {
        std::free(fill->gradient);
        std::free(fill);
        return nullptr;
    }
    return fill;
}

bool ParsedShape::readLineStyles(CSWFInput& in, int version) {
    const uint16_t count = readCount(in);
    for (unsigned i = 0; i < count; ++i) {
        if (in.IsEnded())
            return false;
        uint8_t r = 0, g = 0, b = 0, a = 0xFF;
        const uint16_t width = in.GetWord();
        uint16_t flags = 0;
        float miterLimit = 0.0f;
        SWFFillStyle_s* fill = nullptr;
        if (version == 4) {
            // The high byte comes first: bytes 0x20 0x08 give flags 0x2008.
            flags = static_cast<uint16_t>(in.GetByte() << 8);
            flags = static_cast<uint16_t>(flags | in.GetByte());
            // The miter limit is an 8.8 word read only for a miter join: 0x0180 gives 1.5.
            if ((flags & 0x3000) == kLineJoinMiter)
                miterLimit = in.GetWord() / 256.0f;
            if (flags & kLineHasFill) {
                fill = readFillStyle(in, version);
                if (!fill)
                    return false;
                // Filed before the style is added, so the fill is freed even when
                // AddShapesLineStyle fails.
                lineFills_.push_back(fill);
            } else {
                in.GetRGBA(&r, &g, &b, &a);
            }
        } else if (version >= 3) {
            in.GetRGBA(&r, &g, &b, &a);
        } else {
            in.GetRGB(&r, &g, &b);
        }
        // The style is appended with width and colour; flags, miter limit and fill are then set on
        // the appended last entry.
        if (!lists_.AddShapesLineStyle(&shape_, width, r, g, b, a))
            return false;
        SWFLineStyle_s* style = shape_.lineStyles->back();
        style->flags = flags;
        style->miterLimit = miterLimit;
        style->fill = fill;
    }
    return true;
}

} // namespace shape_style_reader
