// CActionOptimizer's construction, input blocks, results and release.

#include "CActionOptimizer.h"

#include "actionscript/action_optimizer_constants.h"
#include "actionscript/action_optimizer_walk.h"
#include "records/action_codes.h"

#include <cstring>
#include <new>

using namespace action_optimizer;

namespace {

// A working block of length bytes and the zero byte after them; null when length is 0 or
// memory runs out.
unsigned char* newBlock(const unsigned char* bytes, unsigned int length) {
    if (!bytes || length == 0)
        return nullptr;
    auto* block = new (std::nothrow) unsigned char[size_t(length) + 1];
    if (!block)
        return nullptr;
    std::memcpy(block, bytes, length);
    block[length] = 0;
    return block;
}

} // namespace

CActionOptimizer::CActionOptimizer()
    : actionData(nullptr), actionLength(0), constantTable(nullptr), tableIndex(nullptr) {}

CActionOptimizer::CActionOptimizer(const CActionOptimizer& other)
    : actionData(nullptr), actionLength(0), constantTable(nullptr), tableIndex(nullptr) {
    CopyFrom(other);
}

CActionOptimizer& CActionOptimizer::operator=(const CActionOptimizer& other) {
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CActionOptimizer::~CActionOptimizer() {
    ReleaseBlock();
    delete tableIndex;
}

// A copy owns a block of its own; pool strings are moved to the same places in it.
void CActionOptimizer::CopyFrom(const CActionOptimizer& other) {
    ReleaseBlock();
    actionData = newBlock(other.actionData, other.actionLength);
    actionLength = actionData ? other.actionLength : 0;
    constantTable = other.constantTable;
    parser = other.parser;
    branchTargets = other.branchTargets;
    newPositions = other.newPositions;
    poolStrings.clear();
    if (actionData)
        for (char* text : other.poolStrings)
            poolStrings.push_back(reinterpret_cast<char*>(actionData) +
                                  (reinterpret_cast<unsigned char*>(text) - other.actionData));
    InitParser();
}

void CActionOptimizer::ReleaseBlock() {
    delete[] actionData;
    actionData = nullptr;
    actionLength = 0;
    parser.SetInputBufferPtr(nullptr, nullptr);
}

void CActionOptimizer::init(unsigned char* actions, unsigned int length,
                            std::vector<char*>* table) {
    ReleaseBlock();
    actionData = newBlock(actions, length);
    actionLength = actionData ? length : 0;
    constantTable = table;
    branchTargets.clear();
    newPositions.clear();
    poolStrings.clear();
}

unsigned char CActionOptimizer::OptimizeActionScriptData() {
    // Past 65535 strings the count of tag 600 and the 16-bit indices cannot name them all; the
    // block is not rewritten rather than pointed at strings the device never receives.
    if (!constantTable || constantTable->size() > kMaxConstantCount)
        return 0;
    InitParser();
    if (IsDeviceDialect())
        return 0;
    if (!tableIndex || !tableIndex->IsBuiltFor(constantTable)) {
        delete tableIndex;
        tableIndex = new ConstantIndex(constantTable);
    }
    CollectInfos();
    ConvertConstant();
    ConvertInitClassPath();
    ConvertInitClassFunction();
    ConvertPush();
    UpdateJumpLabels();
    return 1;
}

// A block that already holds device action codes came from QXF: its constants index the movie
// table already and it has no ConstantPool, so a second rewrite would lose every string.
bool CActionOptimizer::IsDeviceDialect() {
    ActionRecord record;
    for (uint32_t position = 0; ReadActionRecord(actionData, actionLength, position, &record);
         position = record.end) {
        switch (record.code) {
        case action_code::UseGlobalConstants:
        case action_code::PushGetMember:
        case action_code::InitClassPath:
        case action_code::InitClassFunction:
            return true;
        default:
            break;
        }
    }
    return false;
}

void CActionOptimizer::InitParser() {
    parser.ResetBuffer();
    parser.setOutputBuffer(nullptr);
    parser.SetInputBufferPtr(actionData, actionData ? actionData + actionLength : nullptr);
    parser.InitBits();
}

void CActionOptimizer::BeginConvert() {
    InitParser();
    newPositions.assign(newPositions.size(), kUnknownPosition);
}

void CActionOptimizer::EndConvert() {
    const unsigned int length = parser.getOutputBufferSize();
    unsigned char* result = newBlock(parser.GetBuffer(), length);
    delete[] actionData;
    actionData = result;
    actionLength = result ? length : 0;
    branchTargets = newPositions;
    InitParser();
}
