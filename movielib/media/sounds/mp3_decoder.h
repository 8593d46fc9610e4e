#pragma once

// MP3 decoding to PCM and WAV through libmad, from a file or from memory.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <mad.h>

// MPEG audio to 16-bit PCM through libmad: whole files (optionally as WAV) and a frame-by-frame
// decoder record.

// DecodeMP3File results.
enum : int { kMp3Decoded = 0, kMp3ReadFailed = 1, kMp3WriteFailed = 2 };

// Called after each decoded frame with its number (from 1), the input bytes read so far and
// the frame's header; the result is ignored.
typedef int (*mp3_progress_fn)(unsigned long frame, unsigned long inputBytes,
                               const struct mad_header* header);

// The 44-byte header of a 16-bit stereo PCM WAV file, field by field in file order (host
// values; the writer stores them little-endian).
struct wav_pcm_header_s {
    char riff[4];
    uint32_t riffLength; // file length - 8
    char wave[4];
    char fmt[4];
    uint32_t fmtLength; // 16
    uint16_t formatTag; // 1, PCM
    uint16_t channels;
    uint32_t sampleRate;
    uint32_t byteRate;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    char data[4];
    uint32_t dataLength;
};
static_assert(sizeof(wav_pcm_header_s) == 44, "the WAV header record has the file's layout");

// Decodes the whole input file into the output file as 16-bit little-endian stereo pairs,
// behind a WAV header when asked. message (messageSize bytes) receives the last report text.
int DecodeMP3File(FILE* input, FILE* output, bool wav, char* message, size_t messageSize,
                  mp3_progress_fn progress);

// The same from memory into a new heap block (*output, *outputSize; the caller frees it, also
// after a failure, when it holds what was decoded up to it). wavHeader, when not null, is
// filled for the decoded samples.
int DecodeMP3File(const uint8_t* input, size_t inputSize, uint8_t** output, size_t* outputSize,
                  wav_pcm_header_s* wavHeader, char* message, size_t messageSize,
                  mp3_progress_fn progress);

// The same, filling wavHeader only when fillWavHeader is set.
int DecodeMP3File(const uint8_t* input, size_t inputSize, uint8_t** output, size_t* outputSize,
                  bool fillWavHeader, wav_pcm_header_s& wavHeader, char* message,
                  size_t messageSize, mp3_progress_fn progress);

// A frame-by-frame decoder: fed pieces of MPEG audio, it decodes one frame at a time. Frames
// need MAD_BUFFER_GUARD bytes behind them (the next frame, or zeros fed at the end).
struct MP3Decoder {
    struct mad_stream stream;
    struct mad_frame frame;
    struct mad_synth synth;
    uint8_t* input; // the bytes the stream reads, owned when ownsInput is set
    uint8_t ownsInput;
    uint8_t ready; // set up and not finished
};

MP3Decoder* MP3DecoderCreate();
void MP3DecoderInit(MP3Decoder* decoder);
// Appends the data to what the stream has not consumed yet; returns the length taken.
size_t MP3DecoderFeed(MP3Decoder* decoder, const uint8_t* data, size_t length);
// Frame bytes and samples per channel of the frame whose header begins at header[0..3].
bool MP3DecoderFrameSize(const uint8_t* header, uint32_t* frameBytes, uint32_t* samples);
// Decodes one frame into 16-bit little-endian samples (interleaved for stereo); returns the
// bytes written, -1 when more input is needed, -2 on a decoding failure.
int MP3DecoderDecodeFrame(MP3Decoder* decoder, uint8_t* output, size_t outputSize);
void MP3DecoderFinish(MP3Decoder* decoder);
void MP3DecoderDestroy(MP3Decoder* decoder);
