#pragma once

// Reading written movies back byte by byte for the writer's tests: the 8-byte head, the frame
// fields, the tag records of the declared length and the bytes behind it (the QXF post area).

#include "CHalvane.h"
#include "CSWFInput.h"
#include "movie_tags.h"
#include "swf_builder.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace writer_test {

using tarvo::test::Bytes;

struct Record {
    uint16_t code = 0;
    Bytes body;
};

struct Movie {
    std::string magic;
    uint8_t version = 0;
    uint32_t declaredLength = 0;
    bool valid = false;
    std::vector<Record> records; // up to and with the End tag
    Bytes trailing;              // after the declared length
};

inline uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t ReadU32(const uint8_t* p) {
    return ReadU16(p) | (static_cast<uint32_t>(ReadU16(p + 2)) << 16);
}

// Tag records of [p, end) up to the first End tag; false when a record runs past the end.
inline bool ReadRecords(const uint8_t* p, const uint8_t* end, std::vector<Record>* records,
                        const uint8_t** after = nullptr) {
    tarvo::test::TagRecord record;
    while (end - p >= 2) {
        if (!tarvo::test::readTagRecord(p, end, record))
            return false;
        records->push_back({record.header.code, Bytes(record.body, record.next())});
        p = record.next();
        if (record.header.code == 0)
            break;
    }
    if (after)
        *after = p;
    return true;
}

inline Movie ParseMovie(const Bytes& file) {
    Movie movie;
    if (file.size() < 8)
        return movie;
    movie.magic.assign(file.begin(), file.begin() + 3);
    movie.version = file[3];
    movie.declaredLength = ReadU32(file.data() + 4);
    const bool qxf = movie.magic[0] == 'Q';
    const bool compressed = qxf ? movie.magic[2] == 'C' : movie.magic[0] == 'C';
    Bytes plain(file.begin(), file.begin() + 8);
    if (compressed) {
        if (movie.declaredLength < 8 || movie.declaredLength > (64u << 20))
            return movie;
        plain.resize(movie.declaredLength);
        const unsigned got =
            CSWFInput::DecompressBuffer(file.data() + 8, static_cast<unsigned>(file.size() - 8),
                                        plain.data() + 8, movie.declaredLength - 8);
        if (got != movie.declaredLength - 8)
            return movie;
    } else {
        plain = file;
    }
    if (plain.size() < movie.declaredLength || plain.size() < 9)
        return movie;
    const unsigned rectBits = plain[8] >> 3;
    const size_t rectBytes = (5 + 4 * rectBits + 7) / 8;
    const size_t tagsStart = 8 + rectBytes + 4 + (qxf ? 45 : 0);
    if (tagsStart > movie.declaredLength)
        return movie;
    const uint8_t* end = plain.data() + movie.declaredLength;
    movie.valid = ReadRecords(plain.data() + tagsStart, end, &movie.records);
    movie.trailing.assign(plain.begin() + movie.declaredLength, plain.end());
    return movie;
}

// A document opened from movie bytes; the bytes stay alive as long as the document.
struct OpenedMovie {
    Bytes bytes;
    CHalvane document;
    unsigned opened = 0;

    explicit OpenedMovie(Bytes data) : bytes(std::move(data)) {
        opened = document.OpenBuffer(bytes.data(), static_cast<unsigned>(bytes.size()), nullptr,
                                     nullptr, nullptr, nullptr, 0, 0);
    }
};

// The bytes of one write; empty when the write produced nothing.
inline Bytes Write(CHalvane& document, signed char toQXF, signed char compressed,
                   signed char postArea, unsigned char version) {
    FlashFileHeader_s* opened = document.GetOpenedFileHeaderPtr();
    unsigned char* out = nullptr;
    const unsigned size =
        document.WriteToBuffer(&out, toQXF, compressed, postArea, version, opened->frameRect,
                               static_cast<float>(opened->frameRate), opened->frameCount);
    Bytes result;
    if (size && out)
        result.assign(out, out + size);
    std::free(out);
    return result;
}

// The bytes of a plain version 8 write of an authored document, which has no opened movie to
// take the frame from: the given stage, 12 frames per second and the given frame count.
inline Bytes WriteAuthored(CHalvane& document, signed char toQXF, _VyRect stage,
                           unsigned frameCount = 1) {
    unsigned char* out = nullptr;
    const unsigned size = document.WriteToBuffer(&out, toQXF, 0, 0, 8, stage, 12.0f, frameCount);
    Bytes result;
    if (size && out)
        result.assign(out, out + size);
    std::free(out);
    return result;
}

} // namespace writer_test
