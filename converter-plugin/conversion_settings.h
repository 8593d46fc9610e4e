#pragma once

// The output settings of the two conversion workers, free of Qt so that the library's tests
// convert exactly as the plug-in does.

#include "CHalvane.h"

namespace sornel {

// A plain QXF 8 at the opened movie's frame rate and count: device image forms at quality 3,
// every sound format, action blocks as they are, no engine features, high quality at once.
inline void chooseQXFOutput(CHalvane& movie) {
    movie.SetOutputImageCompFactor(3);
    movie.SetOutputFormat(1, 0, 0, 8, 0.0f, 0, 1);
    movie.SetOutputSoundFormat(0x3FFFF);
    movie.EnableActionScriptOptimize(0);
    movie.SetOutputEngineFeatures(0);
    movie.SetOutputImageFormat(1, 3, 1);
    movie.SetHighQuality(2, 1);
}

// Images converted to SWF's own forms, at the opened movie's frame rate and count.
inline void chooseSWFOutput(CHalvane& movie) {
    movie.SetOutputFormat(0, 0, 0, 8, 0.0f, 0, 0);
    movie.SetOutputImageFormat(1, 3, 0);
}

} // namespace sornel
