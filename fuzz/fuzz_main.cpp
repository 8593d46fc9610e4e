// The libFuzzer program of one target, chosen by TARVO_FUZZ_ENTRY at build time.

#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return tarvo::fuzz::TARVO_FUZZ_ENTRY::fuzzOne(data, size);
}
