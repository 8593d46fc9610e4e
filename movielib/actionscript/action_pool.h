#pragma once

// CPool: the decompiler's copy of a ConstantPool action's strings.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The constant pool of the action block being decompiled: the strings of its last ConstantPool
// action, which Push items of types 8 and 9 name by index.
class CPool {
public:
    CPool() = default;
    CPool(const CPool&) = delete;
    CPool& operator=(const CPool&) = delete;
    virtual ~CPool();

    // Prepares the pool for n strings; returns n, or 0 (and changes nothing) when the pool was
    // already prepared and not cleared since.
    unsigned Init(unsigned n);
    // The string at index, or null past the strings added.
    const char* Get(unsigned index) const;
    // The same string with its length; empty past the strings added.
    std::string_view View(unsigned index) const;
    // Appends a copy of s; returns the new count, or 0 once the announced count is reached.
    unsigned Add(std::string_view s);
    // Forgets every string; the pool must be prepared again before the next Add.
    unsigned Clear();

    unsigned Count() const { return count; }

private:
    std::optional<std::vector<std::string>> strings;
    unsigned capacity = 0;
    unsigned count = 0;
};
