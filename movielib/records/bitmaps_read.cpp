// CFlashParser: bitmap tags, their size, format and colour table.

#include "records/parser_internal.h"

using namespace parser;

uint16_t CFlashParser::ParseBitmaps(tag_data_s* tag, uint16_t code, uint16_t* width,
                                    uint16_t* height, uint8_t* format, uint8_t* colourTableSize,
                                    unsigned* subHeaderSize, unsigned* alphaOffset, uint8_t remap) {
    // Any out-pointer may be null. A scratch variable then takes its place, so that
    // ParseBitmapTagHeader always has somewhere to write.
    if (!tag)
        return 0;
    uint16_t scratchWidth = 0, scratchHeight = 0;
    uint8_t scratchFormat = 0, scratchTableSize = 0;
    unsigned scratchHeaderSize = 0, scratchAlphaOffset = 0;
    uint8_t* idAt = GetInputBufferCurPtr();
    uint16_t id = ParseBitmapTagHeader(
        tag, code, width ? width : &scratchWidth, height ? height : &scratchHeight,
        format ? format : &scratchFormat, colourTableSize ? colourTableSize : &scratchTableSize,
        subHeaderSize ? subHeaderSize : &scratchHeaderSize,
        alphaOffset ? alphaOffset : &scratchAlphaOffset);
    // The record keeps the format byte from the header in placeFlags, whether or not the caller
    // asked for the format.
    tag->placeFlags = format ? *format : scratchFormat;
    // The id is rewritten only when remap is set and both id bytes lie before the end of the
    // input.
    if (remap && GetInputBufferEndPtr() - idAt >= 2)
        id = ChangeTagId(idAt, id, tag);
    return id;
}

// SWF bitmaps (6, 20, 21, 35, 36) and QXF device bitmaps (512, 513, 570, 571).
void CFlashParser::ParseBitmapTag(tag_data_s* tag, TagNotice& notice) {
    // The two lossless device image codes record their paired reference code. SWF codes below 512
    // get quality 100, and other device codes keep the quality they had.
    if (tag->code == tag_code::DeviceLosslessImage)
        tag->pairedCode = tag_code::DeviceLosslessReference;
    else if (tag->code == tag_code::DeviceLosslessImage2)
        tag->pairedCode = tag_code::DeviceLosslessReference2;
    else if (tag->code < 512)
        tag->quality = 100;
    unsigned alphaOffset = 0;
    // The format and the colour table size go to notice.info1 and info2, and the remap value 1
    // lets ParseBitmaps renumber the id.
    ParseBitmaps(tag, tag->code, &tag->width, &tag->height, &notice.info1, &notice.info2,
                 &tag->subHeaderSize, &alphaOffset, 1);
}
