/*
 * Keeps the name of the variant under test in a fixed static buffer while a VariantTrace lives,
 * and writes it to stderr when the process dies, either on a fatal signal or through the
 * AddressSanitizer death callback when built with it. The handlers are installed once, by the
 * first construction, and the destructor clears the name, so a death outside any variant prints
 * nothing.
 */
#include "variant_trace.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define ROBUSTNESS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ROBUSTNESS_UNDER_ASAN 1
#endif
#endif

#if defined(ROBUSTNESS_UNDER_ASAN)
// The sanitizer runtime's interface (its header is not always installed).
extern "C" void __sanitizer_set_death_callback(void (*callback)(void));
#endif

namespace robustness {

namespace {

// Written before each variant so that a dying program can name it without allocating.
char g_current[512];

void SayCurrentVariant() {
    static const char kPrefix[] = "\nDied on variant: ";
    if (g_current[0] == 0)
        return;
    // Only raw write() calls on stderr, with no allocation or stdio, since this runs inside a
    // signal handler or a dying sanitizer.
    ssize_t ignored = write(STDERR_FILENO, kPrefix, sizeof(kPrefix) - 1);
    ignored = write(STDERR_FILENO, g_current, std::strlen(g_current));
    ignored = write(STDERR_FILENO, "\n", 1);
    (void)ignored;
}

void OnFatalSignal(int signal) {
    SayCurrentVariant();
    // Restoring the default action and raising again ends the process with the signal's own
    // status.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void InstallOnce() {
    static const bool installed = [] {
#if defined(ROBUSTNESS_UNDER_ASAN)
        __sanitizer_set_death_callback(SayCurrentVariant);
#endif
        for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL})
            std::signal(signal, OnFatalSignal);
        return true;
    }();
    (void)installed;
}

} // namespace

VariantTrace::VariantTrace(const std::string& name) {
    InstallOnce();
    // A longer name is cut to 511 bytes so the terminator still fits.
    const size_t length = std::min(name.size(), sizeof(g_current) - 1);
    std::memcpy(g_current, name.data(), length);
    g_current[length] = 0;
}

VariantTrace::~VariantTrace() {
    g_current[0] = 0;
}

} // namespace robustness
