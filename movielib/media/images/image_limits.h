#pragma once

// The largest image the library decodes, encodes or makes a bitmap character of.

#include <cstdint>

namespace halvane::images {

// 8192 x 8192 pixels, far beyond any device screen. A header alone must not make the library
// allocate gigabytes, so every decoder refuses an image that declares more before it allocates
// (the lossy device codings count it at its padded size); and no bitmap character is built
// larger from an image file, as none of those decoders could read it again.
constexpr uint64_t kMaxImagePixels = uint64_t{1} << 26;

} // namespace halvane::images
