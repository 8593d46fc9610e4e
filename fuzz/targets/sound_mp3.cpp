// MPEG audio in memory and as a stream: the first-frame search behind ID3 tags, the header
// parsers, libmad's scan, the frame walk and the cutting into stream blocks.

#include "CSWFSound.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"
#include "memory_file.h"
#include "mp3_search.h"

#include <vector>

namespace {

void readFromMemory(const uint8_t* data, uint32_t length) {
    halvane::sounds::Mp3FirstFrame first;
    halvane::sounds::FindFirstMp3Frame(data, length, first);

    CSWFSound sound;
    uint8_t version = 0, layer = 0, padding = 0, stereo = 0, rateCode = 0, valid = 0, flag = 0;
    int sampleRate = 0, bitrate = 0;
    long dataOffset = 0;
    unsigned long total = 0;
    sound.GetMP3Info(data, length, &version, &layer, &padding, &stereo, &sampleRate, &rateCode,
                     &bitrate, &dataOffset, &valid, &total, 0, &flag);

    int channels = 0, frames = 0, seconds = 0;
    CSWFSound::ScanMp3HeaderFromBuffer(data, length, &channels, &sampleRate, &bitrate, &frames,
                                       &seconds);
}

// Walks every frame into a buffer of the stream's size, then cuts the stream into blocks.
void readAsStream(uint8_t* data, size_t size, float frameRate) {
    tarvo::fuzz::MemoryFile file(data, size);
    if (!file.get())
        return;
    CSWFSound sound;
    sound.GetMP3FileLength(file.get());
    std::rewind(file.get());
    std::vector<uint8_t> frame(size + 1);
    while (sound.GoNextMP3Frame(file.get(), frame.data(), static_cast<uint32_t>(frame.size())) >
           0) {
    }

    std::rewind(file.get());
    sound.SetStreamFilePtr(file.get());
    if (sound.GetStreamFlagFromMp3File(file.get(), frameRate, 0.0f) == 0)
        return;
    // Blocks of a quarter of the stream at most: a block ends before a frame it cannot hold.
    std::vector<uint8_t> block(size / 4 + 1);
    for (int blocks = 0; blocks < 10000 && !sound.IsFinished(); ++blocks)
        if (sound.FillStreamBlock_mp3(file.get(), block.data(),
                                      static_cast<uint32_t>(block.size())) == 0)
            break;
}

} // namespace

// Byte 0 is the movie frame rate the stream is cut for (1 to 256 frames per second).
int tarvo::fuzz::sound_mp3::fuzzOne(const uint8_t* data, size_t size) {
    InputCursor input(data, size);
    const float frameRate = 1.0f + input.byte();
    HeapBytes mp3(input.data(), input.size());
    readFromMemory(mp3.data(), static_cast<uint32_t>(mp3.size()));
    readAsStream(mp3.data(), mp3.size(), frameRate);
    return 0;
}
