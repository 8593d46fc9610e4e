#pragma once

// Names the row of a case table that a failure comes from, for SCOPED_TRACE in table loops whose
// rows carry no name of their own.

#include <iterator>
#include <string>

namespace tarvo::test {

// "row 2" for the third row of table; row is an element of table, as a range-for gives it.
template <typename Table, typename Row>
std::string rowOf(const Table& table, const Row& row) {
    return "row " + std::to_string(&row - &*std::begin(table));
}

} // namespace tarvo::test
