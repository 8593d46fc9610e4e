/*
 * Reads a SWF file's bytes without the library's parser, giving tests independent figures to
 * compare against. WalkMovie checks the signature, then either inflates a "CWS" body through
 * CSWFInput::DecompressBuffer or slices an "FWS" body at its declared length. It reads the frame
 * rectangle with BitReader and steps through the tag records with readTagRecord, counting every
 * tag and ShowFrame and collecting the ids that CreatesCharacter marks as definitions. valid is
 * set only once the header has been read, so "ZWS" and short files stay invalid.
 */
#pragma once

// An independent walk of a real SWF movie: header fields, top-level tag count, ShowFrames and
// the ids of the character definitions, read straight from the bytes.

#include "CSWFInput.h"
#include "movie_tags.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

namespace document_test {

// Codes whose body starts with the id of the character they create.
inline bool CreatesCharacter(uint16_t code) {
    static const std::set<uint16_t> kCodes = {2,  6,  7,  10, 11, 14, 20, 21, 22, 32, 33, 34, 35,
                                              36, 37, 39, 46, 48, 60, 75, 83, 84, 87, 90, 91};
    return kCodes.count(code) != 0;
}

struct MovieWalk {
    bool valid = false;
    int32_t rect[4] = {}; // xmin, xmax, ymin, ymax in twips, in file order
    uint16_t headerFrames = 0;
    unsigned tagCount = 0;
    unsigned showFrames = 0;
    std::set<uint16_t> characterIds;
};

class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // Reads MSB-first. Bits past the end read as zero, so a truncated rectangle yields zeros
    // instead of reading out of range.
    uint32_t Bits(int n) {
        uint32_t value = 0;
        for (int i = 0; i < n; ++i, ++bit_) {
            size_t byte = bit_ / 8;
            int bit = byte < size_ ? (data_[byte] >> (7 - bit_ % 8)) & 1 : 0;
            value = (value << 1) | static_cast<uint32_t>(bit);
        }
        return value;
    }
    // Sign-extends from bit n-1. For example, n=3 reads 0b110, and setting every bit above the low
    // three gives -2.
    int32_t SignedBits(int n) {
        uint32_t value = Bits(n);
        if (n > 0 && (value & (1u << (n - 1))))
            value |= ~((1u << n) - 1);
        return static_cast<int32_t>(value);
    }
    size_t BytesUsed() const { return (bit_ + 7) / 8; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t bit_ = 0;
};

inline MovieWalk WalkMovie(const std::vector<uint8_t>& file) {
    MovieWalk walk;
    if (file.size() < 8 || (file[0] != 'F' && file[0] != 'C') || file[1] != 'W' || file[2] != 'S')
        return walk;
    uint32_t declared =
        file[4] | file[5] << 8 | file[6] << 16 | static_cast<uint32_t>(file[7]) << 24;
    std::vector<uint8_t> body;
    if (file[0] == 'C') {
        // The declared length counts the 8-byte header. Afterwards the body shrinks to the bytes
        // that actually inflated.
        body.resize(declared > 8 ? declared - 8 : 0);
        unsigned got =
            CSWFInput::DecompressBuffer(file.data() + 8, static_cast<unsigned>(file.size() - 8),
                                        body.data(), static_cast<unsigned>(body.size()));
        body.resize(got);
    } else {
        // The body ends at the declared length or the file's end, whichever comes first. A
        // declared length under 8 gives an empty body.
        size_t end = std::min<size_t>(file.size(), std::max<uint32_t>(declared, 8));
        body.assign(file.begin() + 8, file.begin() + static_cast<long>(end));
    }
    BitReader bits(body.data(), body.size());
    // The rectangle is a 5-bit field width followed by four signed values of that width.
    int n = static_cast<int>(bits.Bits(5));
    for (int32_t& value : walk.rect)
        value = bits.SignedBits(n);
    // Skips the rectangle's partial byte plus the 2-byte frame rate and the 2-byte frame count;
    // the count is the two bytes just before at.
    size_t at = bits.BytesUsed() + 4;
    if (at > body.size())
        return walk;
    walk.headerFrames = static_cast<uint16_t>(body[at - 2] | body[at - 1] << 8);
    const uint8_t* next = body.data() + at;
    const uint8_t* end = body.data() + body.size();
    tarvo::test::TagRecord record;
    while (tarvo::test::readTagRecord(next, end, record)) {
        const uint16_t code = record.header.code;
        ++walk.tagCount;
        if (code == 1)
            ++walk.showFrames;
        if (CreatesCharacter(code) && record.header.length >= 2)
            walk.characterIds.insert(static_cast<uint16_t>(record.body[0] | record.body[1] << 8));
        next = record.next();
        // The End tag is counted, and any bytes after it are not walked.
        if (code == 0)
            break;
    }
    walk.valid = true;
    return walk;
}

} // namespace document_test
