#pragma once

// Encoder of the DCT device image, and base of the BinDCT encoder.

#include <cstddef>
#include <cstdint>

// Room for a run-level list: the DC and at most 63 pairs, three zero-run-lengths and the
// end-of-block.
constexpr int kRunLevelListLength = 1 + 2 * 67;

// Encoder of the DCT device image (image type 21) and base of the BinDCT encoder: pads the
// source planes to whole macroblocks, converts their colour space, codes the macroblocks and
// appends the run-length alpha plane. One object encodes one image.
class VyLossyEncoder {
public:
    VyLossyEncoder(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int width,
                   int height, unsigned quality);
    VyLossyEncoder(const VyLossyEncoder&) = delete;
    VyLossyEncoder& operator=(const VyLossyEncoder&) = delete;

    void SetRegion(int x, int y);
    // Builds the header and colour data; afterwards the output describes the image, or is null
    // with size 0 when it could not be built.
    void Encode();
    // Appends the alpha plane of width x height samples after what Encode wrote.
    void EncodeAlpha(const uint8_t* alpha);

    void PutBits(int n, uint32_t value);
    void FlushBits();

    virtual void WriteHeader();
    virtual void ConvertColorSpace();
    virtual void EncodeImage();
    virtual ~VyLossyEncoder();

    const uint8_t* outputBuffer() const { return m_output; }
    int32_t outputSize() const { return m_outputSize; }
    // Hands the output buffer (a malloc block of outputSize() bytes) to the caller, who frees it.
    uint8_t* releaseOutput();

protected:
    // Allocates the output for the header and colour data of `colourBytes` bytes at most plus
    // the alpha plane, and resets the bit writer; false when the image is too large.
    bool allocateOutput(uint64_t colourBytes);
    bool allocatePlanes();
    bool sourceIsPadded() const;
    void padSourcePlanes();
    void discardOutput();
    void writeBigEndian32(uint8_t* at, uint32_t value);
    uint64_t macroblocks() const;
    uint64_t paddedPixels() const;
    // Red, green and blue summed over the 2 x 2 padded pixels from index p on: the pixels one
    // chrominance sample stands for.
    struct QuadSums {
        int red;
        int green;
        int blue;
    };
    QuadSums quadSums(size_t p) const;
    // Turns a quantised block (natural order) into the run-level pairs of both codings; the
    // first value of `list` is the DC, pairs of (run, level) follow, ending with (0, 0).
    // Returns the number of pairs.
    static int buildRunLevelList(const int16_t* block, int16_t* list);
    // Codes the pairs of a run-level list with their AC codes and extra bits.
    void writeAcPairs(const int16_t* pairs, int pairCount);

    const uint8_t* m_red;
    const uint8_t* m_green;
    const uint8_t* m_blue;
    int m_width;
    int m_height;
    // The planes the colour conversion reads: the source planes themselves when they are a whole
    // number of macroblocks in both directions, else their padded copies in m_paddedCopies (one
    // block of the three planes).
    const uint8_t* m_paddedRed = nullptr;
    const uint8_t* m_paddedGreen = nullptr;
    const uint8_t* m_paddedBlue = nullptr;
    uint8_t* m_paddedCopies = nullptr;
    // Y at padded size, the two chrominance planes at half the padded size in both directions.
    int16_t* m_y = nullptr;
    int16_t* m_i = nullptr;
    int16_t* m_q = nullptr;
    int m_paddedWidth;
    int m_paddedHeight;
    unsigned m_quality;
    uint8_t m_regionFlag = 0;
    int m_regionX = 0;
    int m_regionY = 0;

    uint8_t* m_output = nullptr;
    uint8_t* m_writePosition = nullptr;
    int32_t m_outputSize = 0;
    uint32_t m_bitAccumulator = 0;
    int32_t m_freeBits = 32;
};
