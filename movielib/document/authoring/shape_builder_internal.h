#pragma once

// Pieces the shape builder's files share: the integer forms of user-unit values, 32-bit
// wrapping arithmetic, the shape's record list, and filing shape tags into a caller's lists.

#include "CHalvane.h"
#include "SWFShapeRecords.h"
#include "records/gradient_fit.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace shape_builder {

// A value truncated toward zero into the 32-bit range; NaN gives 0.
inline int32_t truncated(double value) {
    if (std::isnan(value))
        return 0;
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// floor(v + 0.5) into the 32-bit range.
inline int32_t rounded(double value) {
    return truncated(std::floor(value + 0.5));
}

// Pen positions and deltas are 32-bit two's-complement values: sums wrap, as they would in the
// record fields, instead of overflowing.
inline int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// A gradient fill that a shape tag of the code can hold whole, and with at least one entry.
inline bool gradientFitsShape(uint8_t type, const SWFGradient_s* gradient, uint32_t code) {
    return gradient && gradient->count >= 1 &&
           gradient_fit::ShapeHoldsGradient(type, gradient->count, code);
}

// A shape the builder can draw into: started and not yet written.
inline bool isDrawable(const SWFShape_s* shape) {
    return shape && shape->records && shape->lineStyles && shape->fillStyles;
}

// The last record when it is a style-change record, else null.
inline SWFStyleChangeRecord_s* lastStyleRecord(SWFShape_s* shape) {
    if (shape->records->empty())
        return nullptr;
    ShapeRecord_s* last = shape->records->back();
    if (!last || last->kind != kShapeStyleChange)
        return nullptr;
    return static_cast<SWFStyleChangeRecord_s*>(last->data);
}

// Appends a record that owns data; false, and data freed, when memory runs out.
inline bool appendRecord(SWFShape_s* shape, uint32_t kind, void* data) {
    auto* record = static_cast<ShapeRecord_s*>(std::calloc(1, sizeof(ShapeRecord_s)));
    if (!record || !data) {
        std::free(record);
        std::free(data);
        return false;
    }
    record->kind = kind;
    record->data = data;
    shape->records->push_back(record);
    shape->recordCount = static_cast<int32_t>(shape->records->size());
    return true;
}

template <typename T> T* newRecordData() {
    return static_cast<T*>(std::calloc(1, sizeof(T)));
}

// The style record that a style selection or a move changes: the last record when it is one,
// else a new empty one appended; null when memory runs out.
inline SWFStyleChangeRecord_s* styleRecordToChange(SWFShape_s* shape) {
    if (SWFStyleChangeRecord_s* last = lastStyleRecord(shape))
        return last;
    auto* change = newRecordData<SWFStyleChangeRecord_s>();
    return appendRecord(shape, kShapeStyleChange, change) ? change : nullptr;
}

// A definition for a caller's pair of lists goes to the definition list alone, classified into
// no list of the document, since the caller owns the list and the records in it; without a
// definition list it goes to the main movie, which owns it.
inline void fileDefinition(CHalvane& document, CHalvane::TagVector* defineList, tag_data_s* tag) {
    if (defineList)
        defineList->push_back(tag);
    else
        document.AddTagToList(static_cast<CHalvane::TagVector*>(nullptr), nullptr, tag,
                              document.GetTagCategory(static_cast<int16_t>(tag->code)));
}

// A placement into a caller's timeline is classified into no list of the document either: any
// target keeps it out of them, and a target takes only definitions. Without a timeline it goes
// to the main movie.
inline unsigned short placeInLists(CHalvane& document, CHalvane::TagVector* list,
                                   CHalvane::TagVector* defineList, unsigned short id,
                                   unsigned short depth, _VyMatrix* matrix,
                                   _VyCxform* colorTransform, char* name,
                                   SWFActionCompiledList_s* actions, int ratio, int clipDepth) {
    CHalvane::TagVector* target = list ? (defineList ? defineList : list) : nullptr;
    return document.WritePlaceObjectTagToMovieClip(list, target, id, depth, 0, matrix,
                                                   colorTransform, name, actions, nullptr, ratio,
                                                   clipDepth);
}

// Files the definition of a shape still being drawn, as it stands, into the clip (or the main
// movie), so that a button showing the shape follows its definition; the shape's own write then
// gives that definition its final body instead of defining the shape twice. True when the shape
// is defined ahead, now or by an earlier call.
bool defineShapeAhead(CHalvane& document, sprite_tag_s* clip, SWFShape_s* shape);

} // namespace shape_builder
