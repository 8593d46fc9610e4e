/*
 * Takes every bitmap tag from the corpus SWF movies, decodes it as a reference, converts it with
 * CImageConverter into each device form and back to an SWF bitmap, and checks size, character id,
 * alpha and colour against bounds at each step. movieBody strips the file header, inflating CWS
 * with zlib; readTags splits the tags; corpusBitmaps pairs each bitmap with the latest JPEG tables
 * seen before it. Converted bodies are reloaded through loadedRecord, which rebuilds a record with
 * the two-byte id prefix as a movie would. decodeLoaded decodes any record into Planes, which
 * frees its planes itself. Further tests check that resized planes are refused at the wrong size
 * and that lossy device images answer a header-only decode with their size alone.
 */
#include "CImageConverter.h"
#include "CSWFInput.h"

#include "corpus.h"
#include "media/images/bindct/bindct_encoder.h"
#include "media/images/lossy/lossy_encoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Frees each tag through CSWFInput::FreeTag when its Tag owner goes out of scope.
struct TagDeleter {
    void operator()(tag_data_s* tag) const { CSWFInput::FreeTag(tag); }
};
using Tag = std::unique_ptr<tag_data_s, TagDeleter>;

// The tags after the file header of an FWS or CWS movie; the movie bytes must outlive them.
Bytes movieBody(const Bytes& file) {
    // Byte 8, the first byte of the frame rectangle, must exist, and only the FWS and CWS
    // signatures are accepted.
    if (file.size() < 9 || (file[0] != 'F' && file[0] != 'C') || file[1] != 'W')
        return {};
    Bytes movie(file.begin(), file.begin() + 8);
    if (file[0] == 'C') {
        // Bytes 4 to 7 hold the little-endian total length including the 8-byte header; in a CWS
        // file the bytes after the header are a zlib stream, inflated into the rest of that
        // length.
        uLongf length = file[4] | file[5] << 8 | file[6] << 16 | uLongf(file[7]) << 24;
        movie.resize(length);
        uLongf produced = length - 8;
        if (uncompress(movie.data() + 8, &produced, file.data() + 8, uLong(file.size() - 8)) !=
            Z_OK)
            return {};
        // Trimmed to what zlib actually produced, in case the stream is shorter than declared.
        movie.resize(8 + produced);
    } else {
        movie = file;
    }
    // The rectangle starts with a 5-bit field size followed by four fields of that size. A first
    // byte of 0x78 gives 15-bit fields, 65 bits or 9 bytes; with 4 bytes of frame rate and count
    // after it, the tags start at byte 21.
    const size_t rectBits = 5 + 4 * size_t(movie[8] >> 3);
    const size_t start = 8 + (rectBits + 7) / 8 + 4;
    return start < movie.size() ? Bytes(movie.begin() + long(start), movie.end()) : Bytes{};
}

std::vector<Tag> readTags(Bytes& body) {
    std::vector<Tag> tags;
    CSWFInput reader;
    reader.SetInputBufferPtr(body.data(), body.data() + body.size());
    // Reads until the reader returns null, or stops after the end tag of code 0, which is kept in
    // the list.
    while (tag_data_s* tag = reader.ReadTag(1, 1)) {
        const bool end = tag->code == 0;
        tags.emplace_back(tag);
        if (end)
            break;
    }
    return tags;
}

// A record as a QXF or SWF movie would load it: the character id and the body.
Tag loadedRecord(uint16_t code, const uint8_t* prefix, const uint8_t* body, uint32_t length) {
    // calloc leaves every field of the record zeroed before the code, quality and body are set.
    auto* tag = static_cast<tag_data_s*>(std::calloc(1, sizeof(tag_data_s)));
    // Two bytes of id, then the body, then one zero byte that the length passed on does not count.
    auto* copy = static_cast<uint8_t*>(std::malloc(length + 3));
    std::memcpy(copy, prefix, 2);
    std::memcpy(copy + 2, body, length);
    copy[length + 2] = 0;
    tag->code = code;
    // 255 is the quality an unconverted record carries.
    tag->convertedQuality = 255;
    TagTakeBody(tag, copy, length + 2);
    return Tag(tag);
}

Tag copyRecord(const tag_data_s& source) {
    // The first two body bytes become the id prefix and the rest the body, so the source body
    // needs at least 2 bytes.
    return loadedRecord(source.code, source.body, source.body + 2, source.length - 2);
}

// Decoded planes owned by the struct and released with free; copying is deleted so that no plane
// is freed twice.
struct Planes {
    uint16_t width = 0, height = 0;
    uint8_t *r = nullptr, *g = nullptr, *b = nullptr, *a = nullptr;
    uint8_t result = 0;
    uint16_t id = 0;
    Planes() = default;
    Planes(const Planes&) = delete;
    ~Planes() {
        for (uint8_t* plane : {r, g, b, a})
            std::free(plane);
    }
    size_t pixels() const { return size_t(width) * height; }
};

void decodeLoaded(tag_data_s* rec, const Bytes& jpegTables, Planes& out) {
    // A fresh converter for each decode; JPEG tables are installed only when the movie had them.
    CImageConverter converter;
    if (!jpegTables.empty())
        converter.SetJpegTable(const_cast<uint8_t*>(jpegTables.data()), int(jpegTables.size()));
    uint8_t lossless = 0;
    out.result = converter.Decode(rec, 1, &lossless, &out.width, &out.height, &out.r, &out.g,
                                  &out.b, &out.a, 0, 0);
    // The character id the converter read from the record.
    out.id = converter.GetID();
}

// Mean squared error over the red, green and blue samples of the reference's pixel count, so the
// decoded planes must be at least that large. An MSE of 1 gives about 48.1 dB, and identical
// planes report 99 dB.
double psnr(const Planes& reference, const Planes& decoded) {
    double squared = 0;
    for (size_t i = 0; i < reference.pixels(); ++i)
        for (auto [x, y] : {std::pair{reference.r, decoded.r},
                            {reference.g, decoded.g},
                            {reference.b, decoded.b}}) {
            const double d = double(x[i]) - y[i];
            squared += d * d;
        }
    const double mse = squared / double(3 * reference.pixels());
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

int largestError(const uint8_t* x, const uint8_t* y, size_t n) {
    int largest = 0;
    for (size_t i = 0; i < n; ++i)
        largest = std::max(largest, std::abs(int(x[i]) - int(y[i])));
    return largest;
}

struct Target {
    const char* name;
    unsigned type;
    uint8_t mask;  // encode-type mask that leads to the type
    uint16_t code; // tag code of the device image
    bool lossy;
    int colourBound; // largest sample error of a lossless form, RGB565 keeps 5 or 6 bits
};

// The DCT row has mask 0, so its type is reached only through the fallback argument. colourBound
// is not used for the lossy rows.
const Target kTargets[] = {
    {"UCL-888", 1, 0x02, 570, false, 1},  {"UCL-565", 2, 0x02, 570, false, 8},
    {"UCL-565A", 3, 0x02, 570, false, 8}, {"UCL-565A4", 4, 0x02, 570, false, 8},
    {"LOL", 11, 0x02, 570, false, 1},     {"DCT", 21, 0x00, 513, true, 0},
    {"VYI", 22, 0x01, 513, true, 0},
};

// The JPEG of a converted device image, at quality 90 with its 4:2:0 chroma, against the
// device image.
constexpr double kJpegBoundDb = 28.0;

Bytes encodeLossy(unsigned type, const Planes& planes) {
    // Runs the colour encoding first, appends alpha afterwards when present, and then copies the
    // encoder's output.
    auto take = [&](auto& encoder) {
        encoder.Encode();
        if (planes.a)
            encoder.EncodeAlpha(planes.a);
        return Bytes(encoder.outputBuffer(), encoder.outputBuffer() + encoder.outputSize());
    };
    // Type 21 uses the DCT encoder and every other type the BinDCT one. Both run at quality 3, the
    // quality the conversions below request, so the bytes can match the converter's output.
    if (type == 21) {
        VyLossyEncoder encoder(planes.r, planes.g, planes.b, planes.width, planes.height, 3);
        return take(encoder);
    }
    VyLossyEncoderBinDCT encoder(planes.r, planes.g, planes.b, planes.width, planes.height, 3);
    return take(encoder);
}

// A corpus bitmap with the file name of its movie and the JPEG tables in force for it.
struct CorpusBitmap {
    std::string movie;
    Tag tag;
    Bytes jpegTables;
};

std::vector<CorpusBitmap> corpusBitmaps() {
    std::vector<CorpusBitmap> bitmaps;
    for (const char* folder : {"swf-tags", "avm1"})
        for (const auto& path : tarvo::test::corpusMovies(folder)) {
            Bytes body = movieBody(tarvo::test::readFile(path));
            Bytes tables;
            for (Tag& tag : readTags(body)) {
                // Tag code 8 sets the tables for the bitmaps that follow it in the same movie; a
                // later table replaces an earlier one.
                if (tag->code == 8 && tag->body)
                    tables.assign(tag->body, tag->body + tag->length);
                const uint16_t c = tag->code;
                // Codes 6, 20, 21, 35 and 36 are the bitmap tags kept; each is moved out of the
                // list that was read into the result.
                if (c == 6 || c == 20 || c == 21 || c == 35 || c == 36)
                    bitmaps.push_back({path.filename().string(), std::move(tag), tables});
            }
        }
    return bitmaps;
}

// Every bitmap of the corpus goes to each device form and back to an SWF bitmap; the pixels
// stay within the bounds, alpha included, and the size and character id are kept.
TEST(ImageConverterCorpus, EveryBitmapSurvivesEachDeviceFormAndTheWayBack) {
    TARVO_REQUIRE_CORPUS();
    const std::vector<CorpusBitmap> bitmaps = corpusBitmaps();
    // The corpus must yield at least eight bitmaps, so a mostly missing corpus fails.
    ASSERT_GE(bitmaps.size(), 8u);
    for (const CorpusBitmap& bitmap : bitmaps) {
        // The reference is decoded from a copy, so the corpus tag itself is never handed to a
        // converter.
        Tag original = copyRecord(*bitmap.tag);
        Planes reference;
        decodeLoaded(original.get(), bitmap.jpegTables, reference);
        SCOPED_TRACE(bitmap.movie + " tag " + std::to_string(bitmap.tag->code));
        ASSERT_EQ(reference.result, 1);
        ASSERT_GT(reference.pixels(), 0u);
        // The id is the first two body bytes, little-endian.
        const uint16_t id = uint16_t(bitmap.tag->body[0] | bitmap.tag->body[1] << 8);
        EXPECT_EQ(reference.id, id);
        for (const Target& target : kTargets) {
            SCOPED_TRACE(target.name);
            Tag rec = copyRecord(*bitmap.tag);
            CImageConverter toDevice;
            if (!bitmap.jpegTables.empty())
                toDevice.SetJpegTable(const_cast<uint8_t*>(bitmap.jpegTables.data()),
                                      int(bitmap.jpegTables.size()));
            toDevice.Clear(rec->quality);
            const unsigned length =
                toDevice.Convert(rec.get(), 1, 1, 8, 3, target.mask, target.type,
                                 uint8_t(target.type == 21 ? 0 : target.type));
            ASSERT_GT(length, 1u);
            ASSERT_EQ(rec->convertedCode, target.code);
            // 0x16 is the three conversion flags 0x02, 0x04 and 0x10 together.
            ASSERT_EQ(rec->flags & 0x16, 0x16);
            ASSERT_EQ(rec->prefixLength, 2u);
            ASSERT_EQ(rec->prefix[0] | rec->prefix[1] << 8, id);

            // The device image as a QXF movie loads it.
            Tag device =
                loadedRecord(target.code, rec->prefix, rec->convertedBody, rec->convertedLength);
            Planes onDevice;
            decodeLoaded(device.get(), {}, onDevice);
            ASSERT_EQ(onDevice.result, 1);
            ASSERT_EQ(onDevice.width, reference.width);
            ASSERT_EQ(onDevice.height, reference.height);
            ASSERT_EQ(onDevice.id, id);
            // Alpha must be present exactly when the reference has it, and then match with no
            // error at all.
            ASSERT_EQ(onDevice.a != nullptr, reference.a != nullptr);
            if (reference.a) {
                EXPECT_EQ(largestError(reference.a, onDevice.a, reference.pixels()), 0);
            }
            if (target.lossy) {
                // The converter hands the codec the decoded planes and stores its output as is;
                // the codec's own fidelity is reported, not judged here.
                EXPECT_EQ(Bytes(rec->convertedBody, rec->convertedBody + rec->convertedLength),
                          encodeLossy(target.type, reference));
                std::printf("[ psnr ] %s tag %d %s %dx%d%s: %.1f dB\n", bitmap.movie.c_str(),
                            bitmap.tag->code, target.name, reference.width, reference.height,
                            reference.a ? " alpha" : "", psnr(reference, onDevice));
            } else {
                for (auto [x, y] : {std::pair{reference.r, onDevice.r},
                                    {reference.g, onDevice.g},
                                    {reference.b, onDevice.b}})
                    EXPECT_LE(largestError(x, y, reference.pixels()), target.colourBound);
            }

            // Back to SWF, as the QXF-to-SWF direction converts it.
            CImageConverter toSwf;
            toSwf.Clear(device->quality);
            // Quality 90 with mask 3 and image type 0 sends the device image back toward SWF.
            ASSERT_GT(toSwf.Convert(device.get(), 1, 0, 8, 90, 3, 0, 0), 1u);
            const uint16_t swfCode = device->convertedCode;
            // Lossy device forms come back as code 35 with alpha or 21 without; lossless ones come
            // back as 36 or 20.
            EXPECT_EQ(swfCode, target.lossy ? (reference.a ? 35 : 21) : (reference.a ? 36 : 20));
            Tag swf = loadedRecord(swfCode, device->prefix, device->convertedBody,
                                   device->convertedLength);
            Planes back;
            decodeLoaded(swf.get(), {}, back);
            ASSERT_EQ(back.result, 1);
            ASSERT_EQ(back.width, reference.width);
            ASSERT_EQ(back.height, reference.height);
            ASSERT_EQ(back.id, id);
            ASSERT_EQ(back.a != nullptr, reference.a != nullptr);
            if (reference.a) {
                EXPECT_EQ(largestError(reference.a, back.a, reference.pixels()), 0);
            }
            if (target.lossy) {
                // Lossy results are measured against the device decode, not the original, so the
                // bound covers only the JPEG step.
                EXPECT_GE(psnr(onDevice, back), kJpegBoundDb);
            } else {
                for (auto [x, y] :
                     {std::pair{onDevice.r, back.r}, {onDevice.g, back.g}, {onDevice.b, back.b}})
                    EXPECT_EQ(largestError(x, y, reference.pixels()), 0);
            }
        }
    }
}

// The side ResizePowerOf2 gives: the next power of two, at most 128.
int powerOf2Side(int side) {
    // For example, 1 stays 1, 100 becomes 128 and 300 is capped at 128.
    int power = 1;
    while (power < side && power < 128)
        power *= 2;
    return power;
}

// Every bitmap resized for a device and then given its original size back: the planes hold the
// resized image, so every reader refuses until the size is theirs again.
TEST(ImageConverterCorpus, ResizedPlanesAreReadOnlyAtTheSizeTheyHold) {
    TARVO_REQUIRE_CORPUS();
    for (const CorpusBitmap& bitmap : corpusBitmaps()) {
        SCOPED_TRACE(bitmap.movie + " tag " + std::to_string(bitmap.tag->code));
        Tag rec = copyRecord(*bitmap.tag);
        CImageConverter converter;
        if (!bitmap.jpegTables.empty())
            converter.SetJpegTable(const_cast<uint8_t*>(bitmap.jpegTables.data()),
                                   int(bitmap.jpegTables.size()));
        uint8_t lossless = 0;
        ASSERT_EQ(converter.Decode(rec.get(), &lossless, 0, 0), 1);
        const int width = converter.GetOrgWidth();
        const int height = int(converter.GetOrgHeight());
        // The planes decoded inside the converter are resized here to power-of-two sides.
        converter.ResizePowerOf2();
        // After ResetImageInfo, the recorded size no longer matches the resized planes, so each
        // reader below must refuse. That means no pixel buffer, no write into the 0xEE-filled
        // destination, a Draw result of 0 and a Convert result of 0.
        converter.ResetImageInfo();
        EXPECT_EQ(converter.GetBitmapPixelBuffer(), nullptr);
        // Filled with 0xEE so that any write by ResizeImage would show.
        Bytes average(size_t(width / 2 + 1) * size_t(height / 2 + 1) * 3, 0xEE);
        converter.ResizeImage(width, height, width / 2 + 1, height / 2 + 1, average.data(), 0);
        EXPECT_EQ(average, Bytes(average.size(), 0xEE));
        tarvo::platform::DrawingSurface surface(32, 32, 0x00FFFFFF);
        EXPECT_EQ(converter.Draw(&surface, 0, 0, 32, 32, 1, 1), 0);
        EXPECT_EQ(converter.Convert(rec.get(), 1, 1, 8, 3, 0, 21, 0), 0u);

        // Restoring the size the planes hold makes the pixel buffer available again, with that
        // width and height.
        converter.SetImageInfo(uint16_t(powerOf2Side(width)), uint16_t(powerOf2Side(height)));
        BITMAPINFO info{};
        ASSERT_NE(converter.GetBitmapPixelBuffer(&info), nullptr);
        EXPECT_EQ(info.bmiHeader.biWidth, powerOf2Side(width));
        EXPECT_EQ(info.bmiHeader.biHeight, powerOf2Side(height));
    }
}

// A lossy device image made from each bitmap, asked for its header, reports the bitmap's size
// and hands out no planes, with and without plane pointers to fill.
TEST(ImageConverterCorpus, DeviceLossyImagesGiveTheirSizeAloneForAHeaderOnlyDecode) {
    TARVO_REQUIRE_CORPUS();
    for (const CorpusBitmap& bitmap : corpusBitmaps()) {
        for (unsigned type : {21u, 22u}) {
            SCOPED_TRACE(bitmap.movie + " tag " + std::to_string(bitmap.tag->code) + " to type " +
                         std::to_string(type));
            Tag original = copyRecord(*bitmap.tag);
            Planes reference;
            decodeLoaded(original.get(), bitmap.jpegTables, reference);
            Tag rec = copyRecord(*bitmap.tag);
            CImageConverter converter;
            if (!bitmap.jpegTables.empty())
                converter.SetJpegTable(const_cast<uint8_t*>(bitmap.jpegTables.data()),
                                       int(bitmap.jpegTables.size()));
            converter.Clear(rec->quality);
            // Mask 0 with fallback 21 or 22 makes a lossy device image at code 513 for both types.
            ASSERT_GT(converter.Convert(rec.get(), 1, 1, 8, 3, 0, type, 0), 1u);
            ASSERT_EQ(rec->convertedCode, 513);
            Bytes blob(rec->convertedBody, rec->convertedBody + rec->convertedLength);
            for (bool withPlanes : {true, false}) {
                SCOPED_TRACE(withPlanes ? "with plane pointers" : "without plane pointers");
                CImageConverter probe;
                Planes planes;
                uint32_t imageType = 0;
                uint8_t isLossless = 0, quality = 0;
                // The argument 1 before the last asks only for the header. The size must be
                // reported and no plane allocated, whether or not pointers to fill are given.
                const uint8_t result = probe.Decode(
                    513, &imageType, &isLossless, &quality, 0, blob.data(), uint32_t(blob.size()),
                    &planes.width, &planes.height, withPlanes ? &planes.r : nullptr,
                    withPlanes ? &planes.g : nullptr, withPlanes ? &planes.b : nullptr,
                    withPlanes ? &planes.a : nullptr, 1, 0);
                EXPECT_EQ(result, 1);
                EXPECT_EQ(planes.width, reference.width);
                EXPECT_EQ(planes.height, reference.height);
                EXPECT_TRUE(!planes.r && !planes.g && !planes.b && !planes.a);
            }
        }
    }
}

} // namespace
