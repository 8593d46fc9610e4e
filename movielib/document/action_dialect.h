#pragma once

// Action tags whose converted body the optimiser wrote in the action dialect of QXF devices.
// Those bodies refer to the document's constant table (tag 600) and mean nothing elsewhere.

#include "CHalvane.h"

namespace action_dialect {

// The mark of a device body is the one flag that releasing a converted body clears with it, so
// it can never outlive the body it describes: a text replacement made later is not mistaken
// for a device body.
constexpr uint8_t kDeviceActionBody = kTagConvertedClearMark;

inline bool HoldsDeviceBody(const tag_data_s* tag) {
    return tag->convertedBody && (tag->flags & kDeviceActionBody);
}

// An SWF write hides the device bodies, so that their tags write the loaded body; the restore
// step of every write shows them again. They stay in the document either way.
void SetDeviceBodiesWritten(CHalvane::TagVector* actions, bool written);

// Drops the device bodies, for a document whose table no longer fits the dialect.
void DropDeviceBodies(CHalvane::TagVector* actions);

// A tag 600 loaded with the movie gives way to the document's own for one write.
void SkipLoadedConstantTables(CHalvane::TagVector* tags);

} // namespace action_dialect
