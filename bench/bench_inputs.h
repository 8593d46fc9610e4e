#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The pixels and bytes every row of the run works on, made once and shared by the device codec
// rows and the reference rows so that both measure the same input.
namespace tarvo::bench {

// One image as the device codecs take it: planes of width x height samples, rows top first.
struct Planes {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> red, green, blue;
    std::vector<uint8_t> alpha; // empty for an opaque image

    size_t pixels() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
    bool hasAlpha() const { return !alpha.empty(); }
};

// A photographic-like image made from a fixed seed: smooth gradients of light and colour, a
// texture at two scales and fine sensor-like noise; its alpha plane is opaque inside a soft
// vignette that falls off to transparent corners.
Planes generatedPhotographicImage(int width, int height, uint32_t seed);

// The generated image of the run: 2048 x 2048.
const Planes& generatedImage();

// Every bitmap of the corpus movies (DefineBits with JPEGTables, JPEG2, JPEG3, Lossless,
// Lossless2), decoded to planes by the library's image converter.
const std::vector<Planes>& corpusBitmaps();

// The movie bodies of the corpus: the bytes after the 8-byte file header.
struct MovieBodies {
    // The zlib streams of the compressed (CWS) movies and what each inflates to.
    std::vector<std::vector<uint8_t>> compressed;
    std::vector<std::vector<uint8_t>> inflated;
    // The bodies of every plain and compressed movie one after the other: one large body.
    std::vector<uint8_t> concatenated;
};
const MovieBodies& corpusMovieBodies();

// Every movie of the corpus folders "swf-tags" and "avm1", sorted by path within each.
std::vector<std::filesystem::path> allCorpusMovies();

// The folder the corpus was read from; empty when it is absent.
std::string corpusLocation();

// What make(size) gives, made on the first call for each size and kept for the run, so that
// the rows of one size share one input.
template <auto make> const auto& madeOnce(unsigned size) {
    using Made = decltype(make(size));
    static std::map<unsigned, Made> made;
    auto found = made.find(size);
    if (found == made.end())
        found = made.emplace(size, make(size)).first;
    return found->second;
}

} // namespace tarvo::bench
