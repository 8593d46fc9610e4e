// The bytes of the scaling movies, built once per movie: the builder's initializer lists would
// copy the whole movie per tag.

#include "scaling_movies.h"

#include <string>
#include <vector>

namespace tarvo::test {

namespace {

constexpr uint16_t kSpriteId = 1;
constexpr uint16_t kDepth = 1;
constexpr uint16_t kShowFrame = 1;
constexpr uint16_t kPlaceObject2 = 26;
constexpr uint16_t kRemoveObject2 = 28;
constexpr uint16_t kDefineSprite = 39;
constexpr uint16_t kExportAssets = 56;
constexpr uint16_t kVibrationStop = 563;

void append(Bytes& to, const Bytes& part) {
    to.insert(to.end(), part.begin(), part.end());
}

// definitions, then frames frames of frameTags each followed by a ShowFrame.
Bytes repeatedFrames(const Bytes& definitions, const std::vector<Bytes>& frameTags,
                     unsigned frames) {
    const Bytes showFrame = tag(kShowFrame, {});
    Bytes tags = definitions;
    for (unsigned i = 0; i < frames; ++i) {
        for (const Bytes& frameTag : frameTags)
            append(tags, frameTag);
        append(tags, showFrame);
    }
    return movie(8, {tags}, static_cast<uint16_t>(frames));
}

} // namespace

Bytes placeAndRemoveMovie(unsigned frames) {
    const Bytes emptySprite =
        tag(kDefineSprite, concat({u16le(kSpriteId), u16le(1), tag(kShowFrame, {}), tag(0, {})}));
    // PlaceObject2 with only a character and a depth.
    const Bytes place =
        tag(kPlaceObject2, concat({bytes({0x02}), u16le(kDepth), u16le(kSpriteId)}));
    const Bytes remove = tag(kRemoveObject2, u16le(kDepth));
    return repeatedFrames(emptySprite, {place, remove}, frames);
}

Bytes vibrationStopsMovie(unsigned frames) {
    return repeatedFrames({}, {tag(kVibrationStop, {})}, frames);
}

Bytes exportNamesMovie(uint16_t names) {
    Bytes body = u16le(static_cast<uint16_t>(names + 1));
    for (uint16_t id = 1; id <= names; ++id) {
        append(body, u16le(id));
        append(body, cstring("symbol_name_" + std::to_string(id)));
    }
    append(body, u16le(static_cast<uint16_t>(names + 1)));
    append(body, cstring("SYMBOL_NAME_1"));
    return movie(9, {tag(kExportAssets, body), tag(kShowFrame, {})});
}

} // namespace tarvo::test
