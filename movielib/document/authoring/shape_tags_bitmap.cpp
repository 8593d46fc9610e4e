// Shapes that show a bitmap: rectangles filled with a bitmap fill, of a bitmap id or of a
// bitmap character built from an image file, their rebuild for a new bitmap size, and the
// rectangular mask shape.

#include "CHalvane.h"
#include "CSWFBitmap.h"

#include "document/authoring/shape_builder_internal.h"
#include "document/authoring/shape_tags_style_reader.h"

#include <algorithm>
#include <cstdlib>

using namespace shape_builder;

namespace {

constexpr int kNoLineType = 5;
constexpr int kClippedFillType = 65;
constexpr int kMaskClipDepth = 12;
constexpr int kMaskRatio = 1;
constexpr unsigned short kLastMaskDepth = 0xFFFE;

void setRectBounds(SWFShape_s* shape, int32_t width, int32_t height) {
    shape->bounds = {std::min(0, width), std::min(0, height), std::max(0, width),
                     std::max(0, height)};
    shape->edgeBounds = shape->bounds;
}

void drawRectEdges(CHalvane& document, SWFShape_s* shape, int32_t width, int32_t height) {
    document.AddLineX(shape, width, 0);
    document.AddLineX(shape, 0, height);
    document.AddLineX(shape, wrapSub(0, width), 0);
    document.AddLineX(shape, 0, wrapSub(0, height));
}

// The 1-based index of the first bitmap fill that shows the bitmap, 0 when none does.
int bitmapFillIndex(const SWFShape_s* shape, uint16_t bitmapId) {
    const auto& styles = *shape->fillStyles;
    for (size_t i = 0; i < styles.size(); ++i) {
        const SWFFillStyle_s* style = styles[i];
        if (style && style->type >= kFillRepeatingBitmap && style->type <= kFillClippedBitmapHard &&
            style->bitmapId == bitmapId)
            return static_cast<int>(i + 1);
    }
    return 0;
}

constexpr _VyMatrix kIdentity{1.0f, 0.0f, 0.0f, 1.0f, 0, 0};

// A width x height rectangle (user units) filled with the colour, under a zero-width line of it.
SWFShape_s* startMaskShape(CHalvane& document, unsigned short width, unsigned short height,
                           uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    SWFShape_s* shape = document.StartShape(0, 0, r, g, b, a, 0.0f, 0.0f, 0);
    if (!shape)
        return nullptr;
    const double factor = document.GetTwipsFactor();
    document.SetFillStyleLeft(shape, r, g, b, a);
    document.AddRectX(shape, 0, 0, truncated(width * factor), truncated(height * factor));
    return shape;
}

// What AddMaskShape gives for a mask it has written: the shape itself is gone, and this empty
// one, which holds no lists, is refused by every operation that draws or writes.
SWFShape_s* writtenShapeMark() {
    static SWFShape_s written{};
    return &written;
}

// A mask at depths 1 to 11 clips up to depth 12; one placed deeper reaches as far above its
// own depth as a mask at depth 1 does, since a clip depth at or below the mask masks nothing.
int maskClipDepth(unsigned short depth) {
    if (depth < kMaskClipDepth)
        return kMaskClipDepth;
    return std::min(depth + kMaskClipDepth - 1, 0xFFFF);
}

// Draws the mask, writes it unplaced through write(shape), which gives the depth, and places it
// there through place(id, depth, identity matrix, clip depth).
template <typename Write, typename Place>
SWFShape_s* writeMask(CHalvane& document, unsigned short* depthOut, unsigned short width,
                      unsigned short height, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                      Write write, Place place) {
    if (depthOut)
        *depthOut = 0;
    // The last depth, 65535, has no clip depth above it to mask.
    if (document.GetLastDepth() >= kLastMaskDepth)
        return nullptr;
    SWFShape_s* shape = startMaskShape(document, width, height, r, g, b, a);
    if (!shape)
        return nullptr;
    const unsigned short id = shape->id;
    const unsigned short depth = write(shape);
    _VyMatrix identity = kIdentity;
    if (!depth || !place(id, depth, &identity, maskClipDepth(depth)))
        return nullptr;
    if (depthOut)
        *depthOut = depth;
    return writtenShapeMark();
}

} // namespace

SWFShape_s* CHalvane::AddShapeWithImageFilled(unsigned short bitmapId, unsigned char drawRect,
                                              int width, int height, int fillType, int lineType,
                                              short lineWidth, tagRGBA* lineColor) {
    SWFShape_s* shape = StartShapeX(kNoLineType, 0, 0, 0, 0, 0, 0, 0, 0);
    if (!shape)
        return nullptr;
    shape->bitmapId = bitmapId;
    int line = 0;
    if (lineType != kNoLineType && lineColor)
        line = AddShapesLineStyle(shape, static_cast<uint16_t>(std::max<short>(lineWidth, 0)),
                                  lineColor->r, lineColor->g, lineColor->b, lineColor->a);
    const uint8_t type = fillType == kClippedFillType ? kFillClippedBitmap : kFillRepeatingBitmap;
    const int fill =
        AddShapesBitmapFillStyle(shape, bitmapId, type, static_cast<float>(twipsFactor));
    if (!fill || !SetShapeStyle(shape, line, 0, fill, 0, 0, kStyleChangeMoveTo)) {
        FreeShapesMemberVars(shape, true);
        std::free(shape);
        return nullptr;
    }
    const int32_t w = truncated(width * twipsFactor);
    const int32_t h = truncated(height * twipsFactor);
    if (drawRect)
        drawRectEdges(*this, shape, w, h);
    setRectBounds(shape, w, h);
    return shape;
}

SWFShape_s* CHalvane::AddNonRectShapeWithImageFilled(unsigned short bitmapId, int width, int height,
                                                     int fillType, int lineType, short lineWidth,
                                                     tagRGBA* lineColor) {
    return AddShapeWithImageFilled(bitmapId, 0, width, height, fillType, lineType, lineWidth,
                                   lineColor);
}

SWFShape_s* CHalvane::AddShapeWithImageFilled(CSWFBitmap* bitmap, unsigned char drawRect,
                                              int fillType, int lineType, short lineWidth,
                                              tagRGBA* lineColor) {
    if (!bitmap || !bitmap->GetBitmapID())
        return nullptr;
    return AddShapeWithImageFilled(bitmap->GetBitmapID(), drawRect, bitmap->GetWidth(),
                                   bitmap->GetHeight(), fillType, lineType, lineWidth, lineColor);
}

SWFShape_s* CHalvane::AddNonRectShapeWithImageFilled(CSWFBitmap* bitmap, int fillType, int lineType,
                                                     short lineWidth, tagRGBA* lineColor) {
    return AddShapeWithImageFilled(bitmap, 0, fillType, lineType, lineWidth, lineColor);
}

// Each shape is rebuilt from its own styles, filled with the bitmap fill it was found by (a
// clipped fill of the bitmap is added when its styles hold none).
unsigned char CHalvane::UpdateShapeRect(unsigned short bitmapId, unsigned int width,
                                        unsigned int height) {
    if (bitmapId == 0)
        return 0;
    const int32_t w = truncated(width * twipsFactor);
    const int32_t h = truncated(height * twipsFactor);
    for (tag_data_s* tag : *shapeTags) {
        if (!tag || tag->bitmapId1 != bitmapId || !tag->body)
            continue;
        shape_style_reader::ParsedShape parsed(*this);
        if (!parsed.read(tag))
            continue;
        SWFShape_s* shape = parsed.shape();
        int fill = bitmapFillIndex(shape, bitmapId);
        if (!fill)
            fill = AddShapesBitmapFillStyle(shape, bitmapId, kFillClippedBitmap,
                                            static_cast<float>(twipsFactor));
        if (!fill ||
            !SetShapeStyle(shape, shape->lineStyleCount, 0, fill, 0, 0, kStyleChangeMoveTo))
            continue;
        drawRectEdges(*this, shape, w, h);
        setRectBounds(shape, w, h);
        UpdateShapeTagData(tag, shape);
    }
    return 0;
}

SWFShape_s* CHalvane::AddMaskShape(TagVector* list, TagVector* defineList, unsigned short* depthOut,
                                   unsigned short width, unsigned short height, char* name,
                                   unsigned char r, unsigned char g, unsigned char b,
                                   unsigned char a) {
    return writeMask(
        *this, depthOut, width, height, r, g, b, a,
        [&](SWFShape_s* shape) {
            return WriteShapeToMovieClip(list, defineList, shape, 0, nullptr, nullptr, nullptr,
                                         nullptr, 0, -1, -1);
        },
        [&](unsigned short id, unsigned short depth, _VyMatrix* identity, int clipDepth) {
            return placeInLists(*this, list, defineList, id, depth, identity, nullptr, name,
                                nullptr, kMaskRatio, clipDepth);
        });
}

SWFShape_s* CHalvane::AddMaskShape(sprite_tag_s* clip, unsigned short* depthOut,
                                   unsigned short width, unsigned short height, char* name,
                                   unsigned char r, unsigned char g, unsigned char b,
                                   unsigned char a) {
    return writeMask(
        *this, depthOut, width, height, r, g, b, a,
        [&](SWFShape_s* shape) {
            return WriteShapeToMovieClip(clip, shape, 0, nullptr, nullptr, nullptr, nullptr, 0, -1,
                                         -1);
        },
        [&](unsigned short id, unsigned short depth, _VyMatrix* identity, int clipDepth) {
            return WritePlaceObjectTagToMovieClip(clip, id, depth, 0, identity, nullptr, name,
                                                  nullptr, nullptr, kMaskRatio, clipDepth);
        });
}
