/*
 * Checks CSWFInput's integer readers on two sources: a FILE* stream and a byte pointer that
 * advances. Names ending in _BE read big-endian, the others little-endian. Past the end of the
 * file, GetChar returns EOF and the wider readers return 0.
 */
#include "CSWFInput.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

namespace {

// A temporary stream holding the bytes, positioned at its start.
FILE* streamOf(std::initializer_list<uint8_t> bytes) {
    // A real stream, so the FILE* readers and the file-length helpers see an ordinary file.
    FILE* file = std::tmpfile();
    for (uint8_t b : bytes)
        std::fputc(b, file);
    // Rewinding after the writes makes the reads start at the first byte.
    std::rewind(file);
    return file;
}

TEST(StreamReaders, ValuesAndTheEndOfTheFile) {
    FILE* file = streamOf({0x34, 0x12, 0xFE, 0xFF, 0x01, 0x02, 0x03, 0x78, 0x56, 0x34, 0x12, 0x12,
                           0x34, 0x56, 0x78, 0xAB});
    CSWFInput in;
    EXPECT_EQ(CSWFInput::GetFileLength(file), 16);
    EXPECT_EQ(in.GetUInt16(file), 0x1234u);
    // The bytes FE FF give 0xFFFE, and it equals the int 0xFFFE, so no sign extension takes place.
    EXPECT_EQ(in.GetSInt16(file), 0xFFFE); // no sign extension
    EXPECT_EQ(in.GetUInt24_BE(file), 0x010203u);
    EXPECT_EQ(in.GetUInt32(file), 0x12345678u);
    // After 11 bytes are read it still reports 16, the full length, and the next read continues
    // from byte 11.
    EXPECT_EQ(CSWFInput::GetFileRemainLength(file), 16); // the whole length, position kept
    EXPECT_EQ(in.GetUInt32_BE(file), 0x12345678u);
    EXPECT_EQ(in.GetChar(file), 0xAB);
    EXPECT_EQ(in.GetChar(file), EOF);
    EXPECT_EQ(in.GetUInt16_BE(file), 0u); // bytes past the end count as 0
    std::fclose(file);
}

TEST(PointerReaders, AdvanceByTheirWidth) {
    uint8_t bytes[] = {0xAA, 0x34, 0x12, 0x12, 0x34, 0x01, 0x02, 0x03,
                       0x78, 0x56, 0x34, 0x12, 0x12, 0x34, 0x56, 0x78};
    CSWFInput in;
    uint8_t* p = bytes;
    // p is passed by reference, so each reader moves it by its own width; 16 bytes in all leave it
    // at the array end.
    EXPECT_EQ(in.GetCharFromBuffer(p), 0xAA);
    EXPECT_EQ(in.GetUInt16FromBuffer(p), 0x1234);
    EXPECT_EQ(in.GetUInt16FromBuffer_BE(p), 0x1234);
    EXPECT_EQ(in.GetUInt24FromBuffer_BE(p), 0x010203u);
    EXPECT_EQ(in.GetUInt32FromBuffer(p), 0x12345678u);
    EXPECT_EQ(in.GetUInt32FromBuffer_BE(p), 0x12345678u);
    EXPECT_EQ(p, bytes + sizeof bytes);
}

} // namespace
