#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CxImageDecoder.h"

// Images and measures shared by the lossy codec tests.
namespace lossy_test {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> red, green, blue, alpha; // alpha empty for opaque images
    std::string name;
};

// A smooth scene with edges and fine texture, the kind of artwork movies carry.
Image syntheticImage(int width, int height, bool withAlpha);
Image solidImage(int width, int height, uint8_t red, uint8_t green, uint8_t blue);

// Peak signal-to-noise ratio over the three colour planes, in dB (99 for identical planes).
double psnr(const Image& expected, const uint8_t* red, const uint8_t* green, const uint8_t* blue);

// The PSNR left after nothing but averaging the chroma of every 2 x 2 pixels (BT.601, in
// floating point): the ceiling of any coding with 4:2:0 colour, such as both lossy device images.
double chromaSubsamplingPsnr(const Image& image);

// The bitmaps of the corpus movies (JPEG with tables, JPEG2, JPEG3, lossless and lossless2
// formats 3 and 5), decoded to planes; empty when the corpus is absent.
std::vector<Image> corpusBitmaps();

// Encodes with the DCT (type 21) or BinDCT (type 22) encoder, alpha appended when present.
std::vector<uint8_t> encodeLossy(const Image& image, int type, unsigned quality);

// A blob decoded by the decoder's entry point for both lossy device images; the planes are
// freed with the object.
struct Decoded {
    uint8_t result = 0;
    uint16_t width = 0, height = 0;
    uint8_t quality = 0;
    uint8_t *red = nullptr, *green = nullptr, *blue = nullptr, *alpha = nullptr;

    explicit Decoded(const std::vector<uint8_t>& blob) {
        CxImageDecoder decoder;
        result = decoder.DecodePixelsOfDCT(blob.data(), static_cast<unsigned>(blob.size()), &width,
                                           &height, &quality, &red, &green, &blue, &alpha, 0);
    }
    bool noPlanes() const { return !red && !green && !blue && !alpha; }
    ~Decoded() {
        std::free(red);
        std::free(green);
        std::free(blue);
        std::free(alpha);
    }
};

// MSB-first bit writer for hand-made streams.
class BitWriter {
public:
    void put(unsigned count, uint32_t value);
    void putBytes(const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> finish(); // pads with zero bits to a byte boundary

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_pending = 0;
    unsigned m_pendingBits = 0;
};

} // namespace lossy_test
