#pragma once

// Helpers shared by the fuzz targets.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tarvo::fuzz {

// A heap copy of exactly the given bytes (so that the sanitizer sees any read past them),
// writable because some readers edit bodies in place; with a zero byte after them when asked,
// as every body the library lends to the parser carries one.
class HeapBytes {
public:
    HeapBytes(const uint8_t* data, size_t size, bool zeroAfter = false)
        : bytes_(new uint8_t[size + (zeroAfter ? 1 : 0)]), size_(size) {
        if (size)
            std::memcpy(bytes_.get(), data, size);
        if (zeroAfter)
            bytes_[size] = 0;
    }
    uint8_t* data() { return size_ ? bytes_.get() : nullptr; }
    uint8_t* begin() { return bytes_.get(); }
    uint8_t* end() { return bytes_.get() + size_; }
    size_t size() const { return size_; }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_;
};

// Reads the leading option bytes of an input; what is left is the payload.
class InputCursor {
public:
    InputCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() {
        if (!size_)
            return 0;
        --size_;
        return *data_++;
    }
    uint16_t u16() {
        const uint16_t low = byte();
        return static_cast<uint16_t>(low | byte() << 8);
    }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    const uint8_t* data_;
    size_t size_;
};

// Where touch leaves its sum, so that the reads are not optimised away.
inline volatile uint8_t touchSink;

// Reads every byte of a block handed out, so that a block shorter than its reported size, or
// uninitialised memory, shows up.
inline void touch(const void* block, size_t size) {
    const auto* bytes = static_cast<const volatile uint8_t*>(block);
    uint8_t sum = 0;
    for (size_t i = 0; block && i < size; ++i)
        sum = static_cast<uint8_t>(sum + bytes[i]);
    touchSink = sum;
}

// Stops the run at a broken promise of the library that no sanitizer sees, as a crash would.
inline void require(bool holds, const char* promise) {
    if (holds)
        return;
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

} // namespace tarvo::fuzz
