// CSWFSound: MP3 stream blocks per movie frame, with the encoder delay and seek samples.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "CSWFSound.h"
#include "media/sounds/mp3_search.h"
#include "media/sounds/mpeg_audio_header.h"

using namespace halvane::sounds;

namespace {

// A rate alone names the version of a layer III stream: only MPEG-1 runs at 32 kHz and above.
int samplesPerMp3FrameAtRate(int sampleRate) {
    constexpr uint8_t kLayer3 = 3;
    // Under the MPEG standard a layer III frame holds 1152 samples at MPEG-1 rates and 576 at
    // lower ones, so 44100 Hz picks the first and 22050 Hz the second.
    return static_cast<int>(MpegSamplesPerFrame(sampleRate >= 32000 ? kMpeg1 : kMpeg2, kLayer3));
}

int samplesPerMovieFrame(int sampleRate, float frameRate) {
    // Rounds down. For example, 44100 Hz at 12 fps gives 3675 and 22050 Hz at 24 fps gives 918. A
    // tiny frame rate is capped at INT_MAX.
    const double samples = std::floor(sampleRate / static_cast<double>(frameRate));
    return samples >= INT_MAX ? INT_MAX : static_cast<int>(samples);
}

} // namespace

// delay_ starts at the encoder delay, so the first stream block owes that many extra samples.
CSWFSound::CSWFSound()
    : streamFile_(nullptr), streamType_(0), dataStart_(0), finished_(0), samplesPerFrame_(0),
      sampleRate_(0), samplesPerMp3Frame_(0), numSamples_(0), delay_(kMp3EncoderDelay) {}

CSWFSound::~CSWFSound() = default;

void CSWFSound::InitVars() {
    finished_ = 0;
    dataStart_ = 0;
    samplesPerFrame_ = 0;
    sampleRate_ = 0;
    samplesPerMp3Frame_ = 0;
    numSamples_ = 0;
    delay_ = kMp3EncoderDelay;
}

void CSWFSound::SetMP3Header(int delay, int samplesPerFrame, int sampleRate, int numSamples) {
    delay_ = delay;
    samplesPerFrame_ = samplesPerFrame;
    sampleRate_ = sampleRate;
    numSamples_ = numSamples;
    // The frame size comes from the rate alone, by the rule in samplesPerMp3FrameAtRate.
    samplesPerMp3Frame_ = samplesPerMp3FrameAtRate(sampleRate);
}

int CSWFSound::GetStreamFlagFromMp3File(FILE* file, float frameRate, float start) {
    // Until a head parses, the block filler has no frame size and takes nothing.
    samplesPerMp3Frame_ = 0;
    samplesPerFrame_ = 0;
    // The !(frameRate > 0) test also refuses NaN, and isfinite refuses infinity.
    if (file == nullptr || !(frameRate > 0) || !std::isfinite(frameRate))
        return 0;
    Mp3FirstFrame first;
    if (!FindFirstMp3Frame(file, first))
        return 0;
    // dataStart_ is set before the header is decoded, so it marks the found header even when
    // decoding then fails.
    dataStart_ = first.offset;
    MpegAudioHeader header;
    if (!DecodeMpegAudioHeader(first.header, header))
        return 0;
    uint8_t version = 1, layer = 0, padding = 0, stereo = 0, rateCode = 0, flag = 0;
    int sampleRate = 0, bitrate = 0;
    // Called only for the flag; its return value is ignored, since the header has already been
    // decoded above.
    ParseMP3Flags(first.header, &version, &layer, &padding, &stereo, &sampleRate, &rateCode,
                  &bitrate, 0, &flag);
    sampleRate_ = static_cast<int>(header.sampleRate);
    samplesPerMp3Frame_ = static_cast<int>(header.samplesPerFrame);
    samplesPerFrame_ = samplesPerMovieFrame(sampleRate_, frameRate);
    // SkipMP3 moves dataStart_ forward as well, so a rewind at the end of the stream lands after
    // the skipped part.
    if (start > 0)
        SkipMP3(file, start);
    return flag;
}

int CSWFSound::GetStreamFlagFromFLV(FILE* /*file*/, float /*frameRate*/, float /*start*/) {
    return 0;
}

void CSWFSound::SkipMP3(FILE* file, float start) {
    if (samplesPerMp3Frame_ <= 0 || !(start > 0))
        return;
    // For example, 2.5 s at 44100 Hz with 1152-sample frames gives 110250 / 1152 = 95.7, so 95
    // frames are skipped.
    const double frames =
        std::floor(start * static_cast<double>(sampleRate_) / samplesPerMp3Frame_);
    for (double skipped = 0; skipped < frames; ++skipped) {
        const int length = GoNextMP3Frame(file, nullptr);
        if (length < 1) {
            std::printf("no more frames to skip \n");
            return;
        }
        // dataStart_ follows each skipped frame; if the frames run out, it keeps the part already
        // skipped.
        dataStart_ += length;
    }
}

uint32_t CSWFSound::FillStreamBlock_mp3(FILE* file, uint8_t* destination) {
    return FillStreamBlock_mp3(file, destination, UINT32_MAX);
}

// balance is the samples this movie frame owes plus those carried over, and whole MP3 frames are
// taken while more than one frame's worth remains. For example, with 3675 samples per movie frame,
// 1152 per MP3 frame and nothing carried, 3 frames are taken and 219 carry to the next block; the
// next block then starts at 3894.
uint32_t CSWFSound::FillStreamBlock_mp3(FILE* file, uint8_t* destination, uint32_t capacity) {
    numSamples_ = 0;
    if (file == nullptr || samplesPerMp3Frame_ <= 0)
        return 0;
    int64_t balance = int64_t{samplesPerFrame_} + delay_;
    uint32_t taken = 0;
    while (balance > samplesPerMp3Frame_) {
        // Only the room left is offered. A frame that does not fit stops the block without moving
        // the file, and its samples stay owed through the carried balance.
        const int length = GoNextMP3Frame(file, destination, capacity - taken);
        if (length == kMp3FrameDoesNotFit)
            break;
        // At the end of the data or at a bad frame, finished_ is set and the file returns to
        // dataStart_, so the next call reads from the start of the data.
        if (length < 1) {
            finished_ = 1;
            std::fseek(file, dataStart_, SEEK_SET);
            break;
        }
        if (destination != nullptr)
            destination += length;
        taken += static_cast<uint32_t>(length);
        numSamples_ += samplesPerMp3Frame_;
        balance -= samplesPerMp3Frame_;
    }
    // The remainder carries into the next block's balance, capped to fit an int.
    delay_ = static_cast<int>(std::min<int64_t>(balance, INT_MAX));
    return taken;
}

uint32_t CSWFSound::FillStreamBlock_mp3(uint8_t* destination) {
    return FillStreamBlock_mp3(streamFile_, destination);
}

uint32_t CSWFSound::FillStreamBlock_mp3(uint8_t* destination, uint32_t capacity) {
    return FillStreamBlock_mp3(streamFile_, destination, capacity);
}

// Reads count bytes from the current stream position. A short read is not reported.
void CSWFSound::WriteMP3(uint8_t* destination, uint32_t count) {
    if (streamFile_ != nullptr && destination != nullptr)
        std::fread(destination, 1, count, streamFile_);
}

// Returns -1 when no stream file is set.
long CSWFSound::GetCurStreamFilePos() {
    return streamFile_ ? std::ftell(streamFile_) : -1;
}

void CSWFSound::SetCurStreamFilePos(long position) {
    if (streamFile_ != nullptr)
        std::fseek(streamFile_, position, SEEK_SET);
}

uint32_t CSWFSound::GetStreamBlocksMaxLength() {
    return 0;
}
