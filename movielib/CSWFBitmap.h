#pragma once

// CSWFBitmap: bitmap characters built from JPEG and PNG files.

#include "CSWFInput.h"
#include "CSWFOutput.h"
#include "HalvaneExport.h"
#include "SWFBitmapRecords.h"

#include <cstdint>
#include <cstdio>

typedef struct png_struct_def png_struct;

// A bitmap character built from an image file: a JPEG file becomes DefineBitsJPEG2 (21), or
// DefineBitsJPEG3 (35) with an alpha plane, its JPEG data copied marker by marker; a PNG file is
// decoded through libpng into DefineBitsLossless (20) or DefineBitsLossless2 (36) data. DBL
// headers are read; GIF and BMP files are recognised and give no image.
//
// A bitmap keeps the FILE* it is given (or opens by path) and closes it in CloseFilePtr and in
// its destructor; the PNG reader closes the file as soon as libpng has read the image.
// Callers test GetImageCount: 0 means no character was built.
class HALVANE_API CSWFBitmap : public CSWFInput {
public:
    // imageType is in and out: a negative value asks for detection from the file's first bytes.
    CSWFBitmap(uint16_t id, FILE* file, uint8_t withAlpha, int8_t* imageType, int ignored,
               uint8_t loadData);
    CSWFBitmap(uint16_t id, const char* path, uint8_t withAlpha, int8_t* imageType, int ignored,
               uint8_t loadData);
    // Images in memory are not read: no character.
    CSWFBitmap(uint16_t id, uint8_t* data, unsigned size, uint8_t withAlpha, char* imageType,
               int ignored, uint8_t loadData);
    virtual ~CSWFBitmap();

    int InitImage(uint16_t id, FILE* file, uint8_t withAlpha, int8_t* imageType, int ignored,
                  uint8_t loadData);
    int InitImage(uint16_t id, uint8_t* data, unsigned size, uint8_t withAlpha, char* imageType,
                  int ignored, uint8_t loadData);

    SWFCharacter_s* GetBitmap() { return m_character; }
    int GetWidth() { return m_width; }
    int GetHeight() { return m_height; }
    uint8_t GetType() { return static_cast<uint8_t>(m_imageType); }
    int GetImageCount() { return m_imageCount; }
    FILE* GetFilePtr() { return m_file; }
    uint8_t* GetAlphaBufPtr() { return nullptr; }
    void SetWrittenFlag(uint8_t written) { m_written = written; }
    uint8_t IsWritten() { return m_written; }
    // The character id for GIF, JPEG and PNG images that gave a character, else 0.
    uint16_t GetBitmapID();
    void CloseFilePtr();

    // 3 JPEG, 2 GIF, 4 PNG, 1 BMP, 0 DBL, -1 anything else. The FILE* form reads the first four
    // bytes and puts the position back; a file shorter than that is -1.
    static int GetImageType(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);
    int GetImageType(FILE* file);
    int GetImageType(uint8_t* p);

    void FreeImageData();
    // The character's data as the tag body holds it after its header: the JPEG data (21), the
    // JPEG data and the compressed alpha (35, alphaOffset = the JPEG length) or the zlib data
    // (20, 36). Null and size 0 without a character.
    uint8_t* GetBitmapData(_SwfTag* tag, uint8_t* lossless, uint8_t* format,
                           uint8_t* colourTableSize, uint8_t* hasAlpha, int* size,
                           int* alphaOffset);
    // Appends the character body without its id to out (the caller has written the id) and
    // reports the tag code and how many bytes out held before the image data. 1, or 0 without
    // a character.
    int GetImageDataForSWF(uint16_t* tag, unsigned* headerSize, CSWFOutput* out);
    int WriteJpegDataToBuffer(CSWFOutput* out);

    // JPEG segments (big-endian lengths that count their own two bytes). The scanners accept
    // baseline and extended-sequential files only; their result is a malloc block or null.
    jpegInfo* ScanJpegFile(FILE* file);
    jpegInfo* ScanJpegBuffer(uint8_t* data, int length);
    int SkipJpegBlock(FILE* file);
    int SkipJpegBuffer(uint8_t*& p);
    // Copy one segment: 0xff, the marker, the length read from the file and the rest. Null when
    // the length is below 2 or the file ends inside the segment.
    uint8_t* DumpJpegBlock(uint8_t marker, FILE* file, CSWFOutput* out);
    uint8_t* DumpJpegBlock(uint8_t marker, FILE* file, uint8_t* p);
    // The marker-by-marker copy from the start of the file: 1, or 0 when the file is refused.
    // The buffer form needs room for the length ScanJpegFile reports.
    int GetJpegData(FILE* file, uint8_t* buffer);
    int GetJpegData(FILE* file, CSWFOutput* out);
    SWFJpegBitmap_s* GetJpegImageHeader(FILE* file, uint16_t id);
    SWFCharacter_s* AllocSWFJpegBitmap(uint16_t id, FILE* file, int* w, int* h, uint8_t loadData);
    SWFCharacter_s* AllocSWFJpegWithAlpha(uint16_t id, FILE* file, uint8_t* alpha, int alphaLength,
                                          int* w, int* h, uint8_t loadData);
    // Compresses count alpha samples (width x height of the record) behind the JPEG data.
    uint8_t AddAlpha(SWFJpegWithAlpha_s* rec, uint8_t* alpha, int count);
    uint8_t AddAlpha(uint8_t* alpha, int count);

    // PNG files and lossless data.
    png_struct* LoadPNGDataFromFile(FILE* file);
    int ReadPNGDBLData(png_struct* png, dbl_data* out);
    SWFDBLBitmapData_s* AllocSWFDBLBitmapDataForPNG(uint16_t id, FILE* file, int* w, int* h,
                                                    uint8_t ignored);
    SWFDBLBitmapData_s* AllocSWFDBLBitmapDataForPNG(uint16_t id, const char* path, int* w, int* h,
                                                    uint8_t ignored);
    SWFDBLBitmapData_s* AllocSWFDBLBitmapDataFromDblData(uint16_t id, dbl_data* data);
    void AlignedCopy(pngdata* source, uint8_t* dst);
    SWFDBLBitmap_s* AllocSWFDBLBitmap(uint16_t id, FILE* file);
    SWFDBLBitmap_s* AllocSWFDBLBitmap(uint16_t id, FILE* file, int* w, int* h, uint8_t ignored);
    SWFDBLBitmapData_s* AllocSWFDBLBitmapDataForGIF(uint16_t id, FILE* file, int* w, int* h,
                                                    uint8_t ignored);
    SWFDBLBitmapData_s* AllocSWFDBLBitmapDataForGIF(uint16_t id, const char* path, int* w, int* h,
                                                    uint8_t ignored);

private:
    CSWFBitmap();
    // A bitmap owns its character and its file: it is never copied.
    CSWFBitmap(const CSWFBitmap&) = delete;
    CSWFBitmap& operator=(const CSWFBitmap&) = delete;

    void clearFields();
    // Reads a PNG file into a lossless character; closed tells whether the file was closed.
    SWFDBLBitmapData_s* readPngFile(uint16_t id, FILE* file, int* w, int* h, bool* closed);

    SWFCharacter_s* m_character;
    int m_imageType;
    int m_imageCount;
    int m_width;
    int m_height;
    uint8_t m_written;
    uint8_t m_withAlpha;
    FILE* m_file;
};
