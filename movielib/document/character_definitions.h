#pragma once

// Which tags define the character their id names, and after which tag the writer writes a
// character's export and class names.

#include "CSWFInput.h"
#include "SWFTagData.h"
#include "records/tag_codes.h"

#include <cstdint>

namespace character_definition {

// Tags that carry the id of a character another tag defines and add to it (its font
// information, button colours, alignment zones or scaling grid).
inline bool AddsToCharacter(uint16_t code) {
    switch (code) {
    case tag_code::DefineFontInfo:
    case tag_code::DefineButtonCxform:
    case tag_code::DefineFontInfo2:
    case tag_code::DefineFontAlignZones:
    case tag_code::DefineScalingGrid:
        return true;
    default:
        return false;
    }
}

// The tag after which the writer writes the names of the character it defines: one tag per
// character, so that each name is written once.
inline bool IsNamedAfter(const tag_data_s* tag) {
    return tag->characterId > 0 && CSWFInput::IsDefineTag(static_cast<int16_t>(tag->code)) &&
           !AddsToCharacter(tag->code);
}

// Whether the tag defines the character of its id, so that the id map names it. Placements,
// init actions, sound starts and the tags that add to a character only refer to the id.
inline bool DefinesCharacter(const tag_data_s* tag) {
    switch (tag->code) {
    case tag_code::DefineBinaryData:
    case tag_code::DefineBitsJPEG4:
    case tag_code::DefineFont4:
    case tag_code::DeviceLossyImage2:
        return tag->characterId > 0;
    default:
        return IsNamedAfter(tag);
    }
}

} // namespace character_definition
