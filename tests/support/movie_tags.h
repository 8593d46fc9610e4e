#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "swf_builder.h"

// The tags of a real movie, read apart from the library, so that a test can hold the library's
// reading of a tag against the bytes another tool wrote.
namespace tarvo::test {

// One tag record's header as the file holds it.
struct TagHeader {
    uint16_t code = 0;
    uint32_t length = 0;    // bytes of the body
    size_t headerBytes = 0; // 2, or 6 when the length bits are all ones and a u32 length follows
};

// One whole tag record in place.
struct TagRecord {
    TagHeader header;
    const uint8_t* body = nullptr;
    const uint8_t* next() const { return body + header.length; }
};

// The header of the record at [at, end); false when the header itself is cut short.
inline bool readTagHeader(const uint8_t* at, const uint8_t* end, TagHeader& header) {
    if (end - at < 2)
        return false;
    const uint16_t word = static_cast<uint16_t>(at[0] | at[1] << 8);
    header.code = static_cast<uint16_t>(word >> 6);
    header.length = word & 0x3F;
    header.headerBytes = 2;
    if (header.length == 0x3F) {
        if (end - at < 6)
            return false;
        header.length = static_cast<uint32_t>(at[2] | at[3] << 8 | at[4] << 16) |
                        static_cast<uint32_t>(at[5]) << 24;
        header.headerBytes = 6;
    }
    return true;
}

// The record at [at, end); false when its header is cut short or its body runs past end.
inline bool readTagRecord(const uint8_t* at, const uint8_t* end, TagRecord& record) {
    if (!readTagHeader(at, end, record.header))
        return false;
    record.body = at + record.header.headerBytes;
    return record.header.length <= static_cast<uint64_t>(end - record.body);
}

struct MovieTag {
    uint16_t code;
    Bytes body;
};

namespace movie_tags_detail {

constexpr uint16_t kEndTag = 0;
constexpr uint16_t kDefineSprite = 39;
constexpr size_t kSpriteHeaderBytes = 4; // sprite id and frame count

inline uint32_t littleEndian(const Bytes& bytes, size_t at, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[at + i];
    return value;
}

// Tags of [at, end), a sprite's children right after the sprite; stops at the end tag and at
// a tag that runs past the end. True when the stream, and every sprite's, ends with its end tag
// or on its last byte.
inline bool collectTags(const uint8_t* at, const uint8_t* end, std::vector<MovieTag>& tags) {
    bool whole = true;
    TagRecord record;
    while (end - at >= 2) {
        if (!readTagRecord(at, end, record))
            return false;
        const uint16_t code = record.header.code;
        const uint32_t length = record.header.length;
        tags.push_back({code, Bytes(record.body, record.next())});
        if (code == kDefineSprite && length >= kSpriteHeaderBytes)
            whole = collectTags(record.body + kSpriteHeaderBytes, record.next(), tags) && whole;
        if (code == kEndTag)
            return whole;
        at = record.next();
    }
    return whole && at == end;
}

// The movie with its body inflated when it is compressed; empty for what is no SWF movie.
inline Bytes plainMovie(const Bytes& movie) {
    if (movie.size() < 9 || (movie[0] != 'F' && movie[0] != 'C'))
        return {};
    if (movie[0] == 'F')
        return movie;
    const uLongf length = littleEndian(movie, 4, 4);
    if (length < 8)
        return {};
    Bytes plain(length);
    std::memcpy(plain.data(), movie.data(), 8);
    uLongf body = length - 8;
    if (uncompress(plain.data() + 8, &body, movie.data() + 8, movie.size() - 8) != Z_OK)
        return {};
    plain.resize(8 + body);
    return plain;
}

} // namespace movie_tags_detail

struct MovieTagList {
    std::vector<MovieTag> tags;
    bool whole = false; // every tag stream ends with its end tag or on its last byte
};

// Every tag of an SWF movie ("FWS" or "CWS"), in file order with each sprite's children right
// after the sprite; nothing, and not whole, for what is no SWF movie.
inline MovieTagList readMovieTags(const Bytes& movie) {
    const Bytes plain = movie_tags_detail::plainMovie(movie);
    MovieTagList list;
    if (plain.size() < 9)
        return list;
    const size_t rectBits = 5 + 4 * (plain[8] >> 3);
    const size_t firstTag = 8 + (rectBits + 7) / 8 + 4; // frame rectangle, rate and count
    if (firstTag > plain.size())
        return list;
    list.whole = movie_tags_detail::collectTags(plain.data() + firstTag,
                                                plain.data() + plain.size(), list.tags);
    return list;
}

inline std::vector<MovieTag> movieTags(const Bytes& movie) {
    return readMovieTags(movie).tags;
}

// The frame fields of an SWF movie's header as its file holds them.
struct MovieFrame {
    int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0; // twips
    uint16_t rate88 = 0;                            // the 8.8 frame rate
    bool valid = false;
};

inline MovieFrame readMovieFrame(const Bytes& movie) {
    const Bytes plain = movie_tags_detail::plainMovie(movie);
    MovieFrame frame;
    if (plain.size() < 9)
        return frame;
    const unsigned bits = plain[8] >> 3;
    const size_t rectBytes = (5 + 4 * bits + 7) / 8;
    if (plain.size() < 8 + rectBytes + 2)
        return frame;
    size_t bit = 5;
    auto field = [&]() {
        uint32_t value = 0;
        for (unsigned i = 0; i < bits; ++i, ++bit)
            value = value << 1 | ((plain[8 + bit / 8] >> (7 - bit % 8)) & 1);
        // Sign-extend the field's top bit.
        if (bits > 0 && bits < 32 && (value >> (bits - 1)) & 1)
            value |= ~0u << bits;
        return static_cast<int32_t>(value);
    };
    frame.xmin = field();
    frame.xmax = field();
    frame.ymin = field();
    frame.ymax = field();
    frame.rate88 = static_cast<uint16_t>(movie_tags_detail::littleEndian(plain, 8 + rectBytes, 2));
    frame.valid = true;
    return frame;
}

} // namespace tarvo::test
