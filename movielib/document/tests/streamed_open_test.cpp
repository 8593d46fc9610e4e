// A large compressed movie is inflated on a thread of its own while its tags are read. Whatever
// the stream holds (whole, cut short, corrupt, longer or shorter than declared, a QXF movie
// with a post area), the document must come out exactly as when the whole body is inflated
// first, and as from the plain form of the same movie.

#include "CHalvane.h"
#include "document_fixtures.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace document_test;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::cstring;
using tarvo::test::movie;
using tarvo::test::tag;
using tarvo::test::u16le;
using tarvo::test::u32le;

Bytes Noise(std::mt19937& random, size_t length) {
    Bytes out(length);
    for (uint8_t& byte : out)
        byte = static_cast<uint8_t>(random());
    return out;
}

// A DoAction block with a ConstantPool of its own strings, a push and a stop.
Bytes Action(unsigned serial) {
    Bytes pool = u16le(3);
    const std::string texts[] = {"shared", "name" + std::to_string(serial),
                                 "other" + std::to_string(serial % 7)};
    for (const std::string& text : texts) {
        Bytes s = cstring(text);
        pool.insert(pool.end(), s.begin(), s.end());
    }
    return tag(12, concat({bytes({0x88}), u16le(static_cast<uint16_t>(pool.size())), pool,
                           bytes({0x96, 2, 0, 8, 1, 0x07, 0})}));
}

Bytes Export(uint16_t id, unsigned serial) {
    return tag(56, concat({u16le(1), u16le(id), cstring("symbol" + std::to_string(serial))}));
}

Bytes Sprite(uint16_t id, uint16_t placed) {
    return tag(39, concat({u16le(id), u16le(1), placeTag(placed, 1), tag(1, {}), tag(0, {})}));
}

// A 32-bit lossless bitmap of noise, so that the device output has an image to convert.
Bytes LosslessBitmap(std::mt19937& random, uint16_t id) {
    const uint16_t side = 400;
    Bytes pixels = Noise(random, size_t{side} * side * 4);
    for (size_t at = 0; at < pixels.size(); at += 4)
        pixels[at] = 0xFF;
    uLongf packedLength = compressBound(static_cast<uLong>(pixels.size()));
    Bytes packed(packedLength);
    compress(packed.data(), &packedLength, pixels.data(), static_cast<uLong>(pixels.size()));
    packed.resize(packedLength);
    return tag(36, concat({u16le(id), bytes({5}), u16le(side), u16le(side), packed}));
}

// Megabytes of tags of every length form, with noise that deflate cannot shrink, so that the
// compressed body is far above the size from which it is inflated while being read, and
// record headers fall on every position of the stream's hand-overs. The bitmaps come first;
// the last tags before the End tag are the given ones.
Bytes LargePlainMovie(uint16_t bitmaps, const std::vector<Bytes>& lastTags) {
    std::mt19937 random(11);
    std::vector<Bytes> tags{tag(9, bytes({0x10, 0x20, 0x30}))};
    uint16_t id = 1;
    for (; id <= bitmaps; ++id)
        tags.push_back(LosslessBitmap(random, id));
    for (unsigned serial = 0; serial < 1500; ++serial) {
        tags.push_back(shapeTag(id));
        tags.push_back(placeTag(id, static_cast<uint16_t>(serial + 1)));
        tags.push_back(Action(serial));
        if (serial % 5 == 0)
            tags.push_back(Export(id, serial));
        if (serial % 9 == 0)
            tags.push_back(tag(255, Noise(random, 1 + random() % 9000), true));
        if (serial % 31 == 0)
            tags.push_back(tag(254, Noise(random, random() % 60)));
        if (serial % 50 == 0) {
            tags.push_back(Sprite(static_cast<uint16_t>(id + 1), id));
            ++id;
        }
        tags.push_back(tag(1, {}));
        ++id;
    }
    tags.insert(tags.end(), lastTags.begin(), lastTags.end());
    tags.push_back(tag(0, {}));
    Bytes body = frameFields(rectRecord(0, 8000, 0, 6000), 0, 24, 1500);
    for (const Bytes& one : tags)
        body.insert(body.end(), one.begin(), one.end());
    return plainMovie("FWS", 8, body);
}

// Everything the load fills, tag by tag.
struct Loaded {
    unsigned result = 0;
    unsigned frames = 0;
    FlashFileHeader_s header{};
    std::vector<std::string> tags;
    size_t exportNames = 0;
    unsigned constantStrings = 0;
    std::string lastError;
};

Loaded Summary(CHalvane& doc, unsigned result) {
    Loaded loaded;
    loaded.result = result;
    loaded.frames = doc.GetFrameCount();
    loaded.header = *doc.GetOpenedFileHeaderPtr();
    for (const tag_data_s* one : *doc.GetTagsPtr()) {
        std::string text = std::to_string(one->code) + "/" + std::to_string(one->characterId) +
                           "/" + std::to_string(one->frame) + ":";
        if (one->body)
            text.append(reinterpret_cast<const char*>(one->body), one->length);
        loaded.tags.push_back(std::move(text));
    }
    loaded.exportNames = doc.GetExportAssetsTagPtr()->size();
    if (const char* error = doc.GetLastErrorText())
        loaded.lastError = error;
    doc.AddConstantPoolTag();
    if (tag_data_s* table = doc.GetConstantPoolTag())
        loaded.constantStrings = table->body[0] | table->body[1] << 8;
    return loaded;
}

// code/id/frame and the length of the body, which is no text to print.
std::string Described(const std::string& loadedTag) {
    const size_t bodyAt = loadedTag.find(':') + 1;
    return loadedTag.substr(0, bodyAt) + " " + std::to_string(loadedTag.size() - bodyAt) + " bytes";
}

void ExpectSame(const Loaded& streamed, const Loaded& whole) {
    EXPECT_EQ(streamed.result, whole.result);
    EXPECT_EQ(streamed.frames, whole.frames);
    EXPECT_EQ(streamed.header.frameCount, whole.header.frameCount);
    EXPECT_EQ(streamed.header.frameRect.xmax, whole.header.frameRect.xmax);
    EXPECT_EQ(streamed.header.frameRate, whole.header.frameRate);
    EXPECT_EQ(streamed.exportNames, whole.exportNames);
    EXPECT_EQ(streamed.constantStrings, whole.constantStrings);
    EXPECT_EQ(streamed.lastError, whole.lastError);
    ASSERT_EQ(streamed.tags.size(), whole.tags.size());
    for (size_t i = 0; i < streamed.tags.size(); ++i)
        ASSERT_TRUE(streamed.tags[i] == whole.tags[i])
            << "tag " << i << ": " << Described(streamed.tags[i]) << " against "
            << Described(whole.tags[i]);
}

// The way every opener takes: the body is inflated while the tags are read.
Loaded OpenStreamed(Bytes& file) {
    CHalvane doc;
    unsigned result = doc.OpenBuffer(file.data(), static_cast<unsigned>(file.size()), nullptr,
                                     nullptr, nullptr, nullptr, 0, 0);
    return Summary(doc, result);
}

// A caller that keeps the inflated movie gets it inflated whole before the tags are read.
Loaded OpenInflatedFirst(Bytes& file) {
    CHalvane doc;
    unsigned char* movieBytes = nullptr;
    unsigned char allocated = 0;
    unsigned result = doc.OpenBuffer(file.data(), static_cast<unsigned>(file.size()), nullptr,
                                     nullptr, &movieBytes, nullptr, &allocated, 0, 0);
    Loaded loaded = Summary(doc, result);
    if (allocated)
        std::free(movieBytes);
    return loaded;
}

Loaded OpenFromFile(const Bytes& file) {
    FILE* handle = std::tmpfile();
    std::fwrite(file.data(), 1, file.size(), handle);
    std::rewind(handle);
    CHalvane doc;
    unsigned result = doc.OpenFile(handle, nullptr, 0, 0);
    std::fclose(handle);
    return Summary(doc, result);
}

class StreamedOpen : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::mt19937 random(5);
        plain_ = new Bytes(LargePlainMovie(1, {tag(255, Noise(random, size_t(1) << 20), true)}));
        compressed_ = new Bytes(compressMovie(*plain_, "CWS"));
    }
    static void TearDownTestSuite() {
        delete plain_;
        delete compressed_;
    }
    static Bytes* plain_;
    static Bytes* compressed_;
};

Bytes* StreamedOpen::plain_ = nullptr;
Bytes* StreamedOpen::compressed_ = nullptr;

TEST_F(StreamedOpen, WholeMovieLoadsAsItsPlainForm) {
    ASSERT_GT(compressed_->size(), size_t(1) << 20);
    Bytes plain = *plain_;
    const Loaded expected = OpenStreamed(plain);
    ASSERT_EQ(expected.result, plain_->size());
    ASSERT_GT(expected.tags.size(), 6000u);
    ASSERT_GT(expected.exportNames, 250u);

    Bytes compressed = *compressed_;
    Loaded streamed = OpenStreamed(compressed);
    streamed.header.fileType = expected.header.fileType;
    ExpectSame(streamed, expected);
    ExpectSame(OpenFromFile(compressed), streamed);
    ExpectSame(OpenInflatedFirst(compressed), streamed);
}

// Each variant of the compressed file, opened both ways.
struct Variant {
    const char* name;
    Bytes (*make)(const Bytes& compressed);
    // The stream ends before the declared length while the tags are still being read.
    bool cutOff = false;
};

const std::string kCutOff = "Movie ends before its declared length";

Bytes CutAt(const Bytes& file, size_t keep) {
    return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(keep));
}

Bytes WithDeclaredLength(Bytes file, uint32_t length) {
    const Bytes field = u32le(length);
    std::copy(field.begin(), field.end(), file.begin() + 4);
    return file;
}

uint32_t DeclaredLength(const Bytes& file) {
    return file[4] | file[5] << 8 | file[6] << 16 | static_cast<uint32_t>(file[7]) << 24;
}

const Variant kVariants[] = {
    {"cut in the frame fields", [](const Bytes& f) { return CutAt(f, 12); }},
    {"cut after a few tags", [](const Bytes& f) { return CutAt(f, 70 * 1024); }, true},
    {"cut in the middle", [](const Bytes& f) { return CutAt(f, f.size() / 2); }, true},
    {"cut before the adler sum", [](const Bytes& f) { return CutAt(f, f.size() - 3); }},
    {"corrupt in the middle",
     [](const Bytes& f) {
         Bytes out = f;
         for (size_t at = f.size() / 2; at < f.size() / 2 + 64; ++at)
             out[at] ^= 0x5A;
         return out;
     }},
    {"corrupt zlib header",
     [](const Bytes& f) {
         Bytes out = f;
         out[8] ^= 0xFF;
         return out;
     }},
    {"declared shorter than the body",
     [](const Bytes& f) { return WithDeclaredLength(f, DeclaredLength(f) / 3); }},
    {"declared as the header alone", [](const Bytes& f) { return WithDeclaredLength(f, 8); }},
    {"declared longer than the body",
     [](const Bytes& f) { return WithDeclaredLength(f, DeclaredLength(f) + (1u << 20)); }},
    {"trailing bytes after the stream",
     [](const Bytes& f) {
         return concat({f, Bytes(100000, 0xAB)});
     }},
};

TEST_F(StreamedOpen, EveryVariantLoadsAsWhenInflatedFirst) {
    for (const Variant& variant : kVariants) {
        SCOPED_TRACE(variant.name);
        Bytes file = variant.make(*compressed_);
        const Loaded streamed = OpenStreamed(file);
        EXPECT_EQ(streamed.lastError, variant.cutOff ? kCutOff : "");
        ExpectSame(streamed, OpenInflatedFirst(file));
    }
}

// A compressed QXF movie has no post area of its own, but a crafted one can declare a length
// that takes the post area of a plain one into its stream: its payloads, after the End tag,
// are read only once the stream has produced all of it. The tags before the End tag take
// longer to inflate than to read, so the reader meets the End tag while the stream is still
// short of the post area.
TEST_F(StreamedOpen, PostAreaInTheStreamLoadsAsWhenInflatedFirst) {
    std::vector<Bytes> slowToInflate;
    for (unsigned serial = 0; serial < 4096; ++serial) {
        Bytes pattern(1024);
        for (size_t at = 0; at < pattern.size(); ++at)
            pattern[at] = static_cast<uint8_t>(at % 251 + serial);
        slowToInflate.push_back(tag(255, pattern));
    }
    Bytes plain = LargePlainMovie(2, slowToInflate);
    CHalvane source;
    ASSERT_NE(source.OpenBuffer(plain.data(), static_cast<unsigned>(plain.size()), nullptr, nullptr,
                                nullptr, nullptr, 0, 0),
              0u);
    source.SetOutputImageCompFactor(3);
    source.SetOutputImageFormat(1, 3, 1);
    unsigned char* out = nullptr;
    const unsigned size = source.WriteToBuffer(&out, 1, 0, 1, 8);
    ASSERT_GT(size, 0u);
    const Bytes withPostArea(out, out + size);
    std::free(out);
    ASSERT_GT(withPostArea.size(), DeclaredLength(withPostArea) + (size_t(1) << 20));
    Bytes compressed =
        compressMovie(WithDeclaredLength(withPostArea, static_cast<uint32_t>(size)), "QXC");

    const Loaded streamed = OpenStreamed(compressed);
    size_t postPayloads = 0;
    for (const std::string& one : streamed.tags)
        if (one.rfind("570/", 0) == 0)
            postPayloads += one.size();
    EXPECT_GT(postPayloads, size_t(1) << 20);
    ExpectSame(streamed, OpenInflatedFirst(compressed));
}

// Merging reads the whole body first; a large compressed movie merges as its plain form.
TEST_F(StreamedOpen, MergeTakesTheCompressedFormAsThePlainOne) {
    auto merged = [](Bytes file) {
        Bytes first = movie(8, {shapeTag(1), tag(1, {}), tag(0, {})});
        CHalvane doc;
        doc.OpenBuffer(first.data(), static_cast<unsigned>(first.size()), nullptr, nullptr, nullptr,
                       nullptr, 0, 0);
        unsigned result = doc.OpenBuffer(file.data(), static_cast<unsigned>(file.size()), nullptr,
                                         nullptr, nullptr, nullptr, 1, 0);
        return Summary(doc, result);
    };
    Loaded fromCompressed = merged(*compressed_);
    const Loaded fromPlain = merged(*plain_);
    ASSERT_GT(fromPlain.tags.size(), 6000u);
    fromCompressed.header.fileType = fromPlain.header.fileType;
    ExpectSame(fromCompressed, fromPlain);
}

} // namespace
