// Movie file headers: SWF ("FWS", "CWS"), QXF ("QXF", "QXC", read-only "QXT") and the 34-byte
// "QXW" wrapper that may precede any of them; read from memory or from a FILE*, and written.

#include "CHalvane.h"

#include "exact_frame.h"
#include "records/byte_order.h"
#include "records/deflate_bound.h"
#include "streamed_inflate.h"
#include "zlib_body.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned kFixedHeaderSize = 8; // magic, version and file length
constexpr unsigned kWrapperSize = 34;
constexpr unsigned kWrapperVersionOffset = 4;
constexpr unsigned kWrapperTagOffset = 7;
constexpr unsigned kWrapperPayloadSizeOffset = 10;
constexpr unsigned kWrapperFlagOffset = 18;
constexpr uint8_t kFirstUnparsedWrapperVersion = 4;
constexpr uint8_t kUnparsedPayload = 0x02;
constexpr unsigned kDeviceBlockSize = 40;
constexpr unsigned kQXFHeaderExtra = 45;
// The frame fields at their longest: a rectangle of 31-bit values, rate and count, and the QXF
// device bytes.
constexpr uint64_t kFrameFieldsBytes = 17 + 4 + kQXFHeaderExtra;
// Compressed bodies from this size on are inflated while their tags are read; below it a
// thread of its own would cost more than it saves.
constexpr uint64_t kStreamedInflateMinimum = uint64_t(64) << 10;

bool magicIs(const uint8_t* data, const char* magic) {
    return std::memcmp(data, magic, 3) == 0;
}

struct MovieForm {
    uint8_t fileType;
    uint8_t compressed;
};

const struct {
    const char* magic;
    MovieForm form;
} kForms[] = {
    {"FWS", {kFileTypeSWF, 0}}, {"CWS", {kFileTypeSWF | kFileTypeCompressed, 1}},
    {"QXF", {kFileTypeQXF, 0}}, {"QXC", {kFileTypeQXF | kFileTypeCompressed, 1}},
    {"QXT", {kFileTypeQXT, 0}},
};

// The form of a movie by its magic; false for a magic of no known movie.
bool formOfMagic(const uint8_t* data, bool acceptQXT, MovieForm* form) {
    for (const auto& entry : kForms) {
        if (!magicIs(data, entry.magic))
            continue;
        if (!acceptQXT && entry.form.fileType == kFileTypeQXT)
            return false;
        *form = entry.form;
        return true;
    }
    return false;
}

// The magic written for a file-type byte: QXF or else SWF, plain or compressed.
const char* magicOfFileType(uint8_t fileType) {
    const bool qxf = (fileType & kFileTypeFormatMask) == kFileTypeQXF;
    const uint8_t wanted = (qxf ? kFileTypeQXF : kFileTypeSWF) | (fileType & kFileTypeCompressed);
    for (const auto& entry : kForms)
        if (entry.form.fileType == wanted)
            return entry.magic;
    return kForms[0].magic;
}

// The wrapper as it stands in the first 34 bytes.
struct Wrapper {
    uint32_t word;
    uint32_t payloadSize; // never more than the bytes that follow the wrapper
    uint8_t flag;
};

bool readWrapper(const uint8_t* data, uint64_t available, Wrapper* wrapper) {
    if (available < kWrapperSize || !magicIs(data + kWrapperTagOffset, "SWF"))
        return false;
    wrapper->word = byte_order::loadLittleEndian(data + 3, 4);
    uint64_t declared = byte_order::loadLittleEndian(data + kWrapperPayloadSizeOffset, 4);
    uint64_t following = available - kWrapperSize;
    wrapper->payloadSize = static_cast<uint32_t>(declared < following ? declared : following);
    wrapper->flag = data[kWrapperFlagOffset];
    if (data[kWrapperVersionOffset] < kFirstUnparsedWrapperVersion)
        wrapper->flag = 0;
    return true;
}

bool holdsUnparsedPayload(const Wrapper& wrapper) {
    return wrapper.flag != 0;
}

// The flag reported for a wrapper: its own, with bit 1 set when the payload is not parsed.
uint8_t reportedFlag(const Wrapper& wrapper) {
    return holdsUnparsedPayload(wrapper) ? wrapper.flag | kUnparsedPayload : wrapper.flag;
}

enum class WrapperStep { kNoWrapper, kMovie, kUnparsedPayload, kRefused };

// The wrapper step of both parses: what the first bytes hold, with the wrapper word reported
// for any wrapper that is accepted. `available` counts the bytes from `first` on; a payload
// smaller than `minimumPayload` refuses the wrapper.
WrapperStep readWrapperStep(const uint8_t* first, uint64_t available, uint32_t minimumPayload,
                            Wrapper* wrapper, unsigned char* wrapped, unsigned int* wrapperWord) {
    if (!magicIs(first, "QXW"))
        return WrapperStep::kNoWrapper;
    if (!readWrapper(first, available, wrapper) || wrapper->payloadSize < minimumPayload)
        return WrapperStep::kRefused;
    if (wrapped)
        *wrapped = 1;
    if (wrapperWord)
        *wrapperWord = wrapper->word;
    return holdsUnparsedPayload(*wrapper) ? WrapperStep::kUnparsedPayload : WrapperStep::kMovie;
}

// Magic, version and declared length, the first eight bytes of every form; false for a magic
// of no movie that the parse accepts.
bool readFixedFields(const uint8_t* fixed, bool acceptQXT, FlashFileHeader_s* header,
                     unsigned int* declaredLength, MovieForm* form) {
    if (!formOfMagic(fixed, acceptQXT, form))
        return false;
    header->fileType = form->fileType;
    header->compressed = form->compressed;
    header->version = fixed[3];
    header->fileLength = byte_order::loadLittleEndian(fixed + 4, 4);
    if (declaredLength)
        *declaredLength = header->fileLength;
    return true;
}

// Room for a compressed movie: its declared length, but never more than its compressed bytes
// can inflate to.
uint64_t inflatedCapacity(uint32_t declaredLength, uint64_t compressedBytes) {
    uint64_t bound = kFixedHeaderSize + compressedBytes * deflate_bound::kMostExpansion;
    return declaredLength < bound ? declaredLength : bound;
}

// The first room given to an inflated body; it doubles while the stream keeps producing.
constexpr uint64_t kFirstInflateRoom = uint64_t(1) << 20;

// A compressed body inflated behind `prefix` bytes of room, in a malloc block whose bytes after
// the body are zero, one of them at least. The block grows with what the stream produces, up to
// `capacity` body bytes: the declared length and the deflate ratio bound it, but only bytes that
// really come out of the stream make it grow, so a small file that declares a huge length costs
// no more than what it holds. Null when nothing comes out.
struct InflatedBody {
    uint8_t* block = nullptr;
    uint64_t produced = 0;
};

InflatedBody inflateBody(const uint8_t* src, uint64_t srcLength, uint64_t prefix,
                         uint64_t capacity) {
    InflatedBody result;
    z_stream stream;
    if (!movie_inflate::BeginBody(stream, src, srcLength))
        return result;
    uint64_t room = 0;
    // A body cut short by a refused allocation is no body: only the stream's own end or damage
    // ends it early.
    bool outOfMemory = false;
    for (;;) {
        const uint64_t grown = std::min(capacity, std::max(kFirstInflateRoom, 2 * room));
        auto* block = static_cast<uint8_t*>(std::realloc(result.block, prefix + grown + 1));
        if (!block) {
            outOfMemory = true;
            break;
        }
        result.block = block;
        room = grown;
        stream.next_out = block + prefix + stream.total_out;
        stream.avail_out = static_cast<uInt>(room - stream.total_out);
        const int status = inflate(&stream, Z_FINISH);
        outOfMemory = status == Z_MEM_ERROR;
        const bool wantsRoom = (status == Z_OK || status == Z_BUF_ERROR) && stream.avail_out == 0;
        if (!wantsRoom || room == capacity)
            break;
    }
    result.produced = stream.total_out;
    inflateEnd(&stream);
    if (result.produced == 0 || !result.block || outOfMemory) {
        std::free(result.block);
        return {};
    }
    std::memset(result.block + prefix + result.produced, 0, room - result.produced + 1);
    return result;
}

long remainingFileBytes(FILE* file) {
    long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return end < here ? -1 : end - here;
}

bool readExactly(FILE* file, void* dst, size_t n) {
    return n == 0 || std::fread(dst, 1, n, file) == n;
}

// The fields that follow the first 8 bytes, read through the document's reader: the frame
// rectangle (twips, kept in whole pixels), the frame rate and count, and for QXF the device
// bytes.
void readFrameFields(CHalvane& doc, FlashFileHeader_s* header) {
    doc.InitBits();
    _VyRect twips;
    doc.GetRect(&twips);
    const double factor = doc.GetTwipsFactor();
    header->frameRect.xmin = static_cast<int32_t>(twips.xmin / factor);
    header->frameRect.ymin = static_cast<int32_t>(twips.ymin / factor);
    header->frameRect.xmax = static_cast<int32_t>(twips.xmax / factor);
    header->frameRect.ymax = static_cast<int32_t>(twips.ymax / factor);
    const uint16_t rate88 = doc.GetWord();
    header->frameRate = static_cast<uint16_t>(rate88 >> 8);
    exact_frame::Keep(header, twips, rate88, factor);
    header->frameCount = doc.GetWord();
    if ((header->fileType & kFileTypeFormatMask) == kFileTypeQXF) {
        header->contentClass = doc.GetByte();
        doc.ReadBytes(header->deviceBlock, kDeviceBlockSize);
        header->previewCount = doc.GetByte();
        header->selectableUI = doc.GetByte();
        header->unicodeType = doc.GetByte() >> 4;
        doc.GetByte();
    } else {
        header->contentClass = 0;
        header->previewCount = 0;
        header->selectableUI = 0;
        header->unicodeType = 0;
        std::memset(header->deviceBlock, 0, kDeviceBlockSize);
    }
}

// One written header, whichever form of WriteFileHeaderToBuffer gave its fields.
struct WrittenHeader {
    uint8_t fileType = 0; // format and compression choose the magic
    uint8_t versionByte = 0;
    uint32_t fileLength = 0;
    _VyRect* twips = nullptr;  // the frame rectangle in twips, or else
    _VyRect* pixels = nullptr; // in pixels, scaled by twipsPerPixel
    float twipsPerPixel = 0;
    uint16_t rate88 = 0; // 8.8 fixed point
    uint16_t frameCount = 0;
    // QXF only.
    uint8_t contentClass = 0;
    const uint8_t* deviceBlock = nullptr;
    uint8_t previewCount = 0;
    uint8_t selectableUI = 0;
    uint8_t unicodeType = 0;
};

unsigned char* writeHeader(unsigned char* out, const WrittenHeader& fields) {
    CBitStreamBase writer;
    writer.WriteBuffer(reinterpret_cast<const uint8_t*>(magicOfFileType(fields.fileType)), 3);
    writer.WriteUInt8(fields.versionByte);
    writer.WriteUInt32(fields.fileLength);
    if (fields.twips)
        writer.WriteRect(fields.twips);
    else
        writer.WriteRect(fields.pixels, fields.twipsPerPixel);
    writer.WriteUInt8(static_cast<uint8_t>(fields.rate88));
    writer.WriteUInt8(static_cast<uint8_t>(fields.rate88 >> 8));
    writer.WriteUInt16(fields.frameCount);
    // Readers of QXF always expect the device bytes, whatever the version.
    if ((fields.fileType & kFileTypeFormatMask) == kFileTypeQXF) {
        writer.WriteUInt8(fields.contentClass);
        writer.WriteBuffer(fields.deviceBlock, kDeviceBlockSize);
        writer.WriteUInt8(fields.previewCount);
        writer.WriteUInt8(fields.selectableUI);
        writer.WriteUInt8(static_cast<uint8_t>(fields.unicodeType << 4));
        writer.WriteUInt8(0);
    }
    const unsigned written = writer.GetBufferSize();
    std::memcpy(out, writer.GetBuffer(), written);
    return out + written;
}

} // namespace

unsigned char CHalvane::ParseHeaderFromBuffer(unsigned char* data, unsigned int size,
                                              FlashFileHeader_s* header, unsigned char* wrapped,
                                              unsigned int* wrapperWord, unsigned char* wrapperFlag,
                                              unsigned char** rawPayload, unsigned char** movie,
                                              unsigned char* movieAllocated,
                                              unsigned int* declaredLength) {
    return ParseHeaderFromBuffer(data, size, header, wrapped, wrapperWord, wrapperFlag, rawPayload,
                                 movie, movieAllocated, declaredLength, nullptr);
}

unsigned char CHalvane::ParseHeaderFromBuffer(unsigned char* data, unsigned int size,
                                              FlashFileHeader_s* header, unsigned char* wrapped,
                                              unsigned int* wrapperWord, unsigned char* wrapperFlag,
                                              unsigned char** rawPayload, unsigned char** movie,
                                              unsigned char* movieAllocated,
                                              unsigned int* declaredLength,
                                              StreamedBody* streamed) {
    if (movieAllocated)
        *movieAllocated = 0;
    header->fileLength = 0;
    if (!data || size < kFixedHeaderSize)
        return 0;
    std::memcpy(header->magic, data, 3);
    if (wrapped)
        *wrapped = 0;
    if (wrapperFlag)
        *wrapperFlag = 0;

    Wrapper wrapper;
    switch (readWrapperStep(data, size, 0, &wrapper, wrapped, wrapperWord)) {
    case WrapperStep::kNoWrapper:
        break;
    case WrapperStep::kRefused:
        return 0;
    case WrapperStep::kUnparsedPayload:
        if (rawPayload) {
            *rawPayload = static_cast<uint8_t*>(std::malloc(wrapper.payloadSize + 1u));
            if (!*rawPayload)
                return 0;
            std::memcpy(*rawPayload, data + kWrapperSize, wrapper.payloadSize);
        }
        if (wrapperFlag)
            *wrapperFlag = reportedFlag(wrapper);
        return 1;
    case WrapperStep::kMovie:
        if (wrapperFlag)
            *wrapperFlag = reportedFlag(wrapper);
        data += kWrapperSize;
        size = wrapper.payloadSize;
        if (size < kFixedHeaderSize)
            return 0;
        break;
    }

    MovieForm form;
    if (!readFixedFields(data, true, header, declaredLength, &form))
        return 0;
    header->headerLength = kFixedHeaderSize;

    uint8_t* movieStart = data;
    uint8_t* inflated = nullptr;
    if (form.compressed) {
        if (header->fileLength < kFixedHeaderSize)
            return 0;
        uint64_t compressedBytes = size - kFixedHeaderSize;
        const uint64_t capacity = inflatedCapacity(header->fileLength, compressedBytes);
        if (streamed && compressedBytes >= kStreamedInflateMinimum) {
            if (StreamedBody stream = movie_inflate::StreamedInflate::Start(
                    data + kFixedHeaderSize, compressedBytes, capacity - kFixedHeaderSize))
                return TakeStreamedBody(std::move(stream), header, streamed);
        }
        const InflatedBody body = inflateBody(data + kFixedHeaderSize, compressedBytes,
                                              kFixedHeaderSize, capacity - kFixedHeaderSize);
        if (!body.block)
            return 0;
        inflated = body.block;
        const uint64_t produced = body.produced;
        std::memcpy(inflated, data, kFixedHeaderSize);
        inflated[(header->fileType & kFileTypeFormatMask) == kFileTypeQXF ? 2 : 0] = 'F';
        SetInputBufferPtr(inflated + kFixedHeaderSize, inflated + kFixedHeaderSize + produced);
        movieStart = inflated;
        if (movieAllocated)
            *movieAllocated = 1;
    } else if (size > header->fileLength) {
        header->fileType |= kFileTypeTrailingBytes;
        SetInputBufferPtr(data + kFixedHeaderSize, data + size);
    } else {
        uint32_t end =
            header->fileLength > kFixedHeaderSize ? header->fileLength : kFixedHeaderSize;
        SetInputBufferPtr(data + kFixedHeaderSize, data + (end < size ? end : size));
    }

    readFrameFields(*this, header);

    if (movie) {
        *movie = movieStart;
    } else if (inflated) {
        // Nobody keeps the inflated movie, so the reader must not point into it.
        std::free(inflated);
        SetInputBufferPtr(nullptr, nullptr);
        if (movieAllocated)
            *movieAllocated = 0;
    }
    return 1;
}

// The reader starts on the frame fields as soon as the stream has produced them; the tags
// follow as the stream produces them.
unsigned char CHalvane::TakeStreamedBody(StreamedBody stream, FlashFileHeader_s* header,
                                         StreamedBody* streamed) {
    const uint64_t produced = stream->WaitFor(kFrameFieldsBytes);
    if (produced == 0)
        return 0;
    SetInputBufferPtr(stream->Body(), stream->Body() + produced);
    readFrameFields(*this, header);
    *streamed = std::move(stream);
    return 1;
}

unsigned char CHalvane::ParseHeaderFromFile(FILE* file, FlashFileHeader_s* header,
                                            unsigned char* wrapped, unsigned int* wrapperWord,
                                            unsigned char* wrapperFlag, unsigned char** rawPayload,
                                            unsigned char** body, unsigned char*,
                                            unsigned int* bytesRead, unsigned int* declaredLength) {
    if (wrapped)
        *wrapped = 0;
    if (wrapperFlag)
        *wrapperFlag = 0;
    header->fileLength = 0;
    long fileSize = remainingFileBytes(file);
    if (fileSize < static_cast<long>(kFixedHeaderSize))
        return 0;
    uint8_t fixed[kWrapperSize];
    if (!readExactly(file, fixed, kFixedHeaderSize))
        return 0;

    // A wrapper is read whole before its step looks at it.
    if (magicIs(fixed, "QXW") &&
        !readExactly(file, fixed + kFixedHeaderSize, kWrapperSize - kFixedHeaderSize))
        return 0;
    Wrapper wrapper;
    switch (readWrapperStep(fixed, static_cast<uint64_t>(fileSize), 1, &wrapper, wrapped,
                            wrapperWord)) {
    case WrapperStep::kNoWrapper:
        break;
    case WrapperStep::kRefused:
        return 0;
    case WrapperStep::kUnparsedPayload: {
        auto* payload = static_cast<uint8_t*>(std::malloc(wrapper.payloadSize + 1u));
        if (!payload || !readExactly(file, payload, wrapper.payloadSize)) {
            std::free(payload);
            return 0;
        }
        if (wrapperFlag)
            *wrapperFlag = reportedFlag(wrapper);
        if (rawPayload)
            *rawPayload = payload;
        else
            std::free(payload);
        std::memcpy(header->magic, fixed, 3);
        return 1;
    }
    case WrapperStep::kMovie:
        if (wrapperFlag)
            *wrapperFlag = reportedFlag(wrapper);
        fileSize -= kWrapperSize;
        if (!readExactly(file, fixed, kFixedHeaderSize))
            return 0;
        break;
    }

    MovieForm form;
    if (!readFixedFields(fixed, false, header, declaredLength, &form))
        return 0;
    std::memcpy(header->magic, fixed, 3);
    if (header->fileLength < kFixedHeaderSize)
        return 0;

    uint64_t remaining = static_cast<uint64_t>(fileSize) - kFixedHeaderSize;
    uint64_t bodyLength = header->fileLength - kFixedHeaderSize;
    uint8_t* movieBody = nullptr;
    if (form.compressed) {
        auto* compressed = static_cast<uint8_t*>(std::malloc(remaining + 1));
        if (!compressed || !readExactly(file, compressed, remaining)) {
            std::free(compressed);
            return 0;
        }
        const InflatedBody inflated =
            inflateBody(compressed, remaining, 0,
                        inflatedCapacity(header->fileLength, remaining) - kFixedHeaderSize);
        std::free(compressed);
        if (!inflated.block)
            return 0;
        movieBody = inflated.block;
        bodyLength = inflated.produced;
        if (bytesRead)
            *bytesRead = static_cast<unsigned int>(fileSize);
    } else {
        if (bodyLength > remaining)
            return 0;
        movieBody = static_cast<uint8_t*>(std::calloc(bodyLength + 1, 1));
        if (!movieBody || !readExactly(file, movieBody, bodyLength)) {
            std::free(movieBody);
            return 0;
        }
        if (bytesRead)
            *bytesRead = header->fileLength;
    }

    SetInputBufferPtr(movieBody, movieBody + bodyLength);
    readFrameFields(*this, header);
    if (body) {
        *body = movieBody;
    } else {
        std::free(movieBody);
        SetInputBufferPtr(nullptr, nullptr);
    }
    return 1;
}

unsigned char* CHalvane::WriteFileHeaderToBuffer(
    unsigned char* out, unsigned char toQXF, unsigned char compressed, unsigned char postArea,
    unsigned char version, unsigned int fileLength, _VyRect rect, unsigned int frameRate,
    unsigned int frameCount, unsigned char contentClass, unsigned char previewCount,
    unsigned char selectableUI, unsigned char unicodeType, unsigned char* deviceBlock) {
    return WriteOutputHeader(out, toQXF, compressed, postArea, version, fileLength, rect,
                             static_cast<uint16_t>((frameRate & 0xFF) << 8), frameCount,
                             contentClass, previewCount, selectableUI, unicodeType, deviceBlock);
}

unsigned char* CHalvane::WriteOutputHeader(unsigned char* out, unsigned char toQXF,
                                           unsigned char compressed, unsigned char postArea,
                                           unsigned char version, unsigned int fileLength,
                                           _VyRect rect, uint16_t rate88, unsigned int frameCount,
                                           unsigned char contentClass, unsigned char previewCount,
                                           unsigned char selectableUI, unsigned char unicodeType,
                                           unsigned char* deviceBlock) {
    outputHeader.fileType = static_cast<uint8_t>((toQXF ? kFileTypeQXF : kFileTypeSWF) |
                                                 (compressed ? kFileTypeCompressed : 0));
    outputHeader.version = version;
    if (postArea)
        outputHeader.fileType |= kFileTypeTrailingBytes;
    static const uint8_t kZeroBlock[kDeviceBlockSize] = {};
    WrittenHeader fields;
    fields.fileType = outputHeader.fileType;
    fields.versionByte = toQXF && version <= 2 ? 1 : version;
    fields.fileLength = fileLength;
    fields.twips = &rect;
    fields.rate88 = rate88;
    fields.frameCount = static_cast<uint16_t>(frameCount);
    fields.contentClass = contentClass;
    fields.deviceBlock = deviceBlock ? deviceBlock : kZeroBlock;
    fields.previewCount = previewCount;
    fields.selectableUI = selectableUI;
    fields.unicodeType = unicodeType;
    return writeHeader(out, fields);
}

unsigned char* CHalvane::WriteFileHeaderToBuffer(unsigned char* out, unsigned int fileLength) {
    WrittenHeader fields;
    fields.fileType = outputHeader.fileType;
    fields.versionByte = outputHeader.version;
    fields.fileLength = fileLength;
    // The header keeps whole pixels; the file's RECT is in twips, exact when the header was
    // read from a movie and its rectangle and rate were not chosen since.
    _VyRect twips;
    if (exact_frame::Twips(outputHeader, twipsFactor, &twips)) {
        fields.twips = &twips;
    } else {
        fields.pixels = &outputHeader.frameRect;
        fields.twipsPerPixel = static_cast<float>(twipsFactor);
    }
    fields.rate88 = static_cast<uint16_t>(outputHeader.frameRate << 8);
    exact_frame::Rate(outputHeader, &fields.rate88);
    fields.frameCount = outputHeader.frameCount;
    fields.contentClass = outputHeader.contentClass;
    fields.deviceBlock = outputHeader.deviceBlock;
    fields.previewCount = outputHeader.previewCount;
    fields.selectableUI = outputHeader.selectableUI;
    fields.unicodeType = outputHeader.unicodeType;
    return writeHeader(out, fields);
}

unsigned char CHalvane::IsCompressed(unsigned char* data, unsigned int size,
                                     unsigned char* fileType) {
    if (!data || size < 3)
        return 0;
    Wrapper wrapper;
    switch (readWrapperStep(data, size, 3, &wrapper, nullptr, nullptr)) {
    case WrapperStep::kNoWrapper:
        break;
    case WrapperStep::kMovie:
        data += kWrapperSize;
        break;
    case WrapperStep::kRefused:
    case WrapperStep::kUnparsedPayload:
        return 0;
    }
    MovieForm form;
    if (!formOfMagic(data, false, &form))
        return 0;
    if (fileType)
        *fileType = form.fileType;
    return form.compressed;
}

unsigned char CHalvane::GetFileType(signed char* toQXF, signed char* compressed,
                                    signed char* postArea) {
    uint8_t type;
    if (*toQXF == -1) {
        type = openedHeader.fileType;
        *toQXF = (type & kFileTypeFormatMask) == kFileTypeQXF ? 1 : 0;
    } else {
        type = *toQXF ? kFileTypeQXF : kFileTypeSWF;
    }
    if (*compressed == -1)
        *compressed = static_cast<signed char>(openedHeader.compressed);
    if (*compressed) {
        *postArea = 0;
        return static_cast<uint8_t>((type | kFileTypeCompressed) & ~kFileTypeTrailingBytes);
    }
    type &= static_cast<uint8_t>(~kFileTypeCompressed);
    if (!*toQXF) {
        *postArea = 0;
        return static_cast<uint8_t>(type & ~kFileTypeTrailingBytes);
    }
    if (*postArea == -1)
        *postArea = (openedHeader.fileType & kFileTypeTrailingBytes) ? 1 : 0;
    if (*postArea)
        return static_cast<uint8_t>(type | kFileTypeTrailingBytes);
    return static_cast<uint8_t>(type & ~kFileTypeTrailingBytes);
}

unsigned char CHalvane::GetFileType() {
    return openedHeader.fileType;
}

unsigned char CHalvane::IsQXF() {
    return (openedHeader.fileType & kFileTypeFormatMask) == kFileTypeQXF ? 1 : 0;
}

unsigned int CHalvane::GetFileHeaderSize(unsigned char toQXF, unsigned char, _VyRect* rect) {
    return static_cast<unsigned int>(GetRectSize(rect)) + 12 + (toQXF ? kQXFHeaderExtra : 0);
}

void CHalvane::SetOutputFileSetting(unsigned char fileType, unsigned char compressed,
                                    unsigned char version) {
    outputHeader.fileType = compressed ? fileType | kFileTypeCompressed : fileType;
    outputHeader.version = version;
}

void CHalvane::SetOutputFileSetting(unsigned char fileType, unsigned char compressed,
                                    unsigned char version, _VyRect rect, unsigned int frameRate,
                                    unsigned int frameCount, unsigned char contentClass,
                                    unsigned char previewCount, unsigned char selectableUI,
                                    unsigned char unicodeType) {
    SetOutputFileSetting(fileType, compressed, version);
    outputHeader.frameRect = rect;
    outputHeader.frameRate = static_cast<uint16_t>(frameRate);
    exact_frame::ForgetRect(&outputHeader);
    exact_frame::ForgetRate(&outputHeader);
    outputHeader.frameCount = static_cast<uint16_t>(frameCount);
    outputHeader.contentClass = contentClass;
    outputHeader.previewCount = previewCount;
    outputHeader.selectableUI = selectableUI;
    outputHeader.unicodeType = unicodeType;
}
