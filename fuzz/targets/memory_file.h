#pragma once

// A read-only standard I/O stream over bytes in memory, for the readers that take a FILE*.

#include <cstdio>

namespace tarvo::fuzz {

class MemoryFile {
public:
    MemoryFile(void* data, size_t size)
        : file_(size ? fmemopen(data, size, "rb") : std::tmpfile()) {}
    ~MemoryFile() {
        if (file_)
            std::fclose(file_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    FILE* get() const { return file_; }

private:
    FILE* file_;
};

} // namespace tarvo::fuzz
