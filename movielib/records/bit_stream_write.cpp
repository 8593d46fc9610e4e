// CBitStreamBase: output selection and the writers that append to the current output.
#include "CBitStreamBase.h"

#include <cmath>
#include <cstring>
#include <limits>

// Null selects the stream's own vector again. A lent vector is never freed by the stream and must
// outlive its use.
void CBitStreamBase::setOutputBuffer(std::vector<unsigned char>* output) {
    currentOutput_ = output ? output : ownOutput_;
}

std::vector<unsigned char>* CBitStreamBase::getOutputBufferPtr() {
    return currentOutput_;
}

unsigned CBitStreamBase::GetBufferSize() {
    return static_cast<unsigned>(currentOutput_->size());
}

unsigned CBitStreamBase::getOutputBufferSize() {
    return GetBufferSize();
}

// Returns null for an empty output, so callers must check it before reading. The pointer becomes
// invalid after any write that grows the vector.
uint8_t* CBitStreamBase::GetBuffer() {
    return currentOutput_->empty() ? nullptr : currentOutput_->data();
}

// Positions beyond what has been written are ignored, so this only patches bytes such as a
// placeholder count and never appends.
void CBitStreamBase::UpdateUInt8(int pos, uint8_t value) {
    if (pos >= 0 && static_cast<size_t>(pos) < currentOutput_->size())
        (*currentOutput_)[static_cast<size_t>(pos)] = value;
}

// Clears only the owned vector, even while another is lent, and drops a pending partial byte
// without writing it; bitCounter_ keeps its value.
void CBitStreamBase::ResetBuffer() {
    ownOutput_->clear();
    bitPosition_ = 0;
    currentByte_ = 0;
}

// Pads a partial byte with zero bits and appends it: after WriteBits(5, 3), the byte 0xA0 is
// written.
uint8_t* CBitStreamBase::FlushBits() {
    if (bitPosition_ > 0) {
        currentOutput_->push_back(currentByte_);
        bitPosition_ = 0;
        currentByte_ = 0;
    }
    return GetBuffer();
}

// Fills each byte from its top bit down, mirroring GetBits. A full byte is appended at once, so
// only the last partial byte waits for FlushBits. Widths over 32 are cut to 32.
void CBitStreamBase::WriteBits(int value, int n) {
    if (n < 1)
        return;
    if (bitPosition_ == 0)
        currentByte_ = 0;
    const int width = n > 32 ? 32 : n;
    // The mask is built in 64 bits so that a width of 32 needs no shift by 32. With n 3, the value
    // 13 keeps only 0b101.
    const uint64_t bits = static_cast<uint32_t>(value) & ((uint64_t{1} << width) - 1);
    int remaining = width;
    while (remaining > 0) {
        const int room = 8 - bitPosition_;
        const int take = remaining < room ? remaining : room;
        remaining -= take;
        const unsigned chunk = static_cast<unsigned>(bits >> remaining) & ((1u << take) - 1u);
        currentByte_ = static_cast<uint8_t>(currentByte_ | (chunk << (room - take)));
        bitPosition_ += take;
        if (bitPosition_ == 8) {
            currentOutput_->push_back(currentByte_);
            bitPosition_ = 0;
            currentByte_ = 0;
        }
    }
}

// A negative value is offset by 2^n to its n-bit two's complement form: -3 in 4 bits becomes 13,
// written as 1101.
void CBitStreamBase::WriteSBits(int value, int n) {
    if (n < 1)
        return;
    int64_t wide = value;
    if (wide < 0 && n < 63)
        wide += int64_t{1} << n;
    WriteBits(static_cast<int>(static_cast<uint32_t>(wide)), n);
}

namespace {

void appendLittleEndian(std::vector<unsigned char>* output, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        output->push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Truncates toward zero like a cast, but saturates instead of leaving the range of int64.
int64_t truncateToInt64(double value) {
    // NaN gives 0. The bounds lie just inside the int64 range, so the cast below stays defined.
    if (std::isnan(value))
        return 0;
    if (value >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

} // namespace

void CBitStreamBase::WriteUInt8(uint8_t value) {
    currentOutput_->push_back(value);
}

void CBitStreamBase::WriteUInt16(uint16_t value) {
    appendLittleEndian(currentOutput_, value, 2);
}

void CBitStreamBase::WriteUInt32(uint32_t value) {
    appendLittleEndian(currentOutput_, value, 4);
}

void CBitStreamBase::WriteSInt8(int value) {
    appendLittleEndian(currentOutput_, static_cast<uint32_t>(value), 1);
}

void CBitStreamBase::WriteSInt16(int value) {
    appendLittleEndian(currentOutput_, static_cast<uint32_t>(value), 2);
}

void CBitStreamBase::WriteSInt32(int32_t value) {
    appendLittleEndian(currentOutput_, static_cast<uint32_t>(value), 4);
}

void CBitStreamBase::WriteBuffer(const uint8_t* p, int n) {
    WriteBuffer(currentOutput_, p, n);
}

void CBitStreamBase::WriteBuffer(std::vector<unsigned char>* output, const uint8_t* p, int n) {
    if (n > 0)
        output->insert(output->end(), p, p + n);
}

// SWF FIXED: 16.16, the low 32 bits of the truncated product.
void CBitStreamBase::WriteFixed(double value) {
    // For example, 1.5 becomes 98304 and is written as the bytes 00 80 01 00.
    appendLittleEndian(currentOutput_, static_cast<uint64_t>(truncateToInt64(value * 65536.0)), 4);
}

// SWF FIXED8: 8.8, the low 16 bits of the truncated product.
void CBitStreamBase::WriteFixed8(double value) {
    // For example, -0.5 becomes -128 and is written as the bytes 80 FF.
    appendLittleEndian(currentOutput_, static_cast<uint64_t>(truncateToInt64(value * 256.0)), 2);
}

// The float's bit pattern is copied unchanged and written low byte first, the opposite order from
// WriteDouble.
void CBitStreamBase::WriteFloat(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    appendLittleEndian(currentOutput_, bits, 4);
}

// Most significant byte first.
void CBitStreamBase::WriteDouble(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // 1.0 has the bit pattern 0x3FF0000000000000, so it is written as 3F F0 followed by six zero
    // bytes.
    for (int i = 7; i >= 0; --i)
        currentOutput_->push_back(static_cast<unsigned char>(bits >> (8 * i)));
}

namespace {

// IEEE half precision (1 sign, 5 exponent, 10 mantissa bits), as SWF's FLOAT16; the mantissa is
// truncated, values too large become infinity and values too small become zero.
uint16_t toHalfFloat(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
    const int exponent = static_cast<int>((bits >> 23) & 0xFFu);
    const uint32_t mantissa = bits & 0x7FFFFFu;
    // Infinity keeps only its sign, and any NaN becomes a NaN with mantissa bit 0x200 set.
    if (exponent == 0xFF)
        return static_cast<uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u : 0u));
    // Rebiases the exponent from 127 to 15, so 1.0 with exponent 127 gets 15 and the result
    // 0x3C00.
    const int halfExponent = exponent - 127 + 15;
    if (halfExponent >= 31)
        return static_cast<uint16_t>(sign | 0x7C00u);
    // Here the value becomes subnormal: the implicit 1 is restored and shifted right by 14 -
    // halfExponent. For example, 2^-15 has halfExponent 0 and gives 0x0200.
    if (halfExponent <= 0) {
        if (halfExponent < -10)
            return sign;
        const uint32_t full = mantissa | 0x800000u;
        return static_cast<uint16_t>(sign | (full >> (14 - halfExponent)));
    }
    // The lowest 13 mantissa bits are dropped, not rounded.
    return static_cast<uint16_t>(sign | (halfExponent << 10) | (mantissa >> 13));
}

} // namespace

void CBitStreamBase::WriteFloat16(float value) {
    appendLittleEndian(currentOutput_, toHalfFloat(value), 2);
}

// A null string is written as a lone NUL, the same as an empty one.
void CBitStreamBase::WriteString(const char* s) {
    if (s)
        currentOutput_->insert(currentOutput_->end(), s, s + std::strlen(s));
    currentOutput_->push_back(0);
}

// A negative alpha means a colour without alpha.
void CBitStreamBase::writeColor(uint8_t r, uint8_t g, uint8_t b, int16_t a) {
    // Writes three bytes for RGB, and a fourth for alpha values from 0 to 255; an alpha above 255
    // keeps only its low byte.
    currentOutput_->push_back(r);
    currentOutput_->push_back(g);
    currentOutput_->push_back(b);
    if (a >= 0)
        currentOutput_->push_back(static_cast<unsigned char>(a));
}
