// Decodes an MP3 file to a 16-bit PCM WAV file through libmad.

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/sounds/mp3_decoder.h"
#include "media/sounds/pcm_output.h"
#include "records/byte_order.h"

using namespace halvane::sounds;

namespace {

// Input is read in 40960-byte pieces. PCM leaves in pieces of at most 8192 bytes, a multiple of
// the 4 bytes each stereo frame takes.
constexpr size_t kInputBufferBytes = 40960;
constexpr size_t kOutputBufferBytes = 8192;
constexpr uint32_t kWavHeaderBytes = 44;

// Where the coded bytes come from.
class Mp3Source {
public:
    virtual ~Mp3Source() = default;
    // Fills up to size bytes; 0 at the end or on an error.
    virtual size_t Read(uint8_t* destination, size_t size) = 0;
    virtual bool Failed() const = 0;
};

class FileSource : public Mp3Source {
public:
    explicit FileSource(FILE* file) : file_(file) {}
    size_t Read(uint8_t* destination, size_t size) override {
        return std::fread(destination, 1, size, file_);
    }
    bool Failed() const override { return std::ferror(file_) != 0; }

private:
    FILE* file_;
};

class MemorySource : public Mp3Source {
public:
    // A null data pointer reads as empty input.
    MemorySource(const uint8_t* data, size_t size) : data_(data), remaining_(data ? size : 0) {}
    size_t Read(uint8_t* destination, size_t size) override {
        const size_t count = std::min(size, remaining_);
        if (count > 0)
            std::memcpy(destination, data_, count);
        data_ += count;
        remaining_ -= count;
        return count;
    }
    bool Failed() const override { return false; }

private:
    const uint8_t* data_;
    size_t remaining_;
};

// Where the PCM bytes go, in pieces of at most the output buffer's size.
class PcmSink {
public:
    virtual ~PcmSink() = default;
    virtual bool Write(const uint8_t* data, size_t size) = 0;
};

class FileSink : public PcmSink {
public:
    explicit FileSink(FILE* file) : file_(file) {}
    bool Write(const uint8_t* data, size_t size) override {
        return std::fwrite(data, 1, size, file_) == size;
    }

private:
    FILE* file_;
};

// A heap block that grows geometrically, so that long decodes stay linear.
class MemorySink : public PcmSink {
public:
    // The block is freed here unless Release has already taken it.
    ~MemorySink() override { std::free(data_); }
    bool Write(const uint8_t* data, size_t size) override {
        // Growth takes the larger of the need and double the capacity: writes of 8192 bytes each
        // make the capacity 8192, then 16384, then 32768 on the third.
        if (size_ + size > capacity_ && !Grow(size_ + size))
            return false;
        std::memcpy(data_ + size_, data, size);
        size_ += size;
        return true;
    }
    // Hands the block over (null when nothing was written).
    uint8_t* Release(size_t* size) {
        *size = size_;
        // After the handover the sink owns nothing, so the destructor frees nothing.
        uint8_t* data = data_;
        data_ = nullptr;
        size_ = capacity_ = 0;
        return data;
    }

private:
    bool Grow(size_t needed) {
        const size_t capacity = std::max(needed, capacity_ * 2);
        auto* grown = static_cast<uint8_t*>(std::realloc(data_, capacity));
        if (grown == nullptr)
            return false;
        data_ = grown;
        capacity_ = capacity;
        return true;
    }

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

class Report {
public:
    Report(char* text, size_t size) : text_(text), size_(size) {}
    // Each call replaces the text, truncated to fit the buffer; nothing is written when no buffer
    // was given.
    void Say(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (text_ == nullptr || size_ == 0)
            return;
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(text_, size_, format, arguments);
        va_end(arguments);
    }

private:
    char* text_;
    size_t size_;
};

struct DecodeResult {
    int status = kMp3Decoded;
    unsigned long frames = 0;
    uint32_t sampleRate = 0;
    uint64_t pcmBytes = 0;
};

// Decodes the source into the sink through an output buffer, reporting as it goes.
class WholeFileDecoder {
public:
    // The input vector has MAD_BUFFER_GUARD bytes beyond the read size, so the zero guard always
    // fits.
    WholeFileDecoder(Mp3Source& source, PcmSink& sink, Report& report, mp3_progress_fn progress)
        : source_(source), sink_(sink), report_(report), progress_(progress),
          input_(kInputBufferBytes + MAD_BUFFER_GUARD) {
        mad_stream_init(&stream_);
        mad_frame_init(&frame_);
        mad_synth_init(&synth_);
        mad_timer_reset(&duration_);
    }
    ~WholeFileDecoder() {
        mad_synth_finish(&synth_);
        mad_frame_finish(&frame_);
        mad_stream_finish(&stream_);
    }

    // The first pass finds no buffer and fills one; after that, refills happen only when libmad
    // reports that the buffer ran short. The loop ends when a refill brings nothing or a failure
    // status is set, and Finish always runs so buffered PCM is written.
    DecodeResult Run() {
        while (result_.status == kMp3Decoded) {
            if ((stream_.buffer == nullptr || stream_.error == MAD_ERROR_BUFLEN) && !Refill())
                break;
            if (mad_frame_decode(&frame_, &stream_) != 0) {
                HandleFrameError();
                continue;
            }
            OutputFrame();
        }
        Finish();
        return result_;
    }

private:
    // Moves the unconsumed bytes to the front and fills the rest; behind the last byte of the
    // input comes MAD_BUFFER_GUARD zeros, so that libmad decodes the last frame too.
    bool Refill() {
        size_t kept = 0;
        // next_frame is null before the first buffer is set; after that it marks the first byte
        // libmad has not consumed.
        if (stream_.next_frame != nullptr) {
            kept = static_cast<size_t>(stream_.bufend - stream_.next_frame);
            std::memmove(input_.data(), stream_.next_frame, kept);
        }
        // After the guard went in, what is kept can exceed the room for new input.
        const size_t room = kept < kInputBufferBytes ? kInputBufferBytes - kept : 0;
        size_t got = room > 0 ? source_.Read(input_.data() + kept, room) : 0;
        inputBytes_ += got;
        // The guard is added once, at the first short read that is not an error, and only if there
        // are bytes to decode, so empty input ends with no frames.
        if (got < room && !guardAdded_ && !source_.Failed() && kept + got > 0) {
            std::memset(input_.data() + kept + got, 0, MAD_BUFFER_GUARD);
            got += MAD_BUFFER_GUARD;
            guardAdded_ = true;
        }
        // Nothing kept and nothing read means the input is used up.
        if (got == 0)
            return false;
        mad_stream_buffer(&stream_, input_.data(), kept + got);
        // Clearing the error keeps the Run loop from refilling again before the next decode.
        stream_.error = MAD_ERROR_NONE;
        return true;
    }

    void HandleFrameError() {
        // Recoverable errors are only reported, and the loop goes on to the next decode. A short
        // buffer is silent and leads to a refill. Any other error stops the loop with
        // kMp3ReadFailed.
        if (MAD_RECOVERABLE(stream_.error)) {
            report_.Say("Recoverable frame level error (%s)\n", mad_stream_errorstr(&stream_));
        } else if (stream_.error != MAD_ERROR_BUFLEN) {
            report_.Say("Unrecoverable frame level error (%s).\n", mad_stream_errorstr(&stream_));
            result_.status = kMp3ReadFailed;
        }
    }

    void OutputFrame() {
        ++result_.frames;
        mad_timer_add(&duration_, frame_.header.duration);
        if (progress_ != nullptr)
            progress_(result_.frames, inputBytes_, &frame_.header);
        // The first frame's sample rate goes into the WAV header; later frames are not checked
        // against it.
        if (result_.frames == 1)
            result_.sampleRate = frame_.header.samplerate;
        mad_synth_frame(&synth_, &frame_);
        const mad_pcm& pcm = synth_.pcm;
        // A mono frame uses its one channel for both left and right, so the output is always
        // interleaved stereo.
        const mad_fixed_t* right = pcm.channels > 1 ? pcm.samples[1] : pcm.samples[0];
        for (unsigned i = 0; i < pcm.length && result_.status == kMp3Decoded; ++i) {
            // Each stereo frame takes 4 bytes, so the buffer is flushed before it would overflow.
            if (pending_ + 4 > kOutputBufferBytes)
                Flush();
            uint8_t* out = output_ + pending_;
            // The value Apply returns for each fixed-point sample is stored as a 16-bit
            // little-endian sample.
            out = StoreLittleEndian16(out, dither_.Apply(pcm.samples[0][i]));
            StoreLittleEndian16(out, dither_.Apply(right[i]));
            pending_ += 4;
        }
    }

    void Flush() {
        // After a write failure nothing more is written, but pending is still cleared, so
        // OutputFrame keeps room in the buffer until its loop sees the status.
        if (pending_ > 0 && result_.status != kMp3WriteFailed) {
            if (sink_.Write(output_, pending_)) {
                result_.pcmBytes += pending_;
            } else {
                report_.Say("PCM write error (%s).\n", std::strerror(errno));
                result_.status = kMp3WriteFailed;
            }
        }
        pending_ = 0;
    }

    void Finish() {
        // A read error is reported even after a decode failure, but it sets the status only when
        // nothing failed before.
        if (source_.Failed()) {
            report_.Say("Read error on bit-stream (%s)\n", std::strerror(errno));
            if (result_.status == kMp3Decoded)
                result_.status = kMp3ReadFailed;
        } else if (result_.status == kMp3Decoded) {
            report_.Say("End of input stream\n");
        }
        Flush();
        // The frame count and duration are reported only for a clean decode.
        if (result_.status != kMp3Decoded)
            return;
        const unsigned long seconds = static_cast<unsigned long>(duration_.seconds);
        const unsigned milliseconds =
            static_cast<unsigned>(mad_timer_fraction(duration_, MAD_UNITS_MILLISECONDS));
        report_.Say("%lu frames decoded (%lu:%02lu.%03u).\n", result_.frames, seconds / 60,
                    seconds % 60, milliseconds);
    }

    Mp3Source& source_;
    PcmSink& sink_;
    Report& report_;
    mp3_progress_fn progress_;
    std::vector<uint8_t> input_;
    bool guardAdded_ = false;
    unsigned long inputBytes_ = 0;
    struct mad_stream stream_;
    struct mad_frame frame_;
    struct mad_synth synth_;
    mad_timer_t duration_;
    PcmDither dither_;
    uint8_t output_[kOutputBufferBytes];
    size_t pending_ = 0;
    DecodeResult result_;
};

// riffLength counts everything after its own field: the data plus 36 bytes. At 44100 Hz, byteRate
// is 44100 × 4 = 176400, for two channels of two bytes each.
void fillPcmWavHeader(wav_pcm_header_s& header, uint32_t sampleRate, uint64_t dataBytes) {
    std::memcpy(header.riff, "RIFF", 4);
    header.riffLength = static_cast<uint32_t>(dataBytes + kWavHeaderBytes - 8);
    std::memcpy(header.wave, "WAVE", 4);
    std::memcpy(header.fmt, "fmt ", 4);
    header.fmtLength = 16;
    header.formatTag = 1;
    header.channels = 2;
    header.sampleRate = sampleRate;
    header.byteRate = sampleRate * 4;
    header.blockAlign = 4;
    header.bitsPerSample = 16;
    std::memcpy(header.data, "data", 4);
    header.dataLength = static_cast<uint32_t>(dataBytes);
}

// Fields go out at fixed offsets in little-endian order, so the bytes do not depend on the host's
// struct layout or byte order.
void serialiseWavHeader(const wav_pcm_header_s& header, uint8_t* out) {
    std::memcpy(out, header.riff, 4);
    byte_order::storeLittleEndian(out + 4, header.riffLength, 4);
    std::memcpy(out + 8, header.wave, 4);
    std::memcpy(out + 12, header.fmt, 4);
    byte_order::storeLittleEndian(out + 16, header.fmtLength, 4);
    byte_order::storeLittleEndian(out + 20, header.formatTag, 2);
    byte_order::storeLittleEndian(out + 22, header.channels, 2);
    byte_order::storeLittleEndian(out + 24, header.sampleRate, 4);
    byte_order::storeLittleEndian(out + 28, header.byteRate, 4);
    byte_order::storeLittleEndian(out + 32, header.blockAlign, 2);
    byte_order::storeLittleEndian(out + 34, header.bitsPerSample, 2);
    std::memcpy(out + 36, header.data, 4);
    byte_order::storeLittleEndian(out + 40, header.dataLength, 4);
}

bool writeWavHeader(FILE* output, uint32_t sampleRate, uint64_t dataBytes) {
    wav_pcm_header_s header;
    fillPcmWavHeader(header, sampleRate, dataBytes);
    uint8_t bytes[kWavHeaderBytes];
    serialiseWavHeader(header, bytes);
    return std::fwrite(bytes, 1, sizeof bytes, output) == sizeof bytes;
}

} // namespace

// With wav set, a zero-filled header is written first to reserve 44 bytes. Once the rate and PCM
// length are known, it is rewritten at the starting position and the file is left at its end. An
// output whose position cannot be read (ftell < 0) fails at that step.
int DecodeMP3File(FILE* input, FILE* output, bool wav, char* message, size_t messageSize,
                  mp3_progress_fn progress) {
    Report report(message, messageSize);
    const long start = std::ftell(output);
    if (wav && !writeWavHeader(output, 0, 0)) {
        report.Say("PCM write error (%s).\n", std::strerror(errno));
        return kMp3WriteFailed;
    }
    FileSource source(input);
    FileSink sink(output);
    // The header is rewritten even after a failed decode and describes the PCM that was written.
    const DecodeResult result = WholeFileDecoder(source, sink, report, progress).Run();
    if (wav) {
        const long end = std::ftell(output);
        if (start < 0 || std::fseek(output, start, SEEK_SET) != 0 ||
            !writeWavHeader(output, result.sampleRate, result.pcmBytes) ||
            std::fseek(output, end, SEEK_SET) != 0) {
            report.Say("PCM write error (%s).\n", std::strerror(errno));
            return kMp3WriteFailed;
        }
    }
    return result.status;
}

int DecodeMP3File(const uint8_t* input, size_t inputSize, uint8_t** output, size_t* outputSize,
                  wav_pcm_header_s* wavHeader, char* message, size_t messageSize,
                  mp3_progress_fn progress) {
    Report report(message, messageSize);
    MemorySource source(input, inputSize);
    MemorySink sink;
    const DecodeResult result = WholeFileDecoder(source, sink, report, progress).Run();
    *output = sink.Release(outputSize);
    // The block is handed over whatever the status, and the header describes the bytes that were
    // actually produced.
    if (wavHeader != nullptr)
        fillPcmWavHeader(*wavHeader, result.sampleRate, *outputSize);
    return result.status;
}

int DecodeMP3File(const uint8_t* input, size_t inputSize, uint8_t** output, size_t* outputSize,
                  bool fillWavHeader, wav_pcm_header_s& wavHeader, char* message,
                  size_t messageSize, mp3_progress_fn progress) {
    // Passes a null header pointer when no header is wanted.
    return DecodeMP3File(input, inputSize, output, outputSize, fillWavHeader ? &wavHeader : nullptr,
                         message, messageSize, progress);
}
