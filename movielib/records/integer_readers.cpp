// CSWFInput: integer readers on standard I/O streams and on advancing byte pointers.
#include "CSWFInput.h"

#include "records/byte_order.h"

namespace {

// A byte of a wider value; the end of the file counts as 0.
unsigned streamByte(FILE* file) {
    const int c = std::fgetc(file);
    return c == EOF ? 0u : static_cast<unsigned>(c);
}

// Builds the value a byte at a time: big-endian shifts earlier bytes up, while little-endian puts
// byte i at bit 8i. Bytes 0x12, 0x34 give 0x1234 big-endian and 0x3412 little-endian; a short file
// fills missing bytes with 0.
uint32_t streamValue(FILE* file, int bytes, bool bigEndian) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        const uint32_t byte = streamByte(file);
        value = bigEndian ? (value << 8) | byte : value | (byte << (8 * i));
    }
    return value;
}

// Advances the caller's pointer by the width read, so successive calls walk through a buffer; no
// bound is checked here.
uint32_t pointerValue(uint8_t*& p, int bytes, bool bigEndian) {
    const uint32_t value =
        bigEndian ? byte_order::loadBigEndian(p, bytes) : byte_order::loadLittleEndian(p, bytes);
    p += bytes;
    return value;
}

} // namespace

int CSWFInput::GetChar(FILE* file) {
    // Unlike the wider readers, returns EOF itself at the end of the file.
    return std::fgetc(file);
}

unsigned CSWFInput::GetUInt16(FILE* file) {
    return streamValue(file, 2, false);
}

int CSWFInput::GetSInt16(FILE* file) {
    return static_cast<int>(streamValue(file, 2, false));
}

unsigned CSWFInput::GetUInt16_BE(FILE* file) {
    return streamValue(file, 2, true);
}

unsigned CSWFInput::GetUInt24_BE(FILE* file) {
    return streamValue(file, 3, true);
}

uint32_t CSWFInput::GetUInt32(FILE* file) {
    return streamValue(file, 4, false);
}

uint32_t CSWFInput::GetUInt32_BE(FILE* file) {
    return streamValue(file, 4, true);
}

long CSWFInput::GetFileLength(FILE* file) {
    // Measures by seeking to the end and then seeks back to the saved position; a failed tell or
    // seek gives 0.
    const long position = std::ftell(file);
    if (position < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return 0;
    const long length = std::ftell(file);
    std::fseek(file, position, SEEK_SET);
    return length < 0 ? 0 : length;
}

long CSWFInput::GetFileRemainLength(FILE* file) {
    return GetFileLength(file);
}

uint8_t CSWFInput::GetCharFromBuffer(uint8_t*& p) {
    return static_cast<uint8_t>(pointerValue(p, 1, false));
}

uint16_t CSWFInput::GetUInt16FromBuffer(uint8_t*& p) {
    return static_cast<uint16_t>(pointerValue(p, 2, false));
}

uint16_t CSWFInput::GetUInt16FromBuffer_BE(uint8_t*& p) {
    return static_cast<uint16_t>(pointerValue(p, 2, true));
}

uint32_t CSWFInput::GetUInt24FromBuffer_BE(uint8_t*& p) {
    return pointerValue(p, 3, true);
}

uint32_t CSWFInput::GetUInt32FromBuffer(uint8_t*& p) {
    return pointerValue(p, 4, false);
}

uint32_t CSWFInput::GetUInt32FromBuffer_BE(uint8_t*& p) {
    return pointerValue(p, 4, true);
}
