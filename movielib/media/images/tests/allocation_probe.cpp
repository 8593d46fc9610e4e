/*
 * Records the largest single heap request made while a callback runs. Under AddressSanitizer it
 * installs the runtime's malloc hook once, on the first query. Otherwise it defines malloc, calloc
 * and realloc itself, recording each size before passing the call to the C library. Both paths
 * feed record, which does nothing unless largestAllocationDuring has set the watching flag.
 */
#include "allocation_probe.h"

#include <atomic>

#if defined(__SANITIZE_ADDRESS__)
#define LOSSY_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LOSSY_TEST_UNDER_ASAN 1
#endif
#endif

#if defined(LOSSY_TEST_UNDER_ASAN)
// The sanitizer runtime's allocation hooks (its header is not always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#endif

namespace {

std::atomic<bool> g_watching{false};
std::atomic<size_t> g_largest{0};

void record(size_t size) {
    if (!g_watching.load(std::memory_order_relaxed)) {
        return;
    }
    size_t previous = g_largest.load(std::memory_order_relaxed);
    // Keeps the maximum without a lock. A failed exchange reloads previous into the loop, and the
    // loop ends once the stored value is at least size.
    while (size > previous && !g_largest.compare_exchange_weak(previous, size)) {
    }
}

} // namespace

#if defined(LOSSY_TEST_UNDER_ASAN)

namespace {

void onMalloc(const volatile void*, size_t size) {
    record(size);
}
void onFree(const volatile void*) {}

bool installHooks() {
    return __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
}

} // namespace

bool lossy_test::allocationsObservable() {
    // The static local installs the hooks on the first call only and caches whether the runtime
    // accepted them.
    static const bool installed = installHooks();
    return installed;
}

#else

// The C library's own entry points; defining malloc here puts every allocation of the test
// program through the counters below.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);

void* malloc(size_t size) {
    record(size);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    record(count * size);
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
    record(size);
    return __libc_realloc(block, size);
}
}

bool lossy_test::allocationsObservable() {
    return true;
}

#endif

size_t lossy_test::largestAllocationDuring(const std::function<void()>& work) {
    // Reset before watching starts, so a size from an earlier measurement cannot carry over.
    g_largest = 0;
    g_watching = true;
    work();
    g_watching = false;
    return g_largest;
}
