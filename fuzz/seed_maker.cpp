// Writes seeds of the device image targets: small generated images encoded with the library's
// own encoders (DCT and BinDCT with and without alpha, lossless UCL and LOL in every format),
// and alpha planes of run-length records; and typical call sequences of the document call
// target. Usage: fuzz_seed_maker <seed folder>; the files go to the folder of each target below
// it.

#include "document_calls.h"
#include "media/images/bindct/bindct_encoder.h"
#include "media/images/lossless/lossless_encoder.h"
#include "media/images/lossy/lossy_encoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Holds one generated image as four separate planes of width × height bytes each, laid out row by
// row, which the encoders below take as parallel channel pointers.
struct Image {
    int width;
    int height;
    std::vector<uint8_t> red, green, blue, alpha;
};

// Smooth gradients with a few hard edges, or only colours from a small palette.
Image makeImage(int width, int height, int colours) {
    // With colours 0 each pixel is a horizontal red ramp, a vertical green ramp and blue stripes;
    // a non-zero colours replaces all three with a palette entry. Alpha is always made: opaque on
    // the left half, bands on the right.
    Image image{width, height, {}, {}, {}, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Width 8, x 4 gives r = 4 * 255 / 8 = 127; blue is 200 while (x + y) % 64 is below 32
            // and 40 otherwise, so it switches along diagonals every 32 steps.
            int r = x * 255 / width, g = y * 255 / height, b = (x + y) % 64 < 32 ? 200 : 40;
            if (colours) {
                // Palette index, for example with colours 5 and x 7, y 3: (2 + 1) % 5 = 3, giving
                // r 111, g 273 % 256 = 17 and b 159.
                const int index = (x / 3 + y / 2) % colours;
                r = index * 37 % 256;
                g = index * 91 % 256;
                b = index * 53 % 256;
            }
            image.red.push_back(uint8_t(r));
            image.green.push_back(uint8_t(g));
            image.blue.push_back(uint8_t(b));
            // Right-half alpha is (y * 16) % 256, so it wraps back to 0 at row 16, which gives
            // taller images repeated bands.
            image.alpha.push_back(uint8_t(x < width / 2 ? 255 : (y * 16) % 256));
        }
    }
    return image;
}

// Each seed file is the options bytes followed by the blob, so a target reads its leading option
// bytes first. The folder is created as needed, and a file of the same name is overwritten.
void writeSeed(const fs::path& folder, const std::string& name, const Bytes& options,
               const uint8_t* blob, size_t size) {
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(options.data()), std::streamsize(options.size()));
    out.write(reinterpret_cast<const char*>(blob), std::streamsize(size));
}

// Encoder is either lossy encoder class; both are built from the three colour planes, size and
// quality and then Encode is called. The result is a copy of the encoder's output, or empty when
// it gave none.
template <typename Encoder>
Bytes encodeLossy(const Image& image, unsigned quality, bool withAlpha) {
    Encoder encoder(image.red.data(), image.green.data(), image.blue.data(), image.width,
                    image.height, quality);
    encoder.Encode();
    // Alpha is only encoded when the colour pass produced a buffer; the output pointer is read
    // again afterwards because the alpha pass may change it.
    if (withAlpha && encoder.outputBuffer())
        encoder.EncodeAlpha(image.alpha.data());
    const uint8_t* out = encoder.outputBuffer();
    return out ? Bytes(out, out + encoder.outputSize()) : Bytes();
}

// An empty result, from Encode returning 0 or a null output, still becomes a seed holding just its
// options byte. Without alpha the encoder gets a null alpha plane.
Bytes encodeLossless(Image& image, uint8_t kind, int format, bool withAlpha) {
    VyLosslessEncoder encoder(image.red.data(), image.green.data(), image.blue.data(),
                              withAlpha ? image.alpha.data() : nullptr, image.width, image.height,
                              kind, format);
    if (encoder.Encode() == 0 || !encoder.output())
        return {};
    return Bytes(encoder.output(), encoder.output() + encoder.outputSize());
}

// Records of an 8-bit value, a 4-bit run field size and the run, most significant bit first.
class AlphaWriter {
public:
    // The run field size is the smallest bit count that holds run, capped at 15. For value 255 and
    // run 5, size is 3 (5 >> 3 is 0), and the record is 11111111 0011 101, 15 bits.
    void record(uint8_t value, uint32_t run) {
        unsigned size = 0;
        while (size < 15 && (run >> size) != 0)
            ++size;
        put(value, 8);
        put(size, 4);
        put(run, size);
    }
    // A partly filled last byte is shifted left so its bits lead and the unused low bits are zero;
    // without this the final record would be lost.
    Bytes finish() {
        if (bitCount_)
            bytes_.push_back(uint8_t(current_ << (8 - bitCount_)));
        return bytes_;
    }

private:
    // Writes the low bits of value from the highest down. A zero bit count writes nothing, which
    // happens for run 0.
    void put(uint32_t value, unsigned bits) {
        for (unsigned i = bits; i-- > 0;) {
            current_ = uint8_t(current_ << 1 | ((value >> i) & 1));
            if (++bitCount_ == 8) {
                bytes_.push_back(current_);
                current_ = 0;
                bitCount_ = 0;
            }
        }
    }
    Bytes bytes_;
    uint8_t current_ = 0;
    // Bits already placed in current_, always fewer than 8 between calls.
    unsigned bitCount_ = 0;
};

// Walks the alpha plane as one sequence in row order, so runs cross row ends. Every run is at
// least 1 long.
Bytes alphaRuns(const Image& image) {
    AlphaWriter writer;
    const std::vector<uint8_t>& alpha = image.alpha;
    for (size_t at = 0; at < alpha.size();) {
        size_t run = 1;
        // Capping runs at 32767 keeps every run within the 15-bit field that record allows.
        while (at + run < alpha.size() && alpha[at + run] == alpha[at] && run < 32767)
            ++run;
        writer.record(alpha[at], uint32_t(run));
        at += run;
    }
    return writer.finish();
}

// Puts two bytes in front of the blob, the first 1 and the second 0, and shifts the blob behind
// them.
Bytes withId(const Bytes& blob) {
    Bytes body(2 + blob.size(), 0);
    body[0] = 1;
    std::copy(blob.begin(), blob.end(), body.begin() + 2);
    return body;
}

// Call sequences as a caller writes them: the final output form, then each call with its
// three arguments.
struct CallSeed {
    // The file name the seed gets in the document_calls folder.
    const char* name;
    uint8_t finalForm;
    // Each call is its code followed by three arguments. Shorter initializers below are filled out
    // with zeros by the array's value initialization, so {kShowFrame, 0, 0} ends in a zero too.
    std::vector<std::array<uint8_t, 4>> calls;
};

std::vector<CallSeed> callSeeds() {
    using namespace tarvo::fuzz::document_calls;
    // Write bits: 1 place, 8 the form with a matrix and a name. The clip is edited while it is
    // built: an action of the main movie added and the actions removed again.
    return {
        {"shapes",
         0,
         {{kStartShape, 1, 1, 3},
          {kStyle, 0, 0, 5},
          {kDraw, 0, 0, 0x33},
          {kWriteShape, 0, 0, 1},
          {kStartShape, 0, 2, 9},
          {kStyle, 0, 3, 1},
          {kDraw, 0, 1, 0x44},
          {kDraw, 0, 5, 0x62},
          {kWriteShape, 0, 0, 9},
          {kShowFrame, 0, 0},
          {kUpdateMatrix, 0, 1, 0x21},
          {kShowFrame, 0, 0}}},
        {"clip",
         1,
         {{kStartClip},
          {kStartShape, 1, 1, 7},
          {kStyle, 0, 1, 2},
          {kDraw, 0, 6, 0x55},
          {kWriteShape, 0, 1, 1},
          {kShowFrame, 1, 0},
          {kUpdateMatrix, 1, 0, 0x12},
          {kShowFrame, 1, 0},
          {kFrameLabel, 1, 1},
          {kAction, 0, 1},
          {kRemoveType, 11, 1},
          {kEndClip, 0, 1},
          {kShowFrame, 0, 1}}},
        {"images",
         2,
         {{kAddImage, 1, 0, 1},
          {kAddImage, 0, 0, 0x10},
          {kWriteShape, 0, 0, 1},
          {kShowFrame, 0, 0},
          {kReplaceImage, 0, 0, 3},
          {kStartClip},
          {kAddImage, 2, 1, 1},
          {kEndClip, 0, 1},
          {kShowFrame, 0, 0}}},
        {"buttons",
         3,
         {{kStartShape, 1, 1, 4},
          {kStyle, 0, 0, 8},
          {kDraw, 0, 0, 0x22},
          {kWriteShape, 0, 0, 0},
          {kAddButton, 0, 0, 0x0E},
          {kAddButton, 0, 3, 1},
          {kDefineButtonShape, 0, 0, 0x0F},
          {kEndButton, 0, 0, 0x31},
          {kShowFrame, 0, 0}}},
        {"sounds",
         3,
         {{kAddSound, 1, 1, 0},
          {kAddSound, 0, 0, 0},
          {kStreamHead, 0},
          {kStreamBlock},
          {kShowFrame, 0, 0},
          {kStreamBlock},
          {kShowFrame, 0, 0},
          {kAddSound, 1, 2, 1},
          {kShowFrame, 0, 0}}},
        {"merges",
         0,
         {{kMerge, 0, 0}, {kShowFrame, 0, 0}, {kMerge, 1, 1}, {kShowFrame, 0, 0}, {kWrite, 4}}},
        {"editing",
         4,
         {{kStartShape, 1, 1, 6},
          {kStyle, 0, 0, 3},
          {kDraw, 0, 0, 0x11},
          {kWriteShape, 0, 0, 1},
          {kShowFrame, 0, 0},
          {kRemovePlacements, 0, 1, 1},
          {kExportName, 0, 2},
          {kAction, 0, 1},
          {kShowFrame, 0, 0},
          {kRemoveType, 11, 1},
          {kRemoveCharacter, 0, 1, 1},
          {kShowFrame, 0, 0}}},
        {"text",
         1,
         {{kTextField, 0, 5, 9},
          {kMaskShape, 0, 40, 2},
          {kFrameLabel, 0, 0},
          {kAction, 0, 0},
          {kShowFrame, 0, 0},
          {kRemoveAtDepth, 0, 0, 1},
          {kShowFrame, 0, 0}}},
    };
}

void writeCallSeeds(const fs::path& root) {
    for (const CallSeed& seed : callSeeds()) {
        // A call seed is the final output form byte followed by four bytes per call, with no
        // option prefix.
        Bytes input{seed.finalForm};
        for (const auto& call : seed.calls)
            input.insert(input.end(), call.begin(), call.end());
        writeSeed(root / "document_calls", seed.name, {}, input.data(), input.size());
    }
}

} // namespace

// Takes the seed folder as its only argument and writes image, alpha plane and call seeds into the
// target folders below it.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    // Sizes run from a single pixel up to a size past several 8-pixel blocks, with odd sizes among
    // them.
    const int sizes[][2] = {{1, 1}, {8, 8}, {17, 9}, {33, 20}, {64, 48}};
    // n counts the images: 5 sizes × 2 colour modes × 2 alpha choices makes names 0 to 19.
    int n = 0;
    for (const auto& size : sizes) {
        for (int colours : {0, 5}) {
            Image image = makeImage(size[0], size[1], colours);
            for (bool withAlpha : {false, true}) {
                const std::string name = std::to_string(n++);
                // For each quality, the DCT and BinDCT outputs both go to image_dct, BinDCT alone
                // to image_bindct, and one of the two goes to image_converter.
                for (unsigned quality : {1u, 3u, 5u}) {
                    const std::string seed = name + "-q" + std::to_string(quality);
                    const Bytes dct = encodeLossy<VyLossyEncoder>(image, quality, withAlpha);
                    const Bytes vyi = encodeLossy<VyLossyEncoderBinDCT>(image, quality, withAlpha);
                    writeSeed(root / "image_dct", seed + "-dct", {0}, dct.data(), dct.size());
                    writeSeed(root / "image_dct", seed + "-vyi", {0}, vyi.data(), vyi.size());
                    writeSeed(root / "image_bindct", seed, {0}, vyi.data(), vyi.size());
                    // Quality 3 sends the BinDCT output to the converter and qualities 1 and 5 the
                    // DCT output.
                    const Bytes body = withId(quality == 3 ? vyi : dct);
                    writeSeed(root / "image_converter", seed + "-513", {5}, body.data(),
                              body.size());
                }
                // std::to_string of the uint8_t kind gives its number, not a character, in the
                // seed name.
                for (uint8_t kind : {VyLosslessEncoder::kLZO, VyLosslessEncoder::kUCL}) {
                    for (int format = 1; format <= 4; ++format) {
                        const Bytes blob = encodeLossless(image, kind, format, withAlpha);
                        const std::string seed =
                            name + "-k" + std::to_string(kind) + "-f" + std::to_string(format);
                        writeSeed(root / "image_lossless", seed, {0}, blob.data(), blob.size());
                        const Bytes body = withId(blob);
                        writeSeed(root / "image_converter", seed + "-570", {6}, body.data(),
                                  body.size());
                    }
                }
            }
            // One alpha plane seed per size and colour mode. It is named by n after both alpha
            // choices have advanced it, so the names are 2, 4, up to 20.
            const Bytes runs = alphaRuns(image);
            // Width and height as two bytes each, low byte first, then a zero offset byte,
            // followed by the records.
            const Bytes options{uint8_t(size[0]), uint8_t(size[0] >> 8), uint8_t(size[1]),
                                uint8_t(size[1] >> 8), 0};
            writeSeed(root / "alpha_plane", std::to_string(n), options, runs.data(), runs.size());
        }
    }
    writeCallSeeds(root);
    return 0;
}
