#pragma once

#include "bench_inputs.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The libjpeg-turbo floor of the lossy device codecs: baseline JPEG with 4:2:0 chroma of the same
// pixels, at the quality that matches the device codec's quality 3.
namespace tarvo::bench {

// Pixels as libjpeg takes them: red, green, blue of each pixel, rows top first.
std::vector<uint8_t> interleavedRgb(const Planes& image);

// libjpeg's defaults (4:2:0 for a three-component image, the integer DCT, the standard Huffman
// tables) with the tables of `quality`. Returns the JPEG stream.
std::vector<uint8_t> encodeJpeg(const uint8_t* rgb, int width, int height, int quality);

// Decodes into `rgb` (width x height x 3 bytes, sized by the caller); false on a libjpeg error.
bool decodeJpeg(const std::vector<uint8_t>& jpeg, uint8_t* rgb, size_t rgbSize);

// Mean over the three colour channels, in dB; 99 for identical pixels.
double psnr(const Planes& image, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
            size_t stride);

// How the JPEG quality of the reference rows is matched to the device DCT codec at quality 3.
struct QualityMatch {
    int quality = 75;     // the libjpeg quality whose PSNR comes closest to the device image's
    double deviceDb = 0;  // PSNR of the device DCT image at quality 3
    double jpegDb = 0;    // PSNR of the JPEG at `quality`
    int stepQuality = 75; // the libjpeg quality whose quantiser steps are nearest 2^shift
};
const QualityMatch& matchedJpegQuality();

} // namespace tarvo::bench
