#pragma once

// What the document call target hands to the library: small image, sound and movie files made
// once, the way a caller would have them, and the movie the calls run on besides an empty
// document.

#include <cstdint>
#include <cstdio>
#include <vector>

class CHalvane;

namespace tarvo::fuzz {

using FileBytes = std::vector<uint8_t>;

struct CallResources {
    FileBytes png;  // 8 x 6 pixels with alpha
    FileBytes jpeg; // 8 x 8 pixels, baseline
    FileBytes wav;  // 16-bit mono PCM, 11025 Hz
    FileBytes mp3;  // silent MPEG-1 layer III frames, 32 kbit/s mono
    // A movie authored through the library: shapes, a bitmap, a clip, a button and a sound.
    FileBytes authoredMovie;
    // The movie named by TARVO_FUZZ_DOCUMENT_MOVIE (as fuzz/run_targets.sh sets it), else the
    // authored movie.
    FileBytes baseMovie;
    // Whether the base movie itself names no character before its definition, so that what the
    // written movies name can be held against that.
    bool baseReferencesInOrder = false;

    static const CallResources& get();
};

// A read-only stream over bytes that outlive it, for the calls that take a FILE*; the caller
// or the library closes it.
FILE* OpenBytes(const FileBytes& bytes);

} // namespace tarvo::fuzz
