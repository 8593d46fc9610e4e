#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "CActionScriptDecompiler.h"
#include "swf_builder.h"

namespace decompiler_test {

using tarvo::test::Bytes;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::cstring;
using tarvo::test::u16le;
using tarvo::test::u32le;

// An action record with a length field (codes 0x80 and above).
inline Bytes action(uint8_t code, const Bytes& body) {
    return concat({bytes({code}), u16le(static_cast<uint16_t>(body.size())), body});
}

inline Bytes pushString(const std::string& text) {
    return action(0x96, concat({bytes({0}), cstring(text)}));
}
inline Bytes pushInt(int32_t value) {
    return action(0x96, concat({bytes({7}), u32le(uint32_t(value))}));
}
inline Bytes pushUndefined() {
    return action(0x96, bytes({3}));
}
inline Bytes pushConstant(uint8_t index) {
    return action(0x96, bytes({8, index}));
}
inline Bytes repeated(const Bytes& part, size_t times) {
    Bytes all;
    all.reserve(part.size() * times);
    for (size_t i = 0; i < times; ++i)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

inline Bytes block(std::initializer_list<Bytes> actions) {
    Bytes all = concat(actions);
    all.push_back(0x00);
    return all;
}

struct Decompiled {
    std::string trace;
    unsigned error = 0;
    unsigned result = 0;
    uint64_t traceSize = 0;
    // projectName, projectModel, applicationAuthor, applicationName, applicationVersion,
    // moduleName, moduleVersion; null stays "(null)".
    std::vector<std::string> items;
};

inline std::string itemText(const char* item) {
    return item ? item : "(null)";
}

// Where a test's trace goes: nowhere, whole into a string, or counted with only its last bytes
// kept (for hostile blocks, whose traces are long).
enum class Trace { Off, Whole, Tail };

// A stream that counts what is written and keeps its last bytes.
class TraceTail {
public:
    static constexpr size_t kKept = 256;

    FILE* open() {
        cookie_io_functions_t functions{};
        functions.write = [](void* self, const char* data, size_t size) -> ssize_t {
            static_cast<TraceTail*>(self)->append(data, size);
            return static_cast<ssize_t>(size);
        };
        return fopencookie(this, "w", functions);
    }
    const std::string& tail() const { return kept; }
    uint64_t size() const { return written; }

private:
    void append(const char* data, size_t size) {
        written += size;
        kept.append(data + (size > kKept ? size - kKept : 0), std::min(size, kKept));
        if (kept.size() > kKept)
            kept.erase(0, kept.size() - kKept);
    }
    std::string kept;
    uint64_t written = 0;
};

// Decompiles a copy of the block in a heap buffer of exactly its size, so that a read past the
// block's end is caught by the address sanitizer. With Trace::Tail, trace holds the last bytes
// of the trace and traceSize counts all of it.
inline Decompiled decompile(const Bytes& actions, Trace mode = Trace::Whole) {
    Decompiled out;
    std::unique_ptr<uint8_t[]> exact(new uint8_t[actions.size() ? actions.size() : 1]);
    std::copy(actions.begin(), actions.end(), exact.get());
    char* traceText = nullptr;
    size_t traceSize = 0;
    TraceTail tail;
    FILE* trace = mode == Trace::Whole  ? open_memstream(&traceText, &traceSize)
                  : mode == Trace::Tail ? tail.open()
                                        : nullptr;
    CActionScriptDecompiler decompiler;
    decompiler.SetWriteFilePtr(trace);
    char* items[7] = {};
    out.result = decompiler.DecompileAction(exact.get(), static_cast<unsigned>(actions.size()),
                                            &items[0], &items[1], &items[2], &items[3], &items[4],
                                            &items[5], &items[6], &out.error);
    for (char* item : items) {
        out.items.push_back(itemText(item));
        free(item);
    }
    if (trace)
        fclose(trace);
    if (mode == Trace::Whole) {
        out.trace.assign(traceText, traceSize);
        free(traceText);
    }
    if (mode == Trace::Tail) {
        out.trace = tail.tail();
        out.traceSize = tail.size();
    }
    return out;
}

} // namespace decompiler_test
