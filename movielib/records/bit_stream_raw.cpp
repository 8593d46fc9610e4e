// CBitStreamBase: operations on raw byte pointers and the bit-width helpers.
#include "CBitStreamBase.h"

#include "records/byte_order.h"

#include <cstring>

using byte_order::loadBigEndian;
using byte_order::loadLittleEndian;
using byte_order::storeLittleEndian;

// These pointer forms check no bounds. Each one reads or writes at p and returns the pointer just
// past the bytes it used, so calls can chain along a buffer that the caller has already sized.
uint8_t* CBitStreamBase::GetByte(uint8_t* p, uint8_t* out) {
    *out = *p;
    return p + 1;
}

// Low byte first, so the bytes 0x34 0x12 give 0x1234.
uint8_t* CBitStreamBase::GetWord(uint8_t* p, uint16_t* out) {
    *out = static_cast<uint16_t>(loadLittleEndian(p, 2));
    return p + 2;
}

uint8_t* CBitStreamBase::GetInt16(uint8_t* p, int16_t* out) {
    *out = static_cast<int16_t>(loadLittleEndian(p, 2));
    return p + 2;
}

uint8_t* CBitStreamBase::GetLong(uint8_t* p, int32_t* out) {
    *out = static_cast<int32_t>(loadLittleEndian(p, 4));
    return p + 4;
}

uint8_t* CBitStreamBase::GetDWord(uint8_t* p, uint32_t* out) {
    *out = loadLittleEndian(p, 4);
    return p + 4;
}

// A zero count returns src as it was and never touches dst.
uint8_t* CBitStreamBase::ReadBytes(uint8_t* src, uint8_t* dst, unsigned n) {
    if (n == 0)
        return src;
    std::memcpy(dst, src, n);
    return src + n;
}

uint8_t* CBitStreamBase::SkipBytes(uint8_t* p, int n) {
    return p + n;
}

// A count of zero or less copies nothing and returns dst unchanged.
uint8_t* CBitStreamBase::WriteBuffer(uint8_t* dst, const uint8_t* src, int n) {
    if (n <= 0)
        return dst;
    std::memcpy(dst, src, static_cast<size_t>(n));
    return dst + n;
}

// A null string is written as an empty one, so the output always ends in one NUL and the returned
// pointer lies length plus one past dst.
uint8_t* CBitStreamBase::WriteString(uint8_t* dst, const char* s) {
    const size_t length = s ? std::strlen(s) : 0;
    if (length)
        std::memcpy(dst, s, length);
    dst[length] = 0;
    return dst + length + 1;
}

// Counts the bits up to the highest set bit, so 5 takes 3 and 255 takes 8; zero and negative
// values take 0.
int CBitStreamBase::GetBitsSize(int value) {
    int bits = 0;
    for (uint32_t rest = value < 1 ? 0u : static_cast<uint32_t>(value); rest; rest >>= 1)
        ++bits;
    return bits;
}

// One more bit than the magnitude needs; widths are chosen this way throughout, so -1 takes 2.
int CBitStreamBase::GetSBitsSize(int value) {
    const int64_t wide = value;
    // The value is widened to 64 bits before negating, so the magnitude of INT_MIN does not
    // overflow. For -5 the magnitude 5 adds three bits to the starting 1, giving 4.
    uint64_t magnitude = static_cast<uint64_t>(wide < 0 ? -wide : wide);
    int bits = 1;
    for (; magnitude; magnitude >>= 1)
        ++bits;
    return bits;
}

uint8_t* CBitStreamBase::WriteUInt8(uint8_t* p, uint8_t value) {
    return storeLittleEndian(p, value, 1);
}

uint8_t* CBitStreamBase::WriteUInt16(uint8_t* p, uint16_t value) {
    return storeLittleEndian(p, value, 2);
}

uint8_t* CBitStreamBase::WriteUInt32(uint8_t* p, uint32_t value) {
    return storeLittleEndian(p, value, 4);
}

// Only the low byte is stored, so -1 becomes 0xFF and 300 becomes 0x2C.
uint8_t* CBitStreamBase::WriteSInt8(uint8_t* p, int value) {
    return storeLittleEndian(p, static_cast<uint32_t>(value), 1);
}

uint8_t* CBitStreamBase::WriteSInt16(uint8_t* p, int value) {
    return storeLittleEndian(p, static_cast<uint32_t>(value), 2);
}

uint8_t* CBitStreamBase::WriteSInt32(uint8_t* p, int32_t value) {
    return storeLittleEndian(p, static_cast<uint32_t>(value), 4);
}

uint8_t* CBitStreamBase::GetDWordFromBuffer(uint8_t* p, uint32_t* out) {
    *out = loadLittleEndian(p, 4);
    return p + 4;
}

// Reads the same four bytes as GetDWordFromBuffer, but most significant first: 0x12 0x34 0x56 0x78
// give 0x12345678.
uint8_t* CBitStreamBase::GetDWordFromBuffer_BE(uint8_t* p, uint32_t* out) {
    *out = loadBigEndian(p, 4);
    return p + 4;
}
