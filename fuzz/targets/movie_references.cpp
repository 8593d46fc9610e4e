/*
 * Reads an SWF or QXF movie on its own to find a tag that names a character before the tag that
 * first defines it. readTagStream checks the header, inflates a compressed body and finds the
 * first tag. collectTags flattens the tags, with each sprite's children right after the sprite.
 * FindEarlyReference indexes the first definition of each id, then asks NamedCharacters for the
 * ids each tag names; NamedCharacters reads tag bodies through BodyCursor, which reads bytes
 * little-endian and bits most significant first, and returns 0 for every read after an overrun.
 */
#include "movie_references.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <vector>

#include <zlib.h>

namespace tarvo::fuzz {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kFixedHeader = 8;     // magic, version, declared length
constexpr size_t kQxfHeaderExtra = 45; // the device fields after the frame count
constexpr uint32_t kLargestMovie = 64u << 20;
constexpr size_t kSpriteHeader = 4; // sprite id and frame count
// A bitmap fill with this id names no bitmap and is not counted.
constexpr uint16_t kNoBitmap = 0xFFFF;

namespace code {
constexpr uint16_t End = 0, DefineShape = 2, PlaceObject = 4, DefineButton = 7, DefineShape2 = 22,
                   PlaceObject2 = 26, DefineShape3 = 32, DefineButton2 = 34, DefineSprite = 39,
                   PlaceObject3 = 70, DefineShape4 = 83;
} // namespace code

// The tags whose first field is the id of the character they define: the SWF definitions and
// the QXF device characters and post-area references.
constexpr uint16_t kDefiningCodes[] = {
    2,  6,  7,  10, 11, 14,  20,  21,  22,  32,  33,  34,  35,  36,  37,  39,  46,  48,  60,  75,
    83, 84, 87, 90, 91, 512, 513, 514, 515, 521, 522, 523, 524, 525, 570, 571, 573, 574, 575, 576};

bool definesCharacter(uint16_t tagCode) {
    return std::find(std::begin(kDefiningCodes), std::end(kDefiningCodes), tagCode) !=
           std::end(kDefiningCodes);
}

// Bytes and bits of one tag body; every read past its end fails the cursor.
class BodyCursor {
public:
    BodyCursor(const uint8_t* at, const uint8_t* end) : at_(at), end_(end) {}
    bool ok() const { return ok_; }
    uint8_t u8() {
        align();
        if (at_ >= end_)
            return fail();
        return *at_++;
    }
    // Little-endian, with the low byte read first: bytes 0x34 0x12 give 0x1234.
    uint16_t u16() {
        const uint16_t low = u8();
        return static_cast<uint16_t>(low | u8() << 8);
    }
    void skip(size_t bytes) {
        align();
        if (static_cast<size_t>(end_ - at_) < bytes)
            fail();
        else
            at_ += bytes;
    }
    void skipString() {
        align();
        const void* nul = std::memchr(at_, 0, static_cast<size_t>(end_ - at_));
        if (!nul)
            fail();
        else
            at_ = static_cast<const uint8_t*>(nul) + 1;
    }
    // Reads most significant bit first across byte boundaries, so a byte 0xA0 read as bits(3)
    // gives 0b101 = 5. Past 32 bits the early bits shift out, which the skipping callers ignore.
    uint32_t bits(unsigned count) {
        uint32_t value = 0;
        for (unsigned i = 0; i < count; ++i) {
            if (bit_ == 0 && at_ >= end_)
                return fail();
            value = value << 1 | ((*at_ >> (7 - bit_)) & 1);
            if (++bit_ == 8) {
                bit_ = 0;
                ++at_;
            }
        }
        return value;
    }
    // A 5-bit field width, then four fields of that width: a first byte 0x78 gives width 15 and 65
    // bits in all.
    void skipRect() {
        const unsigned size = bits(5);
        bits(4 * size);
    }
    void skipMatrix() {
        for (int part = 0; part < 2; ++part) // scale, then rotate and skew
            if (bits(1))
                bits(2 * bits(5));
        bits(2 * bits(5)); // translation
    }
    // Four fields of a 4-bit width are skipped for each of the add and multiply terms present.
    void skipCxformWithAlpha() {
        const bool hasAdd = bits(1), hasMult = bits(1);
        bits(4 * bits(4) * (hasAdd + hasMult));
    }

private:
    void align() {
        if (bit_) {
            bit_ = 0;
            ++at_;
        }
    }
    // Pinning at_ to end_ makes every later read fail too and return 0, so ok_ stays false for the
    // rest of the body.
    uint8_t fail() {
        ok_ = false;
        at_ = end_;
        bit_ = 0;
        return 0;
    }
    const uint8_t* at_;
    const uint8_t* end_;
    unsigned bit_ = 0;
    bool ok_ = true;
};

struct Tag {
    uint16_t code;
    const uint8_t* body;
    const uint8_t* end;
};

// The characters one tag names, in the order the tag names them.
class NamedCharacters {
public:
    explicit NamedCharacters(const Tag& tag) {
        BodyCursor body(tag.body, tag.end);
        switch (tag.code) {
        case code::PlaceObject:
            add(body, body.u16());
            break;
        case code::PlaceObject2:
            readPlaceObject2(body);
            break;
        case code::PlaceObject3:
            readPlaceObject3(body);
            break;
        case code::DefineButton:
        case code::DefineButton2:
            readButton(body, tag.code == code::DefineButton2);
            break;
        case code::DefineShape:
        case code::DefineShape2:
        case code::DefineShape3:
        case code::DefineShape4:
            readShapeFills(body, tag.code);
            break;
        default:
            break;
        }
    }
    const std::vector<uint16_t>& ids() const { return ids_; }

private:
    // ok() is checked after the id has been read, so an id read past the end of the body, which
    // comes back as 0, is never kept.
    void add(const BodyCursor& body, uint16_t id) {
        if (body.ok())
            ids_.push_back(id);
    }

    void readPlaceObject2(BodyCursor& body) {
        const uint8_t flags = body.u8();
        body.skip(2); // depth
        if (flags & 0x02)
            add(body, body.u16());
    }

    void readPlaceObject3(BodyCursor& body) {
        const uint8_t flags = body.u8();
        const uint8_t moreFlags = body.u8();
        body.skip(2); // depth
        const bool hasCharacter = flags & 0x02;
        // The class name comes before the character id, when flag 0x08 of the second byte is set,
        // or flag 0x10 together with a character.
        if ((moreFlags & 0x08) || ((moreFlags & 0x10) && hasCharacter))
            body.skipString(); // class name
        if (hasCharacter)
            add(body, body.u16());
    }

    // Records up to the end record; a record with filters ends the reading, as the filter list
    // is left unread.
    void readButton(BodyCursor& body, bool second) {
        body.skip(second ? 5 : 2); // id, and for DefineButton2 its flags and action offset
        while (body.ok()) {
            const uint8_t flags = body.u8();
            if (!body.ok() || flags == 0)
                return;
            add(body, body.u16());
            body.skip(2); // depth
            body.skipMatrix();
            if (!second)
                continue;
            body.skipCxformWithAlpha();
            if (flags & 0x10)
                return;
            if (flags & 0x20)
                body.skip(1); // blend mode
        }
    }

    // The bitmaps of the fill styles before the first shape record.
    void readShapeFills(BodyCursor& body, uint16_t tagCode) {
        const int version = tagCode == code::DefineShape    ? 1
                            : tagCode == code::DefineShape2 ? 2
                            : tagCode == code::DefineShape3 ? 3
                                                            : 4;
        const size_t colour = version >= 3 ? 4 : 3;
        body.skip(2); // id
        body.skipRect();
        if (version == 4) {
            body.skipRect(); // edge bounds
            body.skip(1);
        }
        unsigned count = body.u8();
        // From DefineShape2 on, a count of 0xFF is an escape for a 16-bit count.
        if (count == 0xFF && version >= 2)
            count = body.u16();
        for (unsigned i = 0; i < count && body.ok(); ++i) {
            const uint8_t type = body.u8();
            if (type == 0x00) {
                body.skip(colour);
            } else if (type == 0x10 || type == 0x12 || type == 0x13) {
                body.skipMatrix();
                // The low four bits of the byte count gradient records of a ratio byte and a
                // colour, and a focal gradient adds a 2-byte focal point: DefineShape3 with count
                // 3 and type 0x13 skips 3 * (1 + 4) + 2 = 17 bytes.
                body.skip((body.u8() & 0x0F) * (1 + colour) + (type == 0x13 ? 2 : 0));
            } else if (type >= 0x40 && type <= 0x43) {
                const uint16_t bitmap = body.u16();
                body.skipMatrix();
                // The id is added after the matrix, so it counts only if the matrix was read whole
                // too.
                if (bitmap != kNoBitmap)
                    add(body, bitmap);
            } else {
                // A fill type of unknown size leaves the rest unreadable, so reading stops.
                return;
            }
        }
    }

    std::vector<uint16_t> ids_;
};

// The movie's bytes from its first tag to its declared length, inflated when compressed.
struct TagStream {
    Bytes plain;
    size_t firstTag = 0;
};

bool readTagStream(const uint8_t* movie, size_t size, TagStream& stream) {
    if (size < kFixedHeader + 1)
        return false;
    const bool swf = std::memcmp(movie + 1, "WS", 2) == 0 && (movie[0] == 'F' || movie[0] == 'C');
    const bool qxf = std::memcmp(movie, "QX", 2) == 0 && (movie[2] == 'F' || movie[2] == 'C');
    if (!swf && !qxf)
        return false;
    const bool compressed = swf ? movie[0] == 'C' : movie[2] == 'C';
    const uint32_t declared = static_cast<uint32_t>(movie[4] | movie[5] << 8 | movie[6] << 16) |
                              static_cast<uint32_t>(movie[7]) << 24;
    // A compressed movie's declared length is not checked against the input size; it bounds the
    // inflated output instead.
    if (declared <= kFixedHeader || declared > kLargestMovie || (!compressed && declared > size))
        return false;
    stream.plain.assign(movie, movie + (compressed ? kFixedHeader : declared));
    if (compressed) {
        stream.plain.resize(declared);
        // uncompress fails if the output would not fit in declared - 8 bytes; on success inflated
        // holds the length written, and the resize below trims plain to it.
        uLongf inflated = declared - kFixedHeader;
        if (uncompress(stream.plain.data() + kFixedHeader, &inflated, movie + kFixedHeader,
                       static_cast<uLong>(size - kFixedHeader)) != Z_OK)
            return false;
        stream.plain.resize(kFixedHeader + inflated);
    }
    // The frame rectangle's size in bits comes from its 5-bit width: 0x78 gives 5 + 60 = 65 bits,
    // or 9 bytes, followed by 4 bytes of frame rate and frame count.
    const size_t rectBits = 5 + 4 * (stream.plain[kFixedHeader] >> 3);
    stream.firstTag = kFixedHeader + (rectBits + 7) / 8 + 4 + (qxf ? kQxfHeaderExtra : 0);
    return stream.firstTag <= stream.plain.size();
}

// Every tag of [at, end) in file order, each sprite's children right after it; stops at an End
// tag and at a tag that runs past the end.
void collectTags(const uint8_t* at, const uint8_t* end, std::vector<Tag>& tags) {
    while (end - at >= 2) {
        const uint16_t word = static_cast<uint16_t>(at[0] | at[1] << 8);
        // The low 6 bits are the length, and 0x3F means a 32-bit length follows.
        uint32_t length = word & 0x3F;
        at += 2;
        if (length == 0x3F) {
            if (end - at < 4)
                return;
            length = static_cast<uint32_t>(at[0] | at[1] << 8 | at[2] << 16) |
                     static_cast<uint32_t>(at[3]) << 24;
            at += 4;
        }
        if (length > static_cast<size_t>(end - at))
            return;
        const Tag tag{static_cast<uint16_t>(word >> 6), at, at + length};
        tags.push_back(tag);
        // A sprite's children are appended right after it, and their own End tag stops only the
        // recursion; a sprite body shorter than its 4-byte header is kept without children.
        if (tag.code == code::DefineSprite && length >= kSpriteHeader)
            collectTags(tag.body + kSpriteHeader, tag.end, tags);
        if (tag.code == code::End)
            return;
        at = tag.end;
    }
}

} // namespace

std::optional<EarlyReference> FindEarlyReference(const uint8_t* movie, size_t size) {
    TagStream stream;
    if (!readTagStream(movie, size, stream))
        return std::nullopt;
    std::vector<Tag> tags;
    collectTags(stream.plain.data() + stream.firstTag, stream.plain.data() + stream.plain.size(),
                tags);
    // Where each character is first defined, counted in tags.
    std::unordered_map<uint16_t, size_t> definedAt;
    // emplace keeps the first definition of an id, so a later duplicate does not move it.
    for (size_t i = 0; i < tags.size(); ++i) {
        const Tag& tag = tags[i];
        if (definesCharacter(tag.code) && tag.end - tag.body >= 2)
            definedAt.emplace(static_cast<uint16_t>(tag.body[0] | tag.body[1] << 8), i);
    }
    // Tags are checked in order and each tag's ids in naming order; the first id whose definition
    // comes strictly later is returned, so ids never defined and a tag naming the id it defines
    // are passed over.
    for (size_t i = 0; i < tags.size(); ++i) {
        const NamedCharacters named(tags[i]);
        for (uint16_t id : named.ids()) {
            const auto definition = definedAt.find(id);
            if (definition != definedAt.end() && definition->second > i)
                return EarlyReference{tags[i].code, id};
        }
    }
    return std::nullopt;
}

} // namespace tarvo::fuzz
