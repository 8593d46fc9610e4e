#pragma once

// CImageConverter: converts the image of a bitmap record to another image type.

#include "CSWFInput.h"
#include "DrawingSurface.h"
#include "HalvaneExport.h"
#include "SWFTagData.h"

#include <cstdint>

// Turns the image of one bitmap tag record into another image type: decodes the record's body
// (SWF JPEG, JPEG2, JPEG3, Lossless, Lossless2, QXF lossy and lossless device images) into
// planes of 8-bit red, green, blue and optional alpha samples, chooses the target type from the
// output settings, encodes the planes and stores the result as the record's converted body.
//
// The converter owns its planes and frees them in Clear, FreeImageData and its destructor; it
// holds one image between Convert calls. It knows the size its planes hold: while width and
// height say otherwise (SetImageInfo, ResetImageInfo after a resize, a decode into the caller's
// planes), every reader of its own planes refuses instead of reading past them or reading a
// wrong image.
class HALVANE_API CImageConverter : private CSWFInput {
public:
    CImageConverter();
    CImageConverter(const CImageConverter&) = delete;
    CImageConverter& operator=(const CImageConverter&) = delete;
    virtual ~CImageConverter();

    // Stores the quality byte of the next image and frees every plane.
    void Clear(uint8_t quality);
    void FreeImagePixels();
    void FreeImagePatterns();
    void FreeImageData();

    uint8_t* GetJpegTable() const { return m_jpegTable; }
    int GetJpegTableSize() const { return m_jpegTableSize; }
    // JPEGTables data for DefineBits bodies; not copied, never freed.
    void SetJpegTable(uint8_t* table, int size) {
        m_jpegTable = table;
        m_jpegTableSize = size;
    }
    uint8_t IsDecoded() { return m_red ? 1 : 0; }
    uint16_t GetID() { return m_id; }
    void SetImageInfo(uint16_t w, uint16_t h) {
        m_width = w;
        m_height = h;
    }
    void SetOrgImageInfo(uint16_t w, uint16_t h) {
        m_orgWidth = w;
        m_orgHeight = h;
    }
    void ResetImageInfo() {
        m_width = m_orgWidth;
        m_height = m_orgHeight;
    }
    uint16_t GetOrgWidth() { return m_orgWidth; }
    unsigned GetOrgHeight() { return m_orgHeight; }

    // Decoding. Every form returns 1 on success and 0 on failure; planes handed out are malloc
    // blocks that become the caller's.
    uint8_t Decode(short code, uint32_t* imageType, uint8_t* lossless, uint8_t* quality,
                   uint8_t hasId, uint8_t* data, uint32_t length, uint16_t* w, uint16_t* h,
                   uint8_t** r, uint8_t** g, uint8_t** b, uint8_t** a, uint8_t headerOnly,
                   uint8_t ignored);
    uint8_t Decode(tag_data_s* rec, uint8_t fromLoaded, uint8_t* lossless, uint16_t* w, uint16_t* h,
                   uint8_t** r, uint8_t** g, uint8_t** b, uint8_t** a, uint8_t headerOnly,
                   uint8_t ignored);
    // Into the converter's own planes; with planes held, only redecode decodes again.
    uint8_t Decode(tag_data_s* rec, uint8_t* lossless, uint8_t headerOnly, uint8_t redecode);

    // SWF lossless data (formats 3, 4 and 5) behind its header, zlib-compressed. With a null
    // red pointer the planes become the converter's own.
    uint8_t DecodeLossless(uint16_t w, uint16_t h, uint8_t* data, uint32_t length, uint8_t** r,
                           uint8_t** g, uint8_t** b, uint8_t** a, uint8_t format, uint8_t hasAlpha,
                           unsigned colourCount);
    uint8_t DecodeLossless(short code, uint8_t hasId, uint8_t* data, uint32_t length, uint16_t* w,
                           uint16_t* h, uint8_t** r, uint8_t** g, uint8_t** b, uint8_t** a,
                           uint8_t headerOnly);
    uint8_t DecodeLossless(tag_data_s* rec, uint16_t* w, uint16_t* h, uint8_t** r, uint8_t** g,
                           uint8_t** b, uint8_t** a, uint8_t headerOnly);

    // SWF JPEG bodies. These return 1 whatever happened; a failed decode reports sizes of 0
    // and null planes. The data may be changed in place (see the EOI/SOI exchange).
    uint8_t DecodeJPEG(uint16_t code, uint8_t hasId, uint8_t* data, uint32_t length, uint16_t* w,
                       uint16_t* h, uint8_t** r, uint8_t** g, uint8_t** b, uint8_t** a,
                       uint8_t headerOnly);
    uint8_t DecodeJPEG(uint16_t code, uint8_t ignored, uint16_t* w, uint16_t* h, uint8_t* jpeg,
                       int length, uint8_t** r, uint8_t** g, uint8_t** b, uint8_t** a,
                       uint8_t headerOnly, unsigned alphaOffset);
    uint8_t DecodeJPEG(tag_data_s* rec, uint16_t* w, uint16_t* h, uint8_t** r, uint8_t** g,
                       uint8_t** b, uint8_t** a, uint8_t headerOnly);
    // The size of a JPEG bitmap record; returns the character id from the start of its body.
    uint16_t ScanJpegHeader(tag_data_s* rec, uint16_t* w, uint16_t* h, uint8_t* table,
                            unsigned tableSize);

    // The device image magic at p (three bytes): 22 for "VYI" or "VYR", 11 for "LOL", 3 for
    // "UCL", else 0.
    unsigned GetImageSubType(uint8_t* p);
    // Reads the id, width and height of the record's image without decoding pixels.
    uint8_t ParseImageTagHeader(tag_data_s* rec);

    // Converts the record; returns 0 when nothing was converted, 1 when the converted body
    // already matches, otherwise the converted length.
    unsigned Convert(tag_data_s* rec, uint8_t fromLoaded, uint8_t toQXF, uint8_t version,
                     int quality, uint8_t encodeTypeMask, unsigned fallbackType, uint8_t imageType);
    // Interleaves the planes: 3 bytes per pixel give red, green, blue; 4 give alpha (0 without
    // an alpha plane), red, green, blue.
    uint8_t GetBitmapPixels(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a, uint8_t bytesPerPixel,
                            uint8_t** pixels, uint32_t* size);
    // A new prefix of n bytes copied from the start of the body (the character id).
    void ReAllocConvertedImageHeader(tag_data_s* rec, unsigned n);
    uint8_t ReplaceImageData(tag_data_s* rec, uint16_t* w, uint16_t* h, uint8_t toLoaded,
                             uint16_t newCode, uint8_t* data, uint32_t size, uint32_t width,
                             uint32_t height, uint8_t format, uint8_t colourTableSize,
                             uint8_t* alpha, uint32_t alphaSize);

    // Resizing, patterns and drawing of the decoded planes.
    //
    // Every present plane to the next power of two of each side, at most 128; the original size
    // keeps the old one (0 x 0 when nothing changed).
    void ResizePowerOf2();
    // Every present plane into a zero-filled plane of the padded size at its top-left corner:
    // sides up to 128 to a power of two, larger ones to a multiple of 32. False when the planes
    // could not be made, a padded side would pass 65535 or the planes are not of the size.
    bool ResizePadding();
    // Pattern planes of the next power of two of each side, at most 128, resampled from the
    // planes. False without planes or when they could not be made.
    bool MakeImage4Pattern();
    // A 24-bit bitmap of dstW x dstH (rows bottom first, padded to 4 bytes, blue, green, red)
    // from three planes: mode 0 stretches, 1 fits inside keeping the aspect (bars untouched),
    // others fill and crop. Only channels = 1 is drawn.
    static void ResizeImage(int srcW, int srcH, const uint8_t* r, const uint8_t* g,
                            const uint8_t* b, int dstW, int dstH, uint8_t* out, int mode,
                            int channels);
    // Packed 3-byte pixels of dstW x dstH from the converter's planes read as srcW x srcH:
    // mode 1 takes the first dstW x dstH samples as blue, green, red; others reduce by an area
    // average into red, green, blue. Nothing is written when the planes hold fewer samples or,
    // for the average, dstW x dstH is larger.
    uint8_t ResizeImage(int srcW, int srcH, int dstW, int dstH, uint8_t* out, int mode);
    // A 32-bit bottom-first bitmap (blue, green, red, alpha) of the planes into buf, which must
    // be exactly width x height x 4 bytes, and its BITMAPINFO; null, with bi cleared, otherwise.
    uint8_t* GetBitmapPixelBuffer(uint8_t* buf, unsigned size, BITMAPINFO* bi, uint8_t* r,
                                  uint8_t* g, uint8_t* b, uint8_t* a);
    uint8_t* GetBitmapPixelBuffer(uint8_t* buf, unsigned size, BITMAPINFO* bi);
    // The same into the converter's own pixel buffer, made anew.
    uint8_t* GetBitmapPixelBuffer(BITMAPINFO* bi);
    uint8_t* GetBitmapPixelBuffer();
    uint8_t Draw(HDC dc, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a, int x, int y, int cx,
                 int cy, int keepAspect, int fitSmaller);
    uint8_t Draw(HDC dc, int x, int y, int cx, int cy, int keepAspect, int fitSmaller);
    // Draws a bitmap into the rectangle (x, y, cx, cy) after filling it with the desktop
    // background colour; 0 for an empty rectangle or when StretchDIBits fails.
    uint8_t ReDraw(HDC dc, uint8_t* pixels, BITMAPINFO* bi, int x, int y, int cx, int cy,
                   int keepAspect, int fitSmaller);
    uint8_t ReDraw(HDC dc, int x, int y, int cx, int cy, int keepAspect, int fitSmaller);

private:
    uint8_t decodeConverted(tag_data_s* rec, uint8_t hasId, uint8_t* lossless, uint16_t* w,
                            uint16_t* h, uint8_t** r, uint8_t** g, uint8_t** b, uint8_t** a,
                            uint8_t headerOnly);
    uint8_t decodeDevice(short code, uint32_t* imageType, uint8_t* quality, uint8_t* data,
                         uint32_t length, uint16_t* w, uint16_t* h, uint8_t** r, uint8_t** g,
                         uint8_t** b, uint8_t** a, uint8_t headerOnly);
    // The planes to encode: those held, else the record's decoded ones; false when there are
    // none of the size width and height say.
    bool planesToConvert(tag_data_s* rec, uint8_t fromLoaded);
    unsigned encodeLosslessDevice(tag_data_s* rec, unsigned target, uint8_t kind);
    unsigned encodeLossyDevice(tag_data_s* rec, unsigned target, int quality);
    unsigned encodeJpeg(tag_data_s* rec, uint16_t consideredCode, int quality,
                        uint8_t encodeTypeMask);
    unsigned encodeSwfLossless(tag_data_s* rec, uint16_t consideredCode, uint8_t encodeTypeMask);
    void readReplacedImageSize(tag_data_s* rec, uint16_t* w, uint16_t* h);
    // The planes just taken hold width x height samples.
    void notePlaneSize();
    bool holdsPlanesOfItsSize() const;

    uint8_t* m_jpegTable;
    int m_jpegTableSize;
    uint8_t m_quality;
    uint8_t m_sourceLossless;
    uint16_t m_id;
    uint16_t m_width;
    uint16_t m_height;
    uint16_t m_orgWidth;
    uint16_t m_orgHeight;
    int m_patternWidth;
    int m_patternHeight;
    uint8_t* m_red;
    uint8_t* m_green;
    uint8_t* m_blue;
    uint8_t* m_alpha;
    uint8_t* m_patternRed;
    uint8_t* m_patternGreen;
    uint8_t* m_patternBlue;
    uint8_t* m_patternAlpha;
    uint8_t* m_pixelBuffer;
    // The size of the planes, which the inline size setters leave alone.
    uint16_t m_planeWidth;
    uint16_t m_planeHeight;
};
