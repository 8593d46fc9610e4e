#pragma once

// The flag bytes that open a PlaceObject2 (26) or PlaceObject3 (70) body: which fields follow.

#include <cstdint>

namespace placement_flags {

enum PlaceFlag : uint8_t {
    kPlaceMove = 0x01,
    kPlaceHasCharacter = 0x02,
    kPlaceHasMatrix = 0x04,
    kPlaceHasColorTransform = 0x08,
    kPlaceHasRatio = 0x10,
    kPlaceHasName = 0x20,
    kPlaceHasClipDepth = 0x40,
    kPlaceHasClipActions = 0x80,
};

// The second flag byte of PlaceObject3.
enum PlaceFlag2 : uint8_t {
    kPlaceHasFilterList = 0x01,
    kPlaceHasBlendMode = 0x02,
    kPlaceHasCacheAsBitmap = 0x04,
    kPlaceHasClassName = 0x08,
    kPlaceHasImage = 0x10,
};

} // namespace placement_flags
