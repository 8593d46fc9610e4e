// Optimiser pass 5: Push and GetMember runs folded into one ActionPushGetMember record.

#include "CActionOptimizer.h"

#include "actionscript/action_optimizer_walk.h"
#include "records/action_codes.h"

using namespace action_optimizer;

namespace {

// Offset of the last item's type byte in a Push body; false for a Push without items.
bool lastItemOffset(const BlockView& block, const ActionRecord& push, uint32_t* offset) {
    const uint8_t* body = block.data + push.bodyStart;
    PushItemReader items(body, push.bodyLength);
    PushItem item;
    bool any = false;
    for (uint32_t start = 0; items.Next(&item); start = items.Offset(body)) {
        *offset = start;
        any = true;
    }
    return any;
}

bool isCodeAt(const BlockView& block, uint32_t position, uint8_t code) {
    return position < block.length && block.data[position] == code;
}

// Folds the run of Push and GetMember records that starts with push into one
// ActionPushGetMember record; returns where the run ends. A run ends at a branch target, so
// that every target stays on a record boundary.
uint32_t writePushGetMember(CSWFInput& out, const BlockView& block, const BoundaryMap& boundaries,
                            ActionRecord push) {
    const uint32_t recordStart = out.getOutputBufferSize();
    out.WriteUInt8(action_code::PushGetMember);
    out.WriteUInt16(0);
    uint32_t itemBytes = 0;
    uint32_t position = push.start;
    for (;;) {
        uint32_t lastItem = 0;
        const bool hasItems = lastItemOffset(block, push, &lastItem);
        const uint32_t itemsStart = out.getOutputBufferSize();
        out.WriteBuffer(block.data + push.bodyStart, int(push.bodyLength));
        itemBytes += push.bodyLength;
        position = push.end;
        if (!hasItems || position >= block.length || boundaries.IsTarget(position))
            break;
        if (isCodeAt(block, position, action_code::GetMember)) {
            uint8_t* typeByte = out.getOutputBufferPtr()->data() + itemsStart + lastItem;
            *typeByte |= kFollowedByGetMember;
            ++position;
            if (position >= block.length || boundaries.IsTarget(position))
                break;
        }
        ActionRecord next;
        if (!ReadActionRecord(block.data, block.length, position, &next) ||
            next.code != action_code::Push ||
            uint64_t(itemBytes) + next.bodyLength >= kMaxRecordBody)
            break;
        push = next;
    }
    WriteU16(out.getOutputBufferPtr()->data() + recordStart + 1, static_cast<uint16_t>(itemBytes));
    return position;
}

} // namespace

// Pass 5: a Push followed by GetMember opens an ActionPushGetMember record that takes in the
// Pushes and GetMembers after it.
void CActionOptimizer::ConvertPush() {
    BeginConvert();
    BoundaryMap boundaries(branchTargets, &newPositions);
    const BlockView block = InputBlock(parser);
    WalkRecords(parser, boundaries, [&](const ActionRecord& record) {
        uint32_t lastItem = 0;
        if (record.code == action_code::Push &&
            isCodeAt(block, record.end, action_code::GetMember) &&
            lastItemOffset(block, record, &lastItem))
            return writePushGetMember(parser, block, boundaries, record);
        CopyRecord(parser, block, record);
        return record.end;
    });
    EndConvert();
}
