#pragma once

// Index from constant-pool string to its first position, built once per pool table.

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace action_optimizer {

// The movie-wide constant table as the optimiser looks it up: where each string first stands,
// found in one hash look-up rather than a scan of the table per constant. It is built for one
// table of a given size and views that table's strings, which must not change meanwhile.
class ConstantIndex {
public:
    ConstantIndex(const std::vector<char*>* table);
    bool IsBuiltFor(const std::vector<char*>* table) const {
        return table == source && table->size() == count;
    }
    // The first index of text, or -1 when the table does not hold it.
    int64_t Find(std::string_view text) const;
    // Whether the string at index equals text.
    bool Names(uint32_t index, std::string_view text) const;

private:
    const std::vector<char*>* source;
    size_t count;
    std::unordered_map<std::string_view, uint32_t> firstIndex;
};

} // namespace action_optimizer
