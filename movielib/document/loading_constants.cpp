// The document's constant table: strings by content for lookup while a movie loads.

#include "loading_constants.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

namespace constant_table {

namespace {

// The table's strings by content: open addressing over one array, so that a lookup touches the
// slot and the string it names and nothing else. The strings are the table's own copies, which
// live as long as the table holds them.
class StringIndex {
public:
    bool Contains(std::string_view text, uint64_t hash) const {
        if (slots_.empty())
            return false;
        for (size_t at = hash & Mask(); slots_[at].text; at = (at + 1) & Mask())
            if (Matches(slots_[at], text, hash))
                return true;
        return false;
    }

    void Insert(const char* text, size_t length, uint64_t hash) {
        if ((used_ + 1) * 2 > slots_.size())
            Grow();
        Place(Slot{hash, text, length});
        ++used_;
    }

    void Clear() {
        slots_.clear();
        used_ = 0;
    }

private:
    struct Slot {
        uint64_t hash;
        const char* text;
        size_t length;
    };

    static bool Matches(const Slot& slot, std::string_view text, uint64_t hash) {
        return slot.hash == hash && slot.length == text.size() &&
               std::memcmp(slot.text, text.data(), text.size()) == 0;
    }

    size_t Mask() const { return slots_.size() - 1; }

    void Place(const Slot& slot) {
        size_t at = slot.hash & Mask();
        while (slots_[at].text)
            at = (at + 1) & Mask();
        slots_[at] = slot;
    }

    void Grow() {
        std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2, Slot{0, nullptr, 0});
        old.swap(slots_);
        for (const Slot& slot : old)
            if (slot.text)
                Place(slot);
    }

    std::vector<Slot> slots_;
    size_t used_ = 0;
};

uint64_t hashOf(std::string_view text) {
    return std::hash<std::string_view>{}(text);
}

struct Index {
    size_t indexed = 0;
    StringIndex known;
};

constexpr reserved_slots::Slot<Index> kIndexSlot{reserved_slots::kConstantTableIndex};

// Strings that reached the table some other way are indexed before the lookup.
void catchUp(Index& index, const std::vector<char*>& table) {
    if (index.indexed > table.size()) {
        index.known.Clear();
        index.indexed = 0;
    }
    for (; index.indexed < table.size(); ++index.indexed) {
        const char* text = table[index.indexed];
        const size_t length = std::strlen(text);
        index.known.Insert(text, length, hashOf(std::string_view(text, length)));
    }
}

} // namespace

void AddString(ReservedSlots* slots, std::vector<char*>& table, const char* text, size_t length) {
    const std::string_view wanted(text, length);
    const uint64_t hash = hashOf(wanted);
    Index& index = reserved_slots::Ensure(slots, kIndexSlot);
    catchUp(index, table);
    if (index.known.Contains(wanted, hash))
        return;
    char* copy = strndup(text, length);
    if (!copy)
        return;
    table.push_back(copy);
    index.known.Insert(copy, length, hash);
    ++index.indexed;
}

void ForgetTable(ReservedSlots* slots) {
    reserved_slots::Drop(slots, kIndexSlot);
}

} // namespace constant_table
