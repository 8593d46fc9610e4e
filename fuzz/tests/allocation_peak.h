#pragma once

#include <cstddef>
#include <functional>

// The most heap memory that a piece of work holds at once, counting each request as it is made
// (so that a request the allocator refuses still counts), above what was held before it began.
namespace tarvo::fuzz_test {

size_t peakHeapDuring(const std::function<void()>& work);

} // namespace tarvo::fuzz_test
