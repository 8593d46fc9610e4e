// Small inputs that declare huge images or sounds fail, or give what their bytes hold, without
// the library holding more than 64 MB at any moment.

#include "CImageConverter.h"
#include "CSoundConverter.h"
#include "CWavADPcm.h"
#include "CxImageDecoder.h"
#include "SWFTagData.h"
#include "allocation_peak.h"
#include "media/images/alpha/alpha_plane.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using tarvo::fuzz_test::peakHeapDuring;

// 64 << 20 is 67108864 bytes; every test wants the peak strictly below it.
constexpr size_t kPeakLimit = 64u << 20;

// Owns whatever buffers a decoder hands back; the destructor frees all five, and a plane the
// decoder left null costs nothing to free.
struct Planes {
    uint8_t* red = nullptr;
    uint8_t* green = nullptr;
    uint8_t* blue = nullptr;
    uint8_t* alpha = nullptr;
    uint8_t* pixels = nullptr;
    uint16_t width = 0;
    uint16_t height = 0;
    ~Planes() {
        for (uint8_t* plane : {red, green, blue, alpha, pixels})
            std::free(plane);
    }
};

// 20 bytes each, declaring 65535 x 65535 pixels.
const Bytes kDct{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 20, 0x30, 0, 0, 0, 0, 0, 0, 0};
const Bytes kVyi{'V', 'Y', 'I', 2, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 20, 3, 0, 0, 0, 0, 0, 0, 0};

// The same images at 8000 x 8000 pixels, which the size caps of the decoders let through: only
// the bytes present can bound them.
Bytes underTheCap(Bytes image) {
    // Each declared dimension becomes 0x1F40, read high byte first as 8000.
    image[4] = image[6] = 0x1F;
    image[5] = image[7] = 0x40;
    return image;
}

// A lossless header (magic, format, direct flag, width, height, palette size) and 10 bytes of
// payload.
Bytes losslessImage(const char* magic, uint8_t format, uint8_t direct) {
    // Width and height are both 0xFFFF; a palette image declares 255 palette entries and a direct
    // one none.
    Bytes image{uint8_t(magic[0]),
                uint8_t(magic[1]),
                uint8_t(magic[2]),
                format,
                direct,
                0xFF,
                0xFF,
                0xFF,
                0xFF,
                direct ? uint8_t(0) : uint8_t(255)};
    // Padding to 20 bytes with 0x5A leaves the 10 payload bytes after the 10 header bytes.
    image.resize(20, 0x5A);
    return image;
}

// Puts two bytes, 7 then 0, in front of the blob so that it can go to the converter as a tag body.
Bytes withId(const Bytes& blob) {
    Bytes body(2 + blob.size(), 0);
    body[0] = 7;
    std::copy(blob.begin(), blob.end(), body.begin() + 2);
    return body;
}

// decode takes the input by mutable reference, so each run works on its own copy.
struct ImageCase {
    std::string name;
    std::function<uint8_t(Bytes&, Planes&, uint8_t headerOnly)> decode;
    Bytes input;
};

// The decoder's result is returned as is; the tests take 0 as a failure.
uint8_t decodeDct(Bytes& blob, Planes& p, uint8_t headerOnly) {
    uint8_t quality = 0;
    return CxImageDecoder().DecodePixelsOfDCT(blob.data(), unsigned(blob.size()), &p.width,
                                              &p.height, &quality, &p.red, &p.green, &p.blue,
                                              &p.alpha, headerOnly);
}

uint8_t decodeBinDct(Bytes& blob, Planes& p, uint8_t headerOnly) {
    uint8_t quality = 0;
    return CxImageDecoder().DecodePixelsOfBinDCT(blob.data(), unsigned(blob.size()), &p.width,
                                                 &p.height, &quality, &p.red, &p.green, &p.blue,
                                                 &p.alpha, headerOnly);
}

uint8_t decodeLossless(Bytes& blob, Planes& p, uint8_t headerOnly) {
    unsigned type = 0;
    return CxImageDecoder().DecodeKXLosslessImage(blob.data(), unsigned(blob.size()), &type,
                                                  &p.width, &p.height, &p.pixels, &p.red, &p.green,
                                                  &p.blue, &p.alpha, headerOnly);
}

// A fresh converter per call, so no state carries from one case into the next.
std::function<uint8_t(Bytes&, Planes&, uint8_t)> converterDecode(short code) {
    return [code](Bytes& body, Planes& p, uint8_t headerOnly) {
        CImageConverter converter;
        uint32_t type = 0;
        uint8_t lossless = 0, quality = 0;
        return converter.Decode(code, &type, &lossless, &quality, 1, body.data(),
                                uint32_t(body.size()), &p.width, &p.height, &p.red, &p.green,
                                &p.blue, &p.alpha, headerOnly, 0);
    };
}

// Seven fixed cases plus 2 magics times 4 formats times 2 fill kinds times 2 entry paths, 39 in
// all; each runs once with the header only and once in full.
std::vector<ImageCase> imageCases() {
    std::vector<ImageCase> cases = {
        {"dct", decodeDct, kDct},
        {"dctGivenVyi", decodeDct, kVyi},
        {"binDct", decodeBinDct, kVyi},
        {"dctUnderTheCap", decodeDct, underTheCap(kDct)},
        {"binDctUnderTheCap", decodeBinDct, underTheCap(kVyi)},
        {"deviceImage513", converterDecode(513), withId(kDct)},
        {"deviceImage513Vyi", converterDecode(513), withId(kVyi)},
    };
    for (const char* magic : {"UCL", "LOL"}) {
        for (uint8_t format = 1; format <= 4; ++format) {
            for (uint8_t direct : {0, 1}) {
                const std::string name = std::string(magic) + "Format" + std::to_string(format) +
                                         (direct ? "Direct" : "Palette");
                const Bytes image = losslessImage(magic, format, direct);
                cases.push_back({name, decodeLossless, image});
                cases.push_back({name + "In570", converterDecode(570), withId(image)});
            }
        }
    }
    return cases;
}

TEST(BoundedAllocation, TheProbeSeesWhatIsHeld) {
    // Calling through a volatile pointer keeps the compiler from seeing malloc, so the allocations
    // below cannot be dropped.
    void* (*volatile allocate)(size_t) = std::malloc;
    const size_t peak = peakHeapDuring([&] {
        void* first = allocate(3u << 20);
        void* second = allocate(1u << 20);
        std::free(first);
        std::free(second);
        std::free(allocate(2u << 20));
    });
    // First and second are held together, 3 MB plus 1 MB is 4 MB; the later 2 MB block is smaller,
    // and staying under 5 MB leaves room only for allocator overhead.
    EXPECT_GE(peak, 4u << 20);
    EXPECT_LT(peak, 5u << 20);
}

TEST(BoundedAllocation, HugeDeclaredDeviceImagesFailWithinTheLimit) {
    for (ImageCase& c : imageCases()) {
        for (uint8_t headerOnly : {0, 1}) {
            SCOPED_TRACE(c.name + (headerOnly ? " header only" : ""));
            // Starting at 1 means a 0 seen afterwards proves that the decoder ran and reported
            // failure.
            uint8_t result = 1;
            Planes planes;
            // c.input must stay whole for the second pass, so each pass decodes a copy.
            Bytes input = c.input;
            const size_t peak =
                peakHeapDuring([&] { result = c.decode(input, planes, headerOnly); });
            EXPECT_LT(peak, kPeakLimit);
            // A header-only run is checked only for its peak; a full decode must fail and leave no
            // red plane.
            if (!headerOnly) {
                EXPECT_EQ(result, 0);
                EXPECT_EQ(planes.red, nullptr);
            }
        }
    }
}

// Inputs the image converter target found, as kept in the regressions (less the target's option
// byte): a 23-byte DefineBitsLossless2 body declaring 30728 x 2048 pixels of format 5, and a
// 61-byte "UCL" image in tag 570 declaring 2056 x 23048 pixels.
const Bytes kLossless2{0x01, 0x00, 0x05, 0x08, 0x78, 0x00, 0x08, 0xDA, 0x00, 0x6B, 0x00,
                       0x05, 0x08, 0x00, 0x08, 0x00, 0x78, 0x00, 0xE3, 0x51, 0x3F, 0x81};
const Bytes kUclIn570{0x01, 0x00, 0x55, 0x43, 0x4C, 0x02, 0x00, 0x08, 0x08, 0x08, 0x5A, 0x06, 0x00,
                      0x09, 0xCC, 0x0A, 0x58, 0xEC, 0x0F, 0x0A, 0x0A, 0xD7, 0xFF, 0x00, 0x9D, 0x00,
                      0xD7, 0x0F, 0x10, 0x00, 0x75, 0x0F, 0x20, 0xDD, 0x00, 0x0F, 0x30, 0x77, 0x00,
                      0x0F, 0x5D, 0x40, 0x00, 0xD7, 0x0F, 0x50, 0x00, 0x75, 0x0F, 0x60, 0xDD, 0x00,
                      0x0F, 0x70, 0x70, 0xE7, 0x92, 0x49, 0x24, 0x92, 0xA0, 0xFF};

TEST(BoundedAllocation, FoundLosslessImagesFailWithinTheLimit) {
    const ImageCase cases[] = {
        {"lossless2Declares30728x2048", converterDecode(36), kLossless2},
        {"uclDeclares2056x23048", converterDecode(570), kUclIn570},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t result = 1;
        Planes planes;
        Bytes input = c.input;
        const size_t peak = peakHeapDuring([&] { result = c.decode(input, planes, 0); });
        EXPECT_LT(peak, kPeakLimit);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(planes.red, nullptr);
    }
}

TEST(BoundedAllocation, AlphaPlaneOfHugeDeclaredSizeFailsWithinTheLimit) {
    // One record that covers 32767 samples; far short of 65535 x 65535.
    const Bytes records{0x80, 0xFF, 0xFF, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // A non-null start value proves that the call itself returned null; the free after the check
    // then releases only what was returned.
    uint8_t* plane = reinterpret_cast<uint8_t*>(1);
    const size_t peak = peakHeapDuring([&] {
        plane = halvane::images::decodeAlphaPlane(records.data(), records.size(), 0, 65535, 65535);
    });
    EXPECT_EQ(plane, nullptr);
    std::free(plane);
    EXPECT_LT(peak, kPeakLimit);
}

// A WAV file of 64 bytes whose data chunk declares almost 4 GB of samples.
Bytes hugeWave() {
    // The header takes bytes 0 to 43 and samples start at 44, so 20 zero bytes are all the sample
    // data there is.
    Bytes wave(64, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wave[at + i] = uint8_t(v >> (8 * i));
    };
    std::memcpy(wave.data(), "RIFF", 4);
    put32(4, uint32_t(wave.size() - 8));
    std::memcpy(wave.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    const uint8_t format[] = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0};
    std::memcpy(wave.data() + 20, format, sizeof format);
    std::memcpy(wave.data() + 36, "data", 4);
    // 0xFFFFFFF0 is 4294967280 bytes declared, against the 20 present.
    put32(40, 0xFFFFFFF0u);
    return wave;
}

TEST(BoundedAllocation, WaveDeclaringHugeSampleDataFailsWithinTheLimit) {
    Bytes wave = hugeWave();
    uint8_t riffHead[8];
    wave_file_header_s header{};
    uint32_t dataLength = 0;
    bool parsed = true;
    size_t peak = peakHeapDuring([&] {
        parsed = CWavADPcm::ParseWaveHeader(wave.data(), uint32_t(wave.size()), riffHead, &header,
                                            &dataLength);
    });
    // The memory parser must reject the declared size rather than accept it.
    EXPECT_FALSE(parsed);
    EXPECT_LT(peak, kPeakLimit);

    // The stream readers see end of file after byte 64 of this in-memory file.
    FILE* file = fmemopen(wave.data(), wave.size(), "rb");
    ASSERT_NE(file, nullptr);
    // Skips straight to the first sample byte without parsing the header; the seek inside the
    // probe rewinds there again for the encoder.
    std::fseek(file, 44, SEEK_SET);
    int16_t* samples = nullptr;
    uint8_t* encoded = nullptr;
    uint32_t frames = 0, encodedSize = 0;
    peak = peakHeapDuring([&] {
        // 1 and 1 ask for 16-bit stereo, 4 bytes per frame, so 20 bytes make at most 5 frames.
        samples = CWavADPcm::ReadPCMSamples(file, 1, 1, 0xFFFFFFF0u, &frames);
        std::fseek(file, 44, SEEK_SET);
        CWavADPcm::EncodeADPCM(file, 1, 4, 1, 0xFFFFFFF0u, &encoded, &encodedSize);
    });
    EXPECT_LT(peak, kPeakLimit);
    EXPECT_LE(frames, 5u); // 20 bytes of 16-bit stereo samples at most
    std::free(samples);
    std::free(encoded);
    std::fclose(file);
}

// DefineSound bodies of 27 bytes whose sample count says 4 294 967 295 samples.
TEST(BoundedAllocation, SoundBodyDeclaringHugeSampleCountGivesWhatItsDataHolds) {
    for (uint8_t format : {0x3F /* PCM */, 0x1F /* ADPCM */, 0x2F /* MP3 */, 0x6F /* Nelly */}) {
        SCOPED_TRACE(int(format));
        Bytes body{1, 0, format, 0xFF, 0xFF, 0xFF, 0xFF};
        // 7 bytes of id, format and count, then 20 bytes of 0x93 payload; the zero pushed after
        // them lies past tag.length.
        body.resize(27, 0x93);
        body.push_back(0);
        tag_data_s tag{};
        tag.code = 14;
        tag.length = uint32_t(body.size() - 1);
        tag.body = body.data();
        tag.headerSize = 2;
        tag.convertedQuality = 255;
        CSoundConverter converter;
        uint32_t size = 0;
        uint8_t isPCM = 0, allocated = 0;
        void* pcm = nullptr;
        const size_t peak =
            peakHeapDuring([&] { pcm = converter.GetPCMData(&tag, &size, &isPCM, &allocated); });
        EXPECT_LT(peak, kPeakLimit);
        // 20 bytes of 4-bit ADPCM hold fewer than 80 sample frames.
        EXPECT_LE(size, 20u * 4 * 2 * 2);
        // The buffer is the caller's to free only when the converter says it allocated it.
        if (allocated)
            std::free(pcm);
    }
}

} // namespace
