#pragma once

// Reads a written movie apart from the library and finds a tag that names a character which the
// file defines only after that tag: a placement, a button record or a bitmap fill of a shape
// that a player meets before the character exists. A name of a character the file never
// defines is not counted: a removal leaves the placements of the removed character behind.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tarvo::fuzz {

struct EarlyReference {
    uint16_t code;        // of the tag that names the character
    uint16_t characterId; // the character it names
};

// Movies are "FWS", "CWS", "QXF" or "QXC"; the sprites' children are read in file order after
// each sprite. Nothing is found in what is no such movie.
std::optional<EarlyReference> FindEarlyReference(const uint8_t* movie, size_t size);

} // namespace tarvo::fuzz
