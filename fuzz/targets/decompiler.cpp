// The ActionScript decompiler on any action block, with its commentary written to a trace.

#include "CActionScriptDecompiler.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Byte 0 bit 0 writes the commentary; the rest is the block.
int tarvo::fuzz::decompiler::fuzzOne(const uint8_t* data, size_t size) {
    InputCursor input(data, size);
    const bool traced = input.byte() & 1;
    HeapBytes actions(input.data(), input.size());
    FILE* trace = traced ? std::fopen("/dev/null", "w") : nullptr;

    CActionScriptDecompiler decompiler;
    decompiler.SetWriteFilePtr(trace);
    char* items[7] = {};
    unsigned error = 0;
    decompiler.DecompileAction(actions.data(), static_cast<unsigned>(actions.size()), &items[0],
                               &items[1], &items[2], &items[3], &items[4], &items[5], &items[6],
                               &error);
    for (char* item : items) {
        touch(item, item ? std::strlen(item) : 0);
        std::free(item);
    }
    if (trace)
        std::fclose(trace);
    return 0;
}
