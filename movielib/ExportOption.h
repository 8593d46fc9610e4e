#pragma once

// export_option_s: the output choices of one write.

#include <cstdint>

// The output choices of one write, handed over together to CHalvane::SetOutputOptions. Signed
// choices take -1 for the opened movie's own; a version, frame rate or frame count of 0 also
// means the opened movie's value.
struct export_option_s {
    uint8_t toQXF;     // 0 SWF, otherwise QXF
    int8_t postArea;   // 1 move resource payloads behind the tag stream (QXF), 0 keep them inline
    int8_t compressed; // 1 zlib body ("CWS", "QXC"), 0 plain
    uint8_t version;
    uint16_t frameRate; // whole frames per second
    uint16_t frameCount;
    uint8_t writeRequiredVersion; // write QXF tag 800 with the required library version
    uint8_t imageFormat;          // image type the conversion aims at
    uint32_t soundFormats;        // mask of the sound types the output may carry
    uint8_t keepStreamSound;
    uint8_t skipVideo;
    uint8_t reencodeSWFImages; // SWF output only: encode bitmaps again even when already SWF forms
    uint8_t imageEncodeTypes;  // mask of the image codings the converter may choose from
    uint8_t imageQuality;
};
