#pragma once

// A compressed movie body is one zlib stream. Its Adler-32 check value decides nothing here:
// whatever the stream yields is the movie, check value right or wrong. So the deflate data is
// inflated raw behind the two header bytes, which are checked as zlib checks them, and the
// check value is never computed.

#include <zlib.h>

#include <cstdint>

namespace movie_inflate {

// Prepares `stream` to inflate the deflate data of the zlib stream at src. False, with nothing
// to release, when zlib would yield nothing from it: a header zlib refuses, one that asks for a
// preset dictionary, or fewer than two bytes.
bool BeginBody(z_stream& stream, const uint8_t* src, uint64_t srcLength);

} // namespace movie_inflate
