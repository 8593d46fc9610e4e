#pragma once

// What the movie clips under construction define. A clip's definitions join the main movie
// ahead of its sprite only when the clip ends, after everything the main movie and the other
// clips hold by then: a character one of them defines cannot be shared by anything else yet.

#include "CHalvane.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace clips_under_construction {

// The ids that every clip but `except` defines (every clip when it is null).
inline std::unordered_set<uint16_t> PendingIds(const std::vector<sprite_tag_s*>& clips,
                                               const sprite_tag_s* except) {
    std::unordered_set<uint16_t> ids;
    for (const sprite_tag_s* clip : clips)
        if (clip && clip != except)
            for (const tag_data_s* tag : *clip->defineList)
                if (tag && tag->characterId != 0)
                    ids.insert(tag->characterId);
    return ids;
}

} // namespace clips_under_construction
