// Rows of the device image codecs: each coding's encoder and decoder over the corpus bitmaps and
// the generated image, in megapixels per second.
#include "bench_rows.h"

#include "CxImageDecoder.h"
#include "media/images/alpha/alpha_plane.h"
#include "media/images/bindct/bindct_encoder.h"
#include "media/images/lossless/lossless_encoder.h"
#include "media/images/lossy/lossy_encoder.h"

#include <chrono>
#include <cstdlib>
#include <functional>

namespace tarvo::bench {

namespace {

using Bytes = std::vector<uint8_t>;

// The quality the converter asks of the lossy codings for QXF output.
constexpr unsigned kDeviceQuality = 3;

// Frees the four planes the decoder hands back; std::free ignores null, so planes the decoder
// never set are harmless.
void freePlanes(uint8_t* red, uint8_t* green, uint8_t* blue, uint8_t* alpha) {
    for (uint8_t* plane : {red, green, blue, alpha}) {
        std::free(plane);
    }
}

// Copies the blob out when asked to; the encoder frees its own buffer.
template <typename Encoder> size_t finishLossy(Encoder& encoder, Bytes* blob) {
    // Copies only when a blob is asked for and the encoder produced output; the size is returned
    // either way, so encode rows pass null and skip the copy.
    if (blob && encoder.outputBuffer()) {
        blob->assign(encoder.outputBuffer(), encoder.outputBuffer() + encoder.outputSize());
    }
    return static_cast<size_t>(encoder.outputSize());
}

// Encodes only the three colour planes at the converter's quality; the alpha plane is not passed.
size_t encodeDct(const Planes& image, Bytes* blob) {
    VyLossyEncoder encoder(image.red.data(), image.green.data(), image.blue.data(), image.width,
                           image.height, kDeviceQuality);
    encoder.Encode();
    return finishLossy(encoder, blob);
}

size_t encodeBinDct(const Planes& image, Bytes* blob) {
    VyLossyEncoderBinDCT encoder(image.red.data(), image.green.data(), image.blue.data(),
                                 image.width, image.height, kDeviceQuality);
    encoder.Encode();
    return finishLossy(encoder, blob);
}

// Both lossy codings decode through the one entry point, which hands "VYI" data on.
bool decodeLossy(const Bytes& blob) {
    // The planes are freed whether or not decoding succeeded, and only a return value of exactly 1
    // counts as success.
    CxImageDecoder decoder;
    uint16_t width = 0, height = 0;
    uint8_t quality = 0;
    uint8_t *red = nullptr, *green = nullptr, *blue = nullptr, *alpha = nullptr;
    const uint8_t decoded =
        decoder.DecodePixelsOfDCT(blob.data(), static_cast<unsigned>(blob.size()), &width, &height,
                                  &quality, &red, &green, &blue, &alpha, 0);
    freePlanes(red, green, blue, alpha);
    return decoded == 1;
}

// The lossless images carry the alpha plane in their payload, as the converter writes them.
size_t encodeLossless(const Planes& image, uint8_t kind, Bytes* blob) {
    // Passes the alpha plane only when the image has one; otherwise null. The casts exist because
    // the encoder takes non-const pointers.
    auto* alpha = image.hasAlpha() ? const_cast<uint8_t*>(image.alpha.data()) : nullptr;
    VyLosslessEncoder encoder(
        const_cast<uint8_t*>(image.red.data()), const_cast<uint8_t*>(image.green.data()),
        const_cast<uint8_t*>(image.blue.data()), alpha, image.width, image.height, kind, 1);
    encoder.Encode();
    if (blob && encoder.output()) {
        blob->assign(encoder.output(), encoder.output() + encoder.outputSize());
    }
    return static_cast<size_t>(encoder.outputSize());
}

// Decodes through the lossless entry point; the image type comes back in `imageType` and is not
// checked.
bool decodeLossless(const Bytes& blob) {
    CxImageDecoder decoder;
    unsigned imageType = 0;
    uint16_t width = 0, height = 0;
    uint8_t *red = nullptr, *green = nullptr, *blue = nullptr, *alpha = nullptr;
    const uint8_t decoded =
        decoder.DecodeKXLosslessImage(blob.data(), static_cast<unsigned>(blob.size()), &imageType,
                                      &width, &height, nullptr, &red, &green, &blue, &alpha, 0);
    freePlanes(red, green, blue, alpha);
    return decoded == 1;
}

// One coding: `name` becomes a segment of the row name, `encode` returns the encoded size and
// fills the blob only when given one, and `decode` reports success.
struct DeviceCodec {
    const char* name;
    std::function<size_t(const Planes&, Bytes*)> encode;
    std::function<bool(const Bytes&)> decode;
};

// Built once, on the first call, and shared by every row. DCT and VYI differ only in their
// encoder; UCL and LOL differ only in the kind they pass to the lossless encoder.
const std::vector<DeviceCodec>& deviceCodecs() {
    static const std::vector<DeviceCodec> codecs = {
        {"DCT", encodeDct, decodeLossy},
        {"VYI", encodeBinDct, decodeLossy},
        {"UCL",
         [](const Planes& image, Bytes* blob) {
             return encodeLossless(image, VyLosslessEncoder::kUCL, blob);
         },
         decodeLossless},
        {"LOL",
         [](const Planes& image, Bytes* blob) {
             return encodeLossless(image, VyLosslessEncoder::kLZO, blob);
         },
         decodeLossless},
    };
    return codecs;
}

// Times every input per iteration and discards the output. `encodedBytes` is reset at the start of
// each iteration, so afterwards it holds one pass's total. For example, 2,000,000 bytes over
// 8,000,000 pixels gives 0.25 bytes/pixel.
void encodeRow(benchmark::State& state, const DeviceCodec& codec, ImageSet set) {
    const std::vector<const Planes*> inputs = images(set);
    size_t encodedBytes = 0;
    for (auto _ : state) {
        encodedBytes = 0;
        for (const Planes* image : inputs) {
            encodedBytes += codec.encode(*image, nullptr);
        }
        benchmark::DoNotOptimize(encodedBytes);
    }
    countPixels(state, totalPixels(inputs));
    state.counters["images"] = static_cast<double>(inputs.size());
    state.counters["bytes/pixel"] = static_cast<double>(encodedBytes) / totalPixels(inputs);
}

void decodeRow(benchmark::State& state, const DeviceCodec& codec, ImageSet set) {
    const std::vector<const Planes*> inputs = images(set);
    // The blobs are made once, before the timed loop, so the row times decoding alone.
    std::vector<Bytes> blobs(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        codec.encode(*inputs[i], &blobs[i]);
    }
    for (auto _ : state) {
        for (const Bytes& blob : blobs) {
            // The first blob that fails ends the whole row with an error instead of timing a
            // partial pass.
            if (!codec.decode(blob)) {
                state.SkipWithError("an image did not decode");
                return;
            }
        }
    }
    countPixels(state, totalPixels(inputs));
}

// An encoder that codes no colour, so that the alpha plane that follows the header is measured
// alone.
class AlphaOnlyEncoder : public VyLossyEncoder {
public:
    explicit AlphaOnlyEncoder(const Planes& image)
        : VyLossyEncoder(image.red.data(), image.green.data(), image.blue.data(), image.width,
                         image.height, kDeviceQuality) {}
    // With these two steps emptied, `Encode` still writes what it writes outside them, which the
    // alpha plane then follows.
    void ConvertColorSpace() override {}
    void EncodeImage() override {}
};

// Uses manual time: only `EncodeAlpha` is timed, and the spans are summed per iteration. Building
// the encoder and the preceding `Encode` stay outside the measurement. This works only because the
// row is registered with UseManualTime.
void alphaEncodeRow(benchmark::State& state, ImageSet set) {
    const std::vector<const Planes*> inputs = imagesWithAlpha(set);
    if (inputs.empty()) {
        state.SkipWithError("no image with alpha");
        return;
    }
    for (auto _ : state) {
        std::chrono::duration<double> spent{};
        for (const Planes* image : inputs) {
            AlphaOnlyEncoder encoder(*image);
            encoder.Encode();
            // The clock starts after `Encode`, so the header work is excluded.
            const auto start = std::chrono::steady_clock::now();
            encoder.EncodeAlpha(image->alpha.data());
            spent += std::chrono::steady_clock::now() - start;
            benchmark::DoNotOptimize(encoder.outputBuffer());
        }
        // The summed time of every image becomes this iteration's time.
        state.SetIterationTime(spent.count());
    }
    countPixels(state, totalPixels(inputs));
    state.counters["images"] = static_cast<double>(inputs.size());
}

uint32_t alphaOffset(const Bytes& blob) {
    // Reads bytes 8–11 as a big-endian 32-bit offset, so the blob must hold at least 12 bytes. For
    // example, bytes 00 00 01 20 give 288.
    return uint32_t(blob[8]) << 24 | uint32_t(blob[9]) << 16 | uint32_t(blob[10]) << 8 | blob[11];
}

void alphaDecodeRow(benchmark::State& state, ImageSet set) {
    const std::vector<const Planes*> inputs = imagesWithAlpha(set);
    if (inputs.empty()) {
        state.SkipWithError("no image with alpha");
        return;
    }
    std::vector<Bytes> blobs;
    // Builds the blobs untimed, the same way the encode row does. One blob is pushed per input, in
    // order, so `blobs[i]` pairs with `inputs[i]` below.
    for (const Planes* image : inputs) {
        AlphaOnlyEncoder encoder(*image);
        encoder.Encode();
        encoder.EncodeAlpha(image->alpha.data());
        blobs.emplace_back(encoder.outputBuffer(), encoder.outputBuffer() + encoder.outputSize());
    }
    for (auto _ : state) {
        for (size_t i = 0; i < blobs.size(); ++i) {
            uint8_t* plane = halvane::images::decodeAlphaPlane(
                blobs[i].data(), blobs[i].size(), alphaOffset(blobs[i]), unsigned(inputs[i]->width),
                unsigned(inputs[i]->height));
            if (!plane) {
                state.SkipWithError("an alpha plane did not decode");
                return;
            }
            // The decoded plane is released with std::free before the next image.
            std::free(plane);
        }
    }
    countPixels(state, totalPixels(inputs));
}

std::string rowName(const char* codec, const char* direction, ImageSet set) {
    // For example, the DCT codec's encode row becomes "device/DCT/encode/" followed by the set's
    // name.
    return std::string("device/") + codec + "/" + direction + "/" + imageSetName(set);
}

} // namespace

// For each of the two sets, registers an encode and a decode row per codec, then the two alpha
// rows: ten rows per set.
void registerDeviceCodecRows() {
    for (ImageSet set : {ImageSet::Corpus, ImageSet::Generated}) {
        for (const DeviceCodec& codec : deviceCodecs()) {
            benchmark::RegisterBenchmark(rowName(codec.name, "encode", set).c_str(), encodeRow,
                                         codec, set)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(rowName(codec.name, "decode", set).c_str(), decodeRow,
                                         codec, set)
                ->Unit(benchmark::kMillisecond);
        }
        // Manual time makes the reported time the summed `EncodeAlpha` spans rather than the whole
        // loop.
        benchmark::RegisterBenchmark(rowName("alpha", "encode", set).c_str(), alphaEncodeRow, set)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(rowName("alpha", "decode", set).c_str(), alphaDecodeRow, set)
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace tarvo::bench
