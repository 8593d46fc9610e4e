// CSWFSound: scans an MP3 buffer for its channels, rate, bitrate, frames and duration.

#include <cstring>
#include <vector>

#include <id3tag.h>
#include <mad.h>

#include "CSWFSound.h"

// Walks every frame header without decoding any audio. The channels and rate come from the first
// frame, the bitrate is the mean over all frames in kbps, and the seconds are truncated. On false,
// only *seconds has been written.
bool CSWFSound::ScanMp3HeaderFromBuffer(const uint8_t* buffer, uint32_t length, int* channels,
                                        int* sampleRate, int* bitrate, int* frames, int* seconds) {
    *seconds = 0;
    if (buffer == nullptr || length == 0)
        return false;
    // libmad decodes a frame only when MAD_BUFFER_GUARD bytes follow it; zeros stand in for
    // them behind the last frame.
    std::vector<uint8_t> data(size_t{length} + MAD_BUFFER_GUARD, 0);
    std::memcpy(data.data(), buffer, length);
    mad_stream stream;
    mad_header header;
    mad_stream_init(&stream);
    mad_header_init(&header);
    mad_stream_buffer(&stream, data.data(), data.size());
    mad_timer_t duration = mad_timer_zero;
    unsigned long frameCount = 0;
    unsigned long long bitrateSum = 0;
    for (;;) {
        if (mad_header_decode(&header, &stream) == 0) {
            if (frameCount == 0) {
                *channels = header.mode == MAD_MODE_SINGLE_CHANNEL ? 1 : 2;
                *sampleRate = static_cast<int>(header.samplerate);
            }
            ++frameCount;
            mad_timer_add(&duration, header.duration);
            bitrateSum += header.bitrate;
            continue;
        }
        // Running out of buffer and other unrecoverable errors end the scan. After a recoverable
        // error libmad has moved on, so the loop just tries again.
        if (!MAD_RECOVERABLE(stream.error))
            break;
        if (stream.error == MAD_ERROR_LOSTSYNC) {
            // On lost sync, an ID3 tag inside the stream is measured and skipped whole, rather
            // than searched byte by byte for a sync.
            const long tag = id3_tag_query(stream.this_frame, stream.bufend - stream.this_frame);
            if (tag > 0)
                mad_stream_skip(&stream, static_cast<unsigned long>(tag));
        }
    }
    mad_header_finish(&header);
    mad_stream_finish(&stream);
    if (frameCount == 0)
        return false;
    *bitrate = static_cast<int>(bitrateSum / frameCount / 1000);
    *frames = static_cast<int>(frameCount);
    *seconds = static_cast<int>(mad_timer_count(duration, MAD_UNITS_SECONDS));
    return true;
}
