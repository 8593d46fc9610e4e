// The device image decoders of CxImageDecoder on any blob: the DCT image (which hands "VYI"
// blobs to the BinDCT decoder), the BinDCT image itself and the lossless "UCL" and "LOL"
// images. The first byte asks for the header only (bit 0).

#include "CxImageDecoder.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"
#include "image_planes.h"

namespace {

using tarvo::fuzz::DecodedPlanes;
using tarvo::fuzz::HeapBytes;
using tarvo::fuzz::InputCursor;

// Options from the first input byte, of which only bit 0 is kept, and a heap copy of every byte
// after it as the blob that the decoders read.
struct DeviceInput {
    uint8_t headerOnly;
    HeapBytes blob;

    static DeviceInput read(const uint8_t* data, size_t size) {
        InputCursor input(data, size);
        const uint8_t options = input.byte();
        // Masking with 1 makes headerOnly 0 or 1 whatever the other option bits hold, so bits 1 to
        // 7 of the first byte are ignored.
        return {static_cast<uint8_t>(options & 1), HeapBytes(input.data(), input.size())};
    }
};

} // namespace

int tarvo::fuzz::image_dct::fuzzOne(const uint8_t* data, size_t size) {
    DeviceInput input = DeviceInput::read(data, size);
    CxImageDecoder decoder;
    DecodedPlanes planes;
    uint8_t quality = 0;
    // Only a true result touches the planes, over width times height bytes of each non-null colour
    // and alpha plane; the DecodedPlanes destructor frees every plane either way. The quality byte
    // is written but never read.
    if (decoder.DecodePixelsOfDCT(input.blob.data(), unsigned(input.blob.size()), &planes.width,
                                  &planes.height, &quality, &planes.red, &planes.green,
                                  &planes.blue, &planes.alpha, input.headerOnly))
        planes.touchAll();
    return 0;
}

int tarvo::fuzz::image_bindct::fuzzOne(const uint8_t* data, size_t size) {
    DeviceInput input = DeviceInput::read(data, size);
    CxImageDecoder decoder;
    DecodedPlanes planes;
    uint8_t quality = 0;
    if (decoder.DecodePixelsOfBinDCT(input.blob.data(), unsigned(input.blob.size()), &planes.width,
                                     &planes.height, &quality, &planes.red, &planes.green,
                                     &planes.blue, &planes.alpha, input.headerOnly))
        planes.touchAll();
    return 0;
}

int tarvo::fuzz::image_lossless::fuzzOne(const uint8_t* data, size_t size) {
    DeviceInput input = DeviceInput::read(data, size);
    CxImageDecoder decoder;
    DecodedPlanes planes;
    unsigned imageType = 0;
    // The lossless decoder also hands out an image type and a pixels buffer; touchAll leaves
    // pixels untouched, though the destructor still frees it.
    if (decoder.DecodeKXLosslessImage(input.blob.data(), unsigned(input.blob.size()), &imageType,
                                      &planes.width, &planes.height, &planes.pixels, &planes.red,
                                      &planes.green, &planes.blue, &planes.alpha, input.headerOnly))
        planes.touchAll();
    return 0;
}
