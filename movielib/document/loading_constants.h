#pragma once

// The movie-wide constant table keeps each ConstantPool string once, in order of first
// appearance. Loads meet thousands of pool strings, so the table is looked up through a hash
// index of its strings instead of being scanned for each one. The index lives in the document's
// reserved slot map from the first string added until the document is destroyed.

#include "reserved_slots.h"

#include <cstddef>
#include <vector>

namespace constant_table {

using reserved_slots::ReservedSlots;

// Appends a copy of the text (length bytes, no NUL inside) unless the table holds it.
void AddString(ReservedSlots* slots, std::vector<char*>& table, const char* text, size_t length);

// Drops the index of a table whose strings are about to be freed.
void ForgetTable(ReservedSlots* slots);

} // namespace constant_table
