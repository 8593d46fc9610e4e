// Optimiser pass 6: size and offset fields set from the targets' positions in the rewritten block.

#include "CActionOptimizer.h"

#include "actionscript/action_optimizer_walk.h"
#include "records/action_codes.h"

using namespace action_optimizer;

namespace {

// Takes the branch targets in record order, as the first pass collected them.
class TargetQueue {
public:
    explicit TargetQueue(const std::vector<uint32_t>& targets) : targets(targets) {}
    uint32_t Take() { return next < targets.size() ? targets[next++] : kUnknownPosition; }

private:
    const std::vector<uint32_t>& targets;
    size_t next = 0;
};

// Writes target - from into the u16 at field (modulo 65536). A target that is no record
// boundary leaves the field as it was.
void setDistance(uint8_t* field, uint32_t target, uint32_t from) {
    if (target != kUnknownPosition)
        WriteU16(field, static_cast<uint16_t>(target - from));
}

void rewriteTry(uint8_t* body, uint32_t end, TargetQueue& targets) {
    const uint32_t tryEnd = targets.Take();
    const uint32_t catchEnd = targets.Take();
    const uint32_t finallyEnd = targets.Take();
    setDistance(body + 1, tryEnd, end);
    if (tryEnd != kUnknownPosition)
        setDistance(body + 3, catchEnd, tryEnd);
    if (catchEnd != kUnknownPosition)
        setDistance(body + 5, finallyEnd, catchEnd);
}

void rewriteFields(uint8_t* record, const ActionRecord& header, unsigned count,
                   TargetQueue& targets) {
    uint8_t* body = record + (header.bodyStart - header.start);
    uint8_t* end = record + (header.end - header.start);
    switch (header.code) {
    case action_code::DefineFunction:
    case action_code::DefineFunction2:
    case action_code::InitClassFunction:
        setDistance(end - 2, targets.Take(), header.end);
        break;
    case action_code::Try:
        rewriteTry(body, header.end, targets);
        break;
    case action_code::With:
    case action_code::Jump:
    case action_code::If:
        setDistance(body, targets.Take(), header.end);
        break;
    case action_code::InitClassPath:
        // The inner guards' targets went with the guards; the last guard's is the distance.
        for (unsigned inner = 1; inner < count; ++inner)
            targets.Take();
        setDistance(end - 2, targets.Take(), header.end);
        break;
    default:
        break;
    }
}

} // namespace

// Pass 6: every size and offset field is set from the positions the targets have in this
// block.
void CActionOptimizer::UpdateJumpLabels() {
    BeginConvert();
    BoundaryMap boundaries(branchTargets, &newPositions);
    const BlockView block = InputBlock(parser);
    TargetQueue targets(branchTargets);
    WalkRecords(parser, boundaries, [&](const ActionRecord& record) {
        const uint32_t recordStart = parser.getOutputBufferSize();
        CopyRecord(parser, block, record);
        const unsigned count = BranchTargetCount(block.data, record);
        if (count)
            rewriteFields(parser.getOutputBufferPtr()->data() + recordStart, record, count,
                          targets);
        return record.end;
    });
    EndConvert();
}
