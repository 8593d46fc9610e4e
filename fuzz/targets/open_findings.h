#pragma once

// Calls that meet faults still open in code being written, left out of the document call target
// so that the rest of each call gets fuzzed. The inputs that showed them are kept in
// fuzz/pending/document_calls/, named after the fault. TARVO_FUZZ_KNOWN_FAULTS in the
// environment lets faults through again: "all", or the names of some, so that those inputs can
// be replayed and each fault is found on its own.

#include "CHalvane.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tarvo::fuzz::open_findings {

inline bool leftOut(const char* fault) {
    const char* letThrough = std::getenv("TARVO_FUZZ_KNOWN_FAULTS");
    return !letThrough ||
           (std::strcmp(letThrough, "all") != 0 && std::strstr(letThrough, fault) == nullptr);
}

// A clip under construction keeps the records that a removal frees, and reads them again when it
// is ended or given another shape or button.
inline bool freesRecordOfOpenClip(const std::vector<sprite_tag_s*>& clips,
                                  const std::vector<const tag_data_s*>& freed) {
    auto holds = [&freed](const CHalvane::TagVector* list) {
        return std::any_of(list->begin(), list->end(), [&freed](const tag_data_s* tag) {
            return std::find(freed.begin(), freed.end(), tag) != freed.end();
        });
    };
    return leftOut("clip-keeps-freed-records") &&
           std::any_of(clips.begin(), clips.end(), [&holds](sprite_tag_s* clip) {
               return holds(clip->displayList) || holds(clip->defineList);
           });
}

// RemoveRealTag of the character with the highest id hands that id out again to the next new
// character (or merged movie), while placements of the removed one still name it: they then show
// the new one, before its definition.
inline bool handsIdOutAgain(CHalvane& document, uint16_t id) {
    return leftOut("removed-id-handed-out") && id >= document.GetMaxTagId();
}

// A removal frees the definition that a button filed ahead for a shape still being drawn; the
// shape's write, or the next button of it, files the definition again, after the buttons that
// already show it.
inline bool freesDefinitionOfShapeBeingDrawn(const std::vector<const tag_data_s*>& freed,
                                             const std::vector<uint16_t>& shapesBeingDrawn) {
    return leftOut("shape-defined-again") &&
           std::any_of(freed.begin(), freed.end(), [&shapesBeingDrawn](const tag_data_s* tag) {
               return tag && std::find(shapesBeingDrawn.begin(), shapesBeingDrawn.end(),
                                       tag->characterId) != shapesBeingDrawn.end();
           });
}

// The list-pair form of WriteShapeToMovieClip files a second definition of a shape whose button
// filed one ahead, instead of finishing that one: once the character is removed, the second is
// left, after the buttons that show it. The target writes such a shape in its clip form.
inline bool listWriteDefinesShapeAgain(bool shownByButton) {
    return leftOut("list-write-defines-again") && shownByButton;
}

// AddImage hands out an equal bitmap that a clip under construction defines: the shape of the
// main movie or of another clip then fills with a bitmap that is written only later, when that
// clip ends.
inline bool sharesBitmapOfOpenClip(bool openClipHoldsEqualImage) {
    return leftOut("clip-bitmap-shared") && openClipHoldsEqualImage;
}

// A merged movie's shapes share an equal bitmap that a clip under construction defines, as
// AddImage does.
inline bool mergeSharesBitmapOfOpenClip(bool openClipHoldsImage, bool movieHoldsImage) {
    return leftOut("merge-shares-clip-bitmap") && openClipHoldsImage && movieHoldsImage;
}

// AddFileAsSubSprite packs the merged movie's DefineVideoStream into the new sprite, after the
// merged movie's own sprites that place it.
inline bool mergesVideoIntoSprite(bool asSubSprite, bool movieHoldsVideo) {
    return leftOut("merged-video-after-sprite") && asSubSprite && movieHoldsVideo;
}

} // namespace tarvo::fuzz::open_findings
