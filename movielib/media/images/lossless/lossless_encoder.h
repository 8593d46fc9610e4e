#pragma once

// Encoder of the QXF lossless device image ("UCL", "LOL").

#include <cstdint>

// Writes a QXF lossless device image ("UCL" or "LOL" header and compressed payload) from
// four 8-bit planes. The planes stay the caller's; the output buffer is the encoder's until a
// caller takes it over.
class VyLosslessEncoder {
public:
    enum CompressionKind : uint8_t { kLZO = 1, kUCL = 2 };

    VyLosslessEncoder(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a, int width, int height,
                      uint8_t kind, int format);
    VyLosslessEncoder(const VyLosslessEncoder&) = delete;
    VyLosslessEncoder& operator=(const VyLosslessEncoder&) = delete;
    virtual ~VyLosslessEncoder();

    // Packs, compresses and builds the image; returns the compressed payload length, 0 when
    // nothing was produced.
    unsigned Encode();

    uint8_t* output() const { return output_; }
    int outputSize() const { return outputSize_; }
    int format() const { return format_; }
    // Hands the output buffer to the caller, who frees it.
    uint8_t* takeOutput();

private:
    int compress(uint8_t* payload, int payloadSize, uint8_t** compressed) const;

    uint8_t* red_;
    uint8_t* green_;
    uint8_t* blue_;
    uint8_t* alpha_;
    int width_;
    int height_;
    uint8_t kind_;
    int format_;
    uint8_t* output_;
    int outputSize_;
};
