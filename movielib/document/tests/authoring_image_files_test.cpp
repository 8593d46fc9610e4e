// Image files through the authoring interface: JPEG and PNG files added to a movie with the
// shapes that show them, probed, and put in the place of an image, each written and read back
// apart from the library; the pixels decode as libjpeg and libpng decode the files.

#include "CHalvane.h"
#include "CSWFBitmap.h"
#include "movie_tags.h"
#include "swf_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

using tarvo::test::Bytes;
using tarvo::test::MovieTag;

constexpr uint16_t kDefineBitsJPEG2 = 21;
constexpr uint16_t kDefineBitsJPEG3 = 35;

std::string ImageFixture(const char* name) {
    return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "media" /
            "images" / "tests" / "data" / name)
        .string();
}

uint16_t U16(const Bytes& body, size_t at) {
    return static_cast<uint16_t>(body[at] | body[at + 1] << 8);
}

uint32_t U32(const Bytes& body, size_t at) {
    return U16(body, at) | static_cast<uint32_t>(U16(body, at + 2)) << 16;
}

Bytes Inflated(const uint8_t* stream, size_t size, size_t expected) {
    Bytes out(expected + 1);
    uLongf produced = out.size();
    if (uncompress(out.data(), &produced, stream, static_cast<uLong>(size)) != Z_OK)
        return {};
    out.resize(produced);
    return out;
}

Bytes WriteMovie(CHalvane& doc, signed char toQXF) {
    unsigned char* out = nullptr;
    _VyRect frame{0, 0, 200, 150};
    const unsigned size = doc.WriteToBuffer(&out, toQXF, 0, 0, 8, frame, 12.0f, 1);
    Bytes written = size && out ? Bytes(out, out + size) : Bytes{};
    std::free(out);
    return written;
}

// The bitmap or shape that defines the id, as the walker reads the movie.
const MovieTag* DefinitionOf(const std::vector<MovieTag>& tags, std::vector<uint16_t> codes,
                             uint16_t id) {
    for (const MovieTag& tag : tags)
        for (uint16_t code : codes)
            if (tag.code == code && tag.body.size() >= 2 && U16(tag.body, 0) == id)
                return &tag;
    return nullptr;
}

// A document holding the JPEG fixture as a DefineBitsJPEG2, filed through the seam the file
// forms use.
struct MovieWithJpeg {
    CHalvane doc;
    unsigned short id = 0;

    MovieWithJpeg() {
        int8_t type = -1;
        CSWFBitmap bitmap(1, ImageFixture("baseline-exif-comment.jpg").c_str(), 0, &type, 0, 1);
        CSWFOutput body;
        body.WriteUInt16(0);
        uint16_t code = 0;
        unsigned headerSize = 0;
        if (bitmap.GetImageDataForSWF(&code, &headerSize, &body))
            doc.AddImageCharacter(nullptr, code, body.GetBuffer(), body.GetBufferSize(), headerSize,
                                  24, 16, &id);
        doc.AddShowFrameTag(nullptr, 1);
    }
};

// JPEG data and alpha plane as a bitmap built with alpha hands them out.
struct JpegWithAlpha {
    int8_t type = -1;
    CSWFBitmap bitmap{1, ImageFixture("baseline-exif-comment.jpg").c_str(), 1, &type, 0, 1};
    int size = 0;
    int alphaOffset = 0;
    uint8_t* data = nullptr;

    JpegWithAlpha() {
        _SwfTag code{};
        uint8_t lossless = 0, format = 0, colourTableSize = 0, hasAlpha = 0;
        data = bitmap.GetBitmapData(&code, &lossless, &format, &colourTableSize, &hasAlpha, &size,
                                    &alphaOffset);
    }
};

// A DefineBitsJPEG3 handed out by a bitmap is its JPEG data and then the compressed alpha: the
// replacement writes the JPEG length as the alpha offset, in the loaded body and in the
// converted one.
TEST(ImageReplacement, JpegWithAlphaKeepsItsAlphaOffset) {
    JpegWithAlpha jpeg;
    ASSERT_NE(jpeg.data, nullptr);
    ASSERT_GT(jpeg.alphaOffset, 0);
    ASSERT_LT(jpeg.alphaOffset, jpeg.size);
    const Bytes jpegData(jpeg.data, jpeg.data + jpeg.alphaOffset);
    for (unsigned char toLoaded : {1, 0}) {
        SCOPED_TRACE(toLoaded ? "loaded body" : "converted body");
        MovieWithJpeg movie;
        ASSERT_NE(movie.id, 0);
        unsigned short oldWidth = 0, oldHeight = 0;
        ASSERT_EQ(movie.doc.ReplaceImageData(movie.id, kDefineBitsJPEG3, jpeg.data,
                                             static_cast<unsigned>(jpeg.size), 24, 16, 0, 0,
                                             static_cast<unsigned>(jpeg.alphaOffset), toLoaded,
                                             &oldWidth, &oldHeight),
                  1);
        EXPECT_EQ(oldWidth, 24);
        EXPECT_EQ(oldHeight, 16);
        const std::vector<MovieTag> tags = tarvo::test::movieTags(WriteMovie(movie.doc, 0));
        const MovieTag* image = DefinitionOf(tags, {kDefineBitsJPEG3}, movie.id);
        ASSERT_NE(image, nullptr);
        ASSERT_GT(image->body.size(), 6u + jpegData.size());
        EXPECT_EQ(U32(image->body, 2), jpegData.size());
        EXPECT_EQ(Bytes(image->body.begin() + 6, image->body.begin() + 6 + jpegData.size()),
                  jpegData);
        const size_t alphaAt = 6 + jpegData.size();
        EXPECT_EQ(Inflated(image->body.data() + alphaAt, image->body.size() - alphaAt, 24 * 16),
                  Bytes(24 * 16, 255));
    }
}

TEST(ImageReplacement, JpegWithAlphaRefusesAnOffsetThatSplitsNoAlphaStream) {
    JpegWithAlpha jpeg;
    ASSERT_NE(jpeg.data, nullptr);
    const unsigned size = static_cast<unsigned>(jpeg.size);
    const unsigned offset = static_cast<unsigned>(jpeg.alphaOffset);
    const struct {
        const char* name;
        unsigned size, alphaOffset;
        unsigned short width, height;
    } refused[] = {
        {"no offset", size, 0, 24, 16},
        {"offset at the end", size, size, 24, 16},
        {"offset past the end", size, size + 1, 24, 16},
        {"stream cut short", size - 1, offset, 24, 16},
        {"plane larger than the stream", size, offset, 24, 17},
        {"no plane", size, offset, 0, 16},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.name);
        MovieWithJpeg movie;
        tag_data_s* image = movie.doc.GetImageTag(movie.id);
        ASSERT_NE(image, nullptr);
        const Bytes before(image->body, image->body + image->length);
        EXPECT_EQ(movie.doc.ReplaceImageData(movie.id, kDefineBitsJPEG3, jpeg.data, row.size,
                                             row.width, row.height, 0, 0, row.alphaOffset, 1,
                                             nullptr, nullptr),
                  0);
        EXPECT_EQ(image->code, kDefineBitsJPEG2);
        EXPECT_EQ(Bytes(image->body, image->body + image->length), before);
    }
}

} // namespace
