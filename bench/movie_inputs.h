#pragma once

#include <cstdint>

class CHalvane;
#include <string>
#include <vector>

// The movies the movie rows open and write: the corpus files as they are, and large movies
// assembled from the corpus tags.
namespace tarvo::bench {

using Bytes = std::vector<uint8_t>;

// The corpus files whose magic is "FWS", respectively "CWS", byte for byte.
const std::vector<Bytes>& corpusPlainFiles();
const std::vector<Bytes>& corpusCompressedFiles();

// One movie holding `copies` copies of the corpus tag streams, each copy with character ids of
// its own; plain ("FWS") and compressed ("CWS") as the library writes them. Made once per copy
// count and kept for the run.
const Bytes& assembledMovie(unsigned copies);
const Bytes& assembledCompressedMovie(unsigned copies);

// The copy count of "the large movie" of the run: tens of MB once assembled.
constexpr unsigned kLargeMovieCopies = 8;

// Everything after the first 8 bytes of a movie file: the zlib stream of a compressed movie,
// the body itself of a plain one.
Bytes bytesAfterFileHeader(const Bytes& movie);

std::string assembledName(unsigned copies);

// The declared (uncompressed) length of a movie file: the u32 at offset 4.
uint32_t declaredLength(const Bytes& movie);

// The output choices of the converter plug-in's "SWF to QXF" page: device image forms at
// quality 3, every sound format, no engine features.
void chooseConverterQXFOutput(CHalvane& document);

} // namespace tarvo::bench
