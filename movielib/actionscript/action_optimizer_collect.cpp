// Optimiser pass 1: collects the ConstantPool strings and branch targets of an action block.

#include "CActionOptimizer.h"

#include "actionscript/action_optimizer_walk.h"
#include "records/action_codes.h"

using namespace action_optimizer;

// Pass 1: the strings of the block's ConstantPools and, in record order, every place that a
// branch, a function body, a try block or a with block reaches. Writes nothing.
void CActionOptimizer::CollectInfos() {
    InitParser();
    poolStrings.clear();
    branchTargets.clear();
    const BlockView block = InputBlock(parser);
    ActionRecord record;
    for (uint32_t position = 0; ReadActionRecord(block.data, block.length, position, &record);
         position = record.end) {
        if (record.code == action_code::ConstantPool)
            AppendPoolStrings(block.data, record, &poolStrings);
        AppendBranchTargets(block.data, record, &branchTargets);
    }
    newPositions.assign(branchTargets.size(), kUnknownPosition);
}
