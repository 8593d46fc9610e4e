#include "CSWFInput.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>

namespace {

// "RIFF", its size, and "WAVE" "fmt " when the block has room; the rest stays random.
void plantWaveHeader(uint8_t* p, size_t size) {
    const char riff[] = "RIFF";
    const char wave[] = "WAVEfmt ";
    std::memcpy(p, riff, 4);
    const uint32_t riffSize = static_cast<uint32_t>(size - 8);
    for (int i = 0; i < 4; ++i)
        p[4 + i] = static_cast<uint8_t>(riffSize >> (8 * i));
    if (size >= 20) {
        std::memcpy(p + 8, wave, 8);
        p[16] = static_cast<uint8_t>(p[16] % 24);
        p[17] = p[18] = p[19] = 0;
    }
}

// Random byte blocks of exact heap size, read by every record reader of the layer: the
// sanitizer build turns any read past a block into a failure.
TEST(HostileInput, RecordReadersStayInsideRandomBlocks) {
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        const size_t size = random() % 48;
        std::unique_ptr<uint8_t[]> block(new uint8_t[size ? size : 1]);
        for (size_t i = 0; i < size; ++i)
            block[i] = static_cast<uint8_t>(random());
        uint8_t* start = block.get();
        uint8_t* end = start + size;

        CSWFInput in;
        in.SetInputBufferPtr(start, end);
        _VyRect rect{};
        _VyMatrix matrix{};
        _VyCxform cxform{};
        in.GetRect(&rect);
        in.GetMatrix(&matrix);
        in.GetCxform(&cxform, 1);
        in.GetColor(1);
        unsigned length = 0;
        in.GetString(&length);
        EXPECT_LE(in.GetInputBufferCurPtr(), end);

        in.SetInputBufferPtr(start, end);
        while (tag_data_s* tag = in.ReadTag(round % 2, 1)) {
            EXPECT_LE(in.GetInputBufferCurPtr(), end);
            CSWFInput::FreeTag(tag);
        }

        for (uint16_t code : {6, 20, 35, 36, 512, 513, 570, 571}) {
            SCOPED_TRACE(testing::Message() << "code " << +code);
            in.SetInputBufferPtr(start, end);
            tag_data_s tag{};
            uint16_t width, height;
            uint8_t format, colours;
            unsigned subHeader, alpha;
            in.ParseBitmapTagHeader(&tag, code, &width, &height, &format, &colours, &subHeader,
                                    &alpha);
            EXPECT_LE(in.GetInputBufferCurPtr(), end);
        }

        in.SetInputBufferPtr(start, end);
        in.IsEqualExportAssetsName(const_cast<char*>("name"));

        wave_file_header_s header{};
        unsigned dataSize = 0;
        if (size >= 8) {
            // Make some blocks look like WAV files so that the chunk walk is reached.
            if (round % 3 == 0)
                plantWaveHeader(start, size);
            if (in.ParseWaveFileHeader(start, static_cast<unsigned>(size), &header, &dataSize)) {
                EXPECT_LE(dataSize, size);
            }
        }
    }
}

} // namespace
