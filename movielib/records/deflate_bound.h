#pragma once

// How far a zlib stream can inflate: the bound that keeps a size declared by a file from
// allocating more than its stream could ever fill.

#include <cstdint>

namespace deflate_bound {

// Deflate codes a 258-byte match in no fewer than 2 bits, so a zlib stream cannot inflate to
// more than 1032 times its length.
constexpr uint64_t kMostExpansion = 1032;

} // namespace deflate_bound
