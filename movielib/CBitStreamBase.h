#pragma once

// CBitStreamBase: the byte and bit reader and writer under every format class.

#include "HalvaneExport.h"
#include "SWFGeometry.h"

#include <cstdint>
#include <vector>

// Base of the library's format classes: a reader over a byte range that the caller lends, and a
// writer that appends to a byte vector (its own, or one the caller lends). Multi-byte values are
// little-endian unless the name ends in _BE; bit fields go most significant bit first.
//
// The reader is bounded by construction: no read goes past the end of the lent range. A byte
// read that finds too few bytes yields 0 and moves nothing; a bit read past the end yields zero
// bits and leaves the cursor at the end. Strings are read in place (CSWFInput::GetString), so
// every buffer lent to a reader is followed by one zero byte (copied tag bodies are): a string
// that runs to the end of its range is still terminated there.
class HALVANE_API CBitStreamBase {
public:
    CBitStreamBase();
    CBitStreamBase(const CBitStreamBase& other);
    CBitStreamBase& operator=(const CBitStreamBase& other);
    virtual ~CBitStreamBase();

    void InitBits();

    // Input range.
    void SetInputBufferPtr(uint8_t* start, uint8_t* end);
    void SetInputBufferCurPtr(uint8_t* cursor);
    uint8_t* GetInputBufferStartPtr();
    uint8_t* GetInputBufferCurPtr();
    uint8_t* GetInputBufferEndPtr();
    uint8_t IsEnded();
    int GetRemainBytes();
    unsigned GetByteOffset();
    void ResetByteOffset();

    // Readers at the cursor: 0 and no move when too few bytes remain.
    uint8_t GetByte();
    uint16_t GetWord();
    int16_t GetInt16();
    uint16_t GetFixed16(); // integer part of an 8.8 value
    int32_t GetLong();
    uint32_t GetDWord();
    uint32_t GetFixed32(); // upper half of a 16.16 value, as an unsigned number

    unsigned GetBits(int n);
    int GetSBits(unsigned n);
    unsigned GetBit();

    unsigned ReadBytes(uint8_t* dst, unsigned n);
    uint8_t SkipBytes(int n);

    // Raw pointer operations; they touch no object state and return the advanced pointer. The
    // caller guarantees the bytes are there.
    static uint8_t* GetByte(uint8_t* p, uint8_t* out);
    static uint8_t* GetWord(uint8_t* p, uint16_t* out);
    static uint8_t* GetInt16(uint8_t* p, int16_t* out);
    static uint8_t* GetLong(uint8_t* p, int32_t* out);
    static uint8_t* GetDWord(uint8_t* p, uint32_t* out);
    static uint8_t* ReadBytes(uint8_t* src, uint8_t* dst, unsigned n);
    static uint8_t* SkipBytes(uint8_t* p, int n);
    static uint8_t* WriteBuffer(uint8_t* dst, const uint8_t* src, int n);
    static uint8_t* WriteString(uint8_t* dst, const char* s);

    static int GetBitsSize(int value);
    static int GetSBitsSize(int value);

    uint8_t* WriteUInt8(uint8_t* p, uint8_t value);
    uint8_t* WriteUInt16(uint8_t* p, uint16_t value);
    uint8_t* WriteUInt32(uint8_t* p, uint32_t value);
    uint8_t* WriteSInt8(uint8_t* p, int value);
    uint8_t* WriteSInt16(uint8_t* p, int value);
    uint8_t* WriteSInt32(uint8_t* p, int32_t value);
    uint8_t* GetDWordFromBuffer(uint8_t* p, uint32_t* out);
    uint8_t* GetDWordFromBuffer_BE(uint8_t* p, uint32_t* out);

    // Output selection.
    void setOutputBuffer(std::vector<unsigned char>* output);
    std::vector<unsigned char>* getOutputBufferPtr();
    unsigned GetBufferSize();
    unsigned getOutputBufferSize();
    uint8_t* GetBuffer();
    void UpdateUInt8(int pos, uint8_t value);
    void ResetBuffer();
    uint8_t* FlushBits();

    // Writers appending to the current output. Byte writers do not flush pending bits.
    void WriteBits(int value, int n);
    void WriteSBits(int value, int n);
    void WriteUInt8(uint8_t value);
    void WriteUInt16(uint16_t value);
    void WriteUInt32(uint32_t value);
    void WriteSInt8(int value);
    void WriteSInt16(int value);
    void WriteSInt32(int32_t value);
    void WriteBuffer(const uint8_t* p, int n);
    static void WriteBuffer(std::vector<unsigned char>* output, const uint8_t* p, int n);
    void WriteFixed(double value);
    void WriteFixed8(double value);
    void WriteFloat(float value);
    void WriteDouble(double value);
    void WriteFloat16(float value);
    void WriteString(const char* s);
    void writeColor(uint8_t r, uint8_t g, uint8_t b, int16_t a);

    // Bit-packed geometry records; each ends on a byte boundary.
    int WriteRect(int xmin, int ymin, int xmax, int ymax);
    int WriteRect(_VyRect* rect);
    int WriteRect(_VyRect* rect, float factor);
    void WriteMatrix(_VyMatrix* matrix);
    // A CXFORMWITHALPHA for the tags that hold one (PlaceObject2, DefineButton2, PlaceObject3),
    // a CXFORM without the alpha terms for any other code.
    int WriteCXform(_VyCxform* cxform, uint16_t tagCode);
    static int GetRectSize(int xmin, int ymin, int xmax, int ymax);
    static int GetRectSize(_VyRect* rect);

private:
    uint8_t NextInputByte();

    int32_t bitPosition_;
    uint32_t bitCounter_;
    uint8_t currentByte_;
    std::vector<unsigned char>* ownOutput_;
    std::vector<unsigned char>* currentOutput_;
    uint8_t* inputStart_;
    uint8_t* inputCursor_;
    uint8_t* inputEnd_;
};
