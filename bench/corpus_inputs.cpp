/*
 * Provides the corpus inputs of the run: the movie paths of the two corpus folders, the bitmaps
 * decoded from those movies and their bodies. Each movie's body is taken after the 8-byte header
 * and inflated first for a CWS file. Its tags are then walked from past the frame rectangle, and
 * each bitmap tag goes through an image converter that holds the latest JPEGTables. The bitmaps
 * and bodies are built in function-local statics on first use, so every row after that shares the
 * same vectors.
 */
#include "bench_inputs.h"

#include "CImageConverter.h"
#include "CSWFInput.h"
#include "corpus.h"

#include <zlib.h>

#include <cstdlib>
#include <memory>

namespace tarvo::bench {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kFileHeaderSize = 8;

uint32_t littleEndian32(const uint8_t* at) {
    // The top byte is cast before shifting because an int shifted left by 24 overflows once that
    // byte is 0x80 or more; bytes 00 10 00 00 give 4096.
    return at[0] | at[1] << 8 | at[2] << 16 | uint32_t(at[3]) << 24;
}

bool isCompressedMovie(const Bytes& file) {
    return file.size() > kFileHeaderSize && file[0] == 'C' && file[1] == 'W' && file[2] == 'S';
}

bool isPlainMovie(const Bytes& file) {
    return file.size() > kFileHeaderSize && file[0] == 'F' && file[1] == 'W' && file[2] == 'S';
}

// The body after the file header: inflated to the declared file length for a CWS movie.
Bytes movieBody(const Bytes& file) {
    if (isPlainMovie(file)) {
        return Bytes(file.begin() + kFileHeaderSize, file.end());
    }
    if (!isCompressedMovie(file)) {
        return {};
    }
    const uint32_t declared = littleEndian32(file.data() + 4);
    // A declared length of 8 or less gives an empty buffer, so uncompress has no room and the body
    // comes back empty.
    Bytes body(declared > kFileHeaderSize ? declared - kFileHeaderSize : 0);
    uLongf produced = body.size();
    const int status = uncompress(body.data(), &produced, file.data() + kFileHeaderSize,
                                  static_cast<uLong>(file.size() - kFileHeaderSize));
    if (status != Z_OK && status != Z_BUF_ERROR) {
        return {};
    }
    body.resize(produced);
    return body;
}

// The tags of a body start after the frame rectangle, the frame rate and the frame count.
size_t tagsOffset(const Bytes& body) {
    // The rectangle starts with a 5-bit field count followed by four fields of that width, and the
    // 2-byte frame rate and 2-byte frame count come after it. If the first byte is 0x78, the width
    // is 15, which makes 65 bits or 9 bytes, so the tags begin at 13.
    const size_t rectangleBits = 5 + 4 * size_t(body[0] >> 3);
    return (rectangleBits + 7) / 8 + 4;
}

struct TagDeleter {
    // Each tag read is released through the reader's own FreeTag when its Tag leaves scope,
    // including on break and continue.
    void operator()(tag_data_s* tag) const { CSWFInput::FreeTag(tag); }
};
using Tag = std::unique_ptr<tag_data_s, TagDeleter>;

bool isBitmapTag(uint16_t code) {
    return code == 6 || code == 20 || code == 21 || code == 35 || code == 36;
}

void takePlane(uint8_t* plane, size_t pixels, std::vector<uint8_t>& into) {
    // Takes over a plane the converter allocated: it copies width × height bytes, then frees the
    // plane. A null plane leaves the vector empty, which is how an opaque image ends up with no
    // alpha.
    if (plane) {
        into.assign(plane, plane + pixels);
    }
    std::free(plane);
}

// Decodes one bitmap tag as the write pipeline does: through an image converter holding the
// movie's JPEGTables for DefineBits.
bool decodeBitmap(tag_data_s* tag, Bytes& jpegTables, Planes& image) {
    CImageConverter converter;
    if (!jpegTables.empty()) {
        converter.SetJpegTable(jpegTables.data(), static_cast<int>(jpegTables.size()));
    }
    uint32_t imageType = 0;
    uint8_t lossless = 0, quality = 0;
    uint16_t width = 0, height = 0;
    uint8_t *red = nullptr, *green = nullptr, *blue = nullptr, *alpha = nullptr;
    const uint8_t decoded = converter.Decode(static_cast<short>(tag->code), &imageType, &lossless,
                                             &quality, 1, tag->body, tag->length, &width, &height,
                                             &red, &green, &blue, &alpha, 0, 0);
    image.width = width;
    image.height = height;
    takePlane(red, image.pixels(), image.red);
    takePlane(green, image.pixels(), image.green);
    takePlane(blue, image.pixels(), image.blue);
    takePlane(alpha, image.pixels(), image.alpha);
    // The image is accepted only with all three colour planes and a nonzero size; the alpha plane
    // is optional.
    return decoded && image.pixels() > 0 && !image.red.empty() && !image.green.empty() &&
           !image.blue.empty();
}

void collectBitmaps(const std::filesystem::path& movie, Bytes& body, std::vector<Planes>& bitmaps) {
    if (body.empty()) {
        return;
    }
    const size_t start = tagsOffset(body);
    if (start >= body.size()) {
        return;
    }
    CSWFInput reader;
    reader.SetInputBufferPtr(body.data() + start, body.data() + body.size());
    Bytes jpegTables;
    // The loop ends at the End tag (code 0) or when ReadTag gives nothing more. A JPEGTables tag
    // (code 8) replaces the tables used for every DefineBits tag that follows it in this movie.
    while (Tag tag{reader.ReadTag(0, 1)}) {
        if (tag->code == 0) {
            break;
        }
        if (tag->code == 8 && tag->body) {
            jpegTables.assign(tag->body, tag->body + tag->length);
        }
        if (!isBitmapTag(tag->code) || !tag->body) {
            continue;
        }
        Planes image;
        image.name = movie.filename().string() + " tag " + std::to_string(tag->code);
        // A bitmap that fails to decode is dropped, so the list can hold fewer entries than the
        // movies have bitmap tags.
        if (decodeBitmap(tag.get(), jpegTables, image)) {
            bitmaps.push_back(std::move(image));
        }
    }
}

} // namespace

std::vector<std::filesystem::path> allCorpusMovies() {
    std::vector<std::filesystem::path> movies = tarvo::test::corpusMovies("swf-tags");
    for (const auto& path : tarvo::test::corpusMovies("avm1")) {
        movies.push_back(path);
    }
    return movies;
}

std::string corpusLocation() {
    return tarvo::test::corpusDir().string();
}

const std::vector<Planes>& corpusBitmaps() {
    static const std::vector<Planes> bitmaps = [] {
        std::vector<Planes> found;
        for (const auto& path : allCorpusMovies()) {
            Bytes body = movieBody(tarvo::test::readFile(path));
            collectBitmaps(path, body, found);
        }
        return found;
    }();
    return bitmaps;
}

const MovieBodies& corpusMovieBodies() {
    static const MovieBodies bodies = [] {
        MovieBodies found;
        for (const auto& path : allCorpusMovies()) {
            const Bytes file = tarvo::test::readFile(path);
            Bytes body = movieBody(file);
            found.concatenated.insert(found.concatenated.end(), body.begin(), body.end());
            // A CWS stream and its inflated body are pushed together, and only when inflation
            // produced bytes, so the two vectors line up index by index. Plain and compressed
            // bodies alike go into the concatenated body.
            if (isCompressedMovie(file) && !body.empty()) {
                found.compressed.emplace_back(file.begin() + kFileHeaderSize, file.end());
                found.inflated.push_back(std::move(body));
            }
        }
        return found;
    }();
    return bodies;
}

} // namespace tarvo::bench
