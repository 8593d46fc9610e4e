#pragma once

// The movie-wide constant table keeps each ConstantPool string once, in order of first
// appearance. Loads meet thousands of pool strings, so the table is looked up through a hash
// index of its strings instead of being scanned for each one. The index lives beside the
// document, whose data members are binary interface, from the first string added until the
// document is destroyed.

#include <cstddef>
#include <vector>

namespace constant_table {

// Appends a copy of the text (length bytes, no NUL inside) unless the table holds it.
void AddString(std::vector<char*>& table, const char* text, size_t length);

// Drops the index of a table whose strings are about to be freed.
void ForgetTable(const std::vector<char*>& table);

} // namespace constant_table
