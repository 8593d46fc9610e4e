#pragma once

// CSWFInput: the record readers, tag tables and buffer helpers most format classes derive from.

#include "CBitStreamBase.h"
#include "HalvaneExport.h"
#include "SWFRecords.h"

#include <cstdint>
#include <cstdio>
#include <vector>

// The SWF and QXF record readers, the tag record reader and release, the tables that classify
// every tag code of both formats, the image and sound type tables, zlib packing of whole
// buffers and the text helpers. It adds no data to CBitStreamBase; most format classes of the
// library derive from it.
class HALVANE_API CSWFInput : public CBitStreamBase {
public:
    // Integer readers on a standard I/O stream. A read past the end of the file gives the
    // stream's end-of-file value for GetChar and counts as a 0 byte in the wider readers.
    int GetChar(FILE* file);
    unsigned GetUInt16(FILE* file);
    int GetSInt16(FILE* file); // 0 to 65535: no sign extension
    unsigned GetUInt16_BE(FILE* file);
    unsigned GetUInt24_BE(FILE* file);
    uint32_t GetUInt32(FILE* file);
    uint32_t GetUInt32_BE(FILE* file);
    static long GetFileLength(FILE* file);
    static long GetFileRemainLength(FILE* file); // the whole length, like GetFileLength

    // Integer readers on a byte pointer that they advance; the caller guarantees the bytes.
    uint8_t GetCharFromBuffer(uint8_t*& p);
    uint16_t GetUInt16FromBuffer(uint8_t*& p);
    uint16_t GetUInt16FromBuffer_BE(uint8_t*& p);
    uint32_t GetUInt24FromBuffer_BE(uint8_t*& p);
    uint32_t GetUInt32FromBuffer(uint8_t*& p);
    uint32_t GetUInt32FromBuffer_BE(uint8_t*& p);

    // Geometry and colour records at the cursor.
    void GetRect(_VyRect* rect);
    void GetMatrix(_VyMatrix* matrix);
    void GetCxform(_VyCxform* cxform, uint8_t withAlpha);
    void GetRGB(uint8_t* r, uint8_t* g, uint8_t* b);
    void GetRGBA(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a);
    tagRGB GetRGB();
    tagRGBA GetRGBA();
    uint32_t GetColor(unsigned withAlpha); // 0xAARRGGBB; alpha 0xFF without an alpha byte
    // The string at the cursor, in place; the cursor moves past its NUL. A string that runs to
    // the end of the range ends there (the zero byte that follows every lent buffer ends it).
    char* GetString(unsigned* length);

    // Rectangle operations used while shapes are built.
    void GetBounds(_VyRect* rect, int* xmin, int* xmax, int* ymin, int* ymax);
    void SetBounds(_VyRect* rect, int xmin, int xmax, int ymin, int ymax);
    void CalcBounds(_VyRect* rect, int x, int y, bool first);
    void UpdateBounds(_VyRect* rect, int x, int y, int radius);

    // Tag records. A copied body carries one zero byte past its length, so that strings read
    // in place inside it are always terminated.
    tag_data_s* ReadTag(uint8_t copyBody, uint8_t skipBody);
    static void FreeTag(tag_data_s* tag);
    static char* StrDup(const char* s);

    // Tag code tables.
    static uint32_t GetTagCategory(int16_t code);
    static uint8_t IsDefineTag(int16_t code);
    static uint8_t IsDisplaylistTag(int16_t code);
    static uint8_t IsDropTagOnMerge(int16_t code);
    static uint8_t IsLongTag(uint16_t code);
    static uint8_t IsLongTag(uint16_t code, uint32_t length);
    static uint8_t IsPostTag(int16_t code);
    static uint8_t IsPostTag(int16_t code, int16_t* referenceCode);
    static uint8_t IsLosslessTag(uint16_t code, uint16_t* pairCode, uint8_t* isDeviceCode);

    // Shape style and record lists.
    void InitShapesMemberVars(SWFShape_s* shape);
    int AddShapesLineStyle(SWFShape_s* shape, uint16_t width, uint8_t r, uint8_t g, uint8_t b,
                           uint8_t a);
    int AddShapesSolidFillStyle(SWFShape_s* shape, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    int AddShapesBitmapFillStyle(SWFShape_s* shape, uint16_t bitmapId, uint8_t type, float scale);
    void FreeShapesLineStyles(std::vector<SWFLineStyle_s*>* styles);
    void FreeShapesFillStyles(std::vector<SWFFillStyle_s*>* styles);
    void FreeShapesSubRecords(std::vector<ShapeRecord_s*>* records);
    void FreeShapesMemberVars(SWFShape_s* shape, bool deleteLists);

    // Image types and bitmap tag headers.
    static const char* GetImageTypeName(int type);
    static uint8_t CheckImageType(unsigned type, uint8_t* isDevice, uint8_t* kind, uint8_t* quality,
                                  uint8_t* mode);
    unsigned GetImageConvertTag(uint16_t code, uint16_t convertedCode, uint8_t fromLoaded,
                                uint16_t* pairCode, uint8_t encodeTypeMask, int8_t toQXF,
                                uint8_t version, uint8_t imageType, uint8_t* compressionKind,
                                unsigned* chosenType);
    uint8_t GetNewImageFormat(tag_data_s* tag, int8_t toQXF, uint8_t version,
                              uint8_t encodeTypeMask, uint8_t fromLoaded, uint8_t imageType,
                              uint16_t* newCode, uint16_t* pairCode, uint8_t* compressionKind,
                              unsigned* chosenType);
    // The device image magic of the first three bytes of data.
    uint8_t GetImageSubType(uint8_t* data);
    // data must hold the 13 bytes of a BinDCT header.
    uint8_t GetImageInfoOfBINDCT(uint8_t* data, uint16_t* width, uint16_t* height, uint8_t* byte3,
                                 uint8_t* byte12);
    uint16_t ParseBitmapTagHeader(tag_data_s* tag, uint16_t code, uint16_t* width, uint16_t* height,
                                  uint8_t* format, uint8_t* colourTableSize,
                                  unsigned* subHeaderSize, unsigned* alphaOffset);

    // Sound format bytes and WAV files.
    static unsigned GetSoundType(uint8_t formatByte, uint8_t isDevice);
    static uint8_t ParseSoundFlags(uint16_t code, uint8_t formatByte, uint8_t* bit5,
                                   unsigned* soundType, unsigned* sampleRate,
                                   uint8_t* bytesPerSample, uint8_t* stereo);
    static unsigned GetWaveFileHeaderSize();
    unsigned GetWaveFileSize(unsigned dataSize);
    static uint8_t* FillWaveFileBuffer(uint8_t* dst, unsigned fileSize, uint8_t* samples,
                                       unsigned sampleBytes, uint16_t code, uint8_t formatByte);
    uint8_t* FillWaveFileBuffer(tag_data_s* tag, uint8_t** buffer, unsigned* size);
    uint8_t ParseWaveFileHeader(uint8_t* file, unsigned length, wave_file_header_s* header,
                                unsigned* dataSize);

    // zlib streams of whole buffers; every failure gives 0 and leaves no buffer behind.
    static unsigned DecompressBuffer(const uint8_t* src, unsigned srcLength, uint8_t* dst,
                                     unsigned dstCapacity);
    static unsigned CompressBuffer(const uint8_t* src, unsigned srcLength, uint8_t* dst,
                                   unsigned dstCapacity);
    static unsigned CompressBuffer(const uint8_t* src, unsigned srcLength, uint8_t** out);

    // Text search and replace in NUL-terminated texts; the forms that take a length never look
    // past text + length.
    unsigned GetTextFoundCount(char* text, char* search);
    unsigned GetNewTextLength(char* text, unsigned length, char* search, char* replace);
    char* ReplaceTextData(char* text, unsigned length, char* search, char* replace, char* dst);
    uint8_t GetNewText(char* text, unsigned length, char* search, char* replace, char** out,
                       unsigned* outLength);
    static uint8_t IsWhiteSpace(char c);
    unsigned TrimRight(char* s, unsigned length);
    // Reads an ExportAssets body at the cursor; 1 when one of its names equals name, ignoring
    // case.
    uint8_t IsEqualExportAssetsName(char* name);
};
