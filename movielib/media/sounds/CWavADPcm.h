#pragma once

// CWavADPcm: reads WAV files and encodes their samples as SWF ADPCM.

#include <cstdint>
#include <cstdio>

#include "CSWFInput.h"
#include "SWFWaveHeader.h"

// Uncompressed WAV files and SWF's ADPCM sound coding. Internal to the library: the document's
// sound authoring checks WAV headers and encodes samples with it, and the sound converter
// decodes ADPCM sounds back to PCM.
class CWavADPcm : public CSWFInput {
public:
    CWavADPcm();
    ~CWavADPcm() override;

    // Checks the RIFF layout of a WAV file ("WAVE", "fmt ", at most one chunk before "data")
    // and reads its header; on success the file stands at the first sample and dataLength is
    // the sample bytes, which the file holds in full.
    static bool ReadWaveHeader(FILE* file, uint8_t* riffHead, wave_file_header_s* header,
                               uint32_t* fileLength, uint32_t* dataLength);
    // The same checks on a WAV file in memory.
    static bool ParseWaveHeader(const uint8_t* buffer, uint32_t length, uint8_t* riffHead,
                                wave_file_header_s* header, uint32_t* dataLength);

    // Reads byteLength bytes of samples at the file's position as 16-bit values (8-bit samples
    // centred on 0); null when they hold no whole sample frame. The caller frees the array.
    static int16_t* ReadPCMSamples(FILE* file, uint8_t is16Bit, uint8_t stereo, uint32_t byteLength,
                                   uint32_t* frames);

    // The 4-bit SWF ADPCM encoder: samples interleaved by channel, written to the writer and
    // padded to a whole byte. The width is not read: samples are 16-bit values.
    static void WriteADPCM(CBitStreamBase* writer, const int16_t* samples, uint32_t frames,
                           uint8_t width, uint8_t stereo);
    // Encodes into a new heap buffer (the caller frees it); returns 1.
    static int EncodeSamples(const int16_t* samples, uint32_t frames, uint8_t width, uint8_t stereo,
                             uint8_t** out, uint32_t* size);
    // Encodes byteLength bytes of samples read at the file's position; 0 when they hold no
    // whole sample frame.
    static int EncodeADPCM(FILE* file, uint8_t is16Bit, uint8_t width, uint8_t stereo,
                           uint32_t byteLength, uint8_t** out, uint32_t* size);
    // Encodes a whole file of raw samples; 0 when it cannot be opened or holds none.
    static int EncodeADPCM(const char* path, uint8_t is16Bit, uint8_t width, uint8_t stereo,
                           uint8_t** out, uint32_t* size);

    // Decodes up to frames sample frames of 2- to 5-bit ADPCM from dataSize bytes into output
    // (frames x channels samples); reads nothing past the data and writes only the frames it
    // holds. Returns the bytes written.
    uint32_t DecodeADPCM(const uint8_t* data, uint32_t dataSize, uint32_t frames, uint8_t stereo,
                         int16_t* output);

    // Sample frames that dataSize bytes of ADPCM data hold in full.
    static uint32_t DecodableFrames(const uint8_t* data, uint32_t dataSize, uint8_t stereo);
};
