// Export names and symbol classes indexed ignoring case, as strcasecmp compares them.

#include "export_name_index.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace export_name_index {

namespace {

// strcasecmp compares two names byte by byte through the case mapping of the current locale:
// the bytes' tolower values (in the C locale: A-Z to a-z, every other byte to itself). A key
// maps each byte of a name through that same tolower, so that two names have the same key
// exactly when strcasecmp finds them equal, whatever locale the host has set.
class CaseFold {
public:
    CaseFold() {
        for (int byte = 0; byte < 256; ++byte)
            fold_[byte] = static_cast<unsigned char>(std::tolower(byte));
    }

    void KeyOf(const char* name, std::string& key) const {
        key.clear();
        for (auto* at = reinterpret_cast<const unsigned char*>(name); *at; ++at)
            key.push_back(static_cast<char>(fold_[*at]));
    }

private:
    std::array<unsigned char, 256> fold_;
};

// The ids of one map by the key of their name. A map holds each id once, so a key's ids, kept
// in ascending order, have at most one equal to the id asked about.
class NameIds {
public:
    void Add(const std::string& key, uint16_t id) {
        std::vector<uint16_t>& ids = idsByKey_[key];
        auto at = std::lower_bound(ids.begin(), ids.end(), id);
        if (at == ids.end() || *at != id)
            ids.insert(at, id);
    }

    uint16_t FirstOtherThan(const std::string& key, uint16_t id) const {
        auto found = idsByKey_.find(key);
        if (found == idsByKey_.end())
            return 0;
        const std::vector<uint16_t>& ids = found->second;
        if (ids[0] != id)
            return ids[0];
        return ids.size() > 1 ? ids[1] : 0;
    }

    void Reserve(size_t count) { idsByKey_.reserve(count); }
    void Clear() { idsByKey_.clear(); }

private:
    std::unordered_map<std::string, std::vector<uint16_t>> idsByKey_;
};

// A map is indexed from its contents at its first lookup in the load, so that a load that
// meets no names pays nothing, and again after a name of it changed or left it.
struct MapIndex {
    explicit MapIndex(const NameMap* names) : names(names) {}

    const NameMap* names;
    bool built = false;
    NameIds ids;
};

struct Index {
    Index(const NameMap* exportNames, const NameMap* symbolClasses)
        : maps{MapIndex(exportNames), MapIndex(symbolClasses)} {}

    MapIndex* MapOf(const NameMap* names) {
        for (MapIndex& map : maps)
            if (names && map.names == names)
                return &map;
        return nullptr;
    }

    void Build(MapIndex& map) {
        if (!fold)
            fold.emplace();
        map.ids.Reserve(map.names->size());
        for (const auto& entry : *map.names)
            if (entry.second)
                map.ids.Add(KeyOf(entry.second), entry.first);
        map.built = true;
    }

    const std::string& KeyOf(const char* name) {
        fold->KeyOf(name, key);
        return key;
    }

    std::optional<CaseFold> fold;
    std::string key; // reused by every lookup, so that a lookup allocates nothing
    MapIndex maps[2];
};

constexpr reserved_slots::Slot<Index> kIndexSlot{reserved_slots::kExportNameIndex};

Index* indexIn(ReservedSlots* slots) {
    return reserved_slots::Find(slots, kIndexSlot);
}

// The built index of names while a load runs; changes to a map not yet built are read from
// the map itself when it is built.
MapIndex* builtMapOf(Index* index, const NameMap* names) {
    MapIndex* map = index ? index->MapOf(names) : nullptr;
    return map && map->built ? map : nullptr;
}

} // namespace

LoadScope::LoadScope(ReservedSlots* slots, const NameMap* exportNames, const NameMap* symbolClasses)
    : slots_(slots), owner_(slots && !indexIn(slots)) {
    if (owner_)
        reserved_slots::Ensure(slots_, kIndexSlot, exportNames, symbolClasses);
}

LoadScope::~LoadScope() {
    if (!owner_)
        return;
    reserved_slots::Drop(slots_, kIndexSlot);
}

std::optional<unsigned short> FindHolder(ReservedSlots* slots, const NameMap* names,
                                         const char* name, unsigned short id) {
    Index* index = indexIn(slots);
    MapIndex* map = index && name ? index->MapOf(names) : nullptr;
    if (!map)
        return std::nullopt;
    if (!map->built)
        index->Build(*map);
    return map->ids.FirstOtherThan(index->KeyOf(name), id);
}

void NoteFiled(ReservedSlots* slots, const NameMap* names, unsigned short id, const char* name) {
    Index* index = indexIn(slots);
    if (MapIndex* map = name ? builtMapOf(index, names) : nullptr)
        map->ids.Add(index->KeyOf(name), id);
}

void NoteChanged(ReservedSlots* slots, const NameMap* names) {
    if (MapIndex* map = builtMapOf(indexIn(slots), names)) {
        map->ids.Clear();
        map->built = false;
    }
}

} // namespace export_name_index
