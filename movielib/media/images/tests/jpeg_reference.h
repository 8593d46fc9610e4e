#pragma once

#include "test_images.h"

// libjpeg-turbo as the yardstick of the lossy device images: baseline JPEG with its default 4:2:0
// chroma, on the same pixels.
namespace lossy_test {

// The libjpeg quality whose scaled tables lie nearest the DCT image's quality-3 steps: a shift s
// truncates toward zero, so its error spreads over a step of 2^s as that of JPEG's rounding over
// half a step, and 2^(s + 1) is the JPEG step of equal error (the benchmark derives the same
// quality from both sets of tables).
constexpr int kJpegQualityOfDctQuality3Steps = 9;

// PSNR of the image after a JPEG encode and decode at `quality`, in dB; 0 when libjpeg fails.
double jpegRoundTripPsnr(const Image& image, int quality);

} // namespace lossy_test
