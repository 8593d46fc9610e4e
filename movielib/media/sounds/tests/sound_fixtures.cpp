/*
 * Loads the MP3 fixtures kept in the data directory beside this source and gives libmad's reading
 * of MP3 bytes as a reference. ScanWithLibmad walks frame headers only, recording each frame's
 * offset, length and per-channel sample count. DecodedSamplesWithLibmad runs the full decode and
 * synthesis and counts the PCM samples produced. Both copy the input into a buffer with
 * MAD_BUFFER_GUARD zero bytes appended, because libmad needs that slack to finish the last frame.
 * MpegHeaderWord and MpegFrames build synthetic streams of identical frames.
 */
#include "sound_fixtures.h"

#include <id3tag.h>
#include <mad.h>

#include "corpus.h"

namespace sound_test {

std::filesystem::path FixturePath(const std::string& name) {
    // __FILE__ is this source's path as compiled, so fixtures are found beside the source whatever
    // the working directory is.
    return std::filesystem::path(__FILE__).parent_path() / "data" / name;
}

Bytes ReadFixture(const std::string& name) {
    return tarvo::test::readFile(FixturePath(name));
}

const std::vector<Mp3Fixture>& Mp3Fixtures() {
    static const std::vector<Mp3Fixture> fixtures = {
        {"mpeg1-44100-stereo.mp3", 44100, true, 1, 0},
        {"mpeg1-32000-mono.mp3", 32000, false, 1, 0},
        {"mpeg2-22050-mono-id3.mp3", 22050, false, 2, 125},
        {"mpeg25-8000-mono.mp3", 8000, false, 3, 0},
    };
    return fixtures;
}

MadFrames ScanWithLibmad(const Bytes& data) {
    Bytes padded = data;
    // Padding is only appended, so offsets into padded are offsets into data as well.
    padded.resize(data.size() + MAD_BUFFER_GUARD, 0);
    MadFrames frames;
    mad_stream stream;
    mad_header header;
    mad_stream_init(&stream);
    mad_header_init(&header);
    mad_stream_buffer(&stream, padded.data(), padded.size());
    for (;;) {
        if (mad_header_decode(&header, &stream) == 0) {
            const size_t offset = stream.this_frame - padded.data();
            // A frame whose bytes reach into the guard is not in the file.
            if (stream.next_frame - padded.data() > static_cast<long>(data.size()))
                break;
            frames.offsets.push_back(offset);
            frames.lengths.push_back(stream.next_frame - stream.this_frame);
            // Each subband sample stands for 32 PCM samples per channel, so a frame adds 32 times
            // its subband sample count.
            frames.samples += 32 * MAD_NSBSAMPLES(&header);
            continue;
        }
        // Running out of buffer is not recoverable in libmad, so the scan ends here once every
        // frame has been read.
        if (!MAD_RECOVERABLE(stream.error))
            break;
        if (stream.error == MAD_ERROR_LOSTSYNC) {
            // On lost sync, a positive result from libid3tag is the length of a tag starting here;
            // skipping it whole keeps its bytes from being mistaken for frame syncs.
            const long tag = id3_tag_query(stream.this_frame, stream.bufend - stream.this_frame);
            if (tag > 0)
                mad_stream_skip(&stream, tag);
        }
    }
    mad_header_finish(&header);
    mad_stream_finish(&stream);
    return frames;
}

// channels takes the channel count of the last synthesised frame and is left untouched when no
// frame decodes.
uint64_t DecodedSamplesWithLibmad(const Bytes& data, unsigned* channels) {
    Bytes padded = data;
    padded.resize(data.size() + MAD_BUFFER_GUARD, 0);
    mad_stream stream;
    mad_frame frame;
    mad_synth synth;
    mad_stream_init(&stream);
    mad_frame_init(&frame);
    mad_synth_init(&synth);
    mad_stream_buffer(&stream, padded.data(), padded.size());
    uint64_t samples = 0;
    for (;;) {
        if (mad_frame_decode(&frame, &stream) != 0) {
            // After a recoverable error libmad has already moved on, so decoding just tries the
            // next frame.
            if (MAD_RECOVERABLE(stream.error))
                continue;
            break;
        }
        mad_synth_frame(&synth, &frame);
        samples += synth.pcm.length;
        if (channels != nullptr)
            *channels = synth.pcm.channels;
    }
    mad_synth_finish(&synth);
    mad_frame_finish(&frame);
    mad_stream_finish(&stream);
    return samples;
}

uint32_t MpegHeaderWord(uint32_t versionBits, uint32_t layerBits, uint32_t bitrateIndex,
                        uint32_t rateIndex, bool padded, bool mono) {
    // Eleven sync bits, then version at bit 19, layer at 17, the protection bit, bitrate index at
    // 12, rate index at 10 and padding at 9; the channel mode at bit 6 is 3 (single channel) for
    // mono and 0 (stereo) otherwise.
    return 0xFFE00000u | versionBits << 19 | layerBits << 17 | 1u << 16 | bitrateIndex << 12 |
           rateIndex << 10 | (padded ? 1u : 0u) << 9 | (mono ? 3u : 0u) << 6;
}

Bytes MpegFrames(uint32_t word, uint32_t frameBytes, size_t count) {
    Bytes frame(frameBytes, 0);
    // Writes the word big-endian into the first four bytes, so frameBytes must be at least 4.
    for (int i = 0; i < 4; ++i)
        frame[i] = static_cast<uint8_t>(word >> (24 - 8 * i));
    Bytes frames;
    for (size_t i = 0; i < count; ++i)
        frames.insert(frames.end(), frame.begin(), frame.end());
    return frames;
}

} // namespace sound_test
