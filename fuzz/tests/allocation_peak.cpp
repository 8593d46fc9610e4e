#include "allocation_peak.h"

#include <atomic>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define FUZZ_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FUZZ_TEST_UNDER_ASAN 1
#endif
#endif

namespace {

std::atomic<bool> g_watching{false};
std::atomic<size_t> g_peak{0};

void notePeak(size_t held) {
    if (!g_watching.load(std::memory_order_relaxed))
        return;
    size_t previous = g_peak.load(std::memory_order_relaxed);
    while (held > previous && !g_peak.compare_exchange_weak(previous, held)) {
    }
}

} // namespace

#if defined(FUZZ_TEST_UNDER_ASAN)

// The sanitizer runtime's allocator interface (its header is not always installed). Its hooks
// run once a block is allocated, so the bytes it reports include that block.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                              void (*)(const volatile void*));
size_t __sanitizer_get_current_allocated_bytes();
}

namespace {

size_t heldNow() {
    return __sanitizer_get_current_allocated_bytes();
}
void onMalloc(const volatile void*, size_t) {
    notePeak(heldNow());
}
void onFree(const volatile void*) {}
void startWatching() {
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
    (void)hooked;
}

} // namespace

#else

#include <malloc.h>

// The C library's own entry points; defining malloc and free here puts every allocation of the
// test program through the count of held bytes.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {

std::atomic<size_t> g_held{0};

void startWatching() {}

size_t heldNow() {
    return g_held.load(std::memory_order_relaxed);
}
void* noteAllocation(void* block, size_t requested) {
    notePeak(heldNow() + requested);
    if (block)
        g_held += malloc_usable_size(block);
    return block;
}
size_t usable(void* block) {
    return block ? malloc_usable_size(block) : 0;
}

} // namespace

extern "C" {
void* malloc(size_t size) {
    return noteAllocation(__libc_malloc(size), size);
}
void* calloc(size_t count, size_t size) {
    const size_t total = count && size > SIZE_MAX / count ? SIZE_MAX : count * size;
    return noteAllocation(__libc_calloc(count, size), total);
}
void* realloc(void* block, size_t size) {
    const size_t before = usable(block);
    void* moved = __libc_realloc(block, size);
    if (moved || size == 0)
        g_held -= before;
    return noteAllocation(moved, size);
}
void free(void* block) {
    g_held -= usable(block);
    __libc_free(block);
}
}

#endif

size_t tarvo::fuzz_test::peakHeapDuring(const std::function<void()>& work) {
    startWatching();
    const size_t before = heldNow();
    g_peak = before;
    g_watching = true;
    work();
    g_watching = false;
    return g_peak > before ? g_peak - before : 0;
}
