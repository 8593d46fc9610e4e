#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "swf_builder.h"

// The MP3 fixtures of data/ and libmad's own reading of them, as the reference that the
// library's frame walking is measured against.
namespace sound_test {

using tarvo::test::Bytes;

std::filesystem::path FixturePath(const std::string& name);
Bytes ReadFixture(const std::string& name);

// A temporary file holding the bytes, standing at its start; removed with the object.
class TempFile {
public:
    explicit TempFile(const Bytes& bytes) : file_(std::tmpfile()) {
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), file_);
        std::rewind(file_);
    }
    ~TempFile() { std::fclose(file_); }
    FILE* get() const { return file_; }

private:
    FILE* file_;
};

// The MP3 fixtures, each with what its encoder was told.
struct Mp3Fixture {
    const char* name;
    uint32_t sampleRate;
    bool stereo;
    uint8_t version; // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5
    uint32_t id3v2Length;
};
const std::vector<Mp3Fixture>& Mp3Fixtures();

// Frame by frame as libmad's header decoder sees the data (ID3 tags skipped with libid3tag).
struct MadFrames {
    std::vector<size_t> offsets; // of each frame's first byte
    std::vector<size_t> lengths;
    uint64_t samples = 0; // per channel, from the frame durations
};
MadFrames ScanWithLibmad(const Bytes& data);

// Samples per channel that libmad's full decode synthesises.
uint64_t DecodedSamplesWithLibmad(const Bytes& data, unsigned* channels = nullptr);

// A header word of the given fields with the protection bit set (no CRC).
uint32_t MpegHeaderWord(uint32_t versionBits, uint32_t layerBits, uint32_t bitrateIndex,
                        uint32_t rateIndex, bool padded, bool mono);

// count frames of the header word, each of the given length, their payload zero.
Bytes MpegFrames(uint32_t word, uint32_t frameBytes, size_t count);

} // namespace sound_test
