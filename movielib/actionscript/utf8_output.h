#pragma once

// Output helpers of the CxUTF8 conversions: optional stores and terminated copies.

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

// What the CxUTF8 conversions share: out pointers that the caller may leave null, and the
// copying of a result into the malloc block that the caller frees.
namespace halvane::utf8 {

template <typename T> void store(T* where, T value) {
    if (where != nullptr)
        *where = value;
}

// A zeroed block of count units and a terminator holding a copy of units; null when the count
// does not fit the int that reports it or no memory can be had.
template <typename Unit> Unit* terminatedCopy(const Unit* units, size_t count) {
    if (count > static_cast<size_t>(INT_MAX))
        return nullptr;
    Unit* block = static_cast<Unit*>(std::calloc(count + 1, sizeof(Unit)));
    if (block != nullptr && count > 0)
        std::memcpy(block, units, count * sizeof(Unit));
    return block;
}

} // namespace halvane::utf8
