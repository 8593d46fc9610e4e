#pragma once

// Views of an action block and the walk over its action records used by every optimiser pass.

#include "CSWFInput.h"
#include "actionscript/action_optimizer_records.h"

#include <cstdint>

namespace action_optimizer {

// The block that the parser's input range covers.
struct BlockView {
    uint8_t* data;
    uint32_t length;
};

inline BlockView InputBlock(CSWFInput& parser) {
    uint8_t* start = parser.GetInputBufferStartPtr();
    return {start, static_cast<uint32_t>(parser.GetInputBufferEndPtr() - start)};
}

inline void CopyRecord(CSWFInput& out, const BlockView& block, const ActionRecord& record) {
    out.WriteBuffer(block.data + record.start, int(record.end - record.start));
}

// The record walk of the converting passes. handle(record) writes what the record becomes and
// returns where the walk goes on (past at least that record). Every record boundary, the
// block's start included, maps the targets that equal it to the output size there. A record
// that runs past the block's end ends the walk, and with it the pass's output.
template <typename Handler>
void WalkRecords(CSWFInput& parser, BoundaryMap& boundaries, Handler handle) {
    const BlockView block = InputBlock(parser);
    boundaries.Reached(0, 0);
    ActionRecord record;
    uint32_t position = 0;
    while (ReadActionRecord(block.data, block.length, position, &record)) {
        position = handle(record);
        boundaries.Reached(position, parser.getOutputBufferSize());
    }
}

} // namespace action_optimizer
