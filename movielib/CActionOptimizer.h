#pragma once

// CActionOptimizer: rewrites SWF action blocks into the action dialect of QXF devices.

#include "CSWFInput.h"
#include "HalvaneExport.h"

#include <vector>

namespace action_optimizer {
class ConstantIndex;
}

// Rewrites one SWF action block (a DoAction body, or a DoInitAction body after its sprite id)
// into the action dialect of QXF devices. The block's own ConstantPool gives way to the
// movie-wide constant table (device tag 600), the _global package guards of an ActionScript 2
// class definition fold into one record, an anonymous function assigned to a member of
// register 2 folds into one record, runs of Push and GetMember fold into one record, and every
// branch offset and function, try and with size is recomputed.
//
// Device action codes (multi-byte fields little-endian):
//   0x71 ActionUseGlobalConstants: one byte, no length field; stands where the ConstantPool
//        stood, and every constant index of the block then names a string of the movie table.
//   0xF1 ActionPushGetMember: u16 length, then Push items; bit 7 of an item's type byte means
//        a GetMember followed the Push that ended with that item.
//   0xF2 ActionInitClassPath: u16 length 2N + 3, u8 N, N u16 table indices ("_global", the
//        packages, the class name last), u16 distance from the record's end to where the last
//        guard's If jumped.
//   0xF4 ActionInitClassFunction: u16 length, the member name as a constant item (0x08 and a
//        u8 index or 0x09 and a u16 index), u8 kind (1 from DefineFunction2, 0 from
//        DefineFunction), then the function header after its empty name; its last u16 is the
//        size of the body that follows the record.
//
// One optimiser serves one run over the action tags of one output: init loads each block and
// OptimizeActionScriptData transforms it in place. The constant table is borrowed and must not
// change while the optimiser lives.
class HALVANE_API CActionOptimizer {
public:
    // The most strings the movie table may hold: its count field and the dialect's indices are
    // 16 bits wide.
    static constexpr unsigned int kMaxConstantCount = 65535;

    CActionOptimizer();
    CActionOptimizer(const CActionOptimizer& other);
    CActionOptimizer& operator=(const CActionOptimizer& other);
    ~CActionOptimizer();

    // Replaces the working block by a copy of length bytes of actions and borrows the table.
    void init(unsigned char* actions, unsigned int length, std::vector<char*>* constantTable);

    // Runs the six passes; the result is left in actionData and actionLength. Returns 1 when
    // the block was rewritten, 0 when it was left as it was: no table, a table of more strings
    // than kMaxConstantCount, or a block already in the device dialect.
    unsigned char OptimizeActionScriptData();

    // The working block (the result after a run), followed by one zero byte that its length
    // does not count; owned.
    unsigned char* actionData;
    unsigned int actionLength;

private:
    void InitParser();
    void BeginConvert();
    void EndConvert();

    void CollectInfos();
    void ConvertConstant();
    void ConvertInitClassPath();
    void ConvertInitClassFunction();
    void ConvertPush();
    void UpdateJumpLabels();

    bool IsDeviceDialect();
    void ReleaseBlock();
    void CopyFrom(const CActionOptimizer& other);

    std::vector<char*>* constantTable;
    // Reads the working block and collects each pass's output in its own byte vector.
    CSWFInput parser;
    // Per branch target, in the order the first pass finds them: its position in the block.
    std::vector<unsigned int> branchTargets;
    // The same targets' positions in the running pass's output; kUnknownPosition until found.
    std::vector<unsigned int> newPositions;
    // The strings of the block's ConstantPool actions, in place in the block; valid until the
    // constants are converted.
    std::vector<char*> poolStrings;
    // Where each string of the borrowed table first stands, built once per table.
    action_optimizer::ConstantIndex* tableIndex;
};
