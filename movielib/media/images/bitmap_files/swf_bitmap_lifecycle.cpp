// Bitmap characters from image files: construction by file or path, type detection, the
// accessors and the character body written behind the id.
#include "CSWFBitmap.h"

#include <cstdlib>
#include <cstring>

namespace {

// CSWFOutput::WriteBuffer takes an int count.
void writeWhole(CSWFOutput* out, const uint8_t* data, uint64_t size) {
    // Chunks of 2^30 stay below the int limit: a block of 2^31 + 10 bytes goes out as 2^30, 2^30,
    // then 10, and an empty block writes nothing.
    constexpr uint64_t kChunk = uint64_t{1} << 30;
    for (uint64_t done = 0; done < size; done += kChunk) {
        const uint64_t part = size - done < kChunk ? size - done : kChunk;
        out->WriteBuffer(data + done, static_cast<int>(part));
    }
}

// Any output pointer may be null, and that output is then not set.
template <class T> void setOutput(T* out, T value) {
    if (out)
        *out = value;
}

// These values are kept in m_imageType and written back through the caller's imageType byte, where
// -1 marks an unknown file.
enum ImageType : int {
    kTypeDbl = 0,
    kTypeBmp = 1,
    kTypeGif = 2,
    kTypeJpeg = 3,
    kTypePng = 4,
    kTypeUnknown = -1,
};

} // namespace

CSWFBitmap::CSWFBitmap() {
    clearFields();
}

CSWFBitmap::CSWFBitmap(uint16_t id, FILE* file, uint8_t withAlpha, int8_t* imageType, int ignored,
                       uint8_t loadData) {
    clearFields();
    InitImage(id, file, withAlpha, imageType, ignored, loadData);
}

CSWFBitmap::CSWFBitmap(uint16_t id, const char* path, uint8_t withAlpha, int8_t* imageType,
                       int ignored, uint8_t loadData) {
    clearFields();
    // The shortest name that can carry an extension after a one-letter base: "a.png".
    if (!path || std::strlen(path) <= 4)
        return;
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return;
    // On success the open file stays with the bitmap as m_file. When no character comes of it, the
    // file is closed here. If readPngFile has already closed it, m_file is null and CloseFilePtr
    // does nothing.
    if (!InitImage(id, file, withAlpha, imageType, ignored, loadData))
        CloseFilePtr();
}

CSWFBitmap::CSWFBitmap(uint16_t id, uint8_t* data, unsigned size, uint8_t withAlpha,
                       char* imageType, int ignored, uint8_t loadData) {
    clearFields();
    InitImage(id, data, size, withAlpha, imageType, ignored, loadData);
}

CSWFBitmap::~CSWFBitmap() {
    FreeImageData();
    CloseFilePtr();
}

// Only resets the fields and frees nothing, so it must not run over a live character or an open
// file.
void CSWFBitmap::clearFields() {
    m_character = nullptr;
    m_imageType = kTypeUnknown;
    m_imageCount = 0;
    m_width = 0;
    m_height = 0;
    m_written = 0;
    m_withAlpha = 0;
    m_file = nullptr;
}

int CSWFBitmap::InitImage(uint16_t id, FILE* file, uint8_t withAlpha, int8_t* imageType, int,
                          uint8_t loadData) {
    // The old character is freed first. The old file is closed only when a different one is given,
    // so initialising again from the same stream keeps it open.
    FreeImageData();
    if (m_file != file)
        CloseFilePtr();
    m_withAlpha = withAlpha;
    m_file = file;
    m_imageCount = 1;
    m_width = 0;
    m_height = 0;
    int type = kTypeUnknown;
    // A caller's non-negative type is taken as given and skips detection. A negative type, or
    // none, is replaced by what the file's first four bytes say.
    if (imageType && *imageType >= 0)
        type = *imageType;
    else if (file)
        type = GetImageType(file);
    if (imageType)
        *imageType = static_cast<int8_t>(type);
    m_imageType = type;
    // Only JPEG and PNG files give a character here. BMP, GIF, DBL and unknown types leave
    // m_character null, so the count falls to 0.
    if (file && type == kTypeJpeg) {
        m_character =
            withAlpha ? AllocSWFJpegWithAlpha(id, file, nullptr, 0, &m_width, &m_height, loadData)
                      : AllocSWFJpegBitmap(id, file, &m_width, &m_height, loadData);
    } else if (file && type == kTypePng) {
        // readPngFile closes any file it recognises as PNG, whether decoding succeeds or not.
        // m_file is dropped so the destructor does not close it a second time.
        bool closed = false;
        m_character = readPngFile(id, file, &m_width, &m_height, &closed);
        if (closed)
            m_file = nullptr;
    }
    if (!m_character)
        m_imageCount = 0;
    return m_imageCount;
}

int CSWFBitmap::InitImage(uint16_t, uint8_t*, unsigned, uint8_t, char*, int, uint8_t) {
    FreeImageData();
    CloseFilePtr();
    clearFields();
    return m_imageCount;
}

uint16_t CSWFBitmap::GetBitmapID() {
    // DBL and BMP types give 0 even when a character exists.
    const bool characterType =
        m_imageType == kTypeGif || m_imageType == kTypeJpeg || m_imageType == kTypePng;
    return characterType && m_character ? m_character->characterId : 0;
}

void CSWFBitmap::CloseFilePtr() {
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

int CSWFBitmap::GetImageType(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    // The checks run in order. A JPEG start of image wins first. "GI" without an "F" is unknown at
    // once rather than tried against later types. PNG is matched on bytes 1 to 3 only.
    if (b0 == 0xFF && b1 == 0xD8)
        return kTypeJpeg;
    if (b0 == 'G' && b1 == 'I')
        return b2 == 'F' ? kTypeGif : kTypeUnknown;
    if (b1 == 'P' && b2 == 'N' && b3 == 'G')
        return kTypePng;
    if (b0 == 'B' && b1 == 'M')
        return kTypeBmp;
    if (b0 == 'D' && b1 == 'B' && (b2 == 'L' || b2 == 'l'))
        return kTypeDbl;
    return kTypeUnknown;
}

// The file's first four bytes, wherever the file stands; it is put back there.
int CSWFBitmap::GetImageType(FILE* file) {
    uint8_t head[4];
    const long position = std::ftell(file);
    const size_t got =
        std::fseek(file, 0, SEEK_SET) == 0 ? std::fread(head, 1, sizeof head, file) : 0;
    // The old position is restored even after a failed read; a failing ftell leaves the file at
    // its start.
    std::fseek(file, position < 0 ? 0 : position, SEEK_SET);
    return got == sizeof head ? GetImageType(head[0], head[1], head[2], head[3]) : kTypeUnknown;
}

int CSWFBitmap::GetImageType(uint8_t* p) {
    // p must hold at least four bytes.
    return GetImageType(p[0], p[1], p[2], p[3]);
}

void CSWFBitmap::FreeImageData() {
    if (!m_character)
        return;
    // The tag code tells the two JPEG records apart. A DefineBitsJPEG3 record owns one block,
    // data, with the JPEG and the alpha stream; the other owns jpegData. PNG records own their
    // zlib stream.
    if (m_imageType == kTypeJpeg && m_character->tagCode == kSwfTagDefineBitsJPEG3)
        std::free(static_cast<SWFJpegWithAlpha_s*>(m_character)->data);
    else if (m_imageType == kTypeJpeg)
        std::free(static_cast<SWFJpegBitmap_s*>(m_character)->jpegData);
    else if (m_imageType == kTypePng)
        std::free(static_cast<SWFDBLBitmapData_s*>(m_character)->zlibData);
    std::free(m_character);
    m_character = nullptr;
}

uint8_t* CSWFBitmap::GetBitmapData(_SwfTag* tag, uint8_t* lossless, uint8_t* format,
                                   uint8_t* colourTableSize, uint8_t* hasAlpha, int* size,
                                   int* alphaOffset) {
    // Every output but tag is zeroed first, so a null return leaves zero sizes and flags.
    setOutput<uint8_t>(lossless, 0);
    setOutput<uint8_t>(format, 0);
    setOutput<uint8_t>(colourTableSize, 0);
    setOutput<uint8_t>(hasAlpha, 0);
    setOutput(alphaOffset, 0);
    setOutput(size, 0);
    if (!m_character)
        return nullptr;
    setOutput(tag, static_cast<_SwfTag>(m_character->tagCode));
    if (m_imageType == kTypeJpeg && m_character->tagCode == kSwfTagDefineBitsJPEG3) {
        auto* jpeg = static_cast<SWFJpegWithAlpha_s*>(m_character);
        if (!jpeg->data)
            return nullptr;
        // The size covers the JPEG and the compressed alpha together; alphaOffset, which equals
        // the JPEG length, is where the zlib stream begins.
        setOutput(size, static_cast<int>(jpeg->dataLength));
        setOutput(alphaOffset, static_cast<int>(jpeg->alphaOffset));
        setOutput<uint8_t>(hasAlpha, 1);
        return jpeg->data;
    }
    if (m_imageType == kTypeJpeg) {
        auto* jpeg = static_cast<SWFJpegBitmap_s*>(m_character);
        setOutput(size, static_cast<int>(jpeg->jpegLength));
        return jpeg->jpegData;
    }
    if (m_imageType == kTypePng) {
        auto* data = static_cast<SWFDBLBitmapData_s*>(m_character);
        setOutput(size, static_cast<int>(data->dataSize));
        setOutput(format, data->format);
        setOutput(colourTableSize, data->colourTableSize);
        // Only PNG characters report lossless data, with their format and colour table size.
        setOutput<uint8_t>(lossless, 1);
        return data->zlibData;
    }
    return nullptr;
}

int CSWFBitmap::GetImageDataForSWF(uint16_t* tag, unsigned* headerSize, CSWFOutput* out) {
    // The body is appended to what out already holds. headerSize is the whole buffer size once the
    // fixed fields are written, so it includes those earlier bytes.
    if (!m_character || !out)
        return 0;
    const int code = m_character->tagCode;
    if (m_imageType == kTypePng) {
        auto* pixels = static_cast<SWFDBLBitmapData_s*>(m_character);
        // The lossless body is format, width and height, plus the table size for format 3 only,
        // then the zlib stream.
        out->WriteUInt8(pixels->format);
        out->WriteUInt16(pixels->width);
        out->WriteUInt16(pixels->height);
        if (pixels->format == 3)
            out->WriteUInt8(pixels->colourTableSize);
        setOutput(headerSize, out->GetBufferSize());
        writeWhole(out, pixels->zlibData, pixels->dataSize);
    } else if (m_imageType == kTypeJpeg && code == kSwfTagDefineBitsJPEG3) {
        auto* jpeg = static_cast<SWFJpegWithAlpha_s*>(m_character);
        if (!jpeg->data)
            return 0;
        // DefineBitsJPEG3 puts the 32-bit alpha offset before the JPEG and alpha data.
        out->WriteUInt32(jpeg->alphaOffset);
        setOutput(headerSize, out->GetBufferSize());
        writeWhole(out, jpeg->data, jpeg->dataLength);
    } else if (m_imageType == kTypeJpeg) {
        auto* jpeg = static_cast<SWFJpegBitmap_s*>(m_character);
        setOutput(headerSize, out->GetBufferSize());
        writeWhole(out, jpeg->jpegData, jpeg->jpegLength);
    } else {
        // Other types write nothing and leave tag unset.
        return 0;
    }
    setOutput(tag, static_cast<uint16_t>(code));
    return 1;
}

int CSWFBitmap::WriteJpegDataToBuffer(CSWFOutput* out) {
    // Writes the same JPEG bodies as GetImageDataForSWF without reporting headerSize or tag. A
    // JPEG3 record loaded without data writes nothing and returns 0.
    if (!m_character || !out || m_imageType != kTypeJpeg)
        return 0;
    if (m_character->tagCode == kSwfTagDefineBitsJPEG3) {
        auto* jpeg = static_cast<SWFJpegWithAlpha_s*>(m_character);
        if (!jpeg->data)
            return 0;
        out->WriteUInt32(jpeg->alphaOffset);
        writeWhole(out, jpeg->data, jpeg->dataLength);
    } else {
        auto* jpeg = static_cast<SWFJpegBitmap_s*>(m_character);
        writeWhole(out, jpeg->jpegData, jpeg->jpegLength);
    }
    return 1;
}
