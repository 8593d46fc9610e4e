// CSWFInput: the style and record lists of a shape, and their release.
#include "CSWFInput.h"

#include <cstdlib>

namespace {

// Zeroed by calloc, so each style must be released with std::free, as the Free functions here do.
template <typename T> T* newZeroed() {
    return static_cast<T*>(std::calloc(1, sizeof(T)));
}

// The index returned is the list's new size, so indexes are one-based. Example: the first line
// style returns 1 and the third returns 3.
int appendedIndex(size_t size) {
    return static_cast<int>(size);
}

} // namespace

// Allocates the three vectors with new; FreeShapesMemberVars with deleteLists true must follow to
// release them.
void CSWFInput::InitShapesMemberVars(SWFShape_s* shape) {
    shape->records = new std::vector<ShapeRecord_s*>();
    shape->lineStyles = new std::vector<SWFLineStyle_s*>();
    shape->fillStyles = new std::vector<SWFFillStyle_s*>();
    shape->recordCount = 0;
    shape->penX = 0;
    shape->penY = 0;
    shape->lineStyleCount = 0;
    shape->fillStyleCount = 0;
}

int CSWFInput::AddShapesLineStyle(SWFShape_s* shape, uint16_t width, uint8_t r, uint8_t g,
                                  uint8_t b, uint8_t a) {
    SWFLineStyle_s* style = newZeroed<SWFLineStyle_s>();
    // A failed allocation returns 0, which no successful add returns, and leaves the list as it
    // was.
    if (!style)
        return 0;
    style->width = width;
    style->r = r;
    style->g = g;
    style->b = b;
    style->a = a;
    shape->lineStyles->push_back(style);
    // The count mirrors the vector's size after each add.
    shape->lineStyleCount = static_cast<uint16_t>(shape->lineStyles->size());
    return appendedIndex(shape->lineStyles->size());
}

int CSWFInput::AddShapesSolidFillStyle(SWFShape_s* shape, uint8_t r, uint8_t g, uint8_t b,
                                       uint8_t a) {
    SWFFillStyle_s* style = newZeroed<SWFFillStyle_s>();
    if (!style)
        return 0;
    style->type = kFillSolid;
    style->r = r;
    style->g = g;
    style->b = b;
    style->a = a;
    shape->fillStyles->push_back(style);
    shape->fillStyleCount = static_cast<uint16_t>(shape->fillStyles->size());
    return appendedIndex(shape->fillStyles->size());
}

int CSWFInput::AddShapesBitmapFillStyle(SWFShape_s* shape, uint16_t bitmapId, uint8_t type,
                                        float scale) {
    SWFFillStyle_s* style = newZeroed<SWFFillStyle_s>();
    if (!style)
        return 0;
    // Any type other than clipped becomes a repeating bitmap fill.
    style->type = type == kFillClippedBitmap ? kFillClippedBitmap : kFillRepeatingBitmap;
    style->bitmapId = bitmapId;
    // The scale fills the first and fourth matrix entries, and the other four are zero.
    style->matrix = {scale, 0.0f, 0.0f, scale, 0, 0};
    shape->fillStyles->push_back(style);
    shape->fillStyleCount = static_cast<uint16_t>(shape->fillStyles->size());
    return appendedIndex(shape->fillStyles->size());
}

void CSWFInput::FreeShapesLineStyles(std::vector<SWFLineStyle_s*>* styles) {
    if (!styles)
        return;
    for (SWFLineStyle_s* style : *styles)
        std::free(style);
    styles->clear();
}

void CSWFInput::FreeShapesFillStyles(std::vector<SWFFillStyle_s*>* styles) {
    if (!styles)
        return;
    for (SWFFillStyle_s* style : *styles) {
        // Each style's gradient is freed with it; a null entry goes to std::free, which ignores
        // it.
        if (style)
            std::free(style->gradient);
        std::free(style);
    }
    styles->clear();
}

void CSWFInput::FreeShapesSubRecords(std::vector<ShapeRecord_s*>* records) {
    if (!records)
        return;
    for (ShapeRecord_s* record : *records) {
        if (record)
            std::free(record->data);
        std::free(record);
    }
    // The vector is emptied but kept; only FreeShapesMemberVars with deleteLists true deletes it.
    records->clear();
}

// shape itself must be non-null; null lists are skipped by the helpers.
void CSWFInput::FreeShapesMemberVars(SWFShape_s* shape, bool deleteLists) {
    FreeShapesLineStyles(shape->lineStyles);
    FreeShapesFillStyles(shape->fillStyles);
    FreeShapesSubRecords(shape->records);
    shape->lineStyleCount = 0;
    shape->fillStyleCount = 0;
    shape->recordCount = 0;
    // With deleteLists false, the emptied vectors stay for reuse; with true, they are deleted and
    // nulled, and the shape needs InitShapesMemberVars before it is used again.
    if (!deleteLists)
        return;
    delete shape->lineStyles;
    delete shape->fillStyles;
    delete shape->records;
    shape->lineStyles = nullptr;
    shape->fillStyles = nullptr;
    shape->records = nullptr;
}
