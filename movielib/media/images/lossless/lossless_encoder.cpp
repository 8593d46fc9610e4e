// Encoder of the QXF lossless device image ("UCL", "LOL").

#include "lossless_encoder.h"

#include "lossless_compression.h"
#include "lossless_format.h"
#include "lossless_packing.h"
#include "media/images/converter/image_converter_planes.h"

#include <cstring>
#include <limits>

using namespace halvane::images;
using namespace halvane::images::lossless;

// The four plane pointers are stored as given and read only during Encode, so they must stay valid
// until then; kind is not checked here, and Encode returns 0 for any kind other than kLZO and
// kUCL.
VyLosslessEncoder::VyLosslessEncoder(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a, int width,
                                     int height, uint8_t kind, int format)
    : red_(r), green_(g), blue_(b), alpha_(a), width_(width), height_(height), kind_(kind),
      // "LOL" images are always RGB888.
      format_(kind == kLZO ? 1 : format), output_(nullptr), outputSize_(0) {}

VyLosslessEncoder::~VyLosslessEncoder() {
    std::free(output_);
}

// Clearing both fields keeps the destructor from freeing the handed-over block; a second call
// returns null.
uint8_t* VyLosslessEncoder::takeOutput() {
    uint8_t* output = output_;
    output_ = nullptr;
    outputSize_ = 0;
    return output;
}

int VyLosslessEncoder::compress(uint8_t* payload, int payloadSize, uint8_t** compressed) const {
    // The two compressors take their payload and size arguments in opposite orders.
    if (kind_ == kLZO)
        return CompressLZO(payloadSize, payload, compressed);
    if (kind_ == kUCL)
        return CompressUCL(payload, payloadSize, compressed);
    *compressed = nullptr;
    return 0;
}

unsigned VyLosslessEncoder::Encode() {
    if (kind_ != kLZO && kind_ != kUCL)
        return 0;
    uint8_t* packedData = nullptr;
    int packedSize = 0;
    int paletteSize = 0;
    // Zero asks for the header-described layout rather than the little-endian RGB565 form; format_
    // may come back changed, for example 3 without alpha becomes 2, so the header below records
    // the format actually packed.
    PackLosslessPixels(width_, height_, red_, green_, blue_, alpha_, &packedData, &packedSize,
                       &paletteSize, 0, &format_);
    MallocBlock packed(packedData);
    if (!packed)
        return 0;
    uint8_t* compressedData = nullptr;
    const int compressedSize = compress(packed.get(), packedSize, &compressedData);
    MallocBlock compressed(compressedData);
    // A result below 1, which includes an unknown kind, counts as failure; the upper bound keeps
    // kHeaderSize plus the payload within int.
    if (compressedSize < 1 || compressedSize > std::numeric_limits<int>::max() - int(kHeaderSize))
        return 0;
    auto* output = static_cast<uint8_t*>(std::malloc(kHeaderSize + size_t(compressedSize)));
    if (!output)
        return 0;
    // paletteSize is 0 exactly when the packer chose direct colours, which sets the direct flag;
    // writeHeader then stores entries - 1, so 256 entries become byte 255.
    const ImageHeader header{static_cast<uint8_t>(format_), paletteSize == 0, uint16_t(width_),
                             uint16_t(height_), uint32_t(paletteSize)};
    writeHeader(output, kind_ == kLZO ? "LOL" : "UCL", header);
    std::memcpy(output + kHeaderSize, compressed.get(), size_t(compressedSize));
    // The previous output is replaced only after every step has succeeded, so a failed Encode
    // leaves it intact.
    std::free(output_);
    output_ = output;
    outputSize_ = int(kHeaderSize) + compressedSize;
    // The count excludes the 10-byte header: a 500-byte payload gives outputSize 510 and returns
    // 500.
    return unsigned(compressedSize);
}
