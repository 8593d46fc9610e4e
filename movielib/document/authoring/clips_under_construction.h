#pragma once

// What the movie clips under construction define. A clip's definitions join the main movie
// ahead of its sprite only when the clip ends, after everything the main movie and the other
// clips hold by then: a character one of them defines cannot be shared by anything else yet.

#include "CHalvane.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace clips_under_construction {

// Whether a clip other than `except` (any clip when it is null) defines the id. Asked only of a
// character about to be shared, so a scan of the clips' definitions serves.
inline bool DefinesPending(const std::vector<sprite_tag_s*>& clips, const sprite_tag_s* except,
                           uint16_t id) {
    auto defines = [id](const tag_data_s* tag) { return tag && tag->characterId == id; };
    return std::any_of(clips.begin(), clips.end(), [&](const sprite_tag_s* clip) {
        return clip && clip != except &&
               std::any_of(clip->defineList->begin(), clip->defineList->end(), defines);
    });
}

} // namespace clips_under_construction
