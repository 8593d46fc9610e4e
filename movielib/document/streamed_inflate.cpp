// Inflates a compressed movie body on a worker thread while the reader parses what is ready.

#include "streamed_inflate.h"

#include "CSWFInput.h"
#include "records/byte_order.h"
#include "records/tag_codes.h"
#include "zlib_body.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace movie_inflate {

namespace {

// Output handed to the reader at a time: large enough that the hand-over costs nothing beside
// inflating it, small enough that the reader starts early and waits little at the end.
constexpr uint64_t kChunkBytes = uint64_t(1) << 17;

constexpr uint64_t kShortHeaderBytes = 2;
constexpr uint64_t kLongHeaderBytes = 6;

uint64_t pageRounded(uint64_t bytes) {
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

// The end of the record at `at`, from as much of its header as the stream has produced.
uint64_t recordEnd(StreamedInflate& stream, uint64_t at) {
    const uint8_t* record = stream.Body() + at;
    if (stream.WaitFor(at + kShortHeaderBytes) < at + kShortHeaderBytes)
        return at + kShortHeaderBytes;
    const uint32_t header = byte_order::loadLittleEndian(record, 2);
    const uint32_t shortLength = header & 0x3F;
    if (shortLength != tag_header::kLongLengthMark)
        return at + kShortHeaderBytes + shortLength;
    if (stream.WaitFor(at + kLongHeaderBytes) < at + kLongHeaderBytes)
        return at + kLongHeaderBytes;
    return at + kLongHeaderBytes + byte_order::loadLittleEndian(record + kShortHeaderBytes, 4);
}

void moveEnd(CSWFInput& reader, uint8_t* end) {
    uint8_t* const cursor = reader.GetInputBufferCurPtr();
    reader.SetInputBufferPtr(reader.GetInputBufferStartPtr(), end);
    reader.SetInputBufferCurPtr(cursor);
}

} // namespace

std::unique_ptr<StreamedInflate> StreamedInflate::Start(const uint8_t* src, uint64_t srcLength,
                                                        uint64_t capacity) {
    if (srcLength > UINT32_MAX)
        return nullptr;
    // Reserved, not committed: pages take memory only once the stream writes them, so a
    // header declaring gigabytes costs address space alone.
    const uint64_t mapped = pageRounded(capacity + 1);
    void* room = mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED)
        return nullptr;
    madvise(room, mapped, MADV_HUGEPAGE);
    std::unique_ptr<StreamedInflate> stream(
        new StreamedInflate(src, srcLength, static_cast<uint8_t*>(room), capacity, mapped));
    try {
        stream->worker_ = std::thread(&StreamedInflate::Run, stream.get());
    } catch (const std::system_error&) {
        // No thread to spare: inflate here, the reader then finds the whole body ready.
        stream->Run();
    }
    return stream;
}

StreamedInflate::StreamedInflate(const uint8_t* src, uint64_t srcLength, uint8_t* body,
                                 uint64_t capacity, uint64_t mapped)
    : src_(src), srcLength_(srcLength), body_(body), capacity_(capacity), mapped_(mapped) {}

StreamedInflate::~StreamedInflate() {
    stopRequested_.store(true, std::memory_order_relaxed);
    if (worker_.joinable())
        worker_.join();
    munmap(body_, mapped_);
}

uint64_t StreamedInflate::WaitFor(uint64_t bytes) {
    if (produced_.load(std::memory_order_acquire) < bytes &&
        !ended_.load(std::memory_order_acquire)) {
        std::unique_lock<std::mutex> lock(mutex_);
        progress_.wait(lock, [&] {
            return produced_.load(std::memory_order_relaxed) >= bytes ||
                   ended_.load(std::memory_order_relaxed);
        });
    }
    return produced_.load(std::memory_order_acquire);
}

uint64_t StreamedInflate::Finish() {
    return WaitFor(UINT64_MAX);
}

// The body ends where the stream ends, fails, runs out of input or fills the capacity.
void StreamedInflate::Run() {
    z_stream stream;
    uint64_t produced = 0;
    if (BeginBody(stream, src_, srcLength_)) {
        while (produced < capacity_ && !stopRequested_.load(std::memory_order_relaxed)) {
            stream.next_out = body_ + produced;
            stream.avail_out = static_cast<uInt>(std::min(kChunkBytes, capacity_ - produced));
            const int status = inflate(&stream, Z_NO_FLUSH);
            produced = stream.total_out;
            if (status == Z_MEM_ERROR)
                outOfMemory_.store(true, std::memory_order_release);
            if (status != Z_OK)
                break;
            Publish(produced, false);
        }
        inflateEnd(&stream);
    }
    Publish(produced, true);
}

void StreamedInflate::Publish(uint64_t produced, bool ended) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        produced_.store(produced, std::memory_order_release);
        if (ended)
            ended_.store(true, std::memory_order_release);
    }
    progress_.notify_all();
}

void ExtendOverNextRecord(CSWFInput& reader, StreamedInflate& stream) {
    const uint64_t at = static_cast<uint64_t>(reader.GetInputBufferCurPtr() - stream.Body());
    moveEnd(reader, stream.Body() + stream.WaitFor(recordEnd(stream, at)));
}

void ExtendOverWholeBody(CSWFInput& reader, StreamedInflate& stream) {
    moveEnd(reader, stream.Body() + stream.Finish());
}

} // namespace movie_inflate
