#pragma once

// Damaged forms of a real movie for the hostile-input tests: cut short, or with seeded byte
// mutations that also hit the fields that size what follows (the header's declared length and
// tag record lengths). The same movie name always yields the same variants.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace robustness {

using Bytes = std::vector<uint8_t>;

struct Variant {
    std::string name; // the movie and what was done to it, for failure messages
    Bytes bytes;
};

constexpr unsigned kCutsPerMovie = 16;
constexpr unsigned kMutationsPerMovie = 32;

// The uncompressed "FWS" form of an "FWS" or "CWS" movie; empty for any other form, or when
// the compressed body does not inflate.
Bytes PlainForm(const Bytes& movie);

// The movie cut at kCutsPerMovie lengths: three inside the 8-byte header and the frame fields,
// the rest spread evenly over the file.
std::vector<Variant> Cuts(const std::string& movieName, const Bytes& movie);

// kMutationsPerMovie mutated copies of a plain movie, seeded from the movie's name.
std::vector<Variant> Mutations(const std::string& movieName, const Bytes& plainMovie);

} // namespace robustness
