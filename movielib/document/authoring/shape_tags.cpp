// Shape tags: the DefineShape body of a drawn shape, the tag record made from it, and its
// placement in the main movie, a movie clip under construction or a caller's pair of lists.

#include "CHalvane.h"

#include "CSWFOutput.h"
#include "document/authoring/early_definitions.h"
#include "document/authoring/shape_builder_internal.h"
#include "document/tag_writer_constants.h"
#include "records/gradient_fit.h"
#include "records/style_indexes.h"
#include "records/tag_codes.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace shape_builder;

namespace {

constexpr uint8_t kShapeOutputVersion = 8;
constexpr unsigned short kLastDepth = 0xFFFF;
// A RECT's NBits field is 5 bits wide; a style index count's NumBits a nibble.
constexpr int kMostRectBits = 31;
constexpr int kMostStyleIndexBits = 15;

bool isShapeCode(uint32_t code) {
    return code == tag_code::DefineShape || code == tag_code::DefineShape2 ||
           code == tag_code::DefineShape3 || code == tag_code::DefineShape4;
}

bool rectFits(const _VyRect& rect) {
    for (int value : {rect.xmin, rect.xmax, rect.ymin, rect.ymax})
        if (CBitStreamBase::GetSBitsSize(value) > kMostRectBits)
            return false;
    return true;
}

// Every fill is one the shape's tag holds, its gradient (type bit 0x10) with an entry at least.
bool fillsFit(const SWFShape_s* shape) {
    for (const SWFFillStyle_s* style : *shape->fillStyles) {
        if (!style)
            continue;
        if (!gradient_fit::ShapeHoldsFill(style, shape->code))
            return false;
        if ((style->type & kFillLinearGradient) &&
            !gradientFitsShape(style->type, style->gradient, shape->code))
            return false;
    }
    return true;
}

// Every style change names styles the shape has; the record writer refuses any other.
bool styleIndexesFit(const SWFShape_s* shape) {
    for (const ShapeRecord_s* record : *shape->records)
        if (record && record->kind == kShapeStyleChange && record->data &&
            !style_indexes::ShapeHoldsStyles(
                shape, static_cast<const SWFStyleChangeRecord_s*>(record->data)))
            return false;
    return true;
}

// The DefineShape body: id, bounds (and for DefineShape4 the edge bounds and flags), the style
// arrays, the index widths, every record but a trailing style change, and the end record.
// False when the shape holds a value no body can carry.
bool encodeShapeBody(SWFShape_s* shape, CSWFOutput& out) {
    const int fillBits = CBitStreamBase::GetBitsSize(shape->fillStyleCount);
    const int lineBits = CBitStreamBase::GetBitsSize(shape->lineStyleCount);
    if (!rectFits(shape->bounds) ||
        (shape->code == tag_code::DefineShape4 && !rectFits(shape->edgeBounds)))
        return false;
    if (fillBits > kMostStyleIndexBits || lineBits > kMostStyleIndexBits || !fillsFit(shape) ||
        !styleIndexesFit(shape))
        return false;
    out.SetOutputVersion(kShapeOutputVersion);
    out.AddShapeStyleHeader(shape);
    out.WriteUInt8(static_cast<uint8_t>(fillBits << 4 | lineBits));
    const std::vector<ShapeRecord_s*>& records = *shape->records;
    size_t written = records.size();
    if (written > 0 && records.back() && records.back()->kind == kShapeStyleChange)
        --written;
    for (size_t i = 0; i < written; ++i)
        out.WriteShapeRecord(shape, records[i]);
    out.WriteBits(0, 6);
    out.FlushBits();
    return true;
}

// Frees a shape that a write consumes; shapes that hold no lists (none the builder made) are
// left alone.
void releaseShape(CHalvane& document, SWFShape_s* shape) {
    if (!isDrawable(shape))
        return;
    document.FreeShapesMemberVars(shape, true);
    std::free(shape);
}

bool depthAvailable(CHalvane& document, unsigned short depth) {
    return depth != 0 || document.GetLastDepth() != kLastDepth;
}

// The given depth, or the next one of the document when it is 0.
unsigned short takeDepth(CHalvane& document, unsigned short depth) {
    return depth != 0 ? depth : document.GetNextDepth();
}

// The shape's tag record with its body, at the given depth or the next one (0 for none); null
// when the body cannot be encoded or the depths are used up.
tag_data_s* makeShapeTag(CHalvane& document, SWFShape_s* shape, unsigned short* depth,
                         bool placed = true) {
    CSWFOutput out;
    if (!encodeShapeBody(shape, out))
        return nullptr;
    if (placed) {
        if (!depthAvailable(document, *depth))
            return nullptr;
        *depth = takeDepth(document, *depth);
    }
    tag_data_s* tag =
        CHalvane::AllocTag(static_cast<unsigned short>(shape->code), shape->id, *depth,
                           out.GetBuffer(), out.GetBufferSize(), 0, nullptr, 0);
    if (tag)
        tag->bitmapId1 = shape->bitmapId;
    return tag;
}

bool isDefinedAhead(const tag_data_s* tag) {
    return tag && (tag->apiFlags & tag_writer::kApiDefinedAhead);
}

// The definition of the id among a list of definitions. Those filed since the shape took its
// id stand at the end of the list, so the search stops at the first older one.
tag_data_s* findDefinitionIn(const CHalvane::TagVector& definitions, uint16_t id) {
    for (auto it = definitions.rbegin(); it != definitions.rend(); ++it) {
        tag_data_s* tag = *it;
        if (tag && tag->characterId == id)
            return tag;
        if (tag && tag->characterId != 0 && tag->characterId < id)
            return nullptr;
    }
    return nullptr;
}

// The definition of the id in the clip, or in the main movie when clip is null.
tag_data_s* findDefinition(CHalvane& document, sprite_tag_s* clip, uint16_t id) {
    return clip ? findDefinitionIn(*clip->defineList, id) : document.FindTag(id);
}

bool clipTakesTags(const sprite_tag_s* clip) {
    return !clip || (clip->displayList && clip->defineList);
}

// The write of a shape that was defined ahead: its definition takes the final body and the
// depth the placement goes to, and is no longer waiting for it.
bool completeDefinition(CHalvane& document, tag_data_s* tag, SWFShape_s* shape,
                        unsigned short* depth) {
    if (!depthAvailable(document, *depth) || !document.UpdateShapeTagData(tag, shape))
        return false;
    *depth = takeDepth(document, *depth);
    tag->depth = *depth;
    tag->bitmapId1 = shape->bitmapId;
    tag->apiFlags &= static_cast<uint8_t>(~tag_writer::kApiDefinedAhead);
    return true;
}

// A removal took the early definition that a button filed for the shape: the button shows the
// removed character, and a definition written now would follow it.
bool definitionWasRemoved(reserved_slots::ReservedSlots* slots, const tag_data_s* ahead,
                          const SWFShape_s* shape) {
    return !isDefinedAhead(ahead) && early_definitions::TakeRemoved(slots, shape->id);
}

// The shape's one definition: the early one a button asked for, finished, or a new record that
// file puts in place. False when neither can be made, or when a removal took the early one.
template <typename File>
bool defineWrittenShape(CHalvane& document, reserved_slots::ReservedSlots* slots, tag_data_s* ahead,
                        SWFShape_s* shape, unsigned short* depth, File file) {
    if (definitionWasRemoved(slots, ahead, shape))
        return false;
    if (isDefinedAhead(ahead))
        return completeDefinition(document, ahead, shape, depth);
    tag_data_s* tag = makeShapeTag(document, shape, depth);
    if (tag)
        file(tag);
    return tag != nullptr;
}

} // namespace

unsigned short CHalvane::WriteShapeToMovieClip(sprite_tag_s* clip, SWFShape_s* shape,
                                               unsigned char place, _VyMatrix* matrix,
                                               _VyCxform* colorTransform, char* name,
                                               SWFActionCompiledList_s* actions,
                                               unsigned short depth, int ratio, int clipDepth) {
    if (!isDrawable(shape))
        return 0;
    if (!clipTakesTags(clip)) {
        releaseShape(*this, shape);
        return 0;
    }
    // A clip files the definition in its definition list, which moves to the main movie ahead
    // of the sprite, and the placement in its timeline.
    auto file = [this, clip](tag_data_s* tag) {
        AddTagToList(clip, tag, GetTagCategory(static_cast<int16_t>(tag->code)));
    };
    if (!defineWrittenShape(*this, reservedMap, findDefinition(*this, clip, shape->id), shape,
                            &depth, file)) {
        releaseShape(*this, shape);
        return 0;
    }
    if (place)
        WritePlaceObjectTagToMovieClip(clip, shape->id, depth, 0, matrix, colorTransform, name,
                                       actions, nullptr, ratio, clipDepth);
    releaseShape(*this, shape);
    return depth;
}

unsigned short CHalvane::WriteShapeToMovieClip(TagVector* list, TagVector* defineList,
                                               SWFShape_s* shape, unsigned char place,
                                               _VyMatrix* matrix, _VyCxform* colorTransform,
                                               char* name, SWFActionCompiledList_s* actions,
                                               unsigned short depth, int ratio, int clipDepth) {
    if (!isDrawable(shape))
        return 0;
    // A button that showed the shape while it was drawn defined it early, in the definition
    // list, the main movie or a clip under construction.
    tag_data_s* ahead = defineList ? findDefinitionIn(*defineList, shape->id) : nullptr;
    if (!isDefinedAhead(ahead))
        ahead = FindTag(shape->id);
    for (auto clip = spriteList->begin(); !isDefinedAhead(ahead) && clip != spriteList->end();
         ++clip)
        ahead = findDefinitionIn(*(*clip)->defineList, shape->id);
    // A timeline list never holds a definition: without a definition list it goes to the
    // main movie, ahead of every placement that refers to it.
    auto file = [this, defineList](tag_data_s* tag) { fileDefinition(*this, defineList, tag); };
    if (!defineWrittenShape(*this, reservedMap, ahead, shape, &depth, file)) {
        releaseShape(*this, shape);
        return 0;
    }
    if (place)
        placeInLists(*this, list, defineList, shape->id, depth, matrix, colorTransform, name,
                     actions, ratio, clipDepth);
    releaseShape(*this, shape);
    return depth;
}

bool shape_builder::defineShapeAhead(CHalvane& document, sprite_tag_s* clip, SWFShape_s* shape) {
    if (!isDrawable(shape) || !clipTakesTags(clip))
        return false;
    if (findDefinition(document, clip, shape->id))
        return true;
    unsigned short unplaced = 0;
    tag_data_s* tag = makeShapeTag(document, shape, &unplaced, false);
    if (!tag)
        return false;
    tag->apiFlags |= tag_writer::kApiDefinedAhead;
    document.AddTagToList(clip, tag, CSWFInput::GetTagCategory(static_cast<int16_t>(tag->code)));
    return true;
}

unsigned short CHalvane::EndShape(SWFShape_s* shape, unsigned char place, _VyMatrix* matrix,
                                  _VyCxform* colorTransform, char* name,
                                  SWFActionCompiledList_s* actions, unsigned short depth, int ratio,
                                  int clipDepth) {
    return WriteShapeToMovieClip(static_cast<sprite_tag_s*>(nullptr), shape, place, matrix,
                                 colorTransform, name, actions, depth, ratio, clipDepth);
}

unsigned short CHalvane::WriteShape(SWFShape_s* shape, unsigned char place, _VyMatrix* matrix,
                                    _VyCxform* colorTransform, char* name,
                                    SWFActionCompiledList_s* actions, unsigned short depth,
                                    int ratio, int clipDepth) {
    return EndShape(shape, place, matrix, colorTransform, name, actions, depth, ratio, clipDepth);
}

unsigned short CHalvane::EndShapeToMovieClip(sprite_tag_s* clip, SWFShape_s* shape,
                                             unsigned char place, _VyMatrix* matrix,
                                             _VyCxform* colorTransform, char* name,
                                             SWFActionCompiledList_s* actions, unsigned short depth,
                                             int ratio, int clipDepth) {
    return WriteShapeToMovieClip(clip, shape, place, matrix, colorTransform, name, actions, depth,
                                 ratio, clipDepth);
}

// The body defines the tag's own character, whichever id the shape was started with, so that
// the record, its body and the placements of the id agree; the record takes the shape's code,
// which the body is written for.
unsigned int CHalvane::UpdateShapeTagData(tag_data_s* tag, SWFShape_s* shape) {
    if (!tag || !isShapeCode(tag->code) || !isDrawable(shape) || !isShapeCode(shape->code))
        return 0;
    SWFShape_s asTagged = *shape;
    asTagged.id = tag->characterId;
    CSWFOutput out;
    if (!encodeShapeBody(&asTagged, out))
        return 0;
    const unsigned int size = out.GetBufferSize();
    if (size != tag->length || !TagOwns(tag, kTagOwnsBody)) {
        // One zero byte past the body, as every record's body has.
        auto* body = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size) + 1, 1));
        if (!body)
            return 0;
        TagTakeBody(tag, body, size);
    }
    tag->code = static_cast<uint16_t>(shape->code);
    tag->longHeader = IsLongTag(tag->code, size);
    tag->headerSize = tag->longHeader ? 6 : 2;
    std::memcpy(tag->body, out.GetBuffer(), size);
    return size;
}
