// The output sizes of the tag writer. Each counts at least what its writer writes, so that a
// write buffer sized from them always holds the movie.

#include "CHalvane.h"
#include "character_definitions.h"
#include "records/tag_codes.h"
#include "sprite_children.h"
#include "tag_writer_constants.h"

#include <algorithm>

using namespace tag_writer;

unsigned int CHalvane::GetTagLength(unsigned short code, unsigned int length) {
    return length + tag_header::SizeFor(code, length);
}

// Exactly what WriteTag writes for the record under the output settings: nothing for a record
// it leaves out, a placeholder for a post-area payload, else the record in the form it takes,
// converted or with its loaded body in the output version's forms.
unsigned int CHalvane::GetTagLength(tag_data_s* tag) {
    if (!tag)
        return 0;
    return GetTagLengthOfBodyVersion(tag, LoadedBodyVersion(tag),
                                     HasPostArea(outputHeader) ? 1 : 0);
}

unsigned int CHalvane::GetTagLengthOfBodyVersion(tag_data_s* tag, int bodyVersion,
                                                 unsigned char postArea) {
    uint16_t code = 0;
    uint32_t length = 0;
    bool converted = false;
    if (!GetOutputForm(tag, bodyVersion, &code, &length, &converted))
        return 0;
    if (postArea && IsPostTag(static_cast<int16_t>(code)))
        return kPlaceholderSize;
    return GetTagLength(code, length);
}

// One writable record as the list writer writes it: as the record writer writes it, except a
// DefineSprite, whose children the timeline writer rewrites for the output, with room for the
// long header the new body may need.
unsigned int CHalvane::GetWrittenRecordLength(tag_data_s* tag, unsigned char postArea) {
    const int bodyVersion = LoadedBodyVersion(tag);
    const unsigned int copied = GetTagLengthOfBodyVersion(tag, bodyVersion, postArea);
    if (copied == 0 || tag->code != tag_code::DefineSprite)
        return copied;
    // The timeline writer rewrites a sprite's body; the writer of the other lists copies it.
    const uint64_t rewritten =
        sprite_children::WrittenSpriteLength(*this, tag, postArea, bodyVersion);
    return static_cast<unsigned int>(
        std::min<uint64_t>(std::max<uint64_t>(rewritten, copied), 0xFFFFFFFFu));
}

unsigned int CHalvane::GetTagsListLength(TagVector* list, unsigned char postArea,
                                         unsigned char exportRecords) {
    if (!list)
        return 0;
    unsigned int total = 0;
    for (tag_data_s* tag : *list) {
        if ((tag->writeState & kWriteSkipMask) || IsControlRecordCode(tag->code))
            continue;
        const unsigned int length = GetWrittenRecordLength(tag, postArea);
        if (length == 0)
            continue;
        total += length;
        if (exportRecords && character_definition::IsNamedAfter(tag))
            total += GetExportRecordLength(tag->characterId);
    }
    return total;
}

unsigned int CHalvane::GetInitialTagsLength(unsigned char postArea) {
    unsigned int total = 0;
    if (highQualityTag && !(highQualityTag->writeState & kWriteSkipMask))
        total += GetTagLength(highQualityTag);
    for (tag_data_s* held : {metaDataTag, constantPoolTag})
        if (held && !(held->writeState & kWriteSkipMask) && (held->flags & kTagHeldOutsideList))
            total += GetTagLength(held);
    total += GetTagsListLength(firstFrameTags, postArea, 1);
    total += GetTagsListLength(initialTags, postArea, 1);
    return total;
}

unsigned int CHalvane::GetAllPostTagsLength() {
    const bool loadedOnly = (writeMode & kWriteModeLoadedOnly) != 0;
    unsigned int total = 0;
    for (const tag_data_s* tag : *postTags) {
        if (loadedOnly) {
            // The payload writer then writes the loaded body of every record it was not asked
            // to leave out.
            if (!(tag->apiFlags & kApiMade))
                total += tag->length;
        } else if (tag->flags & kTagWriteConverted) {
            total += (tag->prefix ? tag->prefixLength : 0) + tag->convertedLength;
        } else {
            // A placeholder not filled by its payload still writes its own body.
            total += tag->postValue2 > tag->length ? tag->postValue2 : tag->length;
        }
    }
    return total;
}

unsigned int CHalvane::GetAllTagsLength(unsigned char toQXF, unsigned char postArea) {
    unsigned int total = GetTagsListLength(tags, postArea, 1) + GetObjectCtrlTagsLength(toQXF) +
                         GetInitialTagsLength(postArea);
    if (postArea)
        total += GetAllPostTagsLength();
    return total;
}

unsigned int CHalvane::GetRequiredLengthForShowFrame() {
    if (frameCount > outputFrameCount)
        return 0;
    return 2u * (outputFrameCount - frameCount) + 2u;
}
