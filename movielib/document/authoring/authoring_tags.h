#pragma once

// Pieces that every authoring operation shares: taking ids and depths from the document's
// counters, and filing a new record into a movie clip under construction or the main movie.

#include "CHalvane.h"

#include <cstdint>
#include <cstdlib>

namespace authoring {

// A value the caller gives (not 0) is taken as it is; 0 takes the counter's next value. A
// counter at 65535 has no next value: ids and depths are 16 bits, and wrapping to 0 would hand
// out the "take the next one" value and then reuse ids and depths already given.
inline bool TakeNext(uint16_t& counter, uint16_t requested, uint16_t* taken) {
    if (requested != 0) {
        *taken = requested;
        return true;
    }
    if (counter == UINT16_MAX)
        return false;
    *taken = ++counter;
    return true;
}

// A record with a copy of the body, filed into the clip (or the main movie when clip is null)
// under the category of its code; null when it cannot be made.
inline tag_data_s* AddRecord(CHalvane& document, sprite_tag_s* clip, uint16_t code,
                             uint16_t characterId, uint16_t depth, const uint8_t* body,
                             uint32_t length) {
    tag_data_s* tag = CHalvane::AllocTag(code, characterId, depth, const_cast<uint8_t*>(body),
                                         length, 0, nullptr, 0);
    if (!tag)
        return nullptr;
    document.AddTagToList(clip, tag, CSWFInput::GetTagCategory(static_cast<int16_t>(code)));
    return tag;
}

// A movie clip under construction is a malloc block with its two lists; the records in them are
// released by whoever lets the clip go.
inline void FreeClipBlock(sprite_tag_s* clip) {
    delete clip->displayList;
    delete clip->defineList;
    std::free(clip);
}

} // namespace authoring
