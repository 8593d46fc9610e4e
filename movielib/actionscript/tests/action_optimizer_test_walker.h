/*
 * Builds SWF action records byte by byte, runs CActionOptimizer on a copy of a block, and offers
 * two independent readings of the result. ActionWalker first splits a block into records using
 * their length headers. It then checks each record's Push items, constant indices and branch,
 * With, function, Try and class targets against the set of record boundaries, and reports the
 * first fault. CanonicalReader turns a block into tokens in which constants become their strings
 * and every target becomes a token index, so an original SWF block and its rewrite can be compared
 * as equal vectors. movieTable gathers the pool strings of several blocks into one table.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "CActionOptimizer.h"
#include "swf_builder.h"

// Test side of the action optimiser: builders of action bytes, an independent walker that
// checks a rewritten block record by record and a canonical reading that lets a rewritten block be
// compared with its original.
namespace optimizer_test {

using tarvo::test::Bytes;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::cstring;
using tarvo::test::u16le;
using tarvo::test::u32le;

// ---- Builders ---------------------------------------------------------------------------

inline Bytes action(uint8_t code, const Bytes& body) {
    // Codes of 0x80 and above carry this header: one code byte, then the body length as 16 bits
    // little-endian, then the body; both readers rely on it to find the next record.
    return concat({bytes({code}), u16le(static_cast<uint16_t>(body.size())), body});
}
// A record of one byte with no length header, as both readers treat codes below 0x80.
inline Bytes op(uint8_t code) {
    return bytes({code});
}
inline Bytes pool(const std::vector<std::string>& strings) {
    // The body is a 16-bit string count followed by the strings as cstring encodes them; the
    // readers split them at zero bytes.
    Bytes body = u16le(static_cast<uint16_t>(strings.size()));
    for (const auto& s : strings) {
        const Bytes text = cstring(s);
        body.insert(body.end(), text.begin(), text.end());
    }
    return action(0x88, body);
}
// Push item of type 8: a constant index of one byte, so it reaches indices 0 to 255 only.
inline Bytes c8(uint8_t index) {
    return bytes({8, index});
}
inline Bytes c16(uint16_t index) {
    // Push item of type 9: a constant index of two bytes, little-endian.
    return concat({bytes({9}), u16le(index)});
}
inline Bytes str(const std::string& text) {
    // Push item of type 0: a string that the readers end at its first zero byte.
    return concat({bytes({0}), cstring(text)});
}
inline Bytes reg(uint8_t r) {
    // Push item of type 4: a register number of one byte.
    return bytes({4, r});
}
inline Bytes zeroDouble() {
    // Push item of type 6: eight payload bytes, all zero here.
    return bytes({6, 0, 0, 0, 0, 0, 0, 0, 0});
}
inline Bytes push(std::initializer_list<Bytes> items) {
    // All items go into a single Push record; its length is the sum of the item sizes.
    return action(0x96, concat(items));
}
inline Bytes branch(uint8_t code, int16_t offset) {
    // The offset is stored as its two's complement bits and counts from the end of the branch
    // record; for example, jump(-5) is a 5-byte record that leads back to its own start.
    return action(code, u16le(static_cast<uint16_t>(offset)));
}
inline Bytes jump(int16_t offset) {
    return branch(0x99, offset);
}
inline Bytes ifJump(int16_t offset) {
    return branch(0x9D, offset);
}
// An anonymous DefineFunction without parameters whose body is codeSize bytes.
inline Bytes defineFunction(uint16_t codeSize) {
    // Body: an empty name as one zero byte, zero parameters, then codeSize; the readers take the
    // size from the last two body bytes and place the function's end codeSize bytes past this
    // record.
    return action(0x9B, concat({bytes({0}), u16le(0), u16le(codeSize)}));
}
// An anonymous DefineFunction2 without parameters, one register, no flags.
inline Bytes defineFunction2(uint16_t codeSize) {
    // Here the register count byte and the 16-bit flags stand between the parameter count and the
    // size, which is again last.
    return action(0x8E, concat({bytes({0}), u16le(0), bytes({1}), u16le(0), u16le(codeSize)}));
}
inline Bytes block(std::initializer_list<Bytes> actions) {
    return concat(actions);
}

// Action codes below 0x80, so each is a record of one byte without body.
constexpr uint8_t kNot = 0x12, kPop = 0x17, kGetVariable = 0x1C, kNewObject = 0x40,
                  kGetMember = 0x4E, kSetMember = 0x4F, kTrace = 0x26, kEnd = 0x00;

using Table = std::vector<std::string>;

// A table in which name stands at index, after index filler strings.
inline Table tableWith(const std::string& name, size_t index) {
    // For example, tableWith("x", 2) gives {"filler0", "filler1", "x"}.
    Table table;
    for (size_t i = 0; i < index; ++i)
        table.push_back("filler" + std::to_string(i));
    table.push_back(name);
    return table;
}

// Runs the optimiser on a copy of the block against a table of strings.
struct Optimized {
    // block holds the optimiser's output bytes; rewritten holds the value returned by
    // OptimizeActionScriptData.
    Bytes block;
    unsigned char rewritten = 0;
};
inline Optimized optimize(const Bytes& input, const Table& strings) {
    // storage owns the strings and table points into them, so both must live until the optimiser
    // is done; data() of a non-const string yields writable chars.
    std::vector<std::string> storage(strings);
    std::vector<char*> table;
    for (auto& s : storage)
        table.push_back(s.data());
    // The optimiser gets a writable pointer, so it works on this copy and input stays as given.
    Bytes copy(input);
    CActionOptimizer optimizer;
    optimizer.init(copy.data(), static_cast<unsigned>(copy.size()), &table);
    Optimized out;
    out.rewritten = optimizer.OptimizeActionScriptData();
    // The result is read from actionData and actionLength after the run, since its length can
    // differ from the input's.
    out.block.assign(optimizer.actionData, optimizer.actionData + optimizer.actionLength);
    return out;
}

// ---- Walker -------------------------------------------------------------------------------

struct Record {
    // start is the code byte, bodyStart follows the header and end is one past the record; for a
    // code below 0x80 bodyStart and end both equal start + 1.
    size_t start, bodyStart, end;
    uint8_t code;
};

// Reads a block record by record as the device would, and reports the first fault: a record
// or a Push item past its end, a branch target off the record boundaries, a constant outside
// the table, a ConstantPool left behind.
class ActionWalker {
public:
    // A SWF block may hold ConstantPools; its constants are not checked.
    ActionWalker(const Bytes& block, size_t tableSize, bool swfBlock = false)
        : data(block), tableSize(swfBlock ? SIZE_MAX : tableSize), swfBlock(swfBlock) {}

    // All records are read before any is checked, so every boundary is known when a forward branch
    // is checked; an empty string means no fault.
    std::string check() {
        if (!readRecords())
            return error;
        for (const Record& r : records)
            if (!checkRecord(r))
                return error;
        return "";
    }
    // Only meaningful after check, which fills the list.
    const std::vector<Record>& recordList() const { return records; }
    size_t countOf(uint8_t code) const {
        size_t n = 0;
        for (const Record& r : records)
            n += r.code == code;
        return n;
    }

private:
    // Returns false so a caller can write return fail(...); error holds the reason with the
    // offset.
    bool fail(const std::string& why, size_t at) {
        error = why + " at " + std::to_string(at);
        return false;
    }
    // Each record start goes into boundaries, and the block end too, so a branch to just past the
    // last record counts as valid; a header or body past the block stops the read with a fault.
    bool readRecords() {
        size_t pos = 0;
        while (pos < data.size()) {
            Record r{pos, pos + 1, pos + 1, data[pos]};
            if (r.code >= 0x80) {
                if (pos + 3 > data.size())
                    return fail("record header past the block", pos);
                r.bodyStart = pos + 3;
                // For example, bytes 96 03 00 at pos give a body of 3 bytes and end = pos + 6.
                r.end = r.bodyStart + (data[pos + 1] | data[pos + 2] << 8);
                if (r.end > data.size())
                    return fail("record past the block", pos);
            }
            records.push_back(r);
            boundaries.insert(pos);
            pos = r.end;
        }
        boundaries.insert(data.size());
        return true;
    }
    unsigned u16(size_t at) const { return data[at] | data[at + 1] << 8; }
    // position is signed, so a backward branch past the block start lands below zero and fails
    // rather than wrapping.
    bool target(int64_t position, size_t at) {
        if (position < 0 || !boundaries.count(size_t(position)))
            return fail("branch target " + std::to_string(position) + " off the boundaries", at);
        return true;
    }
    bool constant(unsigned index, size_t at) {
        // With swfBlock the constructor set tableSize to SIZE_MAX, so every index passes.
        if (index >= tableSize)
            return fail("constant " + std::to_string(index) + " outside the table", at);
        return true;
    }
    // Push items from bodyStart to end; with flags, bit 7 of a type byte marks a GetMember.
    bool items(size_t pos, size_t end, bool flags) {
        while (pos < end) {
            const size_t at = pos;
            // Without flags a set bit 7 leaves the type above 9 and so unknown.
            const uint8_t type = flags ? data[pos] & 0x7F : data[pos];
            ++pos;
            size_t size = 0;
            // Payload sizes by type: a string runs to its zero byte inclusive; types 1 and 7 take
            // 4, 2 and 3 none, 4, 5 and 8 take 1, 6 takes 8 and 9 takes 2.
            switch (type) {
            case 0: {
                const void* nul = std::memchr(&data[pos], 0, end - pos);
                if (!nul)
                    return fail("string item past its Push", at);
                // The size counts the terminating zero, so pos moves past it.
                size = size_t(static_cast<const uint8_t*>(nul) - &data[pos]) + 1;
                break;
            }
            case 1:
            case 7:
                size = 4;
                break;
            case 2:
            case 3:
                break;
            case 4:
            case 5:
            case 8:
                size = 1;
                break;
            case 6:
                size = 8;
                break;
            case 9:
                size = 2;
                break;
            default:
                return fail("unknown item type", at);
            }
            // The payload must end inside this Push; the next Push does not continue it.
            if (pos + size > end)
                return fail("item past its Push", at);
            // Only constant items refer to the table, so only they are checked against its size.
            if (type == 8 && !constant(data[pos], at))
                return false;
            if (type == 9 && !constant(u16(pos), at))
                return false;
            pos += size;
        }
        return true;
    }
    bool checkRecord(const Record& r) {
        // end is signed so that adding a negative branch offset stays exact.
        const size_t bodyLength = r.end - r.bodyStart;
        const int64_t end = int64_t(r.end);
        switch (r.code) {
        case 0x88:
            return swfBlock || fail("ConstantPool left in a rewritten block", r.start);
        case 0x96:
            return items(r.bodyStart, r.end, false);
        case 0xF1:
            return items(r.bodyStart, r.end, true);
        case 0x99:
        case 0x9D:
            // The offset is read as signed; for example, a jump ending at 5 with offset -5 targets
            // 0.
            return bodyLength == 2 ? target(end + int16_t(u16(r.bodyStart)), r.start)
                                   : fail("branch without its offset", r.start);
        case 0x94:
            // The With size is read unsigned, so its end lies at or after the record end.
            return bodyLength == 2 ? target(end + u16(r.bodyStart), r.start)
                                   : fail("With without its size", r.start);
        case 0x8E:
        case 0x9B:
            // For both function forms the body size is the last two bytes of the record, whatever
            // comes before it.
            return bodyLength >= 2 ? target(end + u16(r.end - 2), r.start)
                                   : fail("function without its size", r.start);
        case 0x8F: {
            // Body layout: a flags byte, then the try, catch and finally sizes at +1, +3 and +5,
            // then the rest.
            if (bodyLength < 7)
                return fail("Try without its sizes", r.start);
            // Each region starts where the previous one ends; for example, with record end 10 and
            // sizes 4, 2 and 3 the targets are 14, 16 and 19.
            const int64_t tryEnd = end + u16(r.bodyStart + 1);
            const int64_t catchEnd = tryEnd + u16(r.bodyStart + 3);
            return target(tryEnd, r.start) && target(catchEnd, r.start) &&
                   target(catchEnd + u16(r.bodyStart + 5), r.start);
        }
        case 0xF2: {
            // Class path: a count byte, that many 16-bit constant indices, then the 16-bit size;
            // two parts need a body of exactly 7 bytes.
            const unsigned parts = bodyLength ? data[r.bodyStart] : 0;
            if (parts < 2 || bodyLength != 2 * parts + 3)
                return fail("class path of a wrong length", r.start);
            for (unsigned i = 0; i < parts; ++i)
                if (!constant(u16(r.bodyStart + 1 + 2 * i), r.start))
                    return false;
            return target(end + u16(r.end - 2), r.start);
        }
        case 0xF4: {
            // Class function: a constant item of type 8 or 9, a kind byte of 0 or 1, and at least
            // four more bytes ending in the 16-bit body size.
            const uint8_t type = bodyLength ? data[r.bodyStart] : 0xFF;
            const size_t itemSize = type == 8 ? 2 : type == 9 ? 3 : 0;
            if (!itemSize || bodyLength < itemSize + 1 + 4)
                return fail("class function without its name", r.start);
            // Type 8 keeps its index in one byte and type 9 in two bytes, so the kind byte sits at
            // bodyStart + itemSize.
            const unsigned index = type == 8 ? data[r.bodyStart + 1] : u16(r.bodyStart + 1);
            if (data[r.bodyStart + itemSize] > 1)
                return fail("class function of an unknown kind", r.start);
            return constant(index, r.start) && target(end + u16(r.end - 2), r.start);
        }
        default:
            // Other records carry no targets or constants, so nothing is checked.
            return true;
        }
    }

    // A reference: the block must outlive the walker.
    const Bytes& data;
    size_t tableSize;
    bool swfBlock;
    std::vector<Record> records;
    // The offsets of every record start, plus the block end.
    std::set<size_t> boundaries;
    std::string error;
};

// ---- Canonical reading ----------------------------------------------------------------------

// A block as the values it pushes and the actions it runs, one token each, with every branch
// target as the index of the token it reaches. A SWF block and its rewrite (without class
// paths) read the same: ConstantPool and ActionUseGlobalConstants read as nothing, a constant
// as its string, ActionPushGetMember as its Pushes and GetMembers, ActionInitClassFunction as
// the Push of register 2 and the name, the function, and the SetMember after its body.
class CanonicalReader {
public:
    // A SWF block's constants name the strings of its own pools (those that the table lacks
    // read as undefined, as the rewrite makes them); a rewritten block's name the table.
    CanonicalReader(const Bytes& block, const Table& table, bool swfBlock)
        : data(block), table(table), tableStrings(table.begin(), table.end()), swfBlock(swfBlock) {}

    // In SWF mode the pools are gathered first so constants resolve by pool. Each record start is
    // marked with the index of its first token, and after the walk every pending target becomes
    // "->n", or "->?" when it lands on no record start.
    std::vector<std::string> read() {
        if (swfBlock)
            collectPools();
        size_t pos = 0;
        while (pos < data.size()) {
            mark(pos);
            const uint8_t code = data[pos];
            size_t bodyStart = pos + 1, end = pos + 1;
            if (code >= 0x80) {
                if (pos + 3 > data.size())
                    break;
                bodyStart = pos + 3;
                end = bodyStart + (data[pos + 1] | data[pos + 2] << 8);
                if (end > data.size())
                    break;
            }
            token(pos, code, bodyStart, end);
            pos = end;
        }
        // Marks the block end so a branch to it resolves to the token count.
        mark(pos);
        for (auto& [index, target, classFunction] : pendingLabels) {
            // Class function targets resolve to the inserted "4f" token; other targets resolve to
            // the token after it.
            const auto& places = classFunction ? setMemberLabels : labels;
            const auto found = places.find(target);
            tokens[index] += found == places.end() ? "->?" : "->" + std::to_string(found->second);
        }
        return tokens;
    }

private:
    unsigned u16(size_t at) const { return data[at] | data[at + 1] << 8; }
    // Two lowercase hex digits per byte, from inclusive to exclusive.
    std::string hex(size_t from, size_t to) const {
        static const char digits[] = "0123456789abcdef";
        std::string s;
        for (size_t i = from; i < to; ++i)
            s += {digits[data[i] >> 4], digits[data[i] & 15]};
        return s;
    }
    void mark(size_t pos) {
        // Positions already passed never fall on a record start, so they get no "4f".
        while (!setMembers.empty() && *setMembers.begin() < pos)
            setMembers.erase(setMembers.begin());
        // The SetMember of a class function stood where its body ended; what reached the
        // place after it reaches the same place now, after the SetMember.
        if (!setMembers.empty() && *setMembers.begin() == pos) {
            setMembers.erase(setMembers.begin());
            // The class function's own target points at this "4f", while the ordinary label at
            // pos, set below, points just after it.
            setMemberLabels.emplace(pos, tokens.size());
            tokens.push_back("4f");
        }
        labels.emplace(pos, tokens.size());
    }
    void emitLabelled(const std::string& text, int64_t target, bool classFunction = false) {
        // Stores the token index and raw target; read turns the target into a token index once
        // every position is marked.
        pendingLabels.emplace_back(tokens.size(), target, classFunction);
        tokens.push_back(text);
    }
    void collectPools() {
        size_t pos = 0;
        // Walks records the same way as read, and only ConstantPool records contribute strings.
        while (pos < data.size()) {
            if (data[pos] < 0x80) {
                ++pos;
                continue;
            }
            if (pos + 3 > data.size())
                break;
            const size_t end = pos + 3 + u16(pos + 1);
            if (end > data.size())
                break;
            if (data[pos] == 0x88) {
                // Keyed by the record's offset, so token can switch to this pool when it reaches
                // the record.
                poolStarts.emplace(pos, allPool.size());
                size_t at = pos + 5;
                // The count is read only when the body holds its two bytes; an unterminated string
                // stops the pool early.
                for (unsigned n = end >= pos + 5 ? u16(pos + 3) : 0; n > 0 && at < end; --n) {
                    const void* nul = std::memchr(&data[at], 0, end - at);
                    if (!nul)
                        break;
                    const size_t length = size_t(static_cast<const uint8_t*>(nul) - &data[at]);
                    allPool.emplace_back(reinterpret_cast<const char*>(&data[at]), length);
                    at += length + 1;
                }
                poolSizes.emplace(pos, allPool.size() - poolStarts[pos]);
            }
            pos = end;
        }
        // Until the first ConstantPool record is met, constants index into all pools laid end to
        // end.
        poolCount = allPool.size();
    }
    bool inTable(const std::string& s) const { return tableStrings.count(s) != 0; }
    // A rewritten block's index names a table entry, or "c?" past the table. A SWF index names a
    // string in the current pool and reads as "u" unless that string is in the table; an index
    // past the pool reads as an empty string, which goes through the same check.
    std::string constantToken(unsigned index) const {
        if (!swfBlock)
            return index < table.size() ? "c:" + table[index] : "c?";
        const std::string s = index < poolCount ? allPool[poolFirst + index] : "";
        return inTable(s) ? "c:" + s : "u";
    }
    // More forgiving than the walker: types above 9 are skipped, and an item cut off by its Push's
    // end stops the list without a token.
    void pushItems(size_t pos, size_t end, bool flags) {
        while (pos < end) {
            const uint8_t typeByte = data[pos++];
            const uint8_t type = flags ? typeByte & 0x7F : typeByte;
            size_t size = 0;
            if (type == 0) {
                const void* nul = std::memchr(&data[pos], 0, end - pos);
                size =
                    nul ? size_t(static_cast<const uint8_t*>(nul) - &data[pos]) + 1 : end - pos + 1;
            } else if (type == 1 || type == 7) {
                size = 4;
            } else if (type == 4 || type == 5 || type == 8) {
                size = 1;
            } else if (type == 6) {
                size = 8;
            } else if (type == 9) {
                size = 2;
            } else if (type > 9) {
                continue; // no value
            }
            if (size > end - pos)
                break; // cut short by its Push's end: no value
            if (type == 8 || type == 9)
                tokens.push_back(constantToken(type == 8 ? data[pos] : u16(pos)));
            else if (type == 3)
                tokens.push_back("u");
            else
                tokens.push_back("p" + std::to_string(type) + ":" + hex(pos, pos + size));
            pos += size;
            // The GetMember marked by bit 7 follows its value as a separate "4e" token, as a plain
            // Push and GetMember would read.
            if (flags && (typeByte & 0x80))
                tokens.push_back("4e");
        }
    }
    void token(size_t pos, uint8_t code, size_t bodyStart, size_t end) {
        const int64_t recordEnd = int64_t(end);
        const size_t bodyLength = end - bodyStart;
        switch (code) {
        case 0x88:
            if (swfBlock) {
                // Constants from here on resolve within this pool's strings.
                poolFirst = poolStarts[pos];
                poolCount = poolSizes[pos];
            }
            return;
        case 0x71:
            // Reads as nothing, like ConstantPool.
            return;
        case 0x96:
            return pushItems(bodyStart, end, false);
        case 0xF1:
            return pushItems(bodyStart, end, true);
        case 0x99:
        case 0x9D:
            if (bodyLength == 2)
                return emitLabelled(hex(pos, pos + 1), recordEnd + int16_t(u16(bodyStart)));
            break;
        case 0x94:
            if (bodyLength == 2)
                return emitLabelled("94", recordEnd + u16(bodyStart));
            break;
        case 0x8E:
        case 0x9B:
            if (bodyLength >= 2)
                return emitLabelled(hex(pos, pos + 1) + ":" + hex(bodyStart, end - 2),
                                    recordEnd + u16(end - 2));
            break;
        case 0x8F:
            if (bodyLength >= 7) {
                const int64_t tryEnd = recordEnd + u16(bodyStart + 1);
                const int64_t catchEnd = tryEnd + u16(bodyStart + 3);
                // The token keeps the flags byte and the bytes after the three sizes; the three
                // region ends become labels.
                emitLabelled("8f:" + hex(bodyStart, bodyStart + 1) + hex(bodyStart + 7, end),
                             tryEnd);
                emitLabelled("catch", catchEnd);
                return emitLabelled("finally", catchEnd + u16(bodyStart + 5));
            }
            break;
        case 0xF4: {
            // Only type 8 gets a 2-byte item; any other type is read as 3 bytes.
            const size_t itemSize = data[bodyStart] == 8 ? 2 : 3;
            // The rewrite's class function reads as the Push of register 2, then the name, then a
            // function token built like a DefineFunction with an empty name.
            tokens.push_back("p4:02");
            pushItems(bodyStart, bodyStart + itemSize, false);
            const bool isFunction2 = data[bodyStart + itemSize] == 1;
            const int64_t bodyEnd = recordEnd + u16(end - 2);
            // mark inserts a "4f" SetMember token when reading reaches the body end.
            setMembers.insert(size_t(bodyEnd));
            return emitLabelled(std::string(isFunction2 ? "8e" : "9b") + ":00" +
                                    hex(bodyStart + itemSize + 1, end - 2),
                                bodyEnd, true);
        }
        default:
            break;
        }
        // Any other record reads as its full bytes in hex.
        tokens.push_back(hex(pos, end));
    }

    // References: the block and table must outlive the reader.
    const Bytes& data;
    const Table& table;
    std::set<std::string> tableStrings;
    bool swfBlock;
    std::vector<std::string> allPool;
    // The first index in allPool and the string count of each ConstantPool, keyed by record
    // offset.
    std::map<size_t, size_t> poolStarts, poolSizes;
    // The window of allPool that constants currently index.
    size_t poolFirst = 0, poolCount = 0;
    std::vector<std::string> tokens;
    // Offset to token index for ordinary targets, and for class function body ends.
    std::map<size_t, size_t> labels, setMemberLabels;
    // Each entry holds a token index, a raw target and whether the target belongs to a class
    // function.
    std::vector<std::tuple<size_t, int64_t, bool>> pendingLabels;
    // Body ends of class functions whose "4f" is still to come, in ascending order.
    std::set<size_t> setMembers;
};

inline std::vector<std::string> canonicalSwf(const Bytes& block, const Table& table) {
    return CanonicalReader(block, table, true).read();
}
inline std::vector<std::string> canonicalDevice(const Bytes& block, const Table& table) {
    return CanonicalReader(block, table, false).read();
}

// ---- Movies ---------------------------------------------------------------------------------

// The movie-wide table as the document's loader builds it: every ConstantPool string of every
// action block, in the order met, each once.
inline Table movieTable(const std::vector<Bytes>& blocks) {
    // Walks records like collectPools; a string seen again in any block is kept once, at its first
    // place, and a pool body shorter than two bytes adds nothing.
    Table table;
    std::set<std::string> seen;
    for (const Bytes& b : blocks) {
        size_t pos = 0;
        while (pos < b.size()) {
            if (b[pos] < 0x80) {
                ++pos;
                continue;
            }
            if (pos + 3 > b.size())
                break;
            const size_t end = pos + 3 + (b[pos + 1] | b[pos + 2] << 8);
            if (end > b.size())
                break;
            if (b[pos] == 0x88 && end >= pos + 5) {
                size_t at = pos + 5;
                for (unsigned n = b[pos + 3] | b[pos + 4] << 8; n > 0 && at < end; --n) {
                    const void* nul = std::memchr(&b[at], 0, end - at);
                    if (!nul)
                        break;
                    const size_t length = size_t(static_cast<const uint8_t*>(nul) - &b[at]);
                    std::string s(reinterpret_cast<const char*>(&b[at]), length);
                    if (seen.insert(s).second)
                        table.push_back(s);
                    at += length + 1;
                }
            }
            pos = end;
        }
    }
    return table;
}

} // namespace optimizer_test
