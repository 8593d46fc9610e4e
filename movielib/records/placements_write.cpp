// CSWFOutput: PlaceObject2 and PlaceObject3 bodies, written.

#include "CSWFOutput.h"
#include "SWFPlacementRecords.h"
#include "records/filter_ids.h"
#include "records/placement_flags.h"
#include "records/tag_codes.h"

// PlaceObject2 and PlaceObject3 bodies.

using namespace placement_flags;

namespace {

// Ratio and clip depth are written only when they are not -1; any other value is cast to 16 bits.
constexpr int kAbsent = -1; // ratio and clip depth that are not written
constexpr uint8_t kBitmapCacheOn = 1;

// The count covers the filters written: one of an id SWF does not define has no body to write.
void writeFilterArray(CSWFOutput& out, uint8_t count, SWFFilter_s* filters) {
    // The count byte covers only filters that IsKnown accepts, while WriteSWFFilter is still
    // called for each of the count entries. Example: three filters, one with an unknown id, give a
    // count of 2.
    uint8_t written = 0;
    for (uint8_t i = 0; i < count; ++i)
        written += filter_ids::IsKnown(&filters[i]) ? 1 : 0;
    out.WriteUInt8(written);
    for (uint8_t i = 0; i < count; ++i)
        out.WriteSWFFilter(&filters[i]);
}

} // namespace

uint8_t* CSWFOutput::WritePlaceObjectTag(uint16_t code, uint16_t characterId, uint16_t depth,
                                         _VyMatrix* matrix, _VyCxform* colorTransform, uint8_t move,
                                         char* name, SWFActionCompiledList_s* actions, int ratio,
                                         int clipDepth, uint8_t cacheAsBitmap, uint8_t hasBlendMode,
                                         uint8_t hasFilters, uint8_t filterCount,
                                         SWFFilter_s* filters, uint8_t blendMode) {
    // An action list without items would announce CLIPACTIONS that WriteActions leaves out.
    const bool withActions = HasClipActions(actions);
    // The flag bits follow placement_flags and must match the fields written below, field for
    // field and in order, for a reader to stay aligned.
    uint8_t flags = 0;
    if (withActions)
        flags |= kPlaceHasClipActions;
    if (clipDepth != kAbsent)
        flags |= kPlaceHasClipDepth;
    if (name)
        flags |= kPlaceHasName;
    if (ratio != kAbsent)
        flags |= kPlaceHasRatio;
    if (colorTransform)
        flags |= kPlaceHasColorTransform;
    if (matrix)
        flags |= kPlaceHasMatrix;
    // Character id 0 means no character, so neither the flag nor the id is written.
    if (characterId > 0)
        flags |= kPlaceHasCharacter;
    if (move)
        flags |= kPlaceMove;
    WriteUInt8(flags);

    // Only PlaceObject3 gets the second flag byte and the trailing filter, blend and cache fields;
    // any other code is written in the PlaceObject2 layout.
    const bool placeObject3 = code == tag_code::PlaceObject3;
    if (placeObject3) {
        // The class-name and image bits are never set, so the body has no class name ahead of the
        // character id.
        uint8_t flags2 = 0;
        if (cacheAsBitmap)
            flags2 |= kPlaceHasCacheAsBitmap;
        if (hasBlendMode)
            flags2 |= kPlaceHasBlendMode;
        if (hasFilters)
            flags2 |= kPlaceHasFilterList;
        WriteUInt8(flags2);
    }

    // Depth, character id, matrix, color transform, ratio, name and clip depth follow in the order
    // ParsePlaceObject reads them.
    WriteUInt16(depth);
    if (characterId > 0)
        WriteUInt16(characterId);
    if (matrix)
        WriteMatrix(matrix);
    if (colorTransform)
        WriteCXform(colorTransform, code);
    if (ratio != kAbsent)
        WriteUInt16(static_cast<uint16_t>(ratio));
    if (name)
        WriteString(name);
    if (clipDepth != kAbsent)
        WriteUInt16(static_cast<uint16_t>(clipDepth));

    if (placeObject3) {
        // A null filter array is written as a zero count.
        if (hasFilters)
            writeFilterArray(*this, filters ? filterCount : 0, filters);
        if (hasBlendMode)
            WriteUInt8(blendMode);
        // Players read a BitmapCache byte whenever the flag is set.
        if (cacheAsBitmap)
            WriteUInt8(kBitmapCacheOn);
    }

    // Clip actions come last and use the output version set on this object.
    if (withActions)
        WriteActions(actions, GetOutputVersion());
    return GetBuffer();
}

uint8_t* CSWFOutput::WritePlaceObjectTag(std::vector<unsigned char>* output, uint16_t code,
                                         uint16_t characterId, uint16_t depth, _VyMatrix* matrix,
                                         _VyCxform* colorTransform, uint8_t move, char* name,
                                         SWFActionCompiledList_s* actions, int ratio, int clipDepth,
                                         uint8_t cacheAsBitmap, uint8_t hasBlendMode,
                                         uint8_t hasFilters, uint8_t filterCount,
                                         SWFFilter_s* filters, uint8_t blendMode) {
    // The lent vector stays selected only for this call; the buffer pointer is taken before the
    // object's own buffer is selected again.
    setOutputBuffer(output);
    uint8_t* first = WritePlaceObjectTag(code, characterId, depth, matrix, colorTransform, move,
                                         name, actions, ratio, clipDepth, cacheAsBitmap,
                                         hasBlendMode, hasFilters, filterCount, filters, blendMode);
    setOutputBuffer(nullptr);
    return first;
}
