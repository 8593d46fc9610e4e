// Conversion to the QXF lossy device images of tag 513: the DCT image (type 21) and the
// BinDCT "VYI" image (type 22), each with the run-length alpha plane appended when the image
// has one.

#include "CImageConverter.h"

#include "image_converter_records.h"
#include "media/images/bindct/bindct_encoder.h"
#include "media/images/lossy/lossy_encoder.h"

#include <cstdlib>

using namespace halvane::images;

namespace {

constexpr uint16_t kDeviceImage = 513;
constexpr unsigned kTargetDct = 21;

// An encoder that could not build the image leaves the record unconverted: an empty tag 513
// would not decode.
template <typename Encoder>
void encodeInto(tag_data_s* rec, Encoder& encoder, const uint8_t* alpha) {
    encoder.Encode();
    if (alpha && encoder.outputBuffer())
        encoder.EncodeAlpha(alpha);
    const int32_t size = encoder.outputSize();
    uint8_t* body = encoder.releaseOutput();
    if (!body || size <= 0) {
        std::free(body);
        DropConversion(rec);
        return;
    }
    StoreConvertedImage(rec, body, uint32_t(size), kDeviceImage);
}

} // namespace

unsigned CImageConverter::encodeLossyDevice(tag_data_s* rec, unsigned target, int quality) {
    if (target == kTargetDct) {
        VyLossyEncoder encoder(m_red, m_green, m_blue, m_width, m_height, unsigned(quality));
        encodeInto(rec, encoder, m_alpha);
    } else {
        VyLossyEncoderBinDCT encoder(m_red, m_green, m_blue, m_width, m_height, unsigned(quality));
        encodeInto(rec, encoder, m_alpha);
    }
    return rec->convertedLength;
}
