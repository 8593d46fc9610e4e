// Optimiser pass 2: ConstantPools become ActionUseGlobalConstants, Push constants their indexes.

#include "CActionOptimizer.h"

#include "actionscript/action_optimizer_constants.h"
#include "actionscript/action_optimizer_walk.h"
#include "records/action_codes.h"

#include <string_view>

using namespace action_optimizer;

namespace {

// The pool that a constant of the block names: the last ConstantPool before it in record
// order, so that a block that sets a second pool does not read the first one's strings for
// it. Constants before any pool index the strings of all pools in order. A pool's strings are
// a run of the block's pool strings.
struct PoolInForce {
    size_t first = 0;
    size_t count = 0;
    size_t nextFirst = 0;
    bool metPool = false;
};

// Writes Push items, opening a new Push record whenever the next item would carry the body
// past the u16 length: constants re-indexed into the movie table can grow by a byte each.
class PushWriter {
public:
    explicit PushWriter(CSWFInput& out) : out(out) { Open(); }
    void Item(const uint8_t* bytes, uint32_t size) {
        if (uint64_t(bodySize) + size > kMaxRecordBody) {
            Close();
            Open();
        }
        out.WriteBuffer(bytes, int(size));
        bodySize += size;
    }
    void Close() {
        uint8_t* buffer = out.getOutputBufferPtr()->data();
        WriteU16(buffer + recordStart + 1, static_cast<uint16_t>(bodySize));
    }

private:
    void Open() {
        recordStart = out.getOutputBufferSize();
        bodySize = 0;
        out.WriteUInt8(action_code::Push);
        out.WriteUInt16(0);
    }
    CSWFInput& out;
    uint32_t recordStart = 0;
    uint32_t bodySize = 0;
};

// A constant re-indexed into the movie table: the first index of its string as 0x08 and one
// byte below 256, as 0x09 and two bytes from 256 on; undefined (0x03) for a string the table
// lacks.
uint32_t rewriteConstant(const ConstantIndex& table, std::string_view text, uint8_t* item) {
    const int64_t index = table.Find(text);
    if (index < 0) {
        item[0] = kPushUndefined;
        return 1;
    }
    if (index < 256) {
        item[0] = kPushConstant8;
        item[1] = static_cast<uint8_t>(index);
        return 2;
    }
    item[0] = kPushConstant16;
    WriteU16(item + 1, static_cast<uint16_t>(index));
    return 3;
}

} // namespace

// Pass 2: every ConstantPool becomes ActionUseGlobalConstants and every constant of a Push
// names its string's place in the movie table instead of the block's pool.
void CActionOptimizer::ConvertConstant() {
    BeginConvert();
    BoundaryMap boundaries(branchTargets, &newPositions);
    const BlockView block = InputBlock(parser);
    PoolInForce pool;
    pool.count = poolStrings.size();
    auto poolString = [this, &pool](uint16_t index) -> std::string_view {
        return index < pool.count ? poolStrings[pool.first + index] : "";
    };
    WalkRecords(parser, boundaries, [&](const ActionRecord& record) {
        if (record.code == action_code::ConstantPool) {
            std::vector<char*> strings;
            AppendPoolStrings(block.data, record, &strings);
            pool.first = pool.nextFirst;
            pool.count = strings.size();
            pool.nextFirst += strings.size();
            parser.WriteUInt8(action_code::UseGlobalConstants);
            return record.end;
        }
        if (record.code != action_code::Push) {
            CopyRecord(parser, block, record);
            return record.end;
        }
        PushWriter push(parser);
        PushItemReader items(block.data + record.bodyStart, record.bodyLength);
        PushItem item;
        uint8_t rewritten[3];
        while (items.Next(&item)) {
            uint16_t index = 0;
            // An unknown type byte stands for no value, and so does an item that its Push's
            // end cuts short: both are dropped, so that every item written is whole and a run
            // of Pushes joined later reads item by item as before.
            if (!item.known || !item.complete)
                continue;
            if (ConstantValue(item, &index))
                push.Item(rewritten, rewriteConstant(*tableIndex, poolString(index), rewritten));
            else
                push.Item(item.payload - 1, item.payloadLength + 1);
        }
        push.Close();
        return record.end;
    });
    EndConvert();
}
