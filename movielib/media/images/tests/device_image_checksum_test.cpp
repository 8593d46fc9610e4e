// The lossy codecs' arithmetic is fixed to the bit: colour conversion truncates double sums,
// quantisation shifts, the decoder's inverse transform and colour conversion are integer. These
// checksums of every blob and every decoded plane, recorded from the straightforward first
// implementation, hold any faster form of the codecs to exactly the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "test_images.h"

using lossy_test::Decoded;
using lossy_test::Image;

namespace {

// The image type numbers passed to the encoder and read back by the decoder.
constexpr int kDctType = 21;
constexpr int kBinDctType = 22;

// FNV-1a, 64 bits: fold one byte range into a running hash.
uint64_t fold(uint64_t hash, const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // XOR each byte in, then multiply by the 64-bit FNV prime. uint64_t arithmetic wraps
        // modulo 2^64, so the result depends on the order of the bytes.
        hash = (hash ^ bytes[i]) * 0x100000001B3u;
    }
    return hash;
}

// The 64-bit FNV-1a offset basis that both running hashes start from.
constexpr uint64_t kFnvBasis = 0xCBF29CE484222325u;

// Two hashes carried across all eight qualities of one coding: one over the encoded blobs and one
// over the decoded planes.
struct Checksums {
    uint64_t blobs = kFnvBasis;
    uint64_t planes = kFnvBasis;
};

// Every quality of one coding: the blobs and the planes they decode to.
Checksums codingChecksums(const Image& image, int type) {
    Checksums sums;
    const size_t samples = static_cast<size_t>(image.width) * image.height;
    // Qualities are folded in order 0 to 7, so the recorded values also fix that order.
    for (unsigned quality = 0; quality < 8; ++quality) {
        const std::vector<uint8_t> blob = lossy_test::encodeLossy(image, type, quality);
        sums.blobs = fold(sums.blobs, blob.data(), blob.size());
        Decoded decoded(blob);
        EXPECT_EQ(decoded.result, 1) << image.name << " q" << quality;
        // The blob is already folded in, so a failed decode changes only the planes hash, and the
        // EXPECT above reports it.
        if (!decoded.result) {
            continue;
        }
        // Red, green and blue are folded in that order. The alpha plane is not part of the planes
        // hash.
        for (const uint8_t* plane : {decoded.red, decoded.green, decoded.blue}) {
            sums.planes = fold(sums.planes, plane, samples);
        }
    }
    return sums;
}

struct Expected {
    const char* image;
    Checksums dct;
    Checksums binDct;
};

// Rows are matched by image name, and only the first match is checked.
void expectChecksums(const Image& image, const Expected* table, size_t rows) {
    const Checksums dct = codingChecksums(image, kDctType);
    const Checksums binDct = codingChecksums(image, kBinDctType);
    for (size_t row = 0; row < rows; ++row) {
        if (image.name != table[row].image) {
            continue;
        }
        EXPECT_EQ(dct.blobs, table[row].dct.blobs) << "DCT blobs of " << image.name;
        EXPECT_EQ(dct.planes, table[row].dct.planes) << "DCT planes of " << image.name;
        EXPECT_EQ(binDct.blobs, table[row].binDct.blobs) << "BinDCT blobs of " << image.name;
        EXPECT_EQ(binDct.planes, table[row].binDct.planes) << "BinDCT planes of " << image.name;
        return;
    }
    // With no matching row, the computed values are printed in hex so a new image can be recorded.
    ADD_FAILURE() << "no recorded checksums for " << image.name << ": DCT " << std::hex << dct.blobs
                  << " " << dct.planes << ", BinDCT " << binDct.blobs << " " << binDct.planes;
}

// Sizes that exercise whole macroblocks, right and bottom padding and the alpha plane.
std::vector<Image> generatedImages() {
    std::vector<Image> images;
    // 512 x 384 is whole macroblocks. 33 x 17 and 250 x 101 need right and bottom padding. Only 33
    // x 17 is made with alpha.
    for (const auto& size : {std::pair{512, 384}, std::pair{33, 17}, std::pair{250, 101}}) {
        Image image = lossy_test::syntheticImage(size.first, size.second, size.first == 33);
        image.name = "synthetic " + std::to_string(size.first) + "x" + std::to_string(size.second);
        images.push_back(std::move(image));
    }
    return images;
}

// The names must match the ones set in generatedImages, or expectChecksums reports no recorded
// checksums.
const Expected kGenerated[] = {
    {"synthetic 512x384",
     {0xEE4399D79933D5DDu, 0x3B32A32122FF13CDu},
     {0xB74259BC08B271DCu, 0x43DDE12F8ED63E46u}},
    {"synthetic 33x17",
     {0x11C03652819E3C02u, 0x52A6E8DE1375FC9Cu},
     {0xE590E980A517CDB2u, 0xED28F438F629FF7Du}},
    {"synthetic 250x101",
     {0xE0069212C943CC6Au, 0x6BE10D7D30FC6A43u},
     {0x0AAA547EE99A39AFu, 0x74B9754DCDD5622Au}},
};

// The names must match those given by corpusBitmaps.
const Expected kCorpus[] = {
    {"BitmapLineStyle.swf tag 36",
     {0xF36164E3B590DE78u, 0x39961ADCB01AAC52u},
     {0x06FC1C98083EDDAAu, 0x10AC051699C2BA13u}},
    {"DefineBits-JpegTables-MX.swf tag 6",
     {0x1B2C1E7258896C64u, 0xF0E23D51F4BBD52Du},
     {0x02299C77267BB0C5u, 0xA9DD57D2F8C76A75u}},
    {"DefineBitsJpeg2-MX.swf tag 21",
     {0x1245E5935AB82812u, 0x9D6E83E526CFD9C7u},
     {0x40924A47C67D00C5u, 0x39E03588FF17C68Du}},
    {"DefineBitsJpeg3.swf tag 35",
     {0x24BDC3391282473Du, 0x32EACBFA5748DDA5u},
     {0x008C6A92A887837Du, 0x751C1E4352123525u}},
    {"DefineBitsLossless.swf tag 20",
     {0x60AC7DD66E6D0299u, 0xF79A5886B7F11F25u},
     {0xA67585CD202703CDu, 0x5F4BDDF114198D25u}},
    {"DefineBitsLossless2.swf tag 36",
     {0x24BDC3391282473Du, 0x32EACBFA5748DDA5u},
     {0x008C6A92A887837Du, 0x751C1E4352123525u}},
    {"PlaceObject3-Image.swf tag 6",
     {0x5E6125FF8E06CFACu, 0xDB65BDCD59A35C40u},
     {0x0930D1C066035EC7u, 0x021E584C6CA56CC6u}},
    {"bitmap_data_colortransform.swf tag 36",
     {0x2C9B36E2E4DD4F39u, 0x308F1810C765A36Au},
     {0x4C916A1CD84BF034u, 0x5C6467D70EFFD079u}},
    {"click_block.swf tag 20",
     {0xC79B7C00D4D3CB28u, 0x45087911C92FE309u},
     {0xBD96159F4C9D5A85u, 0xC18024836BEA1AA5u}},
    {"issue_2084.swf tag 36",
     {0xB48956DCF6E7FE14u, 0x7A79E9F0871EB52Au},
     {0xF7E3679965DE4064u, 0x81598C8F2D3BAC73u}},
    {"netstream_play_flv_screen.swf tag 20",
     {0x28FA728E0CB24ACDu, 0x90566D681506AC94u},
     {0x44079989F91CC8EDu, 0x013A79984340231Du}},
    {"place_and_lookup.swf tag 21",
     {0x461B9C33064189ECu, 0x7E1AC31750D29B92u},
     {0x3802B371A1B8D97Du, 0x81D23FD7003C2305u}},
};

TEST(LossyChecksums, GeneratedImagesCodeToTheRecordedBytes) {
    for (const Image& image : generatedImages()) {
        expectChecksums(image, kGenerated, std::size(kGenerated));
    }
}

TEST(LossyChecksums, CorpusBitmapsCodeToTheRecordedBytes) {
    const std::vector<Image> images = lossy_test::corpusBitmaps();
    // Without corpus bitmaps there is nothing to compare, so the test is skipped rather than
    // failed.
    if (images.empty()) {
        GTEST_SKIP() << "no corpus bitmaps";
    }
    for (const Image& image : images) {
        expectChecksums(image, kCorpus, std::size(kCorpus));
    }
}

} // namespace
