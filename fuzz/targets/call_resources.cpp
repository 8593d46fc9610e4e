/*
 * Builds, on the first call to CallResources::get, a fixed set of small in-memory files: a PNG
 * through libpng's simplified writer, a JPEG through libjpeg's memory destination, and a WAV and
 * an MP3 put together byte by byte. It then authors a movie through CHalvane that uses the PNG and
 * the WAV, so the image and sound files must be made before it. The base movie is read from the
 * file that TARVO_FUZZ_DOCUMENT_MOVIE names, or is the authored movie when that is unset or empty,
 * and FindEarlyReference decides whether its references are in order. OpenBytes hands out
 * read-only fmemopen streams over these bytes.
 */
#include "call_resources.h"

#include "CHalvane.h"
#include "movie_references.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <jpeglib.h>
#include <png.h>

namespace tarvo::fuzz {
namespace {

constexpr char kBaseMovieVariable[] = "TARVO_FUZZ_DOCUMENT_MOVIE";

// A sample that changes along both axes and by channel.
uint8_t sample(unsigned x, unsigned y, unsigned channel) {
    // The cast keeps the low 8 bits; x 1, y 2, channel 0 gives 37 + 142 + 0 + 26 = 205.
    return static_cast<uint8_t>(x * 37 + y * 71 + channel * 101 + x * y * 13);
}

FileBytes makePng() {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 8;
    image.height = 6;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels;
    for (unsigned y = 0; y < image.height; ++y)
        for (unsigned x = 0; x < image.width; ++x)
            for (unsigned channel = 0; channel < 4; ++channel)
                pixels.push_back(channel == 3 ? static_cast<uint8_t>(x < 4 ? 255 : y * 40)
                                              : sample(x, y, channel));
    png_alloc_size_t size = 0;
    // The first call, with a null buffer, only reports the size needed; the second writes into a
    // buffer of that size. A row stride of 0 lets libpng work it out from the width and format.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
        return {};
    FileBytes file(size);
    if (!png_image_write_to_memory(&image, file.data(), &size, 0, pixels.data(), 0, nullptr))
        return {};
    // The second write stores the bytes actually used in size, so the vector is trimmed to that.
    file.resize(size);
    return file;
}

FileBytes makeJpeg() {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest has libjpeg allocate the output buffer and report its address and length in
    // out and size once compression finishes; it is copied and then released with free.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = 8;
    info.image_height = 8;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE limits the quantisation tables to baseline values.
    jpeg_set_quality(&info, 80, TRUE);
    jpeg_start_compress(&info, TRUE);
    uint8_t row[8 * 3];
    while (info.next_scanline < info.image_height) {
        for (unsigned x = 0; x < 8; ++x)
            for (unsigned channel = 0; channel < 3; ++channel)
                row[x * 3 + channel] = sample(x, info.next_scanline, channel);
        JSAMPROW rows[] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    FileBytes file(out, out + size);
    std::free(out);
    return file;
}

void putLittleEndian(FileBytes& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void putText(FileBytes& out, const char* text) {
    out.insert(out.end(), text, text + std::strlen(text));
}

// 400 samples of a falling saw.
FileBytes makeWave() {
    // 400 16-bit samples make 800 data bytes, and the header comes to 44 bytes.
    constexpr uint32_t kRate = 11025, kSamples = 400, kDataBytes = kSamples * 2;
    FileBytes file;
    putText(file, "RIFF");
    // The RIFF size counts everything after this field: the 36 header bytes that follow plus the
    // data, 836 in all.
    putLittleEndian(file, 36 + kDataBytes, 4);
    putText(file, "WAVEfmt ");
    putLittleEndian(file, 16, 4);
    putLittleEndian(file, 1, 2); // PCM
    putLittleEndian(file, 1, 2); // mono
    putLittleEndian(file, kRate, 4);
    // Bytes per second for 16-bit mono: 11025 × 2 = 22050.
    putLittleEndian(file, kRate * 2, 4);
    putLittleEndian(file, 2, 2);  // block size
    putLittleEndian(file, 16, 2); // bits per sample
    putText(file, "data");
    putLittleEndian(file, kDataBytes, 4);
    for (uint32_t i = 0; i < kSamples; ++i)
        putLittleEndian(file, static_cast<uint16_t>(30000 - (i % 100) * 600), 2);
    return file;
}

// 24 frames of MPEG-1 layer III, 32 kbit/s, 44100 Hz, mono, no padding: 104 bytes each, the
// 4-byte header followed by zeros (silence with no main data).
FileBytes makeMp3() {
    // 144 × 32000 / 44100 is 104.49 in exact terms; integer division gives 104.
    constexpr size_t kFrameBytes = 144 * 32000 / 44100;
    const uint8_t header[] = {0xFF, 0xFB, 0x10, 0xC0};
    FileBytes file;
    for (int frame = 0; frame < 24; ++frame) {
        file.insert(file.end(), header, header + sizeof header);
        // Zeros fill each frame after its 4-byte header, up to 104 bytes per frame.
        file.resize(file.size() + kFrameBytes - sizeof header, 0);
    }
    return file;
}

// Draws a filled square from 0,0 to size,size and writes it with placement 1 into the clip, or
// into the main movie when clip is null. The shape's id is read before it is handed to the write,
// and is 0 when StartShapeX gave no shape.
unsigned short writeRectangle(CHalvane& document, sprite_tag_s* clip, int size) {
    SWFShape_s* shape = document.StartShapeX(0, 20, 0, 0, 0, 255, 0, 0, 0);
    document.SetFillStyleLeft(shape, 200, 40, 40, 255);
    document.AddRectX(shape, 0, 0, size, size);
    const unsigned short id = shape ? shape->id : 0;
    document.WriteShapeToMovieClip(clip, shape, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1);
    return id;
}

FileBytes writtenMovie(CHalvane& document) {
    unsigned char* out = nullptr;
    // WriteToBuffer allocates the output and returns its length; a 0 length or a null buffer
    // leaves the movie empty, and the buffer is released with free either way.
    const unsigned size = document.WriteToBuffer(&out, 0, 0, 0, 8, _VyRect{0, 0, 200, 150}, 12.0f,
                                                 document.GetFrameCount());
    FileBytes movie;
    if (size && out)
        movie.assign(out, out + size);
    std::free(out);
    return movie;
}

// Builds one of each kind of content on a version 8 document: a square in the main movie, the PNG
// as a bitmap, a clip holding a smaller square with two frames, a button showing the first square,
// and the WAV as a sound.
FileBytes authorMovie(const CallResources& files) {
    CHalvane document;
    document.SetOutputVersion(8);
    const unsigned short rectangle = writeRectangle(document, nullptr, 400);
    unsigned short shapeId = 0, bitmapId = 0, width = 0, height = 0, ok = 0;
    char type = -1;
    document.AddImage(OpenBytes(files.png), nullptr, 0, &shapeId, &bitmapId, &type, &width, &height,
                      &ok, 1, 0, 1.0f, 1.0f, 10, 10);
    sprite_tag_s* clip = document.StartMovieClip(0, 0);
    writeRectangle(document, clip, 200);
    document.AddShowFrameTag(clip, 2);
    document.EndMovieClip(clip, nullptr, 1, 0, 0, 0, nullptr, nullptr);
    // The button shows the first square's id, so that square's definition must come before it.
    document.AddButton(nullptr, rectangle, 0x0F, nullptr, nullptr, nullptr, nullptr, 0, 1);
    FILE* wave = OpenBytes(files.wav);
    unsigned short soundId = 0;
    char name[] = "saw";
    document.AddSound(wave, name, 3, &soundId, 0, 0, 0, 1, 0);
    // The WAV stream is closed here when it opened; the PNG stream handed to AddImage is not
    // closed here.
    if (wave)
        std::fclose(wave);
    document.AddShowFrameTag(nullptr, 2);
    return writtenMovie(document);
}

FileBytes readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    // A path that cannot be opened gives an empty result, which makeResources then treats as
    // unset.
    return FileBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CallResources makeResources() {
    CallResources files;
    files.png = makePng();
    files.jpeg = makeJpeg();
    files.wav = makeWave();
    files.mp3 = makeMp3();
    files.authoredMovie = authorMovie(files);
    const char* basePath = std::getenv(kBaseMovieVariable);
    if (basePath)
        files.baseMovie = readFile(basePath);
    if (files.baseMovie.empty())
        files.baseMovie = files.authoredMovie;
    // FindEarlyReference finding nothing means the base movie defines each character before naming
    // it; document_calls only checks a base movie's rewrites when this holds.
    files.baseReferencesInOrder =
        !FindEarlyReference(files.baseMovie.data(), files.baseMovie.size());
    return files;
}

} // namespace

const CallResources& CallResources::get() {
    // A function-local static is built once, on the first call, and the language makes that first
    // build thread-safe.
    static const CallResources files = makeResources();
    return files;
}

FILE* OpenBytes(const FileBytes& bytes) {
    // Empty bytes give a null stream, so callers must accept a null FILE*.
    if (bytes.empty())
        return nullptr;
    // fmemopen takes a non-const buffer; in "rb" mode the stream does not write to it.
    return fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
}

} // namespace tarvo::fuzz
