// PlaceObject2 tags made by the document: one placement filed into the main movie or into a
// movie clip under construction.

#include "CHalvane.h"
#include "CSWFOutput.h"
#include "SWFPlacementRecords.h"
#include "records/tag_codes.h"

#include <vector>

unsigned short CHalvane::WritePlaceObjectTagToMovieClip(
    TagVector* list, TagVector* target, unsigned short id, unsigned short depth, unsigned char move,
    _VyMatrix* matrix, _VyCxform* colorTransform, char* name, SWFActionCompiledList_s* actions,
    SWFPlaceObjectOption_s* options, int ratio, int clipDepth) {
    // Depths are 16 bits: once the counter is at the top there is no next one to give.
    if (depth == 0) {
        if (lastDepth == UINT16_MAX)
            return 0;
        depth = ++lastDepth;
    }
    SWFPlaceObjectOption_s choices{ratio, clipDepth, 0, 0, 0, 0, 0, nullptr};
    if (options)
        choices = *options;
    std::vector<unsigned char> bytes;
    CSWFOutput writer;
    writer.WritePlaceObjectTag(&bytes, tag_code::PlaceObject2, id, depth, matrix, colorTransform,
                               move, name, actions, choices.ratio, choices.clipDepth,
                               choices.cacheAsBitmap, choices.hasBlendMode, choices.hasFilters,
                               choices.filterCount, choices.filters, choices.blendMode);
    tag_data_s* placement =
        AllocTag(tag_code::PlaceObject2, id, depth, bytes.empty() ? nullptr : bytes.data(),
                 static_cast<unsigned int>(bytes.size()), 0, nullptr, 0);
    if (!placement)
        return 0;
    // The body holds the clip actions in the form of the writer's version; the movie's write
    // gives them the form of the version it is written at.
    placement->fileVersion = writer.GetOutputVersion();
    AddTagToList(list, target, placement, GetTagCategory(tag_code::PlaceObject2));
    return depth;
}

unsigned short CHalvane::WritePlaceObjectTagToMovieClip(
    sprite_tag_s* clip, unsigned short id, unsigned short depth, unsigned char move,
    _VyMatrix* matrix, _VyCxform* colorTransform, char* name, SWFActionCompiledList_s* actions,
    SWFPlaceObjectOption_s* options, int ratio, int clipDepth) {
    TagVector* list = clip ? clip->displayList : nullptr;
    TagVector* target = clip ? clip->defineList : nullptr;
    return WritePlaceObjectTagToMovieClip(list, target, id, depth, move, matrix, colorTransform,
                                          name, actions, options, ratio, clipDepth);
}

unsigned short CHalvane::WritePlaceObjectTag(unsigned short id, unsigned short depth,
                                             unsigned char move, _VyMatrix* matrix,
                                             _VyCxform* colorTransform, char* name,
                                             SWFActionCompiledList_s* actions,
                                             SWFPlaceObjectOption_s* options, int ratio,
                                             int clipDepth) {
    return WritePlaceObjectTagToMovieClip(static_cast<TagVector*>(nullptr), nullptr, id, depth,
                                          move, matrix, colorTransform, name, actions, options,
                                          ratio, clipDepth);
}
