#include "records/tag_codes.h"
#pragma once

// The clip actions of a loaded PlaceObject2 body in the form of another version: the event
// flags of CLIPACTIONS are 16 bits wide before SWF 6 and 32 bits from 6 on, so a body copied
// across that line is misread by the player.

#include <cstdint>

namespace clip_action_forms {

// Whether bodies written for fromVersion need a new form to be read at toVersion.
inline bool FormsDiffer(int fromVersion, int toVersion) {
    return (fromVersion >= 6) != (toVersion >= 6);
}

// The length of the PlaceObject2 body with its clip actions in toVersion's form; 0 when the
// body keeps its bytes: no clip actions, both versions on the same side of 6, or clip actions
// that cannot be read whole.
uint32_t ConvertedLength(const uint8_t* body, uint32_t length, int fromVersion, int toVersion);

// Writes that body (ConvertedLength bytes) to out and returns the address after it.
uint8_t* WriteConverted(const uint8_t* body, uint32_t length, int fromVersion, int toVersion,
                        uint8_t* out);

} // namespace clip_action_forms
