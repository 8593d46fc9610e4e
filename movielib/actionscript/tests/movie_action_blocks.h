#pragma once

#include <cstdint>
#include <functional>

#include "movie_tags.h"

namespace tarvo::test {

// The action blocks of a movie in tag order: every DoAction and the actions of every
// DoInitAction, inside sprites too. False when a tag stream ends early or the file is no movie.
inline bool
forEachActionBlock(const Bytes& file,
                   const std::function<void(uint16_t code, const Bytes& actions)>& visit) {
    constexpr uint16_t kDoAction = 12;
    constexpr uint16_t kDoInitAction = 59;
    constexpr size_t kSpriteIdBytes = 2; // DoInitAction: the sprite id, then the actions
    const MovieTagList movie = readMovieTags(file);
    for (const MovieTag& tag : movie.tags) {
        if (tag.code == kDoAction)
            visit(tag.code, tag.body);
        if (tag.code == kDoInitAction && tag.body.size() >= kSpriteIdBytes)
            visit(tag.code, Bytes(tag.body.begin() + kSpriteIdBytes, tag.body.end()));
    }
    return movie.whole;
}

} // namespace tarvo::test
