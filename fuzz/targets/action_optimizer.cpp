// The action optimiser on any action block against a movie-wide constant table chosen by the
// input. A block that reads as a well-formed SWF block must come out as a well-formed device
// block: every record and Push item inside the block, every branch on a record boundary and
// every constant inside the table.

#include "CActionOptimizer.h"
#include "actionscript/tests/action_optimizer_test_walker.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using tarvo::fuzz::InputCursor;

// Strings that the rewrite looks for by name, and fillers that push the input's own strings to
// indices of 256 and above (the two-byte constant form).
const char* const kClassNames[] = {"_global", "Object", "prototype"};
constexpr unsigned kFillerCount = 256;

// Byte 0: bit 0 puts the class names first, bit 1 the fillers; bit 2 runs the optimiser a second
// time on its own output. Byte 1: how many NUL-terminated table strings follow; the rest is the
// block.
struct Options {
    bool classNames;
    bool fillers;
    bool twice;
};

std::vector<std::string> readTable(InputCursor& input, const Options& options) {
    std::vector<std::string> table;
    if (options.classNames)
        table.assign(std::begin(kClassNames), std::end(kClassNames));
    if (options.fillers)
        for (unsigned i = 0; i < kFillerCount; ++i)
            table.push_back("filler" + std::to_string(i));
    for (unsigned count = input.byte(); count > 0 && input.size() > 0; --count) {
        const auto* start = reinterpret_cast<const char*>(input.data());
        const size_t length = strnlen(start, input.size());
        table.emplace_back(start, length);
        for (size_t i = 0; i <= length; ++i)
            input.byte();
    }
    return table;
}

optimizer_test::Bytes optimize(CActionOptimizer& optimizer, optimizer_test::Bytes block,
                               std::vector<char*>& table, bool* rewritten) {
    optimizer.init(block.data(), static_cast<unsigned>(block.size()), &table);
    *rewritten = optimizer.OptimizeActionScriptData() != 0;
    return {optimizer.actionData, optimizer.actionData + optimizer.actionLength};
}

} // namespace

int tarvo::fuzz::action_optimizer::fuzzOne(const uint8_t* data, size_t size) {
    InputCursor input(data, size);
    const uint8_t bits = input.byte();
    const Options options{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
    std::vector<std::string> strings = readTable(input, options);
    std::vector<char*> table;
    for (std::string& s : strings)
        table.push_back(s.data());
    const optimizer_test::Bytes block(input.data(), input.data() + input.size());

    CActionOptimizer optimizer;
    bool rewritten = false;
    const optimizer_test::Bytes result = optimize(optimizer, block, table, &rewritten);
    touch(optimizer.actionData, optimizer.actionLength + 1);
    const bool wellFormed = optimizer_test::ActionWalker(block, 0, true).check().empty();
    if (rewritten && wellFormed) {
        const std::string fault = optimizer_test::ActionWalker(result, table.size()).check();
        require(fault.empty(), ("a well-formed block was rewritten badly: " + fault).c_str());
    }
    if (options.twice)
        optimize(optimizer, result, table, &rewritten);
    return 0;
}
