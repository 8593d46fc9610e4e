#pragma once

#include <cstdint>

// Makes one chosen malloc, calloc or realloc call of the test program return null, so that a test
// can walk every allocation failure of an operation. Only the C allocation functions are counted:
// operator new never fails here, because the library leaves std::bad_alloc to its callers.
namespace tarvo::test {

// Starts counting C allocation calls; the call numbered failingCall (from 1) returns null, and
// 0 fails none.
void armAllocationFailure(uint64_t failingCall);

struct AllocationCount {
    uint64_t calls = 0;
    bool failed = false;
};

// Stops counting; how many calls were made since arming, and whether one of them was refused.
AllocationCount disarmAllocationFailure();

} // namespace tarvo::test
