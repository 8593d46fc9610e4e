// The conversion steps of a write: bitmaps to the target's image forms, button sounds without
// the sounds that are not written, and post-area entries for every payload the output moves
// behind the tag stream.

#include "CFlashParser.h"
#include "CHalvane.h"
#include "CImageConverter.h"
#include "records/tag_codes.h"
#include "tag_writer_constants.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

using namespace tag_writer;

namespace {

// Converted image types of SWF's forms; every other type is a device form.
constexpr uint32_t kSWFJpegType = 101;
constexpr uint32_t kSWFLosslessType = 102;

bool isSWFImageType(uint32_t type) {
    return type == kSWFJpegType || type == kSWFLosslessType;
}

unsigned int convertedPayloadLength(const tag_data_s* tag) {
    return tag->prefixLength + tag->convertedLength;
}

} // namespace

int CHalvane::ResetImageTagsWriteMode() {
    int reset = 0;
    for (tag_data_s* tag : *imageTags) {
        if (!(tag->flags & kTagWriteConverted) || (tag->apiFlags & kApiKeepConverted))
            continue;
        const uint16_t written = tag->convertedCode ? tag->convertedCode : tag->code;
        if (IsUnUsableTag(written)) {
            tag->flags &= static_cast<uint8_t>(~kTagWriteConverted);
            ++reset;
        }
    }
    return reset;
}

int CHalvane::ConvertImages(int quality, unsigned char encodeType, unsigned char imageFormat,
                            unsigned char postArea, signed char keep, int) {
    if (IsStopRequested())
        return 0;
    CImageConverter converter;
    if (jpegTablesTag && jpegTablesTag->body)
        converter.SetJpegTable(jpegTablesTag->body, static_cast<int>(jpegTablesTag->length));
    imageConvertedSize = 0;
    const bool toQXF = (outputHeader.fileType & kFileTypeFormatMask) == kFileTypeQXF;
    int count = 0;
    for (tag_data_s* tag : *imageTags) {
        // A stop ends the conversion between two images.
        if (IsStopRequested())
            break;
        if (tag->writeState & kWriteSkipMask) {
            ++count;
            continue;
        }
        converter.Clear(tag->quality);
        if (tag->body && tag->mediaType == imageFormat)
            continue;
        unsigned int result = 0;
        uint8_t fromLoaded = 1;
        bool convert = true;
        if (tag->convertedLength && tag->convertedBody && (tag->apiFlags & kApiKeepConverted)) {
            if (isSWFImageType(tag->convertedType) != toQXF) {
                convert = false;
                result = tag->convertedLength;
            } else {
                fromLoaded = 0;
            }
        }
        if (convert) {
            // C's allocators set errno to ENOMEM when they refuse, also inside the codec
            // libraries: an image that failed for want of memory fails the write, while one
            // that cannot be converted is written as it was loaded.
            errno = 0;
            result =
                converter.Convert(tag, fromLoaded, toQXF ? 1 : 0, outputHeader.version, quality,
                                  encodeType, imageFormat, static_cast<uint8_t>(outputImageFormat));
            if (result == 0 && errno == ENOMEM) {
                memoryRefused = 1;
                break;
            }
        }
        if (result > 0) {
            ++count;
            imageConvertedSize += result + tag_header::SizeForLength(result);
            if (keep == 0)
                tag->apiFlags &= static_cast<uint8_t>(~kApiKeepConverted);
            else if (keep == 1)
                tag->apiFlags |= kApiKeepConverted;
        }
        int16_t referenceCode = 0;
        if (postArea && IsPostTag(static_cast<int16_t>(tag->convertedCode), &referenceCode)) {
            tag->convertedPairedCode = static_cast<uint16_t>(referenceCode);
            AddTagToPost(tag, convertedPayloadLength(tag));
        }
    }
    return count;
}

// Records whose written code is a post code but that no conversion entered in the post list
// (device sounds and images loaded from a post area, authored device records) take the next
// offsets, so that every placeholder of the output has its payload.
void CHalvane::EnterPostRecordsWithoutPayload() {
    for (tag_data_s* tag : *tags) {
        if (tag->writeState & (kWriteSkipMask | kWriteInPostList))
            continue;
        const bool converted = (tag->flags & kTagWriteConverted) && tag->convertedCode;
        const uint16_t code = converted ? tag->convertedCode : tag->code;
        int16_t referenceCode = 0;
        if (!IsPostTag(static_cast<int16_t>(code), &referenceCode))
            continue;
        if (converted)
            tag->convertedPairedCode = static_cast<uint16_t>(referenceCode);
        else
            tag->pairedCode = static_cast<uint16_t>(referenceCode);
        AddTagToPost(tag, converted ? convertedPayloadLength(tag) : tag->length);
    }
}

int CHalvane::ConvertImagesStep(int value, unsigned char postArea) {
    if (writeMode & kWriteModeLoadedOnly) {
        ReportProgress(60, "Convert images & sounds is skipped");
        return 60;
    }
    if (!convertImages)
        return value;
    char text[64];
    if ((outputHeader.fileType & kFileTypeFormatMask) == kFileTypeQXF) {
        ResetImageTagsWriteMode();
        ReportProgress(20, "Convert images for QXF format");
        const int converted =
            ConvertImages(outputImageCompFactor, outputEncodeType,
                          static_cast<uint8_t>(outputImageFormat), postArea, -1, 20);
        std::snprintf(text, sizeof text, "%d Images are converted.", converted);
        ReportProgress(40, text);
        ReportProgress(40, "Convert sounds for QXF format");
        return 60;
    }
    if (!(outputEncodeType & 0x08) && loadedImageCompFactor == outputImageCompFactor)
        return value;
    ResetImageTagsWriteMode();
    uint8_t quality = outputImageCompFactor;
    if (quality <= 10)
        quality = 10;
    else if (quality > 100)
        quality = 0;
    ReportProgress(20, "Convert images for SWF format");
    const int converted = ConvertImages(quality, outputEncodeType,
                                        static_cast<uint8_t>(outputImageFormat), postArea, -1, 20);
    outputImageCompFactor = quality;
    loadedImageCompFactor = quality;
    std::snprintf(text, sizeof text, "%d Images are converted.", converted);
    ReportProgress(60, text);
    return 60;
}

unsigned char CHalvane::ConvertAllButtonSoundTags() {
    for (tag_data_s* tag : *buttonSoundTags) {
        TagReleaseConvertedBody(tag);
        unsigned int kept = 0;
        if (tag->length > 0 && tag->body) {
            auto* rewritten = static_cast<uint8_t*>(std::malloc(tag->length));
            if (!rewritten) {
                memoryRefused = 1;
                return 0;
            }
            TagTakeConvertedBody(tag, rewritten, tag->length);
            kept = CFlashParser::ReAllocDefineButtonSound(tag->body, tag->length, rewritten, this,
                                                          CALLBACK_IS_WRITABLE_TAG);
        }
        if (kept > 2) {
            tag->flags |= kTagWriteConverted;
            tag->convertedLength = kept;
            continue;
        }
        // No sound of the button is written: the record is left out of this write.
        AddIgnoredTag(tag_code::DefineButtonSound);
        tag->writeState |= kWriteSkipOnce;
        TagReleaseConvertedBody(tag);
        tag->flags &= static_cast<uint8_t>(~kTagWriteConverted);
        tag->convertedCode = 0;
        tag->convertedQuality = kNoConvertedQuality;
    }
    return 0;
}
