// The large movies of the movie rows, assembled by the library's own merge: a seed movie is
// opened, then every corpus movie is merged into it (OpenBuffer's merge mode 1) once per copy,
// and the document is written once, plain and compressed. Each merge shifts the merged movie's
// character ids above the highest id the document holds, so every copy defines and places its
// characters under ids of its own, and placements, removals and references follow their
// definitions. The merge drops what a merged movie may carry only once (FileAttributes,
// Metadata, a leading SetBackgroundColor, its End tag) and shares an image or a font that is
// already present, so the later copies refer to the first copy's bitmaps and fonts.
#include "bench_inputs.h"
#include "movie_inputs.h"

#include "CHalvane.h"
#include "corpus.h"
#include "swf_builder.h"

#include <cstdio>
#include <cstdlib>

namespace tarvo::bench {

namespace {

constexpr uint8_t kAssembledVersion = 10;
constexpr unsigned char kOpen = 0;
constexpr unsigned char kMerge = 1;
constexpr size_t kFileHeaderSize = 8;
// Movies made with Flash's component libraries number their characters from 20480; their
// copies would use up the 16-bit id space long before sixteen copies, so the assembly takes
// only movies with dense ids.
constexpr unsigned kHighestMergedId = 256;
constexpr unsigned kIdSpace = 0xFFFF;

bool hasMagic(const Bytes& file, const char* magic) {
    return file.size() > kFileHeaderSize && file[0] == magic[0] && file[1] == magic[1] &&
           file[2] == magic[2];
}

// Opens or merges one movie; the library frees the movie it inflated once the tags are loaded.
unsigned int openInto(CHalvane& document, Bytes& file, unsigned char mode) {
    return document.OpenBuffer(file.data(), static_cast<unsigned int>(file.size()), nullptr,
                               nullptr, nullptr, nullptr, mode, 0);
}

unsigned highestId(CHalvane& document) {
    const unsigned short next = document.GetNextId();
    document.SetMaxId(static_cast<unsigned short>(next - 1));
    return static_cast<unsigned short>(next - 1);
}

struct Mergeable {
    Bytes file;
    unsigned highestId = 0;
};

// The corpus movies that the library opens and whose ids are dense enough to be copied.
const std::vector<Mergeable>& mergeableMovies() {
    static const std::vector<Mergeable> movies = [] {
        std::vector<Mergeable> found;
        for (const auto& path : allCorpusMovies()) {
            Mergeable movie{tarvo::test::readFile(path), 0};
            CHalvane scratch;
            if (!openInto(scratch, movie.file, kOpen))
                continue;
            movie.highestId = highestId(scratch);
            if (movie.highestId <= kHighestMergedId)
                found.push_back(std::move(movie));
        }
        return found;
    }();
    return movies;
}

Bytes written(CHalvane& document, signed char compressed) {
    unsigned char* movie = nullptr;
    const unsigned int size = document.WriteToBuffer(&movie, 0, compressed, 0, kAssembledVersion);
    Bytes bytes(movie, movie + size);
    std::free(movie);
    return bytes;
}

struct Assembled {
    Bytes plain;
    Bytes compressed;
};

Assembled assemble(unsigned copies) {
    CHalvane document;
    Bytes seed = tarvo::test::movie(kAssembledVersion, {});
    openInto(document, seed, kOpen);
    for (unsigned copy = 0; copy < copies; ++copy) {
        for (const Mergeable& movie : mergeableMovies()) {
            if (highestId(document) + movie.highestId >= kIdSpace) {
                std::fprintf(stderr, "%u copies of the corpus do not fit 16-bit ids\n", copies);
                std::exit(1);
            }
            Bytes file = movie.file;
            openInto(document, file, kMerge);
        }
    }
    return Assembled{written(document, 0), written(document, 1)};
}

std::vector<Bytes> corpusFiles(const char* magic) {
    std::vector<Bytes> files;
    for (const auto& path : allCorpusMovies()) {
        Bytes file = tarvo::test::readFile(path);
        if (hasMagic(file, magic))
            files.push_back(std::move(file));
    }
    return files;
}

} // namespace

const std::vector<Bytes>& corpusPlainFiles() {
    static const std::vector<Bytes> files = corpusFiles("FWS");
    return files;
}

const std::vector<Bytes>& corpusCompressedFiles() {
    static const std::vector<Bytes> files = corpusFiles("CWS");
    return files;
}

const Bytes& assembledMovie(unsigned copies) {
    return madeOnce<assemble>(copies).plain;
}

const Bytes& assembledCompressedMovie(unsigned copies) {
    return madeOnce<assemble>(copies).compressed;
}

Bytes bytesAfterFileHeader(const Bytes& movie) {
    if (movie.size() <= kFileHeaderSize)
        return {};
    return Bytes(movie.begin() + kFileHeaderSize, movie.end());
}

uint32_t declaredLength(const Bytes& movie) {
    if (movie.size() < kFileHeaderSize)
        return 0;
    return movie[4] | movie[5] << 8 | movie[6] << 16 | uint32_t(movie[7]) << 24;
}

void chooseConverterQXFOutput(CHalvane& document) {
    document.SetOutputImageCompFactor(3);
    document.SetOutputSoundFormat(0x3FFFF);
    document.SetOutputEngineFeatures(0);
    document.SetOutputImageFormat(1, 3, 1);
}

std::string assembledName(unsigned copies) {
    return "assembled-" + std::to_string(copies) + "x";
}

} // namespace tarvo::bench
