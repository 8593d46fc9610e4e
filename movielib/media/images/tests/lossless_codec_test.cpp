/*
 * Tests the lossless image encoder, its pixel packer, the UCL and LZO compressors and the decoder
 * that reads their output. Images are built as planes, palette or random and optionally
 * premultiplied by alpha, encoded with VyLosslessEncoder and decoded with
 * CxImageDecoder::DecodeKXLosslessImage into buffers that Decoded frees. Each stream is a 10-byte
 * header (three magic bytes, format, direct flag, width and height low byte first, palette size
 * less one) and a compressed payload. The tests check those header bytes, compare packed layouts
 * with hand-worked vectors, hand-craft payloads to probe decoding, and feed malformed, truncated
 * and corrupted streams that must be refused or decode to complete planes.
 */
#include "CxImageDecoder.h"
#include "case_rows.h"
#include "media/images/lossless/lossless_compression.h"
#include "media/images/lossless/lossless_encoder.h"
#include "media/images/lossless/lossless_packing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Planes of a test image. With alpha the colours are premultiplied, as SWF stores them.
struct Image {
    int width = 0;
    int height = 0;
    // One byte per pixel per plane; a stays empty for opaque images, and alpha() then hands out a
    // null pointer.
    Bytes r, g, b, a;

    // Widened before multiplying so large sides cannot overflow int.
    size_t pixels() const { return size_t(width) * size_t(height); }
    uint8_t* alpha() { return a.empty() ? nullptr : a.data(); }
};

// Pixel p takes colour p % colours; every colour is distinct, also after division by alpha.
Image paletteImage(int width, int height, int colours, bool withAlpha) {
    Image image{width, height, {}, {}, {}, {}};
    for (size_t p = 0; p < image.pixels(); ++p) {
        const int i = int(p % size_t(colours));
        if (!withAlpha) {
            image.r.push_back(uint8_t(i & 0xFF));
            // Green rises by 64 for each block of 256 colours, so with 257 colours index 256 is
            // (0, 64, 255) and stays distinct from index 0 at (0, 0, 255).
            image.g.push_back(uint8_t((i >> 8) * 64));
            image.b.push_back(uint8_t(255 - (i & 0xFF)));
            continue;
        }
        // Alpha falls by 13 per colour: 255 for colour 0, 47 for colour 16, and still 8 for colour
        // 19, so it stays positive only while colours is at most 20.
        const int alpha = 255 - 13 * i;
        image.a.push_back(uint8_t(alpha));
        // Red and green are scaled by alpha * i / colours and alpha * (colours - i) / colours, so
        // neither exceeds alpha, as premultiplied colour must not.
        image.r.push_back(uint8_t(alpha * i / colours));
        image.g.push_back(uint8_t(alpha * (colours - i) / colours));
        image.b.push_back(uint8_t(alpha / 2));
    }
    return image;
}

Image randomImage(int width, int height, bool withAlpha, unsigned seed) {
    std::mt19937 random(seed);
    Image image{width, height, {}, {}, {}, {}};
    for (size_t p = 0; p < image.pixels(); ++p) {
        // Opaque pixels use alpha 255, so the scaling below leaves their drawn colours unchanged;
        // the fixed seed makes each image reproducible.
        const unsigned alpha = withAlpha ? random() % 256 : 255;
        image.r.push_back(uint8_t(random() % 256 * alpha / 255));
        image.g.push_back(uint8_t(random() % 256 * alpha / 255));
        image.b.push_back(uint8_t(random() % 256 * alpha / 255));
        if (withAlpha)
            image.a.push_back(uint8_t(alpha));
    }
    return image;
}

// Encode() returning 0 means failure and gives an empty vector; otherwise the output is copied
// while the encoder still exists.
Bytes encode(Image& image, uint8_t kind, int format) {
    VyLosslessEncoder encoder(image.r.data(), image.g.data(), image.b.data(), image.alpha(),
                              image.width, image.height, kind, format);
    if (encoder.Encode() == 0)
        return {};
    return Bytes(encoder.output(), encoder.output() + encoder.outputSize());
}

// Owns every buffer the decoder hands back and releases each with std::free at scope end; pointers
// left null free nothing.
struct Decoded {
    uint8_t result = 0;
    unsigned imageType = 0;
    uint16_t width = 0, height = 0;
    uint8_t *pixels = nullptr, *r = nullptr, *g = nullptr, *b = nullptr, *a = nullptr;

    ~Decoded() {
        for (uint8_t* block : {pixels, r, g, b, a})
            std::free(block);
    }
};

void decode(const Bytes& data, Decoded& out, bool withPixels = false) {
    CxImageDecoder decoder;
    // A null pixels pointer asks for planes only; with withPixels the decoder also fills an
    // interleaved buffer of B, G, R, A per pixel. The last argument 0 decodes the whole image,
    // while 1 stops after the header.
    out.result = decoder.DecodeKXLosslessImage(
        data.data(), unsigned(data.size()), &out.imageType, &out.width, &out.height,
        withPixels ? &out.pixels : nullptr, &out.r, &out.g, &out.b, &out.a, 0);
}

// Width 300 is written as bytes 44, 1; entries 0 also writes 0, the value direct images carry.
Bytes header(const char* magic, int format, int direct, int width, int height, int entries) {
    return {uint8_t(magic[0]),    uint8_t(magic[1]),
            uint8_t(magic[2]),    uint8_t(format),
            uint8_t(direct),      uint8_t(width),
            uint8_t(width >> 8),  uint8_t(height),
            uint8_t(height >> 8), uint8_t(entries ? entries - 1 : 0)};
}

// A hand-made image: the header followed by the payload compressed as the magic says.
Bytes craft(const Bytes& head, Bytes payload) {
    uint8_t* compressed = nullptr;
    // The first magic byte picks the compressor, 'U' for UCL and anything else LZO, so "LOX" is
    // compressed with LZO; the two take their arguments in different orders.
    const int size = head[0] == 'U' ? CompressUCL(payload.data(), int(payload.size()), &compressed)
                                    : CompressLZO(int(payload.size()), payload.data(), &compressed);
    Bytes image = head;
    image.insert(image.end(), compressed, compressed + size);
    std::free(compressed);
    return image;
}

constexpr int k565 = 8; // RGB565 keeps 5 or 6 bits; one more for the alpha arithmetic

struct RoundTrip {
    std::string name;
    // 1 asks for LZO with magic "LOL", 2 for UCL with magic "UCL".
    uint8_t kind;
    int format;
    int colours; // 0: random colours
    bool alpha;
    int width, height;
    // The format the header must show, which can differ from the one requested: format 3 or 4 on
    // an opaque image is written as 2.
    int writtenFormat;
    bool direct;
    int entries;
    // Largest per-channel colour error allowed; alpha itself must always match exactly.
    int tolerance;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.name;
}

class LosslessRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(LosslessRoundTrip, HeaderShowsThePackingAndPlanesComeBack) {
    const RoundTrip& c = GetParam();
    Image image = c.colours ? paletteImage(c.width, c.height, c.colours, c.alpha)
                            : randomImage(c.width, c.height, c.alpha, 7);
    const Bytes data = encode(image, c.kind, c.format);
    ASSERT_GT(data.size(), 10u);
    EXPECT_EQ(std::string(data.begin(), data.begin() + 3), c.kind == 1 ? "LOL" : "UCL");
    EXPECT_EQ(data[3], c.writtenFormat);
    EXPECT_EQ(data[4], c.direct ? 1 : 0);
    // Byte 9 is the palette size less one, and 0 for direct images.
    EXPECT_EQ(data[9], c.direct ? 0 : c.entries - 1);
    EXPECT_EQ(Bytes(data.begin() + 5, data.begin() + 9),
              (Bytes{uint8_t(c.width), uint8_t(c.width >> 8), uint8_t(c.height),
                     uint8_t(c.height >> 8)}));

    Decoded out;
    decode(data, out);
    ASSERT_EQ(out.result, 1);
    // LZO images report type 11 whatever format they carry; UCL images report their format.
    EXPECT_EQ(out.imageType, c.kind == 1 ? 11u : unsigned(c.writtenFormat));
    EXPECT_EQ(out.width, c.width);
    EXPECT_EQ(out.height, c.height);
    ASSERT_EQ(out.a != nullptr, c.alpha);
    for (size_t i = 0; i < image.pixels(); ++i) {
        ASSERT_NEAR(out.r[i], image.r[i], c.tolerance) << "pixel " << i;
        ASSERT_NEAR(out.g[i], image.g[i], c.tolerance) << "pixel " << i;
        ASSERT_NEAR(out.b[i], image.b[i], c.tolerance) << "pixel " << i;
        if (c.alpha) {
            ASSERT_EQ(out.a[i], image.a[i]) << "pixel " << i;
        }
    }
}

// Pairs bracket the palette limits: 256 colours still make a format 1 palette and 257 force direct
// pixels, while format 2 keeps a palette at 200 colours and goes direct at 300. LZO writes format
// 1 whatever was asked, formats 3 and 4 drop to 2 when opaque, and format 3 also does so with many
// colours.
INSTANTIATE_TEST_SUITE_P(
    EveryFormatAndPaletteMode, LosslessRoundTrip,
    testing::Values(RoundTrip{"ucl1_256", 2, 1, 256, false, 32, 16, 1, false, 256, 0},
                    RoundTrip{"ucl1_257", 2, 1, 257, false, 33, 16, 1, true, 0, 0},
                    RoundTrip{"lzo1_256", 1, 1, 256, false, 32, 16, 1, false, 256, 0},
                    RoundTrip{"lzo1_257", 1, 1, 257, false, 33, 16, 1, true, 0, 0},
                    RoundTrip{"lzoAlwaysFormat1", 1, 3, 17, true, 17, 3, 1, false, 17, 1},
                    RoundTrip{"lzoAlphaDirect", 1, 1, 0, true, 40, 30, 1, true, 0, 1},
                    RoundTrip{"ucl1_alpha", 2, 1, 17, true, 17, 3, 1, false, 17, 1},
                    RoundTrip{"ucl1_alphaDirect", 2, 1, 0, true, 40, 30, 1, true, 0, 1},
                    RoundTrip{"ucl2_200", 2, 2, 200, false, 20, 10, 2, false, 200, k565},
                    RoundTrip{"ucl2_300", 2, 2, 300, false, 20, 15, 2, true, 0, k565},
                    RoundTrip{"ucl2_alphaDirect", 2, 2, 0, true, 40, 30, 2, true, 0, k565},
                    RoundTrip{"ucl3_16_oddWidth", 2, 3, 16, true, 17, 3, 3, false, 16, k565},
                    RoundTrip{"ucl3_17_oddWidth", 2, 3, 17, true, 17, 3, 3, false, 17, k565},
                    RoundTrip{"ucl3_opaqueBecomes2", 2, 3, 16, false, 17, 3, 2, false, 16, k565},
                    RoundTrip{"ucl3_manyColoursBecomes2", 2, 3, 0, true, 40, 30, 2, true, 0, k565},
                    RoundTrip{"ucl4_16_oddWidth", 2, 4, 16, true, 17, 3, 4, false, 16, k565},
                    RoundTrip{"ucl4_17_oddWidth", 2, 4, 17, true, 17, 3, 4, false, 17, k565},
                    RoundTrip{"ucl4_opaqueBecomes2", 2, 4, 0, false, 40, 30, 2, true, 0, k565},
                    RoundTrip{"ucl4_manyColoursDirect", 2, 4, 0, true, 40, 30, 4, true, 0, k565}),
    [](const testing::TestParamInfo<RoundTrip>& info) { return info.param.name; });

// One hand-worked packing: the image and 565 byte order passed to PackLosslessPixels, and the
// format, palette size and payload it must yield.
struct PackedVector {
    std::string name;
    int format;
    Image image;
    uint8_t littleEndian565;
    int packedFormat;
    int paletteSize;
    Bytes payload;
};

TEST(LosslessPacking, PayloadBytesMatchTheLayouts) {
    // Worked 565 values: (8, 4, 8) loses 3, 2 and 3 low bits to give 1, 1, 1, that is 0x0821,
    // stored 21 08 when littleEndian565 is 1 and 08 21 otherwise; (248, 252, 248) gives all ones,
    // FF FF. In format 3 the indices 0, 1, 0 pack into nibbles 0x01, 0x00.
    const std::vector<PackedVector> vectors = {
        // Alpha 0 keeps its colours; 64 at alpha 128 is stored as 128.
        {"format1_paletteWithAlpha",
         1,
         {2, 1, {200, 64}, {10, 32}, {20, 16}, {0, 128}},
         0,
         1,
         2,
         {200, 10, 20, 128, 64, 32, 0, 1, 0, 128}},
        // Entries of RGB565 and alpha, then 4-bit indices, the first pixel high.
        {"format3_nibbles",
         3,
         {3, 1, {248, 0, 248}, {252, 0, 252}, {248, 0, 248}, {255, 0, 255}},
         0,
         3,
         2,
         {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x00}},
        {"format2_direct565", 2, paletteImage(1, 1, 1, false), 0, 2, 1, {0x00, 0x1F, 0x00}},
        {"format4_littleEndian", 4, {1, 1, {8}, {4}, {8}, {}}, 1, 4, 0, {0x21, 0x08}},
        {"format4_bigEndianBecomes2", 4, {1, 1, {8}, {4}, {8}, {}}, 0, 2, 1, {0x08, 0x21, 0x00}},
    };
    // Taken by copy because alpha() is non-const and vectors is const.
    for (PackedVector v : vectors) {
        SCOPED_TRACE(v.name);
        uint8_t* packed = nullptr;
        // paletteSize starts at -1 so the check fails if the packer never writes it.
        int packedSize = 0, paletteSize = -1, format = v.format;
        PackLosslessPixels(v.image.width, v.image.height, v.image.r.data(), v.image.g.data(),
                           v.image.b.data(), v.image.alpha(), &packed, &packedSize, &paletteSize,
                           v.littleEndian565, &format);
        EXPECT_EQ(format, v.packedFormat);
        EXPECT_EQ(paletteSize, v.paletteSize);
        EXPECT_EQ(Bytes(packed, packed + packedSize), v.payload);
        std::free(packed);
    }
}

TEST(LosslessPacking, UnknownFormatsAndEmptyImagesProduceNothing) {
    Image image = paletteImage(4, 4, 3, false);
    // Formats 0, 5 and 11 lie outside the 1 to 4 the round trips use and must give no output at
    // all.
    for (int format : {0, 5, 11}) {
        SCOPED_TRACE(testing::Message() << "format " << +format);
        VyLosslessEncoder encoder(image.r.data(), image.g.data(), image.b.data(), nullptr, 4, 4, 2,
                                  format);
        EXPECT_EQ(encoder.Encode(), 0u) << format;
        EXPECT_EQ(encoder.output(), nullptr);
    }
    VyLosslessEncoder noKind(image.r.data(), image.g.data(), image.b.data(), nullptr, 4, 4, 0, 1);
    EXPECT_EQ(noKind.Encode(), 0u);
    VyLosslessEncoder empty(image.r.data(), image.g.data(), image.b.data(), nullptr, 0, 4, 2, 1);
    EXPECT_EQ(empty.Encode(), 0u);
    // Starts non-null so the check shows that CompressUCL writes null on failure rather than
    // leaving the pointer alone.
    uint8_t* out = reinterpret_cast<uint8_t*>(1);
    EXPECT_EQ(CompressUCL(image.r.data(), 0, &out), -1);
    EXPECT_EQ(out, nullptr);
}

TEST(LosslessDecoding, AlphaZeroDecodesToBlackAndOpaquePayloadHasNoAlpha) {
    // The payload is R, G, B per pixel followed by one alpha per pixel: alpha 0 turns the first
    // pixel black, and at alpha 128 the second pixel's 90, 60, 30 come back as 45, 30, 15.
    const Bytes withAlpha = craft(header("UCL", 1, 1, 2, 1, 0), {200, 100, 50, 90, 60, 30, 0, 128});
    Decoded out;
    decode(withAlpha, out, true);
    ASSERT_EQ(out.result, 1);
    ASSERT_NE(out.a, nullptr);
    EXPECT_EQ(Bytes(out.r, out.r + 2), (Bytes{0, 45}));
    EXPECT_EQ(Bytes(out.pixels, out.pixels + 8), (Bytes{0, 0, 0, 0, 15, 30, 45, 128}));

    // The same colours without the trailing alpha plane.
    Decoded opaque;
    // Only two pixels of colour: the payload length alone tells the decoder there is no alpha
    // plane, and the interleaved buffer gets alpha 255.
    decode(craft(header("UCL", 1, 1, 2, 1, 0), {200, 100, 50, 90, 60, 30}), opaque, true);
    ASSERT_EQ(opaque.result, 1);
    EXPECT_EQ(opaque.a, nullptr);
    EXPECT_EQ(Bytes(opaque.pixels, opaque.pixels + 8), (Bytes{50, 100, 200, 255, 30, 60, 90, 255}));
}

// A flat image comes back whole: NRV2E compresses it far past 256:1, so its buffer grows to the
// whole payload, LZO1X right up to its limit; the payload's length still tells the alpha plane.
TEST(LosslessDecoding, FlatImagesExpandingFarPastTheirLengthComeBackWhole) {
    constexpr int kSide = 1024;
    constexpr size_t kPixels = size_t(kSide) * kSide;
    for (const char* magic : {"UCL", "LOL"}) {
        for (bool withAlpha : {false, true}) {
            SCOPED_TRACE(std::string(magic) + (withAlpha ? " with alpha" : ""));
            Bytes payload(3 * kPixels, 77);
            if (withAlpha)
                payload.resize(4 * kPixels, 255);
            const Bytes image = craft(header(magic, 1, 1, kSide, kSide, 0), payload);
            if (magic[0] == 'U') {
                // Only the UCL stream is required to shrink beyond 256:1.
                ASSERT_LT(image.size() * 256, payload.size());
            }
            Decoded out;
            decode(image, out);
            ASSERT_EQ(out.result, 1);
            EXPECT_EQ(out.a != nullptr, withAlpha);
            // "LOL" colours are premultiplied by alpha / 256 even when opaque.
            const uint8_t blue = withAlpha && magic[0] == 'L' ? 76 : 77;
            EXPECT_EQ(Bytes(out.b, out.b + kPixels), Bytes(kPixels, blue));
        }
    }
}

TEST(LosslessDecoding, LzoMagicNeedsOnlyItsFirstTwoBytes) {
    Decoded out;
    // UCL refuses format 3 with direct set (see MalformedImagesAreRefused), yet this LZO stream
    // decodes, its three payload bytes read as one RGB pixel.
    decode(craft(header("LOX", 3, 1, 1, 1, 0), {1, 2, 3}), out);
    ASSERT_EQ(out.result, 1);
    EXPECT_EQ(out.imageType, 11u);
    EXPECT_EQ((Bytes{out.r[0], out.g[0], out.b[0]}), (Bytes{1, 2, 3}));
}

TEST(LosslessDecoding, HeaderOnlyReportsTheSizeAndNoPlanes) {
    Image image = paletteImage(300, 2, 4, false);
    const Bytes data = encode(image, 2, 1);
    CxImageDecoder decoder;
    unsigned type = 0;
    uint16_t w = 0, h = 0;
    uint8_t* r = nullptr;
    // Mode 1 fills type, width and height from the header only; the high width byte must be read
    // for 300 to come back.
    EXPECT_EQ(decoder.DecodeKXLosslessImage(data.data(), unsigned(data.size()), &type, &w, &h,
                                            nullptr, &r, nullptr, nullptr, nullptr, 1),
              1);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(type, 1u);
    EXPECT_EQ(r, nullptr);
}

TEST(LosslessDecoding, MalformedImagesAreRefused) {
    // Each stream breaks one rule: the short ones stop a byte inside the 10-byte header,
    // colourDataShort gives 4 bytes where two pixels need 6, and indexPastPalette,
    // lzoIndexPastPalette and nibblePastPalette each point one entry beyond their palette (for the
    // nibbles, the third pixel's high nibble 2 of two entries).
    const std::vector<std::pair<std::string, Bytes>> refused = {
        {"unknownMagic", craft(header("UCL", 1, 1, 1, 1, 0), {1, 2, 3})},
        {"shortUcl", Bytes{'U', 'C', 'L', 1, 1, 1, 0, 1, 0}},
        {"shortLzo", Bytes{'L', 'O', 'L', 1, 1, 1, 0, 1, 0}},
        {"format0", craft(header("UCL", 0, 1, 1, 1, 0), {1, 2, 3})},
        {"format5", craft(header("UCL", 5, 1, 1, 1, 0), {1, 2, 3})},
        {"directFormat3", craft(header("UCL", 3, 1, 1, 1, 0), {1, 2, 3})},
        {"emptyImage", craft(header("UCL", 1, 1, 0, 5, 0), {1, 2, 3})},
        {"colourDataShort", craft(header("UCL", 1, 1, 2, 1, 0), {1, 2, 3, 4})},
        {"indexPastPalette", craft(header("UCL", 1, 0, 2, 1, 2), {1, 2, 3, 4, 5, 6, 0, 2})},
        {"lzoIndexPastPalette", craft(header("LOL", 1, 0, 2, 1, 1), {1, 2, 3, 0, 1})},
        {"nibblePastPalette", craft(header("UCL", 3, 0, 3, 1, 2), {0, 0, 0, 0, 0, 0, 0x01, 0x20})},
        // 65535 x 65535 RGB888 with alpha would ask for 17 GB.
        {"hugeHeader", craft(header("UCL", 1, 1, 65535, 65535, 0), {1, 2, 3})},
    };
    for (const auto& [name, data] : refused) {
        Bytes image = data;
        // Spoiled only after crafting, since craft picks its compressor from the first byte.
        if (name == "unknownMagic")
            image[0] = 'X';
        Decoded out;
        decode(image, out, true);
        EXPECT_EQ(out.result, 0) << name;
        // A refusal must also leave the output pointers null, so no partial planes are handed
        // back.
        EXPECT_EQ(out.r, nullptr) << name;
        EXPECT_EQ(out.pixels, nullptr) << name;
    }
}

TEST(LosslessDecoding, TruncatedAndCorruptedImagesFailCleanly) {
    std::vector<Bytes> samples;
    // Five kind and format pairs, each encoded from a random image and from a 12-colour palette
    // image.
    for (auto [kind, format, alpha] :
         {std::tuple{2, 1, true}, {2, 3, true}, {2, 2, false}, {1, 1, true}, {2, 4, true}}) {
        Image image = randomImage(13, 9, alpha, unsigned(kind * 10 + format));
        samples.push_back(encode(image, uint8_t(kind), format));
        Image small = paletteImage(9, 5, 12, alpha);
        samples.push_back(encode(small, uint8_t(kind), format));
    }
    std::mt19937 random(99);
    for (const Bytes& sample : samples) {
        SCOPED_TRACE(tarvo::test::rowOf(samples, sample));
        ASSERT_GT(sample.size(), 10u);
        // Every proper prefix, down to zero bytes, must be refused.
        for (size_t cut = 0; cut < sample.size(); ++cut) {
            Decoded out;
            decode(Bytes(sample.begin(), sample.begin() + long(cut)), out);
            ASSERT_EQ(out.result, 0) << "cut at " << cut;
        }
        for (int trial = 0; trial < 200; ++trial) {
            Bytes corrupted = sample;
            // Changes one byte past the header; XOR with 1 to 255 always alters it. The decode may
            // fail, but a success must deliver every colour plane and the interleaved buffer.
            corrupted[10 + random() % (corrupted.size() - 10)] ^= uint8_t(1 + random() % 255);
            Decoded out;
            decode(corrupted, out, true);
            if (out.result) {
                ASSERT_TRUE(out.r && out.g && out.b && out.pixels);
            }
        }
    }
}

} // namespace
