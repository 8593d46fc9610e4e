#pragma once

// CxImageDecoder: decodes QXF device images (DCT, BinDCT, lossless) into planes.

#include <cstdint>

#include "HalvaneExport.h"

// Decodes QXF device images into planes of 8-bit samples: the lossy DCT and "VYI" BinDCT images
// of tag 513 and the lossless "UCL" and "LOL" images of tag 570. One object serves one decode at
// a time; every plane a decode returns is a new malloc block that the caller frees.
class HALVANE_API CxImageDecoder {
public:
    CxImageDecoder();
    CxImageDecoder(const CxImageDecoder& other);
    CxImageDecoder& operator=(const CxImageDecoder& other);
    virtual ~CxImageDecoder();

    // Tag 513 body after the character id; "VYI" data goes to the BinDCT decoder. A DCT image
    // is always decoded whole, whatever headerOnly says. Returns 1 on success, 0 on failure
    // (all four planes null).
    uint8_t DecodePixelsOfDCT(const uint8_t* data, unsigned size, uint16_t* width, uint16_t* height,
                              uint8_t* quality, uint8_t** red, uint8_t** green, uint8_t** blue,
                              uint8_t** alpha, uint8_t headerOnly);
    // "VYI" blob; width, height and quality may be null. With headerOnly only the size is
    // reported.
    uint8_t DecodePixelsOfBinDCT(const uint8_t* data, unsigned size, uint16_t* width,
                                 uint16_t* height, uint8_t* quality, uint8_t** red, uint8_t** green,
                                 uint8_t** blue, uint8_t** alpha, uint8_t headerOnly);

    // Tag 570 body after the character id: "UCL" (image type 3) or "LO" (image type 11).
    uint8_t DecodeKXLosslessImage(const uint8_t* data, unsigned length, unsigned* imageType,
                                  uint16_t* w, uint16_t* h, uint8_t** pixels, uint8_t** r,
                                  uint8_t** g, uint8_t** b, uint8_t** a, uint8_t headerOnly);
    uint8_t DecodeUCL(const uint8_t* data, unsigned length, unsigned* imageType, uint16_t* w,
                      uint16_t* h, uint8_t** pixels, uint8_t** r, uint8_t** g, uint8_t** b,
                      uint8_t** a, uint8_t headerOnly);
    uint8_t DecodeLZO(const uint8_t* data, unsigned length, uint16_t* w, uint16_t* h,
                      uint8_t** pixels, uint8_t** r, uint8_t** g, uint8_t** b, uint8_t** a,
                      uint8_t headerOnly);

protected:
    // Bit reader over [read position, read end): bits past the end read as 0.
    uint16_t GetBits(uint16_t n);
    void RestoreBits();
    int getDCACValue(uint16_t size);
    uint8_t clip_0_255(int v);
    // Reduces the planes in place to a 3-3-2 colour cube with error diffusion; the packed
    // result lands in the red plane.
    void Dithering(uint8_t* red, uint8_t* green, uint8_t* blue, int width, int height);

    // Steps of the DCT image. A run-level list holds the DC difference, then (run, level) pairs
    // up to the end-of-block (room for 129 values); iScanning turns it in place into the 64
    // values of the block in natural order. DCDecoding gives 0 or -1 for an invalid code,
    // ACDecoding 1 after the end-of-block, 0 after any other pair and -1 for an invalid code or a
    // pair that passes position 63.
    int DCDecoding(int16_t* list);
    int16_t ACDecoding(int16_t* list);
    int decodingForOneBlock(int16_t* list);
    int iScanning(int16_t* list);
    // Components 1 to 4 are luminance blocks, 5 and 6 chrominance.
    void iQuant(int16_t* block, int component);
    void idctrow(int16_t* row);
    void idctcol(int16_t* column);
    void IDCT(int16_t* block);
    void Initialize_Fast_IDCT();
    void putBlockDataToMacroBlock(int16_t* macroblock, int16_t* block, int position);
    void convertYUVToRGBBlock(int16_t* y, int16_t* i, int16_t* q, uint8_t* red, uint8_t* green,
                              uint8_t* blue);
    void putRGBBlock(uint8_t* red, uint8_t* green, uint8_t* blue, uint8_t* blockRed,
                     uint8_t* blockGreen, uint8_t* blockBlue, int column, int row, int width,
                     int height);

    // True once the reader has consumed bits that lie past the end of the blob; bits that a
    // look-ahead took and RestoreBits gave back do not count.
    bool readPastEnd() const;
    void startReading(const uint8_t* data, const uint8_t* end);

    // The macroblocks of a DCT image, read from the current position into the planes; false on
    // an invalid code, coefficients past position 63 or colour data that ends early.
    bool decodeDctMacroblocks(uint16_t width, uint16_t height, uint8_t* red, uint8_t* green,
                              uint8_t* blue);

    const uint8_t* m_readPosition;
    uint16_t m_listIndex;
    uint32_t m_bitAccumulator;
    uint16_t m_bitCount;
    uint16_t m_savedBitCount;
    // -256..255 limits of every index -512..511, indexed from the centre.
    int16_t m_clipTable[1024];
    int16_t* m_clipCentre;
    uint16_t m_quality;
    // Bounds added to the reader: the end of the blob, the zero bytes supplied past it, and the
    // zigzag position the current block's codes have reached.
    const uint8_t* m_readEnd;
    uint32_t m_paddingBytes;
    uint16_t m_scanPosition;
};
