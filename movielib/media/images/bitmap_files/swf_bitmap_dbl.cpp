// DBL files, a DefineBitsLossless body behind a small header: the header is read, no character
// is built from one. GIF files are recognised and give no image either.
#include "CSWFBitmap.h"
#include "records/byte_order.h"

#include <cstdlib>

namespace {

// Reads n bytes big- or little-endian; false when the file ends first.
bool readValue(FILE* file, int n, bool bigEndian, uint32_t* value) {
    uint8_t bytes[4];
    if (std::fread(bytes, 1, size_t(n), file) != size_t(n))
        return false;
    *value =
        bigEndian ? byte_order::loadBigEndian(bytes, n) : byte_order::loadLittleEndian(bytes, n);
    return true;
}

constexpr long kBodyHeadSize = 5; // format, width, height

} // namespace

SWFDBLBitmap_s* CSWFBitmap::AllocSWFDBLBitmap(uint16_t id, FILE* file) {
    uint8_t magic[4];
    if (!file || std::fread(magic, 1, sizeof magic, file) != sizeof magic || magic[0] != 'D' ||
        magic[1] != 'B' || (magic[2] != 'L' && magic[2] != 'l'))
        return nullptr;
    const int version = magic[3];
    if (version != 1 && version != 2)
        return nullptr;
    uint32_t length = 0, format = 0, width = 0, height = 0;
    if (!readValue(file, magic[2] == 'L' ? 2 : 4, true, &length) ||
        !readValue(file, 1, false, &format) || !readValue(file, 2, false, &width) ||
        !readValue(file, 2, false, &height) || std::fseek(file, -kBodyHeadSize, SEEK_CUR) != 0)
        return nullptr;
    // The declared body must be in the file: its length counts from the format byte.
    const long position = std::ftell(file);
    const long fileLength = GetFileLength(file);
    if (position < 0 || length < kBodyHeadSize || uint64_t(length) + 2 > UINT32_MAX ||
        int64_t(length) > int64_t(fileLength) - position)
        return nullptr;
    auto* rec = static_cast<SWFDBLBitmap_s*>(std::calloc(1, sizeof(SWFDBLBitmap_s)));
    if (!rec)
        return nullptr;
    rec->tagCode = version == 1 ? kSwfTagDefineBitsLossless : kSwfTagDefineBitsLossless2;
    rec->characterId = id;
    rec->bounds = {0, 0, int32_t(width), int32_t(height)};
    rec->bodyLength = length + 2;
    rec->file = file;
    return rec;
}

SWFDBLBitmap_s* CSWFBitmap::AllocSWFDBLBitmap(uint16_t, FILE*, int*, int*, uint8_t) {
    return nullptr;
}

SWFDBLBitmapData_s* CSWFBitmap::AllocSWFDBLBitmapDataForGIF(uint16_t, FILE*, int*, int*, uint8_t) {
    return nullptr;
}

SWFDBLBitmapData_s* CSWFBitmap::AllocSWFDBLBitmapDataForGIF(uint16_t, const char*, int*, int*,
                                                            uint8_t) {
    return nullptr;
}
