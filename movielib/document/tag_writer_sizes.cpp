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

// The record writer falls back to the loaded body when the converted one is not marked for
// writing or its code is not usable, so a record holding both is counted at the larger form.
unsigned int CHalvane::GetTagLength(tag_data_s* tag) {
    if (!tag)
        return 0;
    const unsigned int loaded = GetTagLength(tag->code, tag->length);
    if (writeMode & kWriteModeLoadedOnly)
        return (tag->apiFlags & kApiMade) ? 0 : loaded;
    if (!tag->convertedLength || !tag->convertedBody)
        return loaded;
    const uint16_t convertedCode = tag->convertedCode ? tag->convertedCode : tag->code;
    return std::max(loaded, GetTagLength(convertedCode, tag->prefixLength + tag->convertedLength));
}

// One writable record as the list writer writes it: a placeholder for a post-area payload, a
// DefineSprite as its children are rewritten for the output, with room for the long header the
// new body may need, any other record with its header.
unsigned int CHalvane::GetWrittenRecordLength(tag_data_s* tag, unsigned char postArea) {
    unsigned char useConverted = 0;
    unsigned int convertedLength = 0;
    if (IsNotWritableTag(tag, &useConverted, &convertedLength))
        return 0;
    uint16_t code = tag->code;
    uint32_t length = GetLoadedBodyLengthForOutput(tag, LoadedBodyVersion(tag));
    if (useConverted) {
        if (tag->convertedCode > 0)
            code = tag->convertedCode;
        length = convertedLength;
    }
    const unsigned int copied = postArea && IsPostTag(static_cast<int16_t>(code))
                                    ? kPlaceholderSize
                                    : GetTagLength(code, length);
    if (tag->code != tag_code::DefineSprite)
        return copied;
    // The timeline writer rewrites a sprite's body; the writer of the other lists copies it.
    const uint64_t rewritten =
        sprite_children::WrittenSpriteLength(*this, tag, postArea, LoadedBodyVersion(tag));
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
