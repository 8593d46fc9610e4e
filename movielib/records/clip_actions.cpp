// CSWFOutput: CLIPACTIONS of a placed sprite, written.

#include "CSWFOutput.h"
#include "SWFPlacementRecords.h"

// CLIPACTIONS of a placed sprite. Before SWF 6 the event flags are 16 bits wide, from 6 on 32.

namespace {

constexpr uint32_t kClipEventKeyPress = 0x20000;

bool wideEventFlags(int version) {
    return version >= 6;
}

void writeEventFlags(CSWFOutput& out, uint32_t flags, int version) {
    if (wideEventFlags(version))
        out.WriteUInt32(flags);
    else
        out.WriteUInt16(static_cast<uint16_t>(flags));
}

} // namespace

// One CLIPACTIONRECORD. A key-press handler carries the key code ahead of its actions, and its
// record size counts that byte.
uint8_t CSWFOutput::WriteAction(SWFASCodeItem_s* item, uint8_t version) {
    writeEventFlags(*this, item->eventFlags, version);
    if (wideEventFlags(version) && (item->eventFlags & kClipEventKeyPress)) {
        WriteUInt32(item->codeSize + 1);
        WriteUInt8(0);
    } else {
        WriteUInt32(item->codeSize);
    }
    WriteBuffer(item->code, static_cast<int>(item->codeSize));
    return 1;
}

unsigned CSWFOutput::WriteActions(SWFActionCompiledList_s* actions, int version) {
    if (!HasClipActions(actions))
        return 0;
    WriteUInt16(0);
    writeEventFlags(*this, actions->allEventFlags, version);
    for (SWFASCodeItem_s* item : *actions->items) {
        if (item)
            WriteAction(item, static_cast<uint8_t>(version));
    }
    writeEventFlags(*this, 0, version);
    return 1;
}

bool CSWFOutput::HasClipActions(const SWFActionCompiledList_s* actions) {
    return actions && actions->items && !actions->items->empty();
}
