// CBitStreamBase: lifecycle, the lent input range and its bounded readers.
#include "CBitStreamBase.h"

#include "records/byte_order.h"

#include <cstring>

// A new stream writes to its own empty vector until setOutputBuffer lends another one. No input is
// set yet, so every byte and bit read yields 0 until SetInputBufferPtr is called.
CBitStreamBase::CBitStreamBase()
    : bitPosition_(0), bitCounter_(0), currentByte_(0),
      ownOutput_(new std::vector<unsigned char>()), currentOutput_(ownOutput_),
      inputStart_(nullptr), inputCursor_(nullptr), inputEnd_(nullptr) {}

// A copy reads the same lent range and owns a copy of the other's own output; a lent output
// stays lent to both.
CBitStreamBase::CBitStreamBase(const CBitStreamBase& other)
    : bitPosition_(other.bitPosition_), bitCounter_(other.bitCounter_),
      currentByte_(other.currentByte_),
      ownOutput_(new std::vector<unsigned char>(*other.ownOutput_)),
      currentOutput_(other.currentOutput_ == other.ownOutput_ ? ownOutput_ : other.currentOutput_),
      inputStart_(other.inputStart_), inputCursor_(other.inputCursor_), inputEnd_(other.inputEnd_) {
}

// Assigns into the vector this stream already owns instead of allocating a new one, so a pointer
// to the own output obtained earlier still points at this stream's output.
CBitStreamBase& CBitStreamBase::operator=(const CBitStreamBase& other) {
    if (this == &other)
        return *this;
    bitPosition_ = other.bitPosition_;
    bitCounter_ = other.bitCounter_;
    currentByte_ = other.currentByte_;
    *ownOutput_ = *other.ownOutput_;
    currentOutput_ = other.currentOutput_ == other.ownOutput_ ? ownOutput_ : other.currentOutput_;
    inputStart_ = other.inputStart_;
    inputCursor_ = other.inputCursor_;
    inputEnd_ = other.inputEnd_;
    return *this;
}

// ResetBuffer clears only the owned vector, and only that vector is deleted; a lent output is left
// as it is.
CBitStreamBase::~CBitStreamBase() {
    ResetBuffer();
    delete ownOutput_;
}

// Drops any partly read byte, so the next GetBits starts at the top of a fresh byte; the bit
// counter also restarts from zero.
void CBitStreamBase::InitBits() {
    bitPosition_ = 0;
    bitCounter_ = 0;
    currentByte_ = 0;
}

// The range is lent, not copied, so its bytes must outlive every read. Bit state is not reset
// here, which is why callers follow this with InitBits.
void CBitStreamBase::SetInputBufferPtr(uint8_t* start, uint8_t* end) {
    inputStart_ = start;
    inputCursor_ = start;
    inputEnd_ = end;
}

void CBitStreamBase::SetInputBufferCurPtr(uint8_t* cursor) {
    inputCursor_ = cursor;
}

uint8_t* CBitStreamBase::GetInputBufferStartPtr() {
    return inputStart_;
}
uint8_t* CBitStreamBase::GetInputBufferCurPtr() {
    return inputCursor_;
}
uint8_t* CBitStreamBase::GetInputBufferEndPtr() {
    return inputEnd_;
}

uint8_t CBitStreamBase::IsEnded() {
    return inputCursor_ >= inputEnd_ ? 1 : 0;
}

// Returns zero rather than a negative count once the cursor has reached or passed the end.
int CBitStreamBase::GetRemainBytes() {
    return inputCursor_ < inputEnd_ ? static_cast<int>(inputEnd_ - inputCursor_) : 0;
}

// bitCounter_ grows with every byte, word, bit, block and skip read since the last reset. For
// example, after GetWord and three GetBit calls it holds 19, so the offset is 2.
unsigned CBitStreamBase::GetByteOffset() {
    return bitCounter_ / 8;
}
void CBitStreamBase::ResetByteOffset() {
    bitCounter_ = 0;
}

// With too few bytes left, the fixed-size readers return 0 without moving the cursor or counting
// bits, so a truncated field reads as zero.
uint8_t CBitStreamBase::GetByte() {
    if (GetRemainBytes() < 1)
        return 0;
    bitCounter_ += 8;
    return *inputCursor_++;
}

uint16_t CBitStreamBase::GetWord() {
    if (GetRemainBytes() < 2)
        return 0;
    const uint16_t value = static_cast<uint16_t>(byte_order::loadLittleEndian(inputCursor_, 2));
    inputCursor_ += 2;
    bitCounter_ += 16;
    return value;
}

int16_t CBitStreamBase::GetInt16() {
    return static_cast<int16_t>(GetWord());
}

// Keeps the high byte of the little-endian word, which is the integer part of an 8.8 value: the
// bytes 0x80 0x01 give 0x0180, returned as 1.
uint16_t CBitStreamBase::GetFixed16() {
    return static_cast<uint16_t>(GetWord() >> 8);
}

uint32_t CBitStreamBase::GetDWord() {
    if (GetRemainBytes() < 4)
        return 0;
    const uint32_t value = byte_order::loadLittleEndian(inputCursor_, 4);
    inputCursor_ += 4;
    bitCounter_ += 32;
    return value;
}

int32_t CBitStreamBase::GetLong() {
    return static_cast<int32_t>(GetDWord());
}

// Keeps the high 16 bits, the integer part of a 16.16 value; the fraction is dropped.
uint32_t CBitStreamBase::GetFixed32() {
    return GetDWord() >> 16;
}

// The next byte for the bit reader; past the end it is 0 and the cursor stays at the end.
uint8_t CBitStreamBase::NextInputByte() {
    if (inputCursor_ >= inputEnd_)
        return 0;
    return *inputCursor_++;
}

// Bits come most significant first, and the low bitPosition_ bits of currentByte_ are the ones
// still unread. With bitPosition_ 3 and n 5, it takes those 3 bits, loads the next byte and takes
// that byte's top 2.
unsigned CBitStreamBase::GetBits(int n) {
    if (n < 1)
        return 0;
    unsigned result = 0;
    int gathered = 0;
    while (gathered < n) {
        if (bitPosition_ == 0) {
            currentByte_ = NextInputByte();
            bitPosition_ = 8;
        }
        const int take = n - gathered < bitPosition_ ? n - gathered : bitPosition_;
        bitPosition_ -= take;
        const unsigned bits = (currentByte_ >> bitPosition_) & ((1u << take) - 1u);
        result = (result << take) | bits;
        gathered += take;
    }
    // The count grows by n even where the input ran out and zero bits were supplied.
    bitCounter_ += static_cast<uint32_t>(n);
    return result;
}

// Sign-extends from bit n-1. With n 4, the raw value 12 gives (12 ^ 8) - 8 = -4. Widths of 32 or
// more return the raw 32 bits.
int CBitStreamBase::GetSBits(unsigned n) {
    const unsigned value = GetBits(static_cast<int>(n > 32 ? 32 : n));
    if (n == 0 || n >= 32)
        return static_cast<int>(value);
    const unsigned signBit = 1u << (n - 1);
    return static_cast<int>((value ^ signBit) - signBit);
}

unsigned CBitStreamBase::GetBit() {
    return GetBits(1);
}

// Copies at most what is left and returns that count, so a short read returns fewer than n bytes
// instead of failing.
unsigned CBitStreamBase::ReadBytes(uint8_t* dst, unsigned n) {
    const unsigned remaining = static_cast<unsigned>(GetRemainBytes());
    const unsigned count = n < remaining ? n : remaining;
    if (count == 0)
        return 0;
    std::memcpy(dst, inputCursor_, count);
    inputCursor_ += count;
    bitCounter_ += count * 8;
    return count;
}

// Returns 1 only when all n bytes were present. A short skip moves the cursor to the end without
// counting bits and returns 0, and a negative n changes nothing.
uint8_t CBitStreamBase::SkipBytes(int n) {
    if (n < 0)
        return 0;
    if (GetRemainBytes() < n) {
        if (inputCursor_ < inputEnd_)
            inputCursor_ = inputEnd_;
        return 0;
    }
    inputCursor_ += n;
    bitCounter_ += static_cast<uint32_t>(n) * 8;
    return 1;
}
