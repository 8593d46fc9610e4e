// Little-endian reads and writes of action records and their push items.

#include "actionscript/action_optimizer_records.h"
#include "records/action_codes.h"

#include <algorithm>
#include <cstring>

namespace action_optimizer {

// Reads the low byte first, so the bytes 0x34 0x12 give 0x1234.
uint16_t ReadU16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

// Stores the low byte first, the exact inverse of ReadU16.
void WriteU16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// Codes below FirstWithLength are one byte with an empty body. Any other code needs a 3-byte
// header: the code and a u16 body length. For example, a record at pos 10 with length field 5 has
// bodyStart 13 and end 18; a block of 17 bytes rejects it.
bool ReadActionRecord(const uint8_t* block, uint32_t length, uint32_t pos, ActionRecord* record) {
    if (pos >= length)
        return false;
    record->start = pos;
    record->code = block[pos];
    if (record->code < action_code::FirstWithLength) {
        record->bodyStart = record->end = pos + 1;
        record->bodyLength = 0;
        return true;
    }
    // The sum is taken in 64 bits so that a pos near 2^32 cannot wrap past the length check.
    if (uint64_t(pos) + 3 > length)
        return false;
    record->bodyStart = pos + 3;
    record->bodyLength = ReadU16(block + pos + 1);
    const uint64_t end = uint64_t(record->bodyStart) + record->bodyLength;
    if (end > length)
        return false;
    record->end = static_cast<uint32_t>(end);
    return true;
}

namespace {

// Payload bytes after the type byte; the string's length is found in the data.
uint32_t fixedPayloadSize(uint8_t type) {
    // Null, Undefined and unknown types carry no fixed payload and give 0. A String's size is
    // worked out by the caller.
    switch (type) {
    case kPushFloat:
    case kPushInteger:
        return 4;
    case kPushRegister:
    case kPushBoolean:
    case kPushConstant8:
        return 1;
    case kPushDouble:
        return 8;
    case kPushConstant16:
        return 2;
    default:
        return 0;
    }
}

} // namespace

// A String's size counts its terminating NUL. Without a NUL it becomes remaining + 1, which forces
// the item incomplete. For example, an Integer with only 2 bytes left gets complete false and
// payloadLength 2. The cursor then sits at end, so the next call returns false.
bool PushItemReader::Next(PushItem* item) {
    if (cursor >= end)
        return false;
    item->type = *cursor++;
    item->payload = cursor;
    item->known = item->type <= kPushConstant16;
    const uint32_t remaining = static_cast<uint32_t>(end - cursor);
    uint32_t size = fixedPayloadSize(item->type);
    if (item->type == kPushString) {
        const void* nul = std::memchr(cursor, 0, remaining);
        size = nul ? uint32_t(static_cast<const uint8_t*>(nul) - cursor) + 1 : remaining + 1;
    }
    item->complete = size <= remaining;
    item->payloadLength = item->complete ? size : remaining;
    cursor += item->payloadLength;
    return true;
}

// Incomplete items are refused because their payload may be shorter than the index.
bool ConstantValue(const PushItem& item, uint16_t* value) {
    if (!item.complete)
        return false;
    if (item.type == kPushConstant8)
        *value = item.payload[0];
    else if (item.type == kPushConstant16)
        *value = ReadU16(item.payload);
    else
        return false;
    return true;
}

namespace {

// The fields each branching record holds, from its body's start.
constexpr uint32_t kTryFieldsEnd = 7; // u8 flags, u16 try, u16 catch, u16 finally

// A negative sum, such as end 4 plus offset -10, maps to kUnknownPosition. So does one at or past
// 0xFFFFFFFF.
uint32_t toTarget(int64_t position) {
    return position < 0 || position >= kUnknownPosition ? kUnknownPosition
                                                        : static_cast<uint32_t>(position);
}

} // namespace

// The size is read from the body's last two bytes, so whatever precedes it in the body does not
// matter.
bool FunctionCodeSize(const uint8_t* block, const ActionRecord& record, uint16_t* codeSize) {
    if (record.bodyLength < 2)
        return false;
    *codeSize = ReadU16(block + record.end - 2);
    return true;
}

// A record whose body is too short to hold its fields counts 0 targets. AppendBranchTargets relies
// on this to read nothing from it.
unsigned BranchTargetCount(const uint8_t* block, const ActionRecord& record) {
    switch (record.code) {
    case action_code::DefineFunction:
    case action_code::DefineFunction2:
    case action_code::InitClassFunction:
        return record.bodyLength >= 2 ? 1 : 0;
    case action_code::Try:
        return record.bodyLength >= kTryFieldsEnd ? 3 : 0;
    case action_code::With:
    case action_code::Jump:
    case action_code::If:
        return record.bodyLength >= 2 ? 1 : 0;
    case action_code::InitClassPath: {
        // N path indices stand for the N - 1 guards whose If targets the record took over.
        const unsigned parts = record.bodyLength ? block[record.bodyStart] : 0;
        // Example: parts 3 needs a body of at least 9 bytes and gives 2.
        return parts >= 2 && record.bodyLength >= 2 * parts + 3 ? parts - 1 : 0;
    }
    default:
        return 0;
    }
}

// Every offset is relative to the record's end, and for Try each block follows the previous one.
// With end 20 and try, catch and finally sizes 5, 3 and 2, the targets are 25, 28 and 30.
void AppendBranchTargets(const uint8_t* block, const ActionRecord& record,
                         std::vector<uint32_t>* targets) {
    if (BranchTargetCount(block, record) == 0)
        return;
    const uint8_t* body = block + record.bodyStart;
    // Signed 64-bit arithmetic keeps negative Jump/If offsets and large sums from wrapping before
    // toTarget checks them.
    const int64_t end = record.end;
    switch (record.code) {
    case action_code::DefineFunction:
    case action_code::DefineFunction2: {
        uint16_t codeSize = 0;
        FunctionCodeSize(block, record, &codeSize);
        targets->push_back(toTarget(end + codeSize));
        break;
    }
    case action_code::Try: {
        const int64_t tryEnd = end + ReadU16(body + 1);
        const int64_t catchEnd = tryEnd + ReadU16(body + 3);
        targets->push_back(toTarget(tryEnd));
        targets->push_back(toTarget(catchEnd));
        targets->push_back(toTarget(catchEnd + ReadU16(body + 5)));
        break;
    }
    case action_code::With:
        targets->push_back(toTarget(end + ReadU16(body)));
        break;
    case action_code::Jump:
    case action_code::If:
        // The offset is signed: 0xFFFC becomes -4, giving end - 4.
        targets->push_back(toTarget(end + int16_t(ReadU16(body))));
        break;
    default:
        break;
    }
}

// The body holds a u16 count, then that many NUL-terminated strings. The pointers point into
// block, so they stay usable only while block does.
void AppendPoolStrings(uint8_t* block, const ActionRecord& record, std::vector<char*>* strings) {
    if (record.bodyLength < 2)
        return;
    uint8_t* cursor = block + record.bodyStart + 2;
    const uint8_t* end = block + record.end;
    for (unsigned count = ReadU16(block + record.bodyStart); count > 0; --count) {
        const void* nul = std::memchr(cursor, 0, size_t(end - cursor));
        if (!nul)
            return;
        strings->push_back(reinterpret_cast<char*>(cursor));
        cursor = static_cast<uint8_t*>(const_cast<void*>(nul)) + 1;
    }
}

// stable_sort keeps equal targets in index order, and order maps each sorted slot back to the
// caller's target index. newPositions must have a slot for every target index.
BoundaryMap::BoundaryMap(const std::vector<uint32_t>& targets, std::vector<uint32_t>* newPositions)
    : order(targets.size()), newPositions(newPositions) {
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&targets](uint32_t a, uint32_t b) { return targets[a] < targets[b]; });
    sorted.reserve(order.size());
    for (uint32_t index : order)
        sorted.push_back(targets[index]);
}

// next only moves forward, so successive positions must not decrease. With sorted {5, 8, 8, 12},
// Reached(8, 30) skips 5 and writes 30 for both 8s.
void BoundaryMap::Reached(uint32_t position, uint32_t outputSize) {
    // Targets passed over lie inside a record: they keep the unknown position.
    while (next < sorted.size() && sorted[next] < position)
        ++next;
    for (; next < sorted.size() && sorted[next] == position; ++next)
        (*newPositions)[order[next]] = outputSize;
}

// upper_bound leaves out from and lower_bound leaves out to. With {5, 8, 8, 12}, from 5 and to 12
// give 2; any to at or below from gives 0.
unsigned BoundaryMap::TargetsBetween(uint32_t from, uint32_t to) const {
    const auto first = std::upper_bound(sorted.begin(), sorted.end(), from);
    const auto last = std::lower_bound(first, sorted.end(), to);
    return unsigned(last - first);
}

unsigned BoundaryMap::TargetsAt(uint32_t position) const {
    // Unresolved targets share this value, so they must not count as a boundary there.
    if (position == kUnknownPosition)
        return 0;
    const auto [first, last] = std::equal_range(sorted.begin(), sorted.end(), position);
    return unsigned(last - first);
}

} // namespace action_optimizer
