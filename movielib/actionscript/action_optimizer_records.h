#pragma once

// Action codes, action records and push-item reading shared by the optimiser passes.

#include <cstdint>
#include <string_view>
#include <vector>

#include "actionscript/action_push_type.h"
#include "records/action_codes.h"

// Action records as the optimiser's passes read them: a code byte; from 0x80 on a u16 length
// and that many body bytes. Positions are byte offsets from the start of the block.
namespace action_optimizer {

// Bit 7 of a Push item's type byte inside ActionPushGetMember: a GetMember followed.
constexpr uint8_t kFollowedByGetMember = 0x80;
constexpr uint32_t kMaxRecordBody = 0xFFFF;
// A branch target that is no record boundary of the block (or not yet found in the output).
constexpr uint32_t kUnknownPosition = 0xFFFFFFFF;

struct ActionRecord {
    uint32_t start = 0;
    uint8_t code = 0;
    uint32_t bodyStart = 0;
    uint32_t bodyLength = 0;
    uint32_t end = 0;
};

// Reads the record header at pos. False when no record starts there or it runs past length.
bool ReadActionRecord(const uint8_t* block, uint32_t length, uint32_t pos, ActionRecord* record);

// One Push item. An item whose payload runs past its Push's end is incomplete: its payload is
// what is left of the Push, and it is the Push's last item.
struct PushItem {
    uint8_t type = 0;
    const uint8_t* payload = nullptr;
    uint32_t payloadLength = 0;
    bool complete = true;
    bool known = true; // a type of SWF's Push, 0 to 9
};

// Reads the items of one Push body, never past its end.
class PushItemReader {
public:
    PushItemReader(const uint8_t* body, uint32_t length) : cursor(body), end(body + length) {}
    bool Next(PushItem* item);
    // Offset of the next item's type byte from the body's start.
    uint32_t Offset(const uint8_t* body) const { return uint32_t(cursor - body); }

private:
    const uint8_t* cursor;
    const uint8_t* end;
};

// The value of a constant item; false for any other item.
bool ConstantValue(const PushItem& item, uint16_t* value);

// Branch targets: the size and offset fields that point at other places of the block. Each
// counts a record's targets the same way when they are collected and when they are rewritten,
// so that the running index of the last pass stays in step with the first.
unsigned BranchTargetCount(const uint8_t* block, const ActionRecord& record);
// Appends the record's targets (kUnknownPosition for one outside 0 to 0xFFFFFFFE).
void AppendBranchTargets(const uint8_t* block, const ActionRecord& record,
                         std::vector<uint32_t>* targets);
// The code size of a function record: its last u16. False when its body has no room for it.
bool FunctionCodeSize(const uint8_t* block, const ActionRecord& record, uint16_t* codeSize);

// The strings of a ConstantPool record, in place in the block; a string that its record does
// not terminate, and every string after it, is left out.
void AppendPoolStrings(uint8_t* block, const ActionRecord& record, std::vector<char*>* strings);

uint16_t ReadU16(const uint8_t* at);
void WriteU16(uint8_t* at, uint16_t value);

// Maps the branch targets of a block to positions in a pass's output as the pass walks the
// block's record boundaries in increasing order. Built once per pass: the walk and the target
// queries cost a sorted step or a binary search, not a scan of every target.
class BoundaryMap {
public:
    BoundaryMap(const std::vector<uint32_t>& targets, std::vector<uint32_t>* newPositions);
    // The walk stands at a record boundary: every target equal to position is at outputSize.
    void Reached(uint32_t position, uint32_t outputSize);
    unsigned TargetsAt(uint32_t position) const;
    bool IsTarget(uint32_t position) const { return TargetsAt(position) != 0; }
    // How many targets lie strictly between from and to.
    unsigned TargetsBetween(uint32_t from, uint32_t to) const;

private:
    std::vector<uint32_t> order;  // target indices sorted by position
    std::vector<uint32_t> sorted; // their positions, in that order
    std::vector<uint32_t>* newPositions;
    size_t next = 0;
};

} // namespace action_optimizer
