// Index from constant-pool string to its first position, built once per pool table.

#include "actionscript/action_optimizer_constants.h"

namespace action_optimizer {

ConstantIndex::ConstantIndex(const std::vector<char*>* table)
    : source(table), count(table->size()) {
    firstIndex.reserve(count);
    for (size_t i = 0; i < count; ++i)
        if ((*table)[i])
            firstIndex.emplace((*table)[i], static_cast<uint32_t>(i));
}

int64_t ConstantIndex::Find(std::string_view text) const {
    const auto found = firstIndex.find(text);
    return found == firstIndex.end() ? -1 : int64_t(found->second);
}

bool ConstantIndex::Names(uint32_t index, std::string_view text) const {
    return index < count && (*source)[index] && text == (*source)[index];
}

} // namespace action_optimizer
