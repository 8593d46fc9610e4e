// WAV files from memory and from a stream: the RIFF layout checks of both WAV readers, then the
// samples that the header declares, read as PCM and encoded as ADPCM.

#include "CSWFInput.h"
#include "CWavADPcm.h"
#include "SWFWaveHeader.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"
#include "memory_file.h"

#include <cstdlib>

namespace {

// Reads the declared sample data twice from one starting point: first as PCM frames, then through
// the ADPCM encoder. Each result is touched and then freed.
void readSamples(FILE* file, const wave_file_header_s& header, uint32_t dataLength) {
    const uint8_t is16Bit = header.bitsPerSample > 8;
    const uint8_t stereo = header.channels > 1;
    // The stream position after the header is the first sample byte; it is kept so that the
    // encoder can start there again after ReadPCMSamples has moved the stream on.
    const long samplesStart = std::ftell(file);
    uint32_t frames = 0;
    int16_t* samples = CWavADPcm::ReadPCMSamples(file, is16Bit, stereo, dataLength, &frames);
    // Byte count is frames times channels times two bytes per sample; for example, 10 stereo
    // frames give 40 bytes.
    tarvo::fuzz::touch(samples, samples ? size_t{frames} * (stereo ? 2 : 1) * 2 : 0);
    std::free(samples);

    std::fseek(file, samplesStart, SEEK_SET);
    uint8_t* encoded = nullptr;
    uint32_t encodedSize = 0;
    if (CWavADPcm::EncodeADPCM(file, is16Bit, 4, stereo, dataLength, &encoded, &encodedSize))
        tarvo::fuzz::touch(encoded, encodedSize);
    std::free(encoded);
}

} // namespace

// Both in-memory parsers run on every input whatever they return; only a stream header that
// ReadWaveHeader accepts leads on to the samples, using the header and dataLength it filled last.
int tarvo::fuzz::sound_wav::fuzzOne(const uint8_t* data, size_t size) {
    HeapBytes file(data, size);
    const uint32_t length = static_cast<uint32_t>(size);
    uint8_t riffHead[8];
    wave_file_header_s header{};
    uint32_t dataLength = 0;
    CWavADPcm::ParseWaveHeader(file.data(), length, riffHead, &header, &dataLength);

    CSWFInput input;
    unsigned dataSize = 0;
    input.ParseWaveFileHeader(file.data(), length, &header, &dataSize);

    MemoryFile stream(file.data(), file.size());
    uint32_t fileLength = 0;
    if (stream.get() &&
        CWavADPcm::ReadWaveHeader(stream.get(), riffHead, &header, &fileLength, &dataLength))
        readSamples(stream.get(), header, dataLength);
    return 0;
}
