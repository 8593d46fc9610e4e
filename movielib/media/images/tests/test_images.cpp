/*
 * Builds test images for the lossy codec tests and measures how much they lose: synthetic and
 * solid images made in code, and bitmaps taken out of corpus movies. corpusBitmaps walks each
 * movie's tag list and passes each bitmap tag to a JPEG decoder (libjpeg behind a setjmp error
 * manager) or to a zlib-based lossless decoder, and all of them fill the same Image planes. psnr
 * compares planes against an Image, and chromaSubsamplingPsnr feeds it a 4:2:0 round trip of the
 * image. encodeLossy runs either lossy encoder on an Image's planes, and BitWriter packs hand-made
 * bit streams most significant bit first.
 */
#include "test_images.h"
#include "media/images/jpeg/jpeg_managers.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <zlib.h>

#include "corpus.h"
#include "media/images/bindct/bindct_encoder.h"
#include "media/images/lossy/lossy_encoder.h"
#include "movie_tags.h"

namespace lossy_test {

// Planes are row-major with width × height samples each. Alpha stays empty unless withAlpha is
// set, and encodeLossy then treats the image as opaque.
Image syntheticImage(int width, int height, bool withAlpha) {
    Image image;
    image.width = width;
    image.height = height;
    image.name = "synthetic";
    const size_t samples = static_cast<size_t>(width) * height;
    image.red.resize(samples);
    image.green.resize(samples);
    image.blue.resize(samples);
    if (withAlpha) {
        image.alpha.resize(samples);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t p = static_cast<size_t>(y) * width + x;
            // The disc's squared radius is below width²/9, so its radius is width/3 whatever the
            // height; with width 90 a pixel is inside when its squared distance from the centre is
            // under 900.
            const bool inDisc =
                (x - width / 2) * (x - width / 2) + (y - height / 2) * (y - height / 2) <
                (width * width) / 9;
            // ripple swings between -20 and 20. Red stays a horizontal ramp with texture, and blue
            // moves between 88 and 168 around 128.
            const double ripple = 20 * std::sin(x * 0.3) * std::cos(y * 0.2);
            image.red[p] = static_cast<uint8_t>(std::clamp(x * 255.0 / width + ripple, 0.0, 255.0));
            image.green[p] =
                static_cast<uint8_t>(inDisc ? 220 : std::clamp(y * 255.0 / height, 0.0, 255.0));
            image.blue[p] = static_cast<uint8_t>(std::clamp(128 + ripple * 2, 0.0, 255.0));
            if (withAlpha) {
                // Outside the disc, alpha ramps from 0 at x = 0 to 255 at x = width - 1; max keeps
                // a one-pixel-wide image from dividing by zero.
                image.alpha[p] =
                    inDisc ? 255 : static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
            }
        }
    }
    return image;
}

// Opaque image of one colour: alpha stays empty.
Image solidImage(int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
    Image image;
    image.width = width;
    image.height = height;
    image.name = "solid";
    const size_t samples = static_cast<size_t>(width) * height;
    image.red.assign(samples, red);
    image.green.assign(samples, green);
    image.blue.assign(samples, blue);
    return image;
}

// The three arrays must hold as many samples as expected.red. The mean squared error is taken over
// all three planes together; a difference of 1 in every sample gives MSE 1 and 10·log10(65025) ≈
// 48.1 dB.
double psnr(const Image& expected, const uint8_t* red, const uint8_t* green, const uint8_t* blue) {
    double squared = 0;
    const size_t samples = expected.red.size();
    for (size_t p = 0; p < samples; ++p) {
        const double dr = expected.red[p] - red[p];
        const double dg = expected.green[p] - green[p];
        const double db = expected.blue[p] - blue[p];
        squared += dr * dr + dg * dg + db * db;
    }
    // Identical planes would divide by zero, and an empty image has no error to average, so both
    // return the fixed 99.
    if (squared == 0 || samples == 0) {
        return 99;
    }
    return 10 * std::log10(255.0 * 255.0 / (squared / (3.0 * samples)));
}

double chromaSubsamplingPsnr(const Image& image) {
    const int width = image.width;
    const int height = image.height;
    const size_t samples = static_cast<size_t>(width) * height;
    // The forward conversion keeps full precision in doubles, so the only losses measured are the
    // chroma averaging and the final rounding.
    std::vector<double> luma(samples), cb(samples), cr(samples);
    for (size_t p = 0; p < samples; ++p) {
        const double r = image.red[p], g = image.green[p], b = image.blue[p];
        luma[p] = 0.299 * r + 0.587 * g + 0.114 * b;
        cb[p] = -0.168736 * r - 0.331264 * g + 0.5 * b;
        cr[p] = 0.5 * r - 0.418688 * g - 0.081312 * b;
    }
    std::vector<uint8_t> red(samples), green(samples), blue(samples);
    auto limit = [](double v) { return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); };
    // Blocks at an odd right or bottom edge are clipped: a 3 × 3 image averages groups of 4, 2, 2
    // and 1 pixels.
    for (int y = 0; y < height; y += 2) {
        for (int x = 0; x < width; x += 2) {
            std::vector<size_t> group;
            for (int dy = 0; dy < 2 && y + dy < height; ++dy) {
                for (int dx = 0; dx < 2 && x + dx < width; ++dx) {
                    group.push_back(static_cast<size_t>(y + dy) * width + x + dx);
                }
            }
            double meanCb = 0, meanCr = 0;
            for (size_t p : group) {
                meanCb += cb[p] / group.size();
                meanCr += cr[p] / group.size();
            }
            // Each pixel keeps its own luma and takes its block's mean chroma; limit rounds to
            // nearest and clamps to 0..255.
            for (size_t p : group) {
                red[p] = limit(luma[p] + 1.402 * meanCr);
                green[p] = limit(luma[p] - 0.344136 * meanCb - 0.714136 * meanCr);
                blue[p] = limit(luma[p] + 1.772 * meanCb);
            }
        }
    }
    return psnr(image, red.data(), green.data(), blue.data());
}

// The lambda serves both encoder types, which share Encode, EncodeAlpha, outputBuffer and
// outputSize; EncodeAlpha runs after Encode only when alpha is present. A null output buffer gives
// an empty vector.
std::vector<uint8_t> encodeLossy(const Image& image, int type, unsigned quality) {
    auto run = [&](auto& encoder) {
        encoder.Encode();
        if (!image.alpha.empty()) {
            encoder.EncodeAlpha(image.alpha.data());
        }
        const uint8_t* out = encoder.outputBuffer();
        return out ? std::vector<uint8_t>(out, out + encoder.outputSize()) : std::vector<uint8_t>();
    };
    // Only 21 picks the DCT encoder; any other type value gets the BinDCT encoder.
    if (type == 21) {
        VyLossyEncoder encoder(image.red.data(), image.green.data(), image.blue.data(), image.width,
                               image.height, quality);
        return run(encoder);
    }
    VyLossyEncoderBinDCT encoder(image.red.data(), image.green.data(), image.blue.data(),
                                 image.width, image.height, quality);
    return run(encoder);
}

// Bits go out from bit count - 1 down to bit 0, and a byte is stored once eight are pending. For
// example, put(3, 5) then put(5, 1) writes 101 then 00001, which is the byte 0xA1.
void BitWriter::put(unsigned count, uint32_t value) {
    for (unsigned i = count; i-- > 0;) {
        m_pending = m_pending << 1 | ((value >> i) & 1);
        if (++m_pendingBits == 8) {
            m_bytes.push_back(static_cast<uint8_t>(m_pending));
            m_pending = 0;
            m_pendingBits = 0;
        }
    }
}

// Bytes go through put, so after an odd number of bits they straddle byte boundaries rather than
// being aligned.
void BitWriter::putBytes(const std::vector<uint8_t>& bytes) {
    for (uint8_t byte : bytes) {
        put(8, byte);
    }
}

// Padding bits are zero, and put clears the pending count, so the returned bytes hold everything
// written so far and a second call returns the same bytes.
std::vector<uint8_t> BitWriter::finish() {
    if (m_pendingBits) {
        put(8 - m_pendingBits, 0);
    }
    return m_bytes;
}

namespace {

bool decodeJpeg(const uint8_t* data, size_t size, Image& image) {
    // On any libjpeg error the error manager jumps back to the setjmp below, which destroys the
    // decompressor and returns false.
    jpeg_decompress_struct info{};
    halvane::images::jpeg::JumpingErrorManager error{};
    info.err = halvane::images::jpeg::InstallSilentErrorManager(&error);
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // jpeg_mem_src takes a non-const buffer, but the data is only read.
    jpeg_mem_src(&info, const_cast<uint8_t*>(data), static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Asking for RGB output makes every scanline three bytes per pixel, grayscale sources
    // included, and the copy loop relies on that.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    image.width = static_cast<int>(info.output_width);
    image.height = static_cast<int>(info.output_height);
    const size_t samples = static_cast<size_t>(image.width) * image.height;
    image.red.resize(samples);
    image.green.resize(samples);
    image.blue.resize(samples);
    std::vector<uint8_t> row(static_cast<size_t>(image.width) * 3);
    while (info.output_scanline < info.output_height) {
        // The row index is taken before the read because jpeg_read_scanlines advances
        // output_scanline.
        const size_t y = info.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (int x = 0; x < image.width; ++x) {
            image.red[y * image.width + x] = row[3 * x];
            image.green[y * image.width + x] = row[3 * x + 1];
            image.blue[y * image.width + x] = row[3 * x + 2];
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Drops the "FF D9 FF D8" that Flash writes between its tables and its image data.
std::vector<uint8_t> withoutEmbeddedRestart(const uint8_t* data, size_t size) {
    std::vector<uint8_t> jpeg(data, data + size);
    // A leading FF D9 FF D8 is dropped so the data begins with the bytes that follow it.
    if (jpeg.size() >= 4 && jpeg[0] == 0xFF && jpeg[1] == 0xD9 && jpeg[2] == 0xFF &&
        jpeg[3] == 0xD8) {
        jpeg.erase(jpeg.begin(), jpeg.begin() + 4);
    }
    // The search skips the first two bytes and removes only the first FF D9 FF D8 it finds.
    for (size_t i = 2; i + 4 <= jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xD9 && jpeg[i + 2] == 0xFF && jpeg[i + 3] == 0xD8) {
            jpeg.erase(jpeg.begin() + i, jpeg.begin() + i + 4);
            break;
        }
    }
    return jpeg;
}

// The body starts with two bytes not read here, then the format byte, the little-endian width and
// height and, for format 3, the colour count less one. The zlib data follows this 7- or 8-byte
// header.
bool decodeLossless(const uint8_t* body, size_t size, bool withAlpha, Image& image) {
    if (size < 7) {
        return false;
    }
    const int format = body[2];
    image.width = body[3] | body[4] << 8;
    image.height = body[5] | body[6] << 8;
    const size_t samples = static_cast<size_t>(image.width) * image.height;
    // A format-3 body without byte 7 gets no palette.
    const int colours = format == 3 && size > 7 ? body[7] + 1 : 0;
    const size_t headerSize = format == 3 ? 8 : 7;
    const size_t entry = withAlpha ? 4 : 3;
    // Format-3 rows hold one palette index per pixel, padded to a multiple of 4 (width 5 gives 8
    // bytes); format-5 rows hold four bytes per pixel.
    const size_t rowBytes = format == 3 ? (image.width + 3) / 4 * 4 : image.width * 4;
    // The buffer is sized for the palette followed by all the rows; data that inflates to more
    // than this makes uncompress fail.
    uLongf inflatedSize = static_cast<uLongf>(colours * entry + rowBytes * image.height);
    if (format != 3 && format != 5) {
        return false;
    }
    std::vector<uint8_t> pixels(inflatedSize);
    if (uncompress(pixels.data(), &inflatedSize, body + headerSize, size - headerSize) != Z_OK) {
        return false;
    }
    image.red.resize(samples);
    image.green.resize(samples);
    image.blue.resize(samples);
    if (withAlpha) {
        image.alpha.resize(samples);
    }
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const size_t p = static_cast<size_t>(y) * image.width + x;
            // Format-5 pixels are read in place, with the colour in bytes 1 to 3. Format 3 looks
            // each index up in the palette at the start of the buffer.
            const uint8_t* px = format == 5
                                    ? &pixels[y * rowBytes + 4 * x]
                                    : &pixels[entry * pixels[colours * entry + y * rowBytes + x]];
            const int base = format == 5 ? 1 : 0;
            image.red[p] = px[base];
            image.green[p] = px[base + 1];
            image.blue[p] = px[base + 2];
            if (withAlpha) {
                // Alpha is the first byte of a format-5 pixel and the fourth byte of a palette
                // entry.
                image.alpha[p] = format == 5 ? px[0] : px[3];
            }
        }
    }
    return true;
}

// An 'F' file is stored plain after its 8-byte header. A 'C' file is zlib data that inflates to
// the little-endian length in bytes 4 to 7, minus those 8 bytes. Anything else, or a file under 8
// bytes, gives no tags.
std::vector<uint8_t> movieTags(const std::vector<uint8_t>& file) {
    if (file.size() < 8 || (file[0] != 'F' && file[0] != 'C') || file[1] != 'W' || file[2] != 'S') {
        return {};
    }
    if (file[0] == 'F') {
        return std::vector<uint8_t>(file.begin() + 8, file.end());
    }
    uLongf length = file[4] | file[5] << 8 | file[6] << 16 | static_cast<uLongf>(file[7]) << 24;
    std::vector<uint8_t> body(length > 8 ? length - 8 : 0);
    uLongf bodySize = body.size();
    // An inflation error is tolerated as long as it produced some bytes; only an empty result is
    // rejected, and the body is cut to what came out.
    if (uncompress(body.data(), &bodySize, file.data() + 8, file.size() - 8) != Z_OK &&
        bodySize == 0) {
        return {};
    }
    body.resize(bodySize);
    return body;
}

} // namespace

// Returns an empty list when no corpus directory is set. Movies from both corpus sets are read,
// and each tag of a handled code that decodes to a non-empty image is added, named after its file
// and tag code.
std::vector<Image> corpusBitmaps() {
    std::vector<Image> images;
    if (tarvo::test::corpusDir().empty()) {
        return images;
    }
    std::vector<std::filesystem::path> movies = tarvo::test::corpusMovies("swf-tags");
    for (const auto& path : tarvo::test::corpusMovies("avm1")) {
        movies.push_back(path);
    }
    for (const auto& path : movies) {
        const std::vector<uint8_t> tags = movieTags(tarvo::test::readFile(path));
        // The tables from the last code-8 tag of this movie go in front of each later code-6 body;
        // each new movie starts with none.
        std::vector<uint8_t> jpegTables;
        if (tags.empty()) {
            continue;
        }
        // Skip the frame rectangle, rate and count.
        const size_t firstTag = ((tags[0] >> 3) * 4 + 5 + 7) / 8 + 4;
        // If the top five bits of the first byte give 15, the rectangle takes 5 + 4 × 15 = 65
        // bits, rounded up to 9 bytes; rate and count add 4, so the tags start at byte 13.
        if (firstTag > tags.size()) {
            continue;
        }
        const uint8_t* at = tags.data() + firstTag;
        const uint8_t* const end = tags.data() + tags.size();
        tarvo::test::TagRecord record;
        // Reading stops at a tag with code 0 or when readTagRecord fails.
        while (tarvo::test::readTagRecord(at, end, record) && record.header.code != 0) {
            const unsigned code = record.header.code;
            const size_t length = record.header.length;
            const uint8_t* body = record.body;
            Image image;
            bool decoded = false;
            if (code == 8) {
                jpegTables.assign(body, body + length);
            } else if (code == 6 && length > 2) {
                // The body's first two bytes are skipped, and the movie's tables are put in front
                // of the rest.
                std::vector<uint8_t> joined = jpegTables;
                joined.insert(joined.end(), body + 2, body + length);
                const auto jpeg = withoutEmbeddedRestart(joined.data(), joined.size());
                decoded = decodeJpeg(jpeg.data(), jpeg.size(), image);
            } else if (code == 21 && length > 2) {
                // A code-21 tag carries its JPEG after its first two bytes, with no shared tables.
                const auto jpeg = withoutEmbeddedRestart(body + 2, length - 2);
                decoded = decodeJpeg(jpeg.data(), jpeg.size(), image);
            } else if (code == 35 && length > 6) {
                // A little-endian length in bytes 2 to 5 splits the body into the JPEG and, after
                // it, zlib-packed alpha with one byte per pixel. A length that runs past the body
                // skips the tag.
                const size_t jpegSize =
                    body[2] | body[3] << 8 | body[4] << 16 | static_cast<size_t>(body[5]) << 24;
                if (jpegSize <= length - 6) {
                    const auto jpeg = withoutEmbeddedRestart(body + 6, jpegSize);
                    decoded = decodeJpeg(jpeg.data(), jpeg.size(), image);
                    uLongf alphaSize = static_cast<uLongf>(image.red.size());
                    image.alpha.resize(alphaSize);
                    // If the alpha fails to inflate, the alpha plane is emptied, so the image
                    // counts as opaque.
                    if (decoded && uncompress(image.alpha.data(), &alphaSize, body + 6 + jpegSize,
                                              length - 6 - jpegSize) != Z_OK) {
                        image.alpha.clear();
                    }
                }
            } else if (code == 20 || code == 36) {
                // Code 36 reads four-byte palette entries and fills alpha; code 20 leaves alpha
                // empty.
                decoded = decodeLossless(body, length, code == 36, image);
            }
            if (decoded && image.width > 0 && image.height > 0) {
                image.name = path.filename().string() + " tag " + std::to_string(code);
                images.push_back(std::move(image));
            }
            at = record.next();
        }
    }
    return images;
}

} // namespace lossy_test
