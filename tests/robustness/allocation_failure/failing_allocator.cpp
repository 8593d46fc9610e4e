// A malloc, calloc and realloc of the test program that refuse the n-th call when asked, in the
// plain build and under AddressSanitizer alike.
#include "failing_allocator.h"

#include <cerrno>
#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define FAILING_ALLOCATOR_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FAILING_ALLOCATOR_UNDER_ASAN 1
#endif
#endif

// The allocator that serves the calls that are not refused. The sanitizer runtime's own entry
// points keep its bookkeeping (and its free) in charge of every block; without it the C library's.
extern "C" {
#if defined(FAILING_ALLOCATOR_UNDER_ASAN)
void* __interceptor_malloc(size_t);
void* __interceptor_calloc(size_t, size_t);
void* __interceptor_realloc(void*, size_t);
#define SERVING_ALLOCATOR(name) __interceptor_##name
#else
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
#define SERVING_ALLOCATOR(name) __libc_##name
#endif
}

// The dynamic loader allocates before the sanitizer runtime has set up its shadow memory, so
// these functions read their state unchecked, through plain atomic builtins.
#define UNCHECKED_BY_ASAN __attribute__((no_sanitize("address", "undefined")))

namespace {

bool g_armed = false;
uint64_t g_calls = 0;
uint64_t g_failingCall = 0;
bool g_failed = false;

UNCHECKED_BY_ASAN bool refuseThisCall() {
    if (!__atomic_load_n(&g_armed, __ATOMIC_ACQUIRE))
        return false;
    const uint64_t call = __atomic_add_fetch(&g_calls, 1, __ATOMIC_RELAXED);
    if (call != __atomic_load_n(&g_failingCall, __ATOMIC_RELAXED))
        return false;
    __atomic_store_n(&g_failed, true, __ATOMIC_RELAXED);
    errno = ENOMEM; // as the C library's allocators report a refusal
    return true;
}

} // namespace

extern "C" {
__attribute__((visibility("default"))) UNCHECKED_BY_ASAN void* malloc(size_t size) {
    return refuseThisCall() ? nullptr : SERVING_ALLOCATOR(malloc)(size);
}
__attribute__((visibility("default"))) UNCHECKED_BY_ASAN void* calloc(size_t count, size_t size) {
    return refuseThisCall() ? nullptr : SERVING_ALLOCATOR(calloc)(count, size);
}
__attribute__((visibility("default"))) UNCHECKED_BY_ASAN void* realloc(void* block, size_t size) {
    return refuseThisCall() ? nullptr : SERVING_ALLOCATOR(realloc)(block, size);
}
}

#if !defined(FAILING_ALLOCATOR_UNDER_ASAN)
// The C++ runtime's operator new calls malloc; these keep it out of the count, as the sanitizer
// runtime's own operator new does. Its operator delete frees through free, which matches.
namespace {

void* newBlock(size_t size) {
    if (void* block = __libc_malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

} // namespace

__attribute__((visibility("default"))) void* operator new(size_t size) {
    return newBlock(size);
}
__attribute__((visibility("default"))) void* operator new[](size_t size) {
    return newBlock(size);
}
__attribute__((visibility("default"))) void* operator new(size_t size,
                                                          const std::nothrow_t&) noexcept {
    return __libc_malloc(size ? size : 1);
}
__attribute__((visibility("default"))) void* operator new[](size_t size,
                                                            const std::nothrow_t&) noexcept {
    return __libc_malloc(size ? size : 1);
}
#endif

void tarvo::test::armAllocationFailure(uint64_t failingCall) {
    __atomic_store_n(&g_calls, 0, __ATOMIC_RELAXED);
    __atomic_store_n(&g_failed, false, __ATOMIC_RELAXED);
    __atomic_store_n(&g_failingCall, failingCall, __ATOMIC_RELAXED);
    __atomic_store_n(&g_armed, true, __ATOMIC_RELEASE);
}

tarvo::test::AllocationCount tarvo::test::disarmAllocationFailure() {
    __atomic_store_n(&g_armed, false, __ATOMIC_RELEASE);
    return {__atomic_load_n(&g_calls, __ATOMIC_RELAXED),
            __atomic_load_n(&g_failed, __ATOMIC_RELAXED)};
}
