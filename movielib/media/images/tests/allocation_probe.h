#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

// Measures the largest single heap request that a piece of code makes, so that tests can show
// that untrusted header fields do not drive allocations.
namespace lossy_test {

// False when this build cannot observe allocations.
bool allocationsObservable();
size_t largestAllocationDuring(const std::function<void()>& work);

// A blob that a decoder refuses at its header: Decoded, made from the blob, holds no result and
// no planes, and nothing near the size that the header declares is allocated.
template <typename Decoded>
testing::AssertionResult refusedAtTheHeader(const std::vector<uint8_t>& blob) {
    constexpr size_t kHeaderWork = 4096;
    uint8_t result = 1;
    bool noPlanes = false;
    const size_t largest = largestAllocationDuring([&] {
        Decoded decoded(blob);
        result = decoded.result;
        noPlanes = decoded.noPlanes();
    });
    if (result != 0 || !noPlanes)
        return testing::AssertionFailure() << "decoded: result " << int{result};
    if (allocationsObservable() && largest >= kHeaderWork)
        return testing::AssertionFailure() << "refused after allocating " << largest << " bytes";
    return testing::AssertionSuccess();
}

} // namespace lossy_test
