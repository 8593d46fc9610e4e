/*
 * Finds the libjpeg quality comparable to the device DCT codec at quality 3, in two ways. The
 * first encodes and decodes the generated image with the device codec and takes its PSNR, then
 * bisects the libjpeg quality for the nearest JPEG PSNR. The second compares libjpeg's scaled
 * quantisation tables with the device's shift tables. The JPEG helpers install an error manager
 * that jumps back on failure, so errors surface as an empty stream or false. `matchedJpegQuality`
 * runs both matches once and keeps the result.
 */
#include "jpeg_reference.h"

#include "CxImageDecoder.h"
#include "media/images/jpeg/jpeg_managers.h"
#include "media/images/lossy/dct_tables.h"
#include "media/images/lossy/lossy_encoder.h"

// jpeglib.h uses FILE and size_t without declaring them.
#include <cstdio>
#include <jpeglib.h>

#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <limits>

namespace tarvo::bench {

namespace {

// Selects the row of the device shift tables and the encoder quality.
constexpr unsigned kDeviceQuality = 3;

void setReferenceParameters(jpeg_compress_struct& info, int width, int height, int quality) {
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    // The colour space must be set before jpeg_set_defaults, which chooses its defaults from it.
    // Forcing baseline keeps every table entry within 1..255.
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
}

// PSNR of the device DCT image at the quality the converter uses.
double deviceDctPsnr(const Planes& image) {
    // Returns 0 when the device image does not decode. The decoded planes are compared planar,
    // with a stride of 1, and freed in every case.
    VyLossyEncoder encoder(image.red.data(), image.green.data(), image.blue.data(), image.width,
                           image.height, kDeviceQuality);
    encoder.Encode();
    CxImageDecoder decoder;
    uint16_t width = 0, height = 0;
    uint8_t quality = 0;
    uint8_t *red = nullptr, *green = nullptr, *blue = nullptr, *alpha = nullptr;
    double db = 0;
    if (decoder.DecodePixelsOfDCT(encoder.outputBuffer(),
                                  static_cast<unsigned>(encoder.outputSize()), &width, &height,
                                  &quality, &red, &green, &blue, &alpha, 0)) {
        db = psnr(image, red, green, blue, 1);
    }
    for (uint8_t* plane : {red, green, blue, alpha}) {
        std::free(plane);
    }
    return db;
}

double jpegPsnr(const Planes& image, const std::vector<uint8_t>& rgb, int quality) {
    std::vector<uint8_t> decoded(rgb.size());
    // The output buffer is sized like the input RGB. The decoded bytes are compared interleaved,
    // with a stride of 3 at offsets 0, 1 and 2; a failed decode yields 0.
    if (!decodeJpeg(encodeJpeg(rgb.data(), image.width, image.height, quality), decoded.data(),
                    decoded.size())) {
        return 0;
    }
    return psnr(image, decoded.data(), decoded.data() + 1, decoded.data() + 2, 3);
}

// The PSNR grows with the quality, so a bisection finds the first quality that reaches the
// device's PSNR; it or the one below it is the nearest.
void matchByPsnr(const Planes& image, QualityMatch& match) {
    const std::vector<uint8_t> rgb = interleavedRgb(image);
    match.deviceDb = deviceDctPsnr(image);
    // Keeps the answer within [low, high], relying on PSNR not falling as quality rises; this
    // takes about seven probes. If no quality reaches the device's PSNR, low ends at 100.
    int low = 1, high = 100;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (jpegPsnr(image, rgb, middle) < match.deviceDb) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    match.quality = low;
    match.jpegDb = jpegPsnr(image, rgb, low);
    // For example, if the device PSNR lies between qualities 40 and 41, the bisection stops at 41
    // and this compares it with 40.
    if (low > 1) {
        const double belowDb = jpegPsnr(image, rgb, low - 1);
        if (std::fabs(belowDb - match.deviceDb) < std::fabs(match.jpegDb - match.deviceDb)) {
            match.quality = low - 1;
            match.jpegDb = belowDb;
        }
    }
}

// A shift s truncates toward zero: the error of a coefficient spreads over a whole step 2^s,
// as that of JPEG's rounding spreads over half a step, so 2^(s + 1) is the JPEG step of equal
// error (and of the same dead zone around zero). The quality is the one whose scaled tables,
// as libjpeg computes them, lie nearest those steps in log2 over both tables.
double stepDistance(int quality) {
    // The struct is created only to compute tables: the 16x16 size is never encoded, and no
    // destination is needed because compression never starts. Slot 0 holds luminance and slot 1
    // chrominance, as libjpeg's defaults place them.
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    setReferenceParameters(info, 16, 16, quality);
    const uint8_t* deviceShifts[2] = {halvane::images::kDctLuminanceShift[kDeviceQuality],
                                      halvane::images::kDctChrominanceShift[kDeviceQuality]};
    double distance = 0;
    for (int table = 0; table < 2; ++table) {
        for (int position = 0; position < DCTSIZE2; ++position) {
            const double jpegStep = info.quant_tbl_ptrs[table]->quantval[position];
            // For example, a step of 16 against shift 3 gives 4 − 4 = 0, while a step of 24 gives
            // 0.585, adding 0.342 to the distance.
            const double d = std::log2(jpegStep) - (deviceShifts[table][position] + 1);
            distance += d * d;
        }
    }
    jpeg_destroy_compress(&info);
    return distance;
}

int matchBySteps() {
    int best = 1;
    double bestDistance = std::numeric_limits<double>::max();
    // Tries all 100 qualities; the strict comparison keeps the lowest quality on a tie.
    for (int quality = 1; quality <= 100; ++quality) {
        const double distance = stepDistance(quality);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = quality;
        }
    }
    return best;
}

} // namespace

std::vector<uint8_t> interleavedRgb(const Planes& image) {
    std::vector<uint8_t> rgb(3 * image.pixels());
    // Pixel p fills bytes 3p..3p+2, so pixel 2 lands at bytes 6, 7 and 8.
    for (size_t p = 0; p < image.pixels(); ++p) {
        rgb[3 * p] = image.red[p];
        rgb[3 * p + 1] = image.green[p];
        rgb[3 * p + 2] = image.blue[p];
    }
    return rgb;
}

std::vector<uint8_t> encodeJpeg(const uint8_t* rgb, int width, int height, int quality) {
    jpeg_compress_struct info{};
    halvane::images::jpeg::JumpingErrorManager error{};
    info.err = halvane::images::jpeg::InstallSilentErrorManager(&error);
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    // On any libjpeg error, control returns here: the struct is destroyed, the partial output
    // freed, and an empty stream returned.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(output);
        return {};
    }
    jpeg_create_compress(&info);
    // libjpeg allocates `output` and sets `outputSize` on finishing; the bytes are copied into a
    // vector and the buffer freed.
    jpeg_mem_dest(&info, &output, &outputSize);
    setReferenceParameters(info, width, height, quality);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = 3 * static_cast<size_t>(width);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(rgb) + info.next_scanline * stride;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> jpeg(output, output + outputSize);
    std::free(output);
    return jpeg;
}

bool decodeJpeg(const std::vector<uint8_t>& jpeg, uint8_t* rgb, size_t rgbSize) {
    jpeg_decompress_struct info{};
    halvane::images::jpeg::JumpingErrorManager error{};
    info.err = halvane::images::jpeg::InstallSilentErrorManager(&error);
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, const_cast<uint8_t*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    // Set after the header and before starting, the point at which libjpeg accepts it.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const size_t stride = 3 * static_cast<size_t>(info.output_width);
    // The output size is known only after starting. A 2048x2048 image needs 12,582,912 bytes; a
    // smaller buffer gives false, not an overrun.
    if (stride * info.output_height > rgbSize) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgb + info.output_scanline * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// The stride lets planar (1) and interleaved (3) pixels share one loop.
double psnr(const Planes& image, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
            size_t stride) {
    double squared = 0;
    for (size_t p = 0; p < image.pixels(); ++p) {
        const double dr = double(image.red[p]) - red[p * stride];
        const double dg = double(image.green[p]) - green[p * stride];
        const double db = double(image.blue[p]) - blue[p * stride];
        squared += dr * dr + dg * dg + db * db;
    }
    if (squared == 0 || image.pixels() == 0) {
        return 99;
    }
    // Averages squared error over 3 × pixels samples. For example, a mean squared error of 6.5
    // gives 10·log10(65025/6.5) ≈ 40.0 dB.
    return 10 * std::log10(255.0 * 255.0 / (squared / (3.0 * double(image.pixels()))));
}

const QualityMatch& matchedJpegQuality() {
    // Runs once, on first use, and matches on the generated image only.
    static const QualityMatch match = [] {
        QualityMatch found;
        matchByPsnr(generatedImage(), found);
        found.stepQuality = matchBySteps();
        return found;
    }();
    return match;
}

} // namespace tarvo::bench
