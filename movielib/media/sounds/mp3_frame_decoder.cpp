// Decodes MP3 frames held in memory to PCM through libmad.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "media/sounds/mp3_decoder.h"
#include "media/sounds/mpeg_audio_header.h"
#include "media/sounds/pcm_output.h"
#include "records/byte_order.h"

using namespace halvane::sounds;

namespace {

// Frees the input only when the decoder owns it, then always clears both the pointer and the flag,
// so a second call frees nothing twice.
void releaseInput(MP3Decoder* decoder) {
    if (decoder->ownsInput)
        std::free(decoder->input);
    decoder->input = nullptr;
    decoder->ownsInput = 0;
}

// Counts the bytes from the next undecoded frame to the end of the stream's buffer. For example, a
// 1000-byte buffer whose next frame starts at byte 900 leaves 100. It is 0 before any buffer has
// been set.
size_t unconsumedBytes(const MP3Decoder* decoder) {
    const mad_stream& stream = decoder->stream;
    if (stream.buffer == nullptr || stream.next_frame == nullptr)
        return 0;
    return static_cast<size_t>(stream.bufend - stream.next_frame);
}

} // namespace

MP3Decoder* MP3DecoderCreate() {
    // calloc zeroes every field, so ready stays 0 until MP3DecoderInit. Until then Feed and
    // DecodeFrame refuse the decoder, and Destroy skips the libmad teardown. A failed allocation
    // returns null.
    auto* decoder = static_cast<MP3Decoder*>(std::calloc(1, sizeof(MP3Decoder)));
    return decoder;
}

void MP3DecoderInit(MP3Decoder* decoder) {
    mad_stream_init(&decoder->stream);
    mad_frame_init(&decoder->frame);
    mad_synth_init(&decoder->synth);
    decoder->input = nullptr;
    decoder->ownsInput = 0;
    // Setting ready last is what lets Feed, DecodeFrame and Finish act on the decoder.
    decoder->ready = 1;
}

size_t MP3DecoderFeed(MP3Decoder* decoder, const uint8_t* data, size_t length) {
    if (length == 0 || data == nullptr || !decoder->ready)
        return 0;
    // The stream keeps pointing into its buffer between feeds, so it always reads a copy of its
    // own: the caller's bytes may be gone by the next call.
    const size_t kept = unconsumedBytes(decoder);
    // The new buffer holds the leftover bytes first and the fed bytes after them, so a frame split
    // across two feeds is joined. For example, 100 kept plus 400 fed makes 500 bytes. If malloc
    // fails, 0 is returned and the old buffer stays in use.
    auto* buffer = static_cast<uint8_t*>(std::malloc(kept + length));
    if (buffer == nullptr)
        return 0;
    // The leftover must be copied before releaseInput runs, because next_frame points into the old
    // buffer that releaseInput frees.
    if (kept > 0)
        std::memcpy(buffer, decoder->stream.next_frame, kept);
    std::memcpy(buffer + kept, data, length);
    releaseInput(decoder);
    decoder->input = buffer;
    decoder->ownsInput = 1;
    // The return value counts only the fed bytes, not the carried-over ones.
    mad_stream_buffer(&decoder->stream, buffer, kept + length);
    return length;
}

bool MP3DecoderFrameSize(const uint8_t* header, uint32_t* frameBytes, uint32_t* samples) {
    MpegAudioHeader decoded;
    // Reads four bytes at header as one big-endian word. On failure neither output is written.
    if (!DecodeMpegAudioHeader(byte_order::loadBigEndian(header, 4), decoded))
        return false;
    *frameBytes = decoded.frameBytes;
    *samples = decoded.samplesPerFrame;
    return true;
}

int MP3DecoderDecodeFrame(MP3Decoder* decoder, uint8_t* output, size_t outputSize) {
    if (!decoder->ready || decoder->stream.buffer == nullptr)
        return -1;
    // MAD_ERROR_BUFLEN means the stream ran out of bytes inside a frame, which the caller sees as
    // -1 and answers by feeding more. Any other decode error gives -2. Before Init or before the
    // first feed the result is also -1.
    if (mad_frame_decode(&decoder->frame, &decoder->stream) != 0)
        return decoder->stream.error == MAD_ERROR_BUFLEN ? -1 : -2;
    mad_synth_frame(&decoder->synth, &decoder->frame);
    const mad_pcm& pcm = decoder->synth.pcm;
    if (pcm.length == 0 || pcm.channels == 0)
        return -2;
    // Each sample takes two bytes per channel, so the output size caps the count. For example,
    // 1152 stereo samples need 4608 bytes; with 4000 bytes of room only 1000 samples are written
    // and the rest of the frame is dropped.
    const size_t samples = std::min<size_t>(outputSize / (pcm.channels * 2u), pcm.length);
    uint8_t* out = output;
    // The output is interleaved: every channel's value for a sample, as 16-bit little-endian,
    // before the next sample.
    for (size_t i = 0; i < samples; ++i)
        for (unsigned channel = 0; channel < pcm.channels; ++channel)
            out = StoreLittleEndian16(out, RoundToPcm16(pcm.samples[channel][i]));
    // The return value is the number of bytes written, not the number of samples.
    return static_cast<int>(out - output);
}

void MP3DecoderFinish(MP3Decoder* decoder) {
    if (!decoder->ready)
        return;
    // Tears down in the reverse order of Init and clears ready, so a repeated Finish, or Destroy
    // after Finish, does nothing more to libmad.
    mad_synth_finish(&decoder->synth);
    mad_frame_finish(&decoder->frame);
    mad_stream_finish(&decoder->stream);
    releaseInput(decoder);
    decoder->ready = 0;
}

void MP3DecoderDestroy(MP3Decoder* decoder) {
    if (decoder == nullptr)
        return;
    MP3DecoderFinish(decoder);
    std::free(decoder);
}
