// JPEG files for bitmap characters: the segment scanner, the marker-by-marker copy that keeps
// only the frame, the tables and the scan, and the DefineBitsJPEG2 and DefineBitsJPEG3
// characters with their zlib-compressed alpha plane.
#include "CSWFBitmap.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Skipped segments are stepped over and left out of the copy. Refused ones end the walk with a
// failure.
enum class SegmentKind { Frame, Table, Skipped, Refused, StartOfScan };

// Players decode baseline and extended-sequential Huffman JPEG only: every other frame kind
// (progressive, lossless, hierarchical, arithmetic coding with its DAC tables) is refused, as is
// an end of image before the scan.
SegmentKind classifyMarker(int marker) {
    // 0xC0 and 0xC1 are the baseline and extended-sequential frame headers. 0xC4, 0xDB and 0xDD
    // are the Huffman tables, the quantisation tables and the restart interval. 0xDA is the start
    // of scan and 0xD9 the end of image. APPn and COM segments fall to the default case.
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

// A JPEG file read from its current position; no skip leaves the file.
class FileSource {
public:
    // The length is measured once, and the file's position is put back afterwards. If ftell fails,
    // the length stays 0, so remaining() is 0 and every skip fails.
    explicit FileSource(FILE* file) : file_(file) {
        const long position = std::ftell(file);
        if (position >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
            const long end = std::ftell(file);
            length_ = end < 0 ? 0 : uint64_t(end);
            std::fseek(file, position, SEEK_SET);
        }
    }
    // At the end this returns EOF, a negative value, which walkToScan treats as a missing marker.
    int byte() { return std::getc(file_); }
    bool read(uint8_t* dst, uint64_t n) { return std::fread(dst, 1, size_t(n), file_) == n; }
    uint64_t remaining() const {
        const long position = std::ftell(file_);
        return position < 0 || uint64_t(position) > length_ ? 0 : length_ - uint64_t(position);
    }
    // A skip is bounded by remaining(), so the seek never goes past the measured end.
    bool skip(uint64_t n) { return n <= remaining() && std::fseek(file_, long(n), SEEK_CUR) == 0; }

private:
    FILE* file_;
    uint64_t length_ = 0;
};

// The JPEG file from its first byte.
FileSource fromStart(FILE* file) {
    // The scan and the copy both expect the start-of-image marker at offset 0.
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
    // The same vector is reused for every segment of a walk and is resized to each one.
    content.resize(length - 2);
    return in.read(content.data(), content.size());
}

struct FrameSize {
    uint32_t width = 0;
    uint32_t height = 0;
    bool seen = false;
};

// Frame header: precision, then the height and the width, big-endian.
bool readFrameSize(const std::vector<uint8_t>& content, FrameSize& frame) {
    // content[0] is the sample precision. A zero width or height is refused.
    if (content.size() < 5)
        return false;
    frame.height = uint32_t(content[1]) << 8 | content[2];
    frame.width = uint32_t(content[3]) << 8 | content[4];
    frame.seen = true;
    return frame.width > 0 && frame.height > 0;
}

// Walks the segments up to the start of scan, handing each frame and table segment's content to
// keep; the source then stands just after the start-of-scan marker. False when the data is
// refused: no start of image, a malformed segment start, a refused frame kind, no frame header
// before the scan, or the end of the data first. Fill bytes (0xFF) before a marker are allowed.
template <class Source, class Keep> bool walkToScan(Source& in, FrameSize& frame, Keep&& keep) {
    // A second frame header overwrites the sizes taken from the first one.
    if (in.byte() != 0xFF || in.byte() != 0xD8)
        return false;
    std::vector<uint8_t> content;
    for (;;) {
        if (in.byte() != 0xFF)
            return false;
        // Any run of 0xFF fill bytes is stepped over to reach the marker.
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

constexpr uint64_t kStartOfImageSize = 2;
constexpr uint64_t kStartOfScanMarkerSize = 2;
constexpr uint64_t kSegmentHeadSize = 4; // 0xFF, marker, length

template <class Source> jpegInfo* scanJpeg(Source& in) {
    FrameSize frame;
    // The kept count is exactly what copyJpegFile writes: 2 bytes for the start of image, each
    // kept segment with its 4-byte head, 2 bytes for the start-of-scan marker, then every byte
    // after it (scan header, entropy data and anything that follows). For example, a quantisation
    // segment of length 67 adds 69.
    uint64_t kept = kStartOfImageSize;
    const bool accepted = walkToScan(in, frame, [&](uint8_t, const std::vector<uint8_t>& content) {
        kept += content.size() + kSegmentHeadSize;
        return true;
    });
    if (!accepted)
        return nullptr;
    const uint64_t length = kept + kStartOfScanMarkerSize + in.remaining();
    // The length must fit the 32-bit field of jpegInfo.
    if (length > std::numeric_limits<uint32_t>::max())
        return nullptr;
    // The caller frees the result with free.
    auto* info = static_cast<jpegInfo*>(std::malloc(sizeof(jpegInfo)));
    if (!info)
        return nullptr;
    *info = {frame.width, frame.height, uint32_t(length)};
    return info;
}

// The copy into a buffer of `capacity` bytes; 0, or the bytes written.
uint64_t copyJpegFile(FILE* file, uint8_t* buffer, uint64_t capacity) {
    FileSource in = fromStart(file);
    FrameSize frame;
    uint64_t written = 0;
    auto put = [&](const uint8_t* bytes, uint64_t n) {
        if (n > capacity - written)
            return false;
        std::memcpy(buffer + written, bytes, size_t(n));
        written += n;
        return true;
    };
    const uint8_t startOfImage[] = {0xFF, 0xD8};
    if (!put(startOfImage, sizeof startOfImage))
        return 0;
    const bool accepted =
        walkToScan(in, frame, [&](uint8_t marker, const std::vector<uint8_t>& content) {
            // The length fits 16 bits because the content came from a segment with a 16-bit
            // length.
            const uint64_t length = content.size() + 2;
            const uint8_t head[] = {0xFF, marker, uint8_t(length >> 8), uint8_t(length)};
            return put(head, sizeof head) && put(content.data(), content.size());
        });
    const uint8_t startOfScan[] = {0xFF, 0xDA};
    if (!accepted || !put(startOfScan, sizeof startOfScan))
        return 0;
    const uint64_t rest = in.remaining();
    if (rest > capacity - written || !in.read(buffer + written, rest))
        return 0;
    return written + rest;
}

// Deflates count alpha samples (all 255 when alpha is null) as one zlib stream behind the JPEG
// part of the record's data block, growing the block as the stream needs. On failure the record
// keeps its JPEG part and its old data length.
bool deflateAlphaBehindJpeg(SWFJpegWithAlpha_s* rec, const uint8_t* alpha, uint64_t count) {
    // When there is no plane, this 64 KiB of 255 is fed again and again, so no buffer of count
    // bytes is needed.
    static const std::array<uint8_t, 1 << 16> kOpaque = [] {
        std::array<uint8_t, 1 << 16> samples;
        samples.fill(0xFF);
        return samples;
    }();
    // Each step is capped so that avail_in and avail_out stay below 2^32.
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
    // If realloc fails, rec->data keeps its old block. The loop then ends with a status other than
    // Z_STREAM_END, and the function returns false.
    auto* block = static_cast<uint8_t*>(std::realloc(rec->data, size_t(capacity)));
    while (block) {
        rec->data = block;
        // A new step is fed only after zlib has used up the last one. Z_FINISH is passed once
        // every sample has been handed over.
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
        // When the output is full, the block doubles, and deflate is called again with fresh room.
        if (produced == capacity) {
            capacity *= 2;
            block = static_cast<uint8_t*>(std::realloc(rec->data, size_t(capacity)));
        }
    }
    deflateEnd(&stream);
    // The limit is UINT32_MAX because dataLength is 32-bit.
    if (status != Z_STREAM_END || produced > std::numeric_limits<uint32_t>::max())
        return false;
    // If the shrinking realloc fails, the larger block is kept.
    if (auto* fitted = static_cast<uint8_t*>(std::realloc(rec->data, size_t(produced))))
        rec->data = fitted;
    rec->dataLength = uint32_t(produced);
    return true;
}

template <class Record> Record* allocJpegRecord(int tagCode, uint16_t id, const jpegInfo& info) {
    // calloc leaves every other field zero, including the data pointers.
    auto* rec = static_cast<Record*>(std::calloc(1, sizeof(Record)));
    if (!rec)
        return nullptr;
    rec->tagCode = tagCode;
    rec->characterId = id;
    rec->bounds = {0, 0, int32_t(info.width), int32_t(info.height)};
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

// The file must stand just after a marker. The result is the segment length, counting its own two
// bytes, or 0 when the length is bad or the skip would pass the end.
int CSWFBitmap::SkipJpegBlock(FILE* file) {
    FileSource in(file);
    const unsigned length = readSegmentLength(in);
    return length != 0 && in.skip(length - 2) ? int(length) : 0;
}

// p must point at a segment's two length bytes. For example, 0x00 0x10 moves p forward 16 bytes.
int CSWFBitmap::SkipJpegBuffer(uint8_t*& p) {
    const unsigned length = unsigned(p[0]) << 8 | p[1];
    if (length < 2)
        return 0;
    p += length;
    return int(length);
}

// One segment is read from the file's current position and written with its marker head. The
// result points just past the end of out's buffer.
uint8_t* CSWFBitmap::DumpJpegBlock(uint8_t marker, FILE* file, CSWFOutput* out) {
    FileSource in(file);
    std::vector<uint8_t> content;
    if (!readSegmentContent(in, content))
        return nullptr;
    const unsigned length = unsigned(content.size()) + 2;
    const uint8_t head[] = {0xFF, marker, uint8_t(length >> 8), uint8_t(length)};
    out->WriteBuffer(head, sizeof head);
    out->WriteBuffer(content.data(), int(content.size()));
    return out->GetBuffer() + out->GetBufferSize();
}

// The result is the position just after the content, as WriteBuffer returns it.
uint8_t* CSWFBitmap::DumpJpegBlock(uint8_t marker, FILE* file, uint8_t* p) {
    FileSource in(file);
    std::vector<uint8_t> content;
    if (!readSegmentContent(in, content))
        return nullptr;
    const unsigned length = unsigned(content.size()) + 2;
    const uint8_t head[] = {0xFF, marker, uint8_t(length >> 8), uint8_t(length)};
    p = WriteBuffer(p, head, sizeof head);
    return WriteBuffer(p, content.data(), int(content.size()));
}

// buffer must hold at least the scanned length. The result is 1 only when the copy writes exactly
// that many bytes.
int CSWFBitmap::GetJpegData(FILE* file, uint8_t* buffer) {
    jpegInfo* info = ScanJpegFile(file);
    if (!info)
        return 0;
    const uint64_t length = info->length;
    std::free(info);
    return copyJpegFile(file, buffer, length) == length ? 1 : 0;
}

int CSWFBitmap::GetJpegData(FILE* file, CSWFOutput* out) {
    out->ResetBuffer();
    jpegInfo* info = ScanJpegFile(file);
    if (!info)
        return 0;
    std::vector<unsigned char>* bytes = out->getOutputBufferPtr();
    // The vector is sized to the scanned length, and the copy must fill it exactly. Otherwise the
    // buffer is reset.
    bytes->resize(info->length);
    const uint64_t copied = copyJpegFile(file, bytes->data(), bytes->size());
    std::free(info);
    if (copied == bytes->size())
        return 1;
    out->ResetBuffer();
    return 0;
}

// The record keeps the file and the JPEG length. No bytes are loaded here.
SWFJpegBitmap_s* CSWFBitmap::GetJpegImageHeader(FILE* file, uint16_t id) {
    jpegInfo* info = ScanJpegFile(file);
    if (!info)
        return nullptr;
    auto* rec = allocJpegRecord<SWFJpegBitmap_s>(kSwfTagDefineBitsJPEG2, id, *info);
    if (rec) {
        rec->file = file;
        rec->jpegLength = info->length;
    }
    std::free(info);
    return rec;
}

SWFCharacter_s* CSWFBitmap::AllocSWFJpegBitmap(uint16_t id, FILE* file, int* w, int* h, uint8_t) {
    SWFJpegBitmap_s* rec = GetJpegImageHeader(file, id);
    if (!rec)
        return nullptr;
    // The last parameter is not used. If the copy fails, both the data and the record are freed.
    rec->jpegData = static_cast<uint8_t*>(std::malloc(std::max<size_t>(rec->jpegLength, 1)));
    if (!rec->jpegData || copyJpegFile(file, rec->jpegData, rec->jpegLength) != rec->jpegLength) {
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
    jpegInfo* info = ScanJpegFile(file);
    if (!info)
        return nullptr;
    auto* rec = allocJpegRecord<SWFJpegWithAlpha_s>(kSwfTagDefineBitsJPEG3, id, *info);
    const uint32_t length = info->length;
    std::free(info);
    if (!rec)
        return nullptr;
    rec->file = file;
    rec->width = rec->bounds.xmax;
    rec->height = rec->bounds.ymax;
    rec->jpegLength = length;
    // The zlib alpha stream begins right after the JPEG bytes. Until it is added, the data length
    // is the JPEG length alone.
    rec->alphaOffset = length;
    rec->dataLength = length;
    const uint64_t samples = uint64_t(rec->width) * uint64_t(rec->height);
    // When loadData is zero, the record only describes the JPEG, and data stays null from calloc.
    if (loadData) {
        rec->data = static_cast<uint8_t*>(std::malloc(length));
        // The given plane is used only when it covers width x height samples. Otherwise every
        // sample is coded as 255.
        const bool given = alpha && alphaLength > 0 && uint64_t(alphaLength) >= samples;
        if (!rec->data || copyJpegFile(file, rec->data, length) != length ||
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
    // count must equal width x height exactly. The stream is written from jpegLength on, so it
    // replaces any alpha that was there before.
    if (!rec || !rec->data || !alpha || count <= 0 ||
        uint64_t(count) != uint64_t(rec->width) * uint64_t(rec->height))
        return 0;
    return deflateAlphaBehindJpeg(rec, alpha, uint64_t(count)) ? 1 : 0;
}

uint8_t CSWFBitmap::AddAlpha(uint8_t* alpha, int count) {
    // This acts only when the current character is a DefineBitsJPEG3 record of image type 3.
    if (!m_character || m_imageType != 3 || m_character->tagCode != kSwfTagDefineBitsJPEG3)
        return 0;
    return AddAlpha(static_cast<SWFJpegWithAlpha_s*>(m_character), alpha, count);
}
