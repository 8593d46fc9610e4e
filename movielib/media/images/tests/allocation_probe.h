#pragma once

#include <cstddef>
#include <functional>

// Measures the largest single heap request that a piece of code makes, so that tests can show
// that untrusted header fields do not drive allocations.
namespace lossy_test {

// False when this build cannot observe allocations.
bool allocationsObservable();
size_t largestAllocationDuring(const std::function<void()>& work);

} // namespace lossy_test
