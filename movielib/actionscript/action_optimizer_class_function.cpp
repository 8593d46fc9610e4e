// Optimiser pass 4: a function set as a member of register 2 becomes one ActionInitClassFunction.

#include "CActionOptimizer.h"

#include "actionscript/action_optimizer_walk.h"
#include "records/action_codes.h"

#include <functional>
#include <queue>

using namespace action_optimizer;

namespace {

// "register2.name = function (...) {...}": a Push of register 2 and the member name, an
// anonymous DefineFunction or DefineFunction2, its body, and the SetMember right after it.
struct ClassFunction {
    const uint8_t* name = nullptr; // the constant item of the member name
    uint32_t nameSize = 0;
    ActionRecord function;
    uint32_t setMember = 0; // position of the SetMember after the body
};

bool isMemberNamePush(const BlockView& block, const ActionRecord& push, ClassFunction* found) {
    const uint8_t* body = block.data + push.bodyStart;
    const bool oneByteIndex = push.bodyLength == 4 && body[2] == kPushConstant8;
    const bool twoByteIndex = push.bodyLength == 5 && body[2] == kPushConstant16;
    if (push.code != action_code::Push || !(oneByteIndex || twoByteIndex) ||
        body[0] != kPushRegister || body[1] != 2)
        return false;
    found->name = body + 2;
    found->nameSize = push.bodyLength - 2;
    return true;
}

// The record boundaries of the block, its end included. The pass walks exactly these: a fold
// goes on at its function's end and a dropped SetMember is a record of its own.
std::vector<bool> recordBoundariesOf(const BlockView& block) {
    std::vector<bool> boundaries(size_t(block.length) + 1, false);
    ActionRecord record;
    uint32_t position = 0;
    for (; ReadActionRecord(block.data, block.length, position, &record); position = record.end)
        boundaries[position] = true;
    boundaries[position] = true;
    return boundaries;
}

bool findClassFunction(const BlockView& block, const BoundaryMap& targets,
                       const std::vector<bool>& recordBoundaries, const ActionRecord& push,
                       ClassFunction* found) {
    if (!isMemberNamePush(block, push, found) || targets.IsTarget(push.end))
        return false;
    ActionRecord& function = found->function;
    if (!ReadActionRecord(block.data, block.length, push.end, &function))
        return false;
    // The name byte and the code size at least, and an empty name.
    if ((function.code != action_code::DefineFunction &&
         function.code != action_code::DefineFunction2) ||
        function.bodyLength < 3 || block.data[function.bodyStart] != 0)
        return false;
    // The device record must describe the function header within its own u16 length.
    if (uint64_t(found->nameSize) + function.bodyLength > kMaxRecordBody)
        return false;
    uint16_t codeSize = 0;
    FunctionCodeSize(block.data, function, &codeSize);
    const uint64_t bodyEnd = uint64_t(function.end) + codeSize;
    if (bodyEnd >= block.length || block.data[bodyEnd] != action_code::SetMember ||
        targets.TargetsAt(static_cast<uint32_t>(bodyEnd)) != 1)
        return false;
    // A body that ends inside a record has no SetMember to drop there.
    if (!recordBoundaries[bodyEnd])
        return false;
    found->setMember = static_cast<uint32_t>(bodyEnd);
    return true;
}

void writeInitClassFunction(CSWFInput& out, const BlockView& block, const ClassFunction& found) {
    const ActionRecord& function = found.function;
    // The header after the empty name: from the parameter count to the code size.
    const uint32_t headerSize = function.bodyLength - 1;
    out.WriteUInt8(action_code::InitClassFunction);
    out.WriteUInt16(static_cast<uint16_t>(found.nameSize + 1 + headerSize));
    out.WriteBuffer(found.name, int(found.nameSize));
    out.WriteUInt8(function.code == action_code::DefineFunction2 ? 1 : 0);
    out.WriteBuffer(block.data + function.bodyStart + 1, int(headerSize));
}

} // namespace

// Pass 4: an anonymous function assigned to a member of register 2 becomes one
// ActionInitClassFunction record before its body; the SetMember after the body goes. The
// places of those SetMembers are kept aside rather than marked in the block, so that no byte
// of the block, a real action or a byte inside another record, is taken for one.
void CActionOptimizer::ConvertInitClassFunction() {
    BeginConvert();
    BoundaryMap boundaries(branchTargets, &newPositions);
    const BlockView block = InputBlock(parser);
    const std::vector<bool> recordBoundaries = recordBoundariesOf(block);
    std::priority_queue<uint32_t, std::vector<uint32_t>, std::greater<uint32_t>> foldedSetMembers;
    WalkRecords(parser, boundaries, [&](const ActionRecord& record) {
        // Every folded body ends on a record boundary, so the walk meets each kept place.
        if (!foldedSetMembers.empty() && foldedSetMembers.top() == record.start) {
            foldedSetMembers.pop();
            return record.end;
        }
        ClassFunction found;
        if (findClassFunction(block, boundaries, recordBoundaries, record, &found)) {
            writeInitClassFunction(parser, block, found);
            foldedSetMembers.push(found.setMember);
            return found.function.end;
        }
        CopyRecord(parser, block, record);
        return record.end;
    });
    EndConvert();
}
