// Optimiser pass 3: the package guards of a class definition become one ActionInitClassPath.

#include "CActionOptimizer.h"

#include "actionscript/action_optimizer_constants.h"
#include "actionscript/action_optimizer_walk.h"
#include "records/action_codes.h"

#include <cstring>

using namespace action_optimizer;

namespace {

// N is one byte in the device record.
constexpr size_t kMaxPathParts = 255;

// Matches the package guards that an ActionScript 2 class definition opens with:
//   if (!_global.a) _global.a = new Object();   ...   if (!_global.a.b.C) _global.a.b.C = ...
// Constants are those of the movie table, as the previous pass left them.
class ClassPathMatcher {
public:
    ClassPathMatcher(const BlockView& block, const ConstantIndex& table)
        : block(block), table(table) {}

    // Whether the record at start is a Push that opens an attempt: a first item naming
    // "_global", then GetVariable.
    bool OpensAttempt(const ActionRecord& push, uint16_t* global) const {
        if (push.code != action_code::Push)
            return false;
        PushItemReader items(block.data + push.bodyStart, push.bodyLength);
        PushItem item;
        uint32_t position = push.end;
        return items.Next(&item) && ConstantValue(item, global) &&
               table.Names(*global, "_global") && Code(&position, action_code::GetVariable);
    }

    // On success path holds "_global", the packages and the class, and *end is where the
    // construct ends.
    bool Match(uint32_t start, std::vector<uint16_t>* path, uint32_t* end) const {
        uint32_t position = start;
        for (;;) {
            if (!Prefix(&position, *path, path->size()) || !Guard(&position, path))
                return false;
            const size_t parts = path->size();
            uint16_t first = 0;
            uint32_t afterFirst = position;
            if (!ConstantPush(&afterFirst, &first))
                return false;
            if (first == (*path)[0]) {
                if (!Prefix(&position, *path, parts - 1))
                    return false;
            } else {
                switch (ThroughPackageVariable(&position, *path)) {
                case Reached::Mismatch:
                    return false;
                case Reached::Constructor:
                    *end = position;
                    return true;
                case Reached::LastPart:
                    break;
                }
            }
            if (ConstantPushOf(&position, (*path)[parts - 1])) {
                *end = position;
                return true;
            }
            if (!NewPackage(&position, (*path)[parts - 1]))
                return false;
        }
    }

private:
    bool Record(uint32_t position, ActionRecord* record) const {
        return ReadActionRecord(block.data, block.length, position, record);
    }

    bool Code(uint32_t* position, uint8_t code) const {
        ActionRecord record;
        if (!Record(*position, &record) || record.code != code)
            return false;
        *position = record.end;
        return true;
    }

    // A Push of one constant item and nothing else.
    bool ConstantPush(uint32_t* position, uint16_t* value) const {
        ActionRecord record;
        if (!Record(*position, &record) || record.code != action_code::Push)
            return false;
        const uint8_t* body = block.data + record.bodyStart;
        if (record.bodyLength == 2 && body[0] == kPushConstant8)
            *value = body[1];
        else if (record.bodyLength == 3 && body[0] == kPushConstant16)
            *value = ReadU16(body + 1);
        else
            return false;
        *position = record.end;
        return true;
    }

    bool ConstantPushOf(uint32_t* position, uint16_t expected) const {
        uint32_t next = *position;
        uint16_t value = 0;
        if (!ConstantPush(&next, &value) || value != expected)
            return false;
        *position = next;
        return true;
    }

    // The first count parts of the path as pushed and fetched: _global by GetVariable, each
    // further part by GetMember.
    bool Prefix(uint32_t* position, const std::vector<uint16_t>& path, size_t count) const {
        for (size_t i = 0; i < count; ++i)
            if (!ConstantPushOf(position, path[i]) ||
                !Code(position, i == 0 ? action_code::GetVariable : action_code::GetMember))
                return false;
        return true;
    }

    // "!!prefix.name" and the If that skips the package's creation; the name joins the path.
    bool Guard(uint32_t* position, std::vector<uint16_t>* path) const {
        uint16_t name = 0;
        if (path->size() == kMaxPathParts || !ConstantPush(position, &name) ||
            !Code(position, action_code::GetMember) || !Code(position, action_code::Not) ||
            !Code(position, action_code::Not))
            return false;
        ActionRecord branch;
        if (!Record(*position, &branch) || branch.code != action_code::If || branch.bodyLength != 2)
            return false;
        *position = branch.end;
        path->push_back(name);
        return true;
    }

    enum class Reached { Mismatch, Constructor, LastPart };

    // The path without _global, reached through the variable of the first package: at the
    // class's DefineFunction2 (position on that function) or past its last part.
    Reached ThroughPackageVariable(uint32_t* position, const std::vector<uint16_t>& path) const {
        const size_t parts = path.size();
        for (size_t k = 1; k < parts; ++k) {
            if (!ConstantPushOf(position, path[k]))
                return Reached::Mismatch;
            uint32_t next = *position;
            if (k == parts - 1 && Code(&next, action_code::DefineFunction2))
                return Reached::Constructor;
            if (!Code(position, k == 1 ? action_code::GetVariable : action_code::GetMember))
                return Reached::Mismatch;
        }
        return Reached::LastPart;
    }

    // "prefix.name = new Object()": Push name, 0.0 and "Object", NewObject, SetMember, Pop.
    bool NewPackage(uint32_t* position, uint16_t name) const {
        ActionRecord push;
        if (!Record(*position, &push) || push.code != action_code::Push || push.bodyLength < 13 ||
            push.bodyLength > 15)
            return false;
        PushItemReader items(block.data + push.bodyStart, push.bodyLength);
        PushItem item;
        uint16_t value = 0;
        static const uint8_t zeroDouble[8] = {};
        if (!items.Next(&item) || !ConstantValue(item, &value) || value != name)
            return false;
        if (!items.Next(&item) || item.type != kPushDouble || !item.complete ||
            std::memcmp(item.payload, zeroDouble, sizeof zeroDouble) != 0)
            return false;
        if (!items.Next(&item) || !ConstantValue(item, &value) || !table.Names(value, "Object") ||
            items.Next(&item))
            return false;
        *position = push.end;
        return Code(position, action_code::NewObject) && Code(position, action_code::SetMember) &&
               Code(position, action_code::Pop);
    }

    BlockView block;
    const ConstantIndex& table;
};

// ActionInitClassPath with a zero distance; the last pass sets it.
void writeInitClassPath(CSWFInput& out, const std::vector<uint16_t>& path) {
    out.WriteUInt8(action_code::InitClassPath);
    out.WriteUInt16(static_cast<uint16_t>(2 * path.size() + 3));
    out.WriteUInt8(static_cast<uint8_t>(path.size()));
    for (uint16_t part : path)
        out.WriteUInt16(part);
    out.WriteUInt16(0);
}

// Only the guards' own Ifs may branch into the guards: they go with the fold, while a branch
// from elsewhere would be left pointing into a record that no longer exists. The guards' Ifs
// are the guardCount targets from firstIf on, in the order the first pass collected them.
bool onlyGuardsBranchInside(const BoundaryMap& boundaries, const std::vector<uint32_t>& targets,
                            size_t firstIf, size_t guardCount, uint32_t start, uint32_t end) {
    unsigned own = 0;
    for (size_t i = firstIf; i < firstIf + guardCount && i < targets.size(); ++i)
        own += targets[i] > start && targets[i] < end;
    return boundaries.TargetsBetween(start, end) == own;
}

} // namespace

// Pass 3: the package guards of a class definition become one ActionInitClassPath record.
void CActionOptimizer::ConvertInitClassPath() {
    BeginConvert();
    BoundaryMap boundaries(branchTargets, &newPositions);
    const BlockView block = InputBlock(parser);
    const ClassPathMatcher matcher(block, *tableIndex);
    std::vector<uint16_t> path;
    size_t targetIndex = 0;
    WalkRecords(parser, boundaries, [&](const ActionRecord& record) {
        uint16_t global = 0;
        uint32_t constructEnd = 0;
        if (matcher.OpensAttempt(record, &global)) {
            path.assign(1, global);
            if (matcher.Match(record.start, &path, &constructEnd) &&
                onlyGuardsBranchInside(boundaries, branchTargets, targetIndex, path.size() - 1,
                                       record.start, constructEnd)) {
                writeInitClassPath(parser, path);
                targetIndex += path.size() - 1;
                return constructEnd;
            }
        }
        CopyRecord(parser, block, record);
        targetIndex += BranchTargetCount(block.data, record);
        return record.end;
    });
    EndConvert();
}
