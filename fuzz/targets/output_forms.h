#pragma once

// What the document targets share: the output forms they write, with the converter's settings
// for each, and a movie opened from bytes.

#include "CHalvane.h"
#include "fuzz_input.h"

#include <cstddef>

namespace tarvo::fuzz {

struct OutputForm {
    signed char toQXF;
    signed char compressed;
    signed char postArea;
};

// SWF plain and compressed; QXF plain, compressed and with a post area.
constexpr OutputForm kOutputForms[] = {
    {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 1},
};
constexpr size_t kOutputFormCount = sizeof kOutputForms / sizeof kOutputForms[0];

inline unsigned openMovie(CHalvane& document, HeapBytes& bytes) {
    return document.OpenBuffer(bytes.data(), static_cast<unsigned>(bytes.size()), nullptr, nullptr,
                               nullptr, nullptr, 0, 0);
}

// The converter's output settings for each target format.
inline void chooseOutput(CHalvane& document, bool toQXF) {
    document.SetOutputImageFormat(1, 3, toQXF ? 1 : 0);
    if (toQXF) {
        document.SetOutputImageCompFactor(3);
        document.SetOutputSoundFormat(0x3FFFF);
        document.SetOutputOptions(0u);
        document.SetOutputEngineFeatures(0);
    }
}

} // namespace tarvo::fuzz
