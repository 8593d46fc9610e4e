#pragma once

// A DefineShape body read apart from the library: the id, the bounds, the style counts, the
// bitmaps its fills show and every shape record, so that a test holds what the builder wrote
// against the SWF layout; and the PlaceObject2 that places it.

#include "swf_builder.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace authoring_shape_test {

using tarvo::test::Bytes;

enum class RecordKind { StyleChange, Straight, Curved };

struct DecodedRecord {
    RecordKind kind;
    uint8_t flags;     // style change: MoveTo 1, FillStyle0 2, FillStyle1 4, LineStyle 8
    int32_t values[4]; // move x, y / dx, dy / control dx, dy, anchor dx, dy
    uint32_t fill0;
    uint32_t fill1;
    uint32_t line;
};

struct DecodedShape {
    uint16_t id = 0;
    int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    unsigned fillCount = 0;
    unsigned lineCount = 0;
    std::vector<uint16_t> bitmapFills;    // the bitmap id of each bitmap fill style, in order
    std::vector<unsigned> gradientCounts; // the entry count of each gradient fill, in order
    std::vector<DecodedRecord> records;
    bool ended = false;     // the end record was found
    size_t unreadBytes = 0; // bytes after the end record's padding
};

class BitReader {
public:
    explicit BitReader(const Bytes& bytes) : bytes_(bytes) {}
    uint32_t bits(int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            const size_t byte = position_ / 8;
            const int bit = byte < bytes_.size() ? (bytes_[byte] >> (7 - position_ % 8)) & 1 : 0;
            value = value << 1 | static_cast<uint32_t>(bit);
            ++position_;
        }
        return value;
    }
    int32_t sbits(int count) {
        if (count == 0)
            return 0;
        const uint32_t raw = bits(count);
        const uint32_t sign = 1u << (count - 1);
        return static_cast<int32_t>((raw ^ sign) - sign);
    }
    void align() { position_ = (position_ + 7) / 8 * 8; }
    uint32_t byte() {
        align();
        return bits(8);
    }
    uint32_t u16() { return byte() | byte() << 8; }
    void skipBytes(size_t count) {
        align();
        position_ += 8 * count;
    }
    bool atEnd() const { return position_ >= 8 * bytes_.size(); }
    size_t remainingBytes() const {
        const size_t byte = (position_ + 7) / 8;
        return byte < bytes_.size() ? bytes_.size() - byte : 0;
    }

private:
    const Bytes& bytes_;
    size_t position_ = 0;
};

// A MATRIX record: scale and rotate-skew terms in 16.16 fixed point, translation in twips.
struct DecodedMatrix {
    int32_t scaleX = 0x10000, scaleY = 0x10000;
    int32_t rotateSkew0 = 0, rotateSkew1 = 0;
    int32_t translateX = 0, translateY = 0;
};

inline DecodedMatrix readMatrix(BitReader& in) {
    DecodedMatrix matrix;
    in.align();
    if (in.bits(1)) {
        const int bits = static_cast<int>(in.bits(5));
        matrix.scaleX = in.sbits(bits);
        matrix.scaleY = in.sbits(bits);
    }
    if (in.bits(1)) {
        const int bits = static_cast<int>(in.bits(5));
        matrix.rotateSkew0 = in.sbits(bits);
        matrix.rotateSkew1 = in.sbits(bits);
    }
    const int bits = static_cast<int>(in.bits(5));
    matrix.translateX = in.sbits(bits);
    matrix.translateY = in.sbits(bits);
    in.align();
    return matrix;
}

inline void skipMatrix(BitReader& in) {
    readMatrix(in);
}

// The fields of a PlaceObject2 body up to its clip depth (clip actions are not read).
struct DecodedPlacement {
    uint8_t flags = 0; // 0x01 move, 0x02 character, 0x04 matrix, 0x40 clip depth
    uint16_t depth = 0;
    uint16_t id = 0;
    DecodedMatrix matrix;
    int ratio = -1;
    int clipDepth = -1;
};

inline DecodedPlacement decodePlaceObject2(const Bytes& body) {
    BitReader in(body);
    DecodedPlacement out;
    out.flags = static_cast<uint8_t>(in.byte());
    out.depth = static_cast<uint16_t>(in.u16());
    if (out.flags & 0x02)
        out.id = static_cast<uint16_t>(in.u16());
    if (out.flags & 0x04)
        out.matrix = readMatrix(in);
    if (out.flags & 0x08) {
        // CXFORMWITHALPHA: add and multiply flags, four terms of each that is present.
        in.align();
        const bool add = in.bits(1) != 0;
        const bool multiply = in.bits(1) != 0;
        const int bits = static_cast<int>(in.bits(4));
        in.bits(bits * 4 * ((add ? 1 : 0) + (multiply ? 1 : 0)));
    }
    if (out.flags & 0x10)
        out.ratio = static_cast<int>(in.u16());
    if (out.flags & 0x20)
        while (in.byte() != 0 && !in.atEnd()) {
        }
    if (out.flags & 0x40)
        out.clipDepth = static_cast<int>(in.u16());
    return out;
}

inline unsigned styleCount(BitReader& in) {
    const unsigned count = in.byte();
    return count == 0xFF ? in.u16() : count;
}

// Fill styles of DefineShape3 (colours with alpha); the bitmap fills' ids and the gradients'
// entry counts go to the shape.
inline void skipFillStyles(BitReader& in, unsigned count, DecodedShape& shape) {
    for (unsigned i = 0; i < count; ++i) {
        const unsigned type = in.byte();
        if (type == 0x00) {
            in.skipBytes(4);
        } else if (type & 0x10) {
            skipMatrix(in);
            const unsigned entries = in.byte() & 0x0F;
            shape.gradientCounts.push_back(entries);
            in.skipBytes(5 * entries);
        } else {
            shape.bitmapFills.push_back(static_cast<uint16_t>(in.u16()));
            skipMatrix(in);
        }
    }
}

inline DecodedShape decodeDefineShape3(const Bytes& body) {
    DecodedShape shape;
    BitReader in(body);
    shape.id = static_cast<uint16_t>(in.u16());
    in.align();
    const int rectBits = static_cast<int>(in.bits(5));
    shape.xmin = in.sbits(rectBits);
    shape.xmax = in.sbits(rectBits);
    shape.ymin = in.sbits(rectBits);
    shape.ymax = in.sbits(rectBits);
    shape.fillCount = styleCount(in);
    skipFillStyles(in, shape.fillCount, shape);
    shape.lineCount = styleCount(in);
    in.skipBytes(6 * shape.lineCount);
    const uint32_t numBits = in.byte();
    const int fillBits = static_cast<int>(numBits >> 4);
    const int lineBits = static_cast<int>(numBits & 0x0F);
    while (!in.atEnd()) {
        DecodedRecord record{};
        if (in.bits(1) == 0) {
            const uint32_t flags = in.bits(5);
            if (flags == 0) {
                shape.ended = true;
                break;
            }
            record.kind = RecordKind::StyleChange;
            record.flags = static_cast<uint8_t>(flags);
            if (flags & 0x01) {
                const int moveBits = static_cast<int>(in.bits(5));
                record.values[0] = in.sbits(moveBits);
                record.values[1] = in.sbits(moveBits);
            }
            if (flags & 0x02)
                record.fill0 = in.bits(fillBits);
            if (flags & 0x04)
                record.fill1 = in.bits(fillBits);
            if (flags & 0x08)
                record.line = in.bits(lineBits);
        } else if (in.bits(1) == 1) {
            record.kind = RecordKind::Straight;
            const int bits = static_cast<int>(in.bits(4)) + 2;
            if (in.bits(1)) {
                record.values[0] = in.sbits(bits);
                record.values[1] = in.sbits(bits);
            } else if (in.bits(1)) {
                record.values[1] = in.sbits(bits);
            } else {
                record.values[0] = in.sbits(bits);
            }
        } else {
            record.kind = RecordKind::Curved;
            const int bits = static_cast<int>(in.bits(4)) + 2;
            for (int32_t& value : record.values)
                value = in.sbits(bits);
        }
        shape.records.push_back(record);
    }
    in.align();
    shape.unreadBytes = in.remainingBytes();
    return shape;
}

// The character and flags of each record of a DefineButton2 body, in order, up to the end flag.
inline std::vector<std::pair<uint16_t, uint8_t>> decodeButtonRecords(const Bytes& body) {
    std::vector<std::pair<uint16_t, uint8_t>> records;
    if (body.size() < 5)
        return records;
    Bytes rest(body.begin() + 5, body.end()); // id, menu flag, action offset
    BitReader in(rest);
    while (!in.atEnd()) {
        const uint8_t flags = static_cast<uint8_t>(in.byte());
        if (flags == 0)
            break;
        const uint16_t id = static_cast<uint16_t>(in.u16());
        in.u16(); // depth
        readMatrix(in);
        in.align();
        // CXFORMWITHALPHA
        const bool add = in.bits(1) != 0;
        const bool multiply = in.bits(1) != 0;
        const int bits = static_cast<int>(in.bits(4));
        for (int i = 0; i < 4 * ((add ? 1 : 0) + (multiply ? 1 : 0)); ++i)
            in.bits(bits);
        in.align();
        records.emplace_back(id, flags);
    }
    return records;
}

} // namespace authoring_shape_test
