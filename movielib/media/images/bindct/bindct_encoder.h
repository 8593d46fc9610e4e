#pragma once

// Encoder of the BinDCT device image ("VYI", "VYR").

#include <cstdint>

#include "media/images/lossy/lossy_encoder.h"

// Encoder of the BinDCT device image "VYI" (image type 22), or "VYR" with a region header when
// a region is set: BT.601 YCbCr, the DC of every block as a plain byte and one Huffman-coded
// stream of all AC coefficients.
class VyLossyEncoderBinDCT : public VyLossyEncoder {
public:
    VyLossyEncoderBinDCT(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int width,
                         int height, unsigned quality);

    // Takes the place of the base's Encode for this coding.
    void Encode();

    void WriteHeader() override;
    void ConvertColorSpace() override;
    void EncodeImage() override;
    ~VyLossyEncoderBinDCT() override;

private:
    // The AC stream shares the base's accumulator; while it is written the base's write
    // position and size stand for the AC stream's.
    void swapWriterWithAcStream();
    void codeBlock(int16_t* block, const uint8_t* shifts);

    uint8_t* m_acStreamStart = nullptr;
    uint8_t* m_acWritePosition = nullptr;
    uint8_t* m_dcWritePosition = nullptr;
    int32_t m_acSize = 0;
};
