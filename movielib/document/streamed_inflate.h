#pragma once

// A compressed movie body inflated on a thread of its own while the document reads its tags,
// so that opening a large compressed movie takes about as long as inflating it. The body lives
// in one mapping reserved for the whole capacity at once: its address never changes while the
// reader works in it, and only the pages the stream fills take memory. The bytes after what
// the stream produced are zero, one of them at least.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class CSWFInput;

namespace movie_inflate {

class StreamedInflate {
public:
    // Starts inflating srcLength bytes of a zlib stream into at most capacity bytes. The source
    // must outlive the object. Null when the room cannot be reserved or zlib cannot start.
    static std::unique_ptr<StreamedInflate> Start(const uint8_t* src, uint64_t srcLength,
                                                  uint64_t capacity);
    ~StreamedInflate();

    StreamedInflate(const StreamedInflate&) = delete;
    StreamedInflate& operator=(const StreamedInflate&) = delete;

    uint8_t* Body() const { return body_; }
    // The bytes produced once at least `bytes` are there or the stream has ended.
    uint64_t WaitFor(uint64_t bytes);
    // The bytes produced once the stream has ended.
    uint64_t Finish();
    // Whether zlib ran out of memory, so that the body ends before the stream does. Meaningful
    // once the stream has ended.
    bool OutOfMemory() const { return outOfMemory_.load(std::memory_order_acquire); }

private:
    StreamedInflate(const uint8_t* src, uint64_t srcLength, uint8_t* body, uint64_t capacity,
                    uint64_t mapped);
    void Run();
    void Publish(uint64_t produced, bool ended);

    const uint8_t* src_;
    uint64_t srcLength_;
    uint8_t* body_;
    uint64_t capacity_;
    uint64_t mapped_;
    std::atomic<uint64_t> produced_{0};
    std::atomic<bool> ended_{false};
    std::atomic<bool> outOfMemory_{false};
    std::atomic<bool> stopRequested_{false};
    std::mutex mutex_;
    std::condition_variable progress_;
    std::thread worker_;
};

// Moves the reader's end over the next tag record once the stream has produced all of it (or
// has ended), leaving its cursor where it is. The reader works in the stream's body.
void ExtendOverNextRecord(CSWFInput& reader, StreamedInflate& stream);

// Moves the reader's end over everything the stream produces.
void ExtendOverWholeBody(CSWFInput& reader, StreamedInflate& stream);

} // namespace movie_inflate
