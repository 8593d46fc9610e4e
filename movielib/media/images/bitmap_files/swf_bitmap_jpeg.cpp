// JPEG files for bitmap characters: the segment scanner, the marker-by-marker copy that keeps
// only the frame, the tables and the scan, and the DefineBitsJPEG2 and DefineBitsJPEG3
// characters with their zlib-compressed alpha plane.
#include "CSWFBitmap.h"
#include "media/images/image_limits.h"
#include "records/byte_order.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

enum class SegmentKind { Frame, Table, Skipped, Refused, StartOfScan };

// Players decode baseline and extended-sequential Huffman JPEG only: every other frame kind
// (progressive, lossless, hierarchical, arithmetic coding with its DAC tables) is refused, as is
// an end of image before the scan.
SegmentKind classifyMarker(int marker) {
    switch (marker) {
    case 0xC0:
    case 0xC1:
        return SegmentKind::Frame;
    case 0xC4:
    case 0xDB:
    case 0xDD:
        return SegmentKind::Table;
    case 0xDA:
        return SegmentKind::StartOfScan;
    case 0xC2:
    case 0xC3:
    case 0xC5:
    case 0xC6:
    case 0xC7:
    case 0xC9:
    case 0xCA:
    case 0xCB:
    case 0xCC:
    case 0xCD:
    case 0xCE:
    case 0xCF:
    case 0xD9:
        return SegmentKind::Refused;
    default:
        return SegmentKind::Skipped;
    }
}

// A JPEG file read from its current position; no skip leaves the file. The position is counted
// here and the length taken once, so that walking the segments costs no seeks to measure them.
class FileSource {
public:
    explicit FileSource(FILE* file) : file_(file) {
        const long position = std::ftell(file);
        const int64_t length = lengthOf(file);
        if (position >= 0 && length >= position) {
            position_ = uint64_t(position);
            length_ = uint64_t(length);
        }
    }
    int byte() {
        const int c = position_ < length_ ? std::getc(file_) : EOF;
        position_ += c != EOF;
        return c;
    }
    bool read(uint8_t* dst, uint64_t n) {
        if (n > remaining() || std::fread(dst, 1, size_t(n), file_) != n)
            return false;
        position_ += n;
        return true;
    }
    uint64_t remaining() const { return length_ - position_; }
    // Short segments are read past: a seek would drop the stream's buffer and read it again.
    bool skip(uint64_t n) {
        uint8_t scratch[kShortSkip];
        if (n <= kShortSkip)
            return read(scratch, n);
        if (n > remaining() || std::fseek(file_, long(n), SEEK_CUR) != 0)
            return false;
        position_ += n;
        return true;
    }

private:
    static constexpr uint64_t kShortSkip = 1024;

    // A stream without a descriptor (fmemopen) is measured by seeking to its end.
    static int64_t lengthOf(FILE* file) {
        struct stat status;
        const int descriptor = fileno(file);
        if (descriptor >= 0 && fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode))
            return int64_t(status.st_size);
        return CSWFInput::GetFileLength(file);
    }

    FILE* file_;
    uint64_t position_ = 0;
    uint64_t length_ = 0;
};

// The JPEG file from its first byte.
FileSource fromStart(FILE* file) {
    if (std::ftell(file) != 0)
        std::fseek(file, 0, SEEK_SET);
    return FileSource(file);
}

class MemorySource {
public:
    MemorySource(const uint8_t* data, uint64_t length) : p_(data), end_(data + length) {}
    int byte() { return p_ < end_ ? *p_++ : -1; }
    bool read(uint8_t* dst, uint64_t n) {
        if (n > remaining())
            return false;
        std::memcpy(dst, p_, size_t(n));
        p_ += n;
        return true;
    }
    uint64_t remaining() const { return uint64_t(end_ - p_); }
    bool skip(uint64_t n) {
        if (n > remaining())
            return false;
        p_ += n;
        return true;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

// A segment's big-endian length, which counts its own two bytes: 0 when it is below 2 or cut off.
template <class Source> unsigned readSegmentLength(Source& in) {
    const int high = in.byte();
    const int low = in.byte();
    if (high < 0 || low < 0)
        return 0;
    const unsigned length = unsigned(high) << 8 | unsigned(low);
    return length < 2 ? 0 : length;
}

template <class Source> bool readSegmentContent(Source& in, std::vector<uint8_t>& content) {
    const unsigned length = readSegmentLength(in);
    if (length == 0)
        return false;
    content.resize(length - 2);
    return in.read(content.data(), content.size());
}

struct FrameSize {
    uint32_t width = 0;
    uint32_t height = 0;
    bool seen = false;
};

// Frame header: precision, then the height and the width, big-endian. A frame of more pixels
// than the library's decoders take would make a character nothing can decode again.
bool readFrameSize(const std::vector<uint8_t>& content, FrameSize& frame) {
    if (content.size() < 5)
        return false;
    frame.height = byte_order::loadBigEndian(&content[1], 2);
    frame.width = byte_order::loadBigEndian(&content[3], 2);
    frame.seen = true;
    return frame.width > 0 && frame.height > 0 &&
           uint64_t{frame.width} * frame.height <= halvane::images::kMaxImagePixels;
}

// Walks the segments up to the start of scan, handing each frame and table segment's content to
// keep; the source then stands just after the start-of-scan marker. False when the data is
// refused: no start of image, a malformed segment start, a refused frame kind, no frame header
// before the scan, or the end of the data first. Fill bytes (0xFF) before a marker are allowed.
template <class Source, class Keep> bool walkToScan(Source& in, FrameSize& frame, Keep&& keep) {
    if (in.byte() != 0xFF || in.byte() != 0xD8)
        return false;
    std::vector<uint8_t> content;
    for (;;) {
        if (in.byte() != 0xFF)
            return false;
        int marker = in.byte();
        while (marker == 0xFF)
            marker = in.byte();
        const SegmentKind kind = classifyMarker(marker);
        if (marker < 0 || kind == SegmentKind::Refused)
            return false;
        if (kind == SegmentKind::StartOfScan)
            return frame.seen;
        if (kind == SegmentKind::Skipped) {
            const unsigned length = readSegmentLength(in);
            if (length == 0 || !in.skip(length - 2))
                return false;
            continue;
        }
        if (!readSegmentContent(in, content))
            return false;
        if (kind == SegmentKind::Frame && !readFrameSize(content, frame))
            return false;
        if (!keep(uint8_t(marker), content))
            return false;
    }
}

// 0xFF, the marker and the big-endian length of a segment of this much content.
std::array<uint8_t, 4> segmentHead(uint8_t marker, size_t contentSize) {
    const size_t length = contentSize + 2;
    return {0xFF, marker, uint8_t(length >> 8), uint8_t(length)};
}

// The segment at the file's position, 0xFF and the marker first; false when its length is below
// 2 or the file ends inside it.
bool readWholeSegment(FILE* file, uint8_t marker, std::vector<uint8_t>& segment) {
    FileSource in(file);
    std::vector<uint8_t> content;
    if (!readSegmentContent(in, content))
        return false;
    const std::array<uint8_t, 4> head = segmentHead(marker, content.size());
    segment.assign(head.begin(), head.end());
    segment.insert(segment.end(), content.begin(), content.end());
    return true;
}

// What a JPEG file keeps before its scan data: the start of image, the frame and table segments
// and the start-of-scan marker. The scan data follows it unchanged.
struct JpegHead {
    FrameSize frame;
    std::vector<uint8_t> bytes;
    uint64_t scanBytes = 0; // from just after the start-of-scan marker to the end of the data
    uint64_t length() const { return bytes.size() + scanBytes; }
};

// Walks the data up to its scan, which the source then stands at. False when it is refused or
// its copy would not fit the 32-bit lengths of the character.
template <class Source> bool readJpegHead(Source& in, JpegHead& head) {
    head.bytes = {0xFF, 0xD8};
    const bool accepted =
        walkToScan(in, head.frame, [&](uint8_t marker, const std::vector<uint8_t>& content) {
            const std::array<uint8_t, 4> segment = segmentHead(marker, content.size());
            head.bytes.insert(head.bytes.end(), segment.begin(), segment.end());
            head.bytes.insert(head.bytes.end(), content.begin(), content.end());
            return true;
        });
    if (!accepted)
        return false;
    head.bytes.insert(head.bytes.end(), {0xFF, 0xDA});
    head.scanBytes = in.remaining();
    return head.length() <= std::numeric_limits<uint32_t>::max();
}

// The copy: the head, then the scan data read from the file; dst holds head.length() bytes.
bool copyJpeg(FileSource& in, const JpegHead& head, uint8_t* dst) {
    std::memcpy(dst, head.bytes.data(), head.bytes.size());
    return in.read(dst + head.bytes.size(), head.scanBytes);
}

template <class Source> jpegInfo* scanJpeg(Source& in) {
    JpegHead head;
    if (!readJpegHead(in, head))
        return nullptr;
    auto* info = static_cast<jpegInfo*>(std::malloc(sizeof(jpegInfo)));
    if (info)
        *info = {head.frame.width, head.frame.height, uint32_t(head.length())};
    return info;
}

// Deflates count alpha samples (all 255 when alpha is null) as one zlib stream behind the JPEG
// part of the record's data block, growing the block as the stream needs. On failure the record
// keeps its JPEG part and its old data length.
bool deflateAlphaBehindJpeg(SWFJpegWithAlpha_s* rec, const uint8_t* alpha, uint64_t count) {
    static const std::array<uint8_t, 1 << 16> kOpaque = [] {
        std::array<uint8_t, 1 << 16> samples;
        samples.fill(0xFF);
        return samples;
    }();
    constexpr uint64_t kMaxStep = uint64_t{1} << 30; // zlib counts in 32-bit unsigned values
    z_stream stream{};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;
    const uint64_t jpegLength = rec->jpegLength;
    // A caller's plane may be noise: room for zlib's worst case. The opaque plane shrinks to a
    // few bytes per 1000 samples; the block grows should it not.
    uint64_t capacity =
        jpegLength + (alpha ? deflateBound(&stream, uLong(count)) : count / 256 + 4096);
    uint64_t produced = jpegLength;
    uint64_t fed = 0;
    int status = Z_OK;
    auto* block = static_cast<uint8_t*>(std::realloc(rec->data, size_t(capacity)));
    while (block) {
        rec->data = block;
        if (stream.avail_in == 0 && fed < count) {
            const uint64_t step =
                std::min<uint64_t>(count - fed, alpha ? kMaxStep : kOpaque.size());
            stream.next_in = const_cast<Bytef*>(alpha ? alpha + fed : kOpaque.data());
            stream.avail_in = uInt(step);
            fed += step;
        }
        stream.next_out = block + produced;
        stream.avail_out = uInt(std::min(capacity - produced, kMaxStep));
        const uInt room = stream.avail_out;
        status = deflate(&stream, fed == count ? Z_FINISH : Z_NO_FLUSH);
        produced += room - stream.avail_out;
        if (status == Z_STREAM_END || (status != Z_OK && status != Z_BUF_ERROR))
            break;
        if (produced == capacity) {
            capacity *= 2;
            block = static_cast<uint8_t*>(std::realloc(rec->data, size_t(capacity)));
        }
    }
    deflateEnd(&stream);
    if (status != Z_STREAM_END || produced > std::numeric_limits<uint32_t>::max())
        return false;
    if (auto* fitted = static_cast<uint8_t*>(std::realloc(rec->data, size_t(produced))))
        rec->data = fitted;
    rec->dataLength = uint32_t(produced);
    return true;
}

template <class Record>
Record* allocJpegRecord(int tagCode, uint16_t id, FILE* file, const FrameSize& frame) {
    auto* rec = static_cast<Record*>(std::calloc(1, sizeof(Record)));
    if (!rec)
        return nullptr;
    rec->tagCode = tagCode;
    rec->characterId = id;
    rec->bounds = {0, 0, int32_t(frame.width), int32_t(frame.height)};
    rec->file = file;
    return rec;
}

} // namespace

jpegInfo* CSWFBitmap::ScanJpegFile(FILE* file) {
    if (!file)
        return nullptr;
    FileSource in = fromStart(file);
    return scanJpeg(in);
}

jpegInfo* CSWFBitmap::ScanJpegBuffer(uint8_t* data, int length) {
    if (!data || length <= 0)
        return nullptr;
    MemorySource in(data, uint64_t(length));
    return scanJpeg(in);
}

int CSWFBitmap::SkipJpegBlock(FILE* file) {
    FileSource in(file);
    const unsigned length = readSegmentLength(in);
    return length != 0 && in.skip(length - 2) ? int(length) : 0;
}

int CSWFBitmap::SkipJpegBuffer(uint8_t*& p) {
    const unsigned length = byte_order::loadBigEndian(p, 2);
    if (length < 2)
        return 0;
    p += length;
    return int(length);
}

uint8_t* CSWFBitmap::DumpJpegBlock(uint8_t marker, FILE* file, CSWFOutput* out) {
    std::vector<uint8_t> segment;
    if (!readWholeSegment(file, marker, segment))
        return nullptr;
    out->WriteBuffer(segment.data(), int(segment.size()));
    return out->GetBuffer() + out->GetBufferSize();
}

uint8_t* CSWFBitmap::DumpJpegBlock(uint8_t marker, FILE* file, uint8_t* p) {
    std::vector<uint8_t> segment;
    if (!readWholeSegment(file, marker, segment))
        return nullptr;
    return WriteBuffer(p, segment.data(), int(segment.size()));
}

int CSWFBitmap::GetJpegData(FILE* file, uint8_t* buffer) {
    FileSource in = fromStart(file);
    JpegHead head;
    return readJpegHead(in, head) && copyJpeg(in, head, buffer) ? 1 : 0;
}

int CSWFBitmap::GetJpegData(FILE* file, CSWFOutput* out) {
    std::vector<unsigned char>* bytes = out->getOutputBufferPtr();
    bytes->clear();
    FileSource in = fromStart(file);
    JpegHead head;
    if (!readJpegHead(in, head))
        return 0;
    bytes->resize(head.length());
    if (copyJpeg(in, head, bytes->data()))
        return 1;
    bytes->clear();
    return 0;
}

SWFJpegBitmap_s* CSWFBitmap::GetJpegImageHeader(FILE* file, uint16_t id) {
    FileSource in = fromStart(file);
    JpegHead head;
    if (!readJpegHead(in, head))
        return nullptr;
    auto* rec = allocJpegRecord<SWFJpegBitmap_s>(kSwfTagDefineBitsJPEG2, id, file, head.frame);
    if (rec)
        rec->jpegLength = uint32_t(head.length());
    return rec;
}

SWFCharacter_s* CSWFBitmap::AllocSWFJpegBitmap(uint16_t id, FILE* file, int* w, int* h, uint8_t) {
    FileSource in = fromStart(file);
    JpegHead head;
    if (!readJpegHead(in, head))
        return nullptr;
    auto* rec = allocJpegRecord<SWFJpegBitmap_s>(kSwfTagDefineBitsJPEG2, id, file, head.frame);
    if (!rec)
        return nullptr;
    rec->jpegLength = uint32_t(head.length());
    rec->jpegData = static_cast<uint8_t*>(std::malloc(rec->jpegLength));
    if (!rec->jpegData || !copyJpeg(in, head, rec->jpegData)) {
        std::free(rec->jpegData);
        std::free(rec);
        return nullptr;
    }
    *w = rec->bounds.xmax;
    *h = rec->bounds.ymax;
    return rec;
}

SWFCharacter_s* CSWFBitmap::AllocSWFJpegWithAlpha(uint16_t id, FILE* file, uint8_t* alpha,
                                                  int alphaLength, int* w, int* h,
                                                  uint8_t loadData) {
    FileSource in = fromStart(file);
    JpegHead head;
    if (!readJpegHead(in, head))
        return nullptr;
    auto* rec = allocJpegRecord<SWFJpegWithAlpha_s>(kSwfTagDefineBitsJPEG3, id, file, head.frame);
    if (!rec)
        return nullptr;
    const uint32_t length = uint32_t(head.length());
    rec->width = rec->bounds.xmax;
    rec->height = rec->bounds.ymax;
    rec->jpegLength = length;
    rec->alphaOffset = length;
    rec->dataLength = length;
    const uint64_t samples = uint64_t(rec->width) * uint64_t(rec->height);
    if (loadData) {
        rec->data = static_cast<uint8_t*>(std::malloc(length));
        const bool given = alpha && alphaLength > 0 && uint64_t(alphaLength) >= samples;
        if (!rec->data || !copyJpeg(in, head, rec->data) ||
            !deflateAlphaBehindJpeg(rec, given ? alpha : nullptr, samples)) {
            std::free(rec->data);
            std::free(rec);
            return nullptr;
        }
    }
    *w = rec->width;
    *h = rec->height;
    return rec;
}

uint8_t CSWFBitmap::AddAlpha(SWFJpegWithAlpha_s* rec, uint8_t* alpha, int count) {
    if (!rec || !rec->data || !alpha || count <= 0 ||
        uint64_t(count) != uint64_t(rec->width) * uint64_t(rec->height))
        return 0;
    return deflateAlphaBehindJpeg(rec, alpha, uint64_t(count)) ? 1 : 0;
}

uint8_t CSWFBitmap::AddAlpha(uint8_t* alpha, int count) {
    if (!m_character || m_imageType != 3 || m_character->tagCode != kSwfTagDefineBitsJPEG3)
        return 0;
    return AddAlpha(static_cast<SWFJpegWithAlpha_s*>(m_character), alpha, count);
}
