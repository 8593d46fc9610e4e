// CFlashParser: PlaceObject, PlaceObject2 and PlaceObject3, read.

#include "records/parser_internal.h"
#include "records/placement_flags.h"

#include <cstdlib>

using namespace parser;
using namespace placement_flags;

namespace {

// Allocated zeroed on first use and kept on the tag, so later reads into the same tag reuse it; a
// failed allocation returns null.
_VyMatrix* placementMatrix(tag_data_s* tag) {
    if (!tag->matrix)
        tag->matrix = static_cast<_VyMatrix*>(std::calloc(1, sizeof(_VyMatrix)));
    return tag->matrix;
}

_VyCxform* placementColorTransform(tag_data_s* tag) {
    if (!tag->colorTransform)
        tag->colorTransform = static_cast<_VyCxform*>(std::calloc(1, sizeof(_VyCxform)));
    return tag->colorTransform;
}

} // namespace

void CFlashParser::ParsePlaceObject(tag_data_s* tag, int version, uint8_t remap) {
    if (!tag)
        return;
    // The scratch targets take the fields when an allocation fails, so the reader still moves past
    // them.
    _VyMatrix scratchMatrix;
    _VyCxform scratchCxform;
    if (version == 1) {
        TakeCharacterId(tag, remap);
        tag->depth = GetWord();
        _VyMatrix* matrix = placementMatrix(tag);
        GetMatrix(matrix ? matrix : &scratchMatrix);
        // A version 1 body has its color transform only when bytes remain after the matrix.
        if (GetRemainBytes() > 0) {
            _VyCxform* cxform = placementColorTransform(tag);
            GetCxform(cxform ? cxform : &scratchCxform, 0);
        }
        return;
    }

    // From version 2 on, the flag bytes come first, then the depth; each field below is read only
    // when its flag is set, in body order.
    const uint8_t flags = GetByte();
    tag->placeFlags = flags;
    if (version >= 3)
        tag->placeFlags2 = GetByte();
    tag->depth = GetWord();
    // PlaceObject3 names the class of the placed object ahead of the character id.
    const uint8_t flags2 = version >= 3 ? tag->placeFlags2 : 0;
    // The class name is read and discarded; it sits between the depth and the character id.
    if ((flags2 & kPlaceHasClassName) ||
        ((flags2 & kPlaceHasImage) && (flags & kPlaceHasCharacter)))
        GetString(nullptr);
    if (flags & kPlaceHasCharacter)
        TakeCharacterId(tag, remap);
    if (flags & kPlaceHasMatrix) {
        _VyMatrix* matrix = placementMatrix(tag);
        GetMatrix(matrix ? matrix : &scratchMatrix);
    }
    if (flags & kPlaceHasColorTransform) {
        _VyCxform* cxform = placementColorTransform(tag);
        GetCxform(cxform ? cxform : &scratchCxform, 1);
    }
    if (flags & kPlaceHasRatio)
        tag->ratio = GetWord();
    TagLendName(tag, (flags & kPlaceHasName) ? GetString(nullptr) : nullptr);
    // Clip actions are not read, so parsing stops after the clip depth.
    if (flags & kPlaceHasClipDepth)
        tag->clipDepth = GetWord();
}

// Reads a CXFORM at the current bit position, keeping nothing.
void CFlashParser::ParseCxForm(tag_data_s*, int withAlpha) {
    const bool hasAdd = GetBits(1) != 0;
    const bool hasMult = GetBits(1) != 0;
    const unsigned bits = GetBits(4);
    // Example: with alpha and both add and mult terms, 8 signed values of bits width are skipped;
    // without alpha and with add terms only, 3 are skipped.
    const int terms = (withAlpha ? 4 : 3) * ((hasAdd ? 1 : 0) + (hasMult ? 1 : 0));
    for (int i = 0; i < terms; ++i)
        GetSBits(bits);
}

void CFlashParser::ParseRemoveObject(tag_data_s* tag, uint16_t code, uint8_t remap) {
    if (!tag)
        return;
    // Only RemoveObject carries a character id; RemoveObject2 holds the depth alone.
    if (code == tag_code::RemoveObject)
        TakeCharacterId(tag, remap);
    tag->depth = GetWord();
}
