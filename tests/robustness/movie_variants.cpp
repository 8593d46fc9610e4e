/*
 * Makes damaged copies of corpus movies for robustness tests: cuts at fixed and evenly spread
 * lengths, and seeded mutations. PlainForm turns a zlib-compressed movie into its plain form,
 * because tag length fields can only be found by walking the tag records of a plain body. A
 * Mutator finds those fields once, then starts each variant from a fresh copy of the movie, so
 * edits never pile up. Its generator is seeded from the movie's name, so a given movie always
 * yields the same variants. The Mutator keeps only a reference to the movie, which must outlive
 * it.
 */
#include "movie_variants.h"

#include "CSWFInput.h"
#include "movie_tags.h"

#include <algorithm>
#include <random>

namespace robustness {

namespace {

constexpr size_t kFixedHeaderSize = 8;
constexpr size_t kDeclaredLengthOffset = 4;
// Inflating a corpus movie needs no more; a declared length beyond it is not a corpus movie.
constexpr uint32_t kMaxPlainLength = 64u << 20;

uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void WriteU32(uint8_t* p, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// FNV-1a: a seed that is the same on every platform and standard library.
uint32_t SeedOf(const std::string& name) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

// Where a tag record's length lives: in the low 6 bits of its header word, or in the u32 that
// follows a header word whose length bits are 63.
struct LengthField {
    size_t offset;
    bool isLong;
};

// The length fields of the top-level tag records of a plain movie, up to the first record that
// runs past the end.
std::vector<LengthField> TagLengthFields(const Bytes& movie) {
    std::vector<LengthField> fields;
    if (movie.size() <= kFixedHeaderSize)
        return fields;
    // The frame RECT: 5 bits of field width, then four fields of that width.
    const unsigned fieldBits = movie[kFixedHeaderSize] >> 3;
    // The RECT is rounded up to whole bytes, then 4 more bytes hold the frame rate and frame
    // count. For example, a field width of 15 gives 5 + 60 = 65 bits, which is 9 bytes, so the
    // first tag starts at 8 + 9 + 4 = 21.
    size_t at = kFixedHeaderSize + (5 + 4 * fieldBits + 7) / 8 + 4;
    const uint8_t* const end = movie.data() + movie.size();
    tarvo::test::TagHeader header;
    // The first check keeps a whole header word within the bytes before readTagHeader looks at it.
    // A 6-byte header is the long form, with its length in the following u32.
    while (at + 2 <= movie.size() && tarvo::test::readTagHeader(movie.data() + at, end, header)) {
        fields.push_back({at, header.headerBytes == 6});
        at += header.headerBytes + header.length;
    }
    return fields;
}

class Mutator {
public:
    Mutator(const Bytes& movie, uint32_t seed)
        : movie_(movie), fields_(TagLengthFields(movie)), random_(seed) {}

    Variant Make(const std::string& movieName, unsigned index) {
        Variant variant{movieName + " mutation " + std::to_string(index), movie_};
        Bytes& bytes = variant.bytes;
        // Of every 8 indexes, one hits the declared length, one hits a tag length, three flip bits
        // and three (5 to 7) write random bytes. For example, index 10 gives 2, a bit flip.
        switch (index % 8) {
        case 0:
            variant.name += HitDeclaredLength(bytes);
            break;
        case 1:
            variant.name += HitTagLength(bytes);
            break;
        case 2:
        case 3:
        case 4:
            variant.name += FlipBits(bytes);
            break;
        default:
            variant.name += RandomBytes(bytes);
            break;
        }
        return variant;
    }

private:
    uint32_t Below(uint64_t bound) {
        // A bound of 0 would be a modulo by zero, so it yields 0 instead.
        return bound == 0 ? 0 : static_cast<uint32_t>(random_() % bound);
    }

    // A length that says nothing, one past the end, all ones, or anything.
    uint32_t HostileLength(uint64_t honestEnd) {
        // A value above 32 bits is truncated by the cast.
        const uint32_t choices[] = {0, static_cast<uint32_t>(honestEnd + 1), 0xFFFFFFFFu,
                                    0x7FFFFFFFu, static_cast<uint32_t>(random_())};
        return choices[Below(std::size(choices))];
    }

    std::string HitDeclaredLength(Bytes& bytes) {
        // A file too short to hold the length falls back to bit flips, so each variant still gets
        // an edit.
        if (bytes.size() < kFixedHeaderSize)
            return FlipBits(bytes);
        const uint32_t length = HostileLength(bytes.size());
        WriteU32(&bytes[kDeclaredLengthOffset], length);
        return " (declared length " + std::to_string(length) + ")";
    }

    std::string HitTagLength(Bytes& bytes) {
        if (fields_.empty())
            return FlipBits(bytes);
        const LengthField field = fields_[Below(fields_.size())];
        if (field.isLong) {
            // The honest end here is the bytes left after the 6-byte header. For a field at 100 in
            // a 1000-byte movie that is 894, so the one-past-end choice is 895.
            const uint32_t length = HostileLength(bytes.size() - field.offset - 6);
            WriteU32(&bytes[field.offset + 2], length);
            return " (tag at " + std::to_string(field.offset) + " long length " +
                   std::to_string(length) + ")";
        }
        const auto bits = static_cast<uint8_t>(Below(64));
        // The top two bits of the low byte belong to the tag code and are kept. A value of 63
        // turns the record into the long form, so its next 4 bytes are read as a length.
        bytes[field.offset] = static_cast<uint8_t>((bytes[field.offset] & 0xC0) | bits);
        return " (tag at " + std::to_string(field.offset) + " short length " +
               std::to_string(bits) + ")";
    }

    std::string FlipBits(Bytes& bytes) {
        std::string what = " (bit flips at";
        for (unsigned edits = 1 + Below(3); edits > 0 && !bytes.empty(); --edits) {
            const size_t at = Below(bytes.size());
            bytes[at] ^= static_cast<uint8_t>(1u << Below(8));
            what += " " + std::to_string(at);
        }
        return what + ")";
    }

    std::string RandomBytes(Bytes& bytes) {
        std::string what = " (random bytes at";
        for (unsigned edits = 1 + Below(3); edits > 0 && !bytes.empty(); --edits) {
            const size_t at = Below(bytes.size());
            bytes[at] = static_cast<uint8_t>(random_());
            what += " " + std::to_string(at);
        }
        return what + ")";
    }

    const Bytes& movie_;
    const std::vector<LengthField> fields_;
    std::mt19937 random_;
};

} // namespace

Bytes PlainForm(const Bytes& movie) {
    // Only "FWS" and "CWS" heads are handled. Any other head, or fewer than 8 bytes, gives an
    // empty result.
    if (movie.size() < kFixedHeaderSize || movie[1] != 'W' || movie[2] != 'S')
        return {};
    if (movie[0] == 'F')
        return movie;
    const uint32_t declared = ReadU32(&movie[kDeclaredLengthOffset]);
    // The declared length counts the whole file, including the 8-byte head. Lengths of 8 or less
    // leave no room for a body.
    if (movie[0] != 'C' || declared <= kFixedHeaderSize || declared > kMaxPlainLength)
        return {};
    Bytes plain(declared);
    std::copy(movie.begin(), movie.begin() + kFixedHeaderSize, plain.begin());
    plain[0] = 'F';
    const unsigned inflated = CSWFInput::DecompressBuffer(
        movie.data() + kFixedHeaderSize, static_cast<unsigned>(movie.size() - kFixedHeaderSize),
        plain.data() + kFixedHeaderSize, declared - kFixedHeaderSize);
    // A count of 0 is taken as a failed inflate.
    if (inflated == 0)
        return {};
    // The stream may yield less than the declared length, so the buffer is cut to what came out.
    plain.resize(kFixedHeaderSize + inflated);
    return plain;
}

std::vector<Variant> Cuts(const std::string& movieName, const Bytes& movie) {
    // The fixed cuts fall inside the magic, at the end of the head, and just after the head. The
    // rest are spread evenly: with 3 left for a 1000-byte movie they fall at 250, 500 and 750.
    std::vector<size_t> lengths = {3, kFixedHeaderSize, kFixedHeaderSize + 4};
    const unsigned spread = kCutsPerMovie - static_cast<unsigned>(lengths.size());
    for (unsigned k = 1; k <= spread; ++k)
        lengths.push_back(movie.size() * k / (spread + 1));
    std::vector<Variant> cuts;
    for (size_t length : lengths) {
        // A movie shorter than a fixed cut is kept whole, so short movies can repeat a cut.
        length = std::min(length, movie.size());
        cuts.push_back({movieName + " cut at " + std::to_string(length) + " of " +
                            std::to_string(movie.size()),
                        Bytes(movie.begin(), movie.begin() + static_cast<long>(length))});
    }
    return cuts;
}

std::vector<Variant> Mutations(const std::string& movieName, const Bytes& plainMovie) {
    Mutator mutator(plainMovie, SeedOf(movieName));
    std::vector<Variant> mutations;
    for (unsigned index = 0; index < kMutationsPerMovie; ++index)
        mutations.push_back(mutator.Make(movieName, index));
    return mutations;
}

} // namespace robustness
