// WriteToBuffer: the whole write of a movie into one heap buffer, plain or compressed, with the
// QXF post area behind the tag stream; and the file forms built on it.

#include "CHalvane.h"
#include "CSWFOutput.h"
#include "action_dialect.h"
#include "exact_frame.h"
#include "records/tag_codes.h"
#include "tag_writer_constants.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace tag_writer;

namespace {

// Room past the estimate; the estimate alone already holds every byte written.
constexpr unsigned int kWriteSlack = 4096;
constexpr float kDefaultFrameRate = 12.0f;
constexpr unsigned int kSetBackgroundColorSize = 5;
constexpr unsigned int kPlainHeaderSize = 8;

_VyRect toTwips(const _VyRect& pixels, double factor) {
    return _VyRect{
        static_cast<int32_t>(pixels.xmin * factor), static_cast<int32_t>(pixels.ymin * factor),
        static_cast<int32_t>(pixels.xmax * factor), static_cast<int32_t>(pixels.ymax * factor)};
}

// FileAttributes must be the first tag of an SWF movie: a player ignores it anywhere else. The
// movie's own stands in its first frame, possibly behind a QXF movie's device tags and
// high-quality action.
tag_data_s* firstFrameFileAttributes(CHalvane& document, CHalvane::TagVector* tags) {
    for (tag_data_s* tag : *tags) {
        if (tag->code == tag_code::ShowFrame)
            break;
        if (tag->code == tag_code::FileAttributes && !(tag->writeState & kWriteSkipMask) &&
            !document.IsNotWritableTag(tag, nullptr, nullptr))
            return tag;
    }
    return nullptr;
}

bool sameRect(const _VyRect& a, const _VyRect& b) {
    return a.xmin == b.xmin && a.ymin == b.ymin && a.xmax == b.xmax && a.ymax == b.ymax;
}

// The output header's whole pixels and frames, passed on as the caller's choice, stand for the
// opened movie's exact rectangle and rate while no caller chose others.
_VyRect frameTwips(const FlashFileHeader_s& output, const _VyRect& pixels, double twipsFactor) {
    _VyRect twips;
    if (sameRect(pixels, output.frameRect) && exact_frame::Twips(output, twipsFactor, &twips))
        return twips;
    return toTwips(pixels, twipsFactor);
}

// The 8.8 rate to write: a chosen rate in whole frames, a rate of 0 or less the default.
uint16_t frameRate88(const FlashFileHeader_s& output, float frameRate) {
    uint16_t exact = 0;
    if (frameRate == static_cast<float>(output.frameRate) && exact_frame::Rate(output, &exact) &&
        exact != 0)
        return exact;
    if (!(frameRate > 0))
        frameRate = kDefaultFrameRate;
    return static_cast<uint16_t>((static_cast<unsigned int>(frameRate) & 0xFF) << 8);
}

void writePlainMagic(unsigned char* movie, bool toQXF) {
    std::memcpy(movie, toQXF ? "QXF" : "FWS", 3);
}

// The device tags that a write adds among the initial tags are made for that write's output
// alone: they leave with the write, so that the document is as the write found it and a later
// write, in another format or version, gives what a first write would. Tags that were there
// before the write stay.
class AddedDeviceTags {
public:
    explicit AddedDeviceTags(CHalvane::TagVector* initial)
        : initial_(initial), before_(initial ? initial->size() : 0) {}
    AddedDeviceTags(const AddedDeviceTags&) = delete;
    AddedDeviceTags& operator=(const AddedDeviceTags&) = delete;

    ~AddedDeviceTags() {
        if (!initial_ || initial_->size() <= before_)
            return;
        auto kept = initial_->begin() + static_cast<std::ptrdiff_t>(before_);
        for (auto it = kept; it != initial_->end(); ++it) {
            tag_data_s* tag = *it;
            if (tag && (tag->code == tag_code::ContentIdentifier ||
                        tag->code == tag_code::RequiredVersion))
                CSWFInput::FreeTag(tag);
            else
                *kept++ = tag;
        }
        initial_->erase(kept, initial_->end());
    }

private:
    CHalvane::TagVector* initial_;
    size_t before_;
};

// The timeline writer raises the document's frame count to the frames it wrote; a later write
// would then take the ShowFrames that completed the count for the movie's own and leave them
// out. The count goes back when the write ends.
class KeptFrameCount {
public:
    explicit KeptFrameCount(uint16_t& frameCount) : frameCount_(frameCount), before_(frameCount) {}
    KeptFrameCount(const KeptFrameCount&) = delete;
    KeptFrameCount& operator=(const KeptFrameCount&) = delete;
    ~KeptFrameCount() { frameCount_ = before_; }

private:
    uint16_t& frameCount_;
    const uint16_t before_;
};

} // namespace

unsigned int CHalvane::FinishOutput(unsigned char* buffer, unsigned int total,
                                    unsigned char compressed, unsigned char** out, int* value) {
    if (!compressed) {
        ReportProgress(++*value, "Write to file...");
        *out = buffer;
        return total;
    }
    ReportProgress(*value, "Compress buffer");
    uint8_t* deflated = nullptr;
    const unsigned int packed = CSWFOutput::CompressBuffer(
        buffer + kPlainHeaderSize, static_cast<int>(total - kPlainHeaderSize), &deflated);
    *value += 10;
    ReportProgress(*value, "Write to file...");
    if (packed == 0 || !deflated) {
        std::free(deflated);
        writePlainMagic(buffer, (outputHeader.fileType & kFileTypeFormatMask) == kFileTypeQXF);
        *out = buffer;
        return total;
    }
    if (packed > total - kPlainHeaderSize) {
        auto* larger = static_cast<unsigned char*>(std::malloc(size_t{packed} + kPlainHeaderSize));
        if (!larger) {
            std::free(deflated);
            writePlainMagic(buffer, (outputHeader.fileType & kFileTypeFormatMask) == kFileTypeQXF);
            *out = buffer;
            return total;
        }
        std::memcpy(larger, buffer, kPlainHeaderSize);
        std::free(buffer);
        buffer = larger;
    }
    std::memcpy(buffer + kPlainHeaderSize, deflated, packed);
    std::free(deflated);
    *out = buffer;
    return packed + kPlainHeaderSize;
}

unsigned int CHalvane::WriteToBuffer(unsigned char** out, signed char toQXF, signed char compressed,
                                     signed char postArea, unsigned char version, _VyRect rect,
                                     float frameRate, unsigned int frameCountWanted) {
    const _VyRect twips = frameTwips(outputHeader, rect, twipsFactor);
    const uint16_t rate88 = frameRate88(outputHeader, frameRate);
    postOffset = 0;
    operationMode = 0;
    memoryRefused = 0;
    if (version == 0) {
        version = openedHeader.version;
        if (version == 0)
            openedHeader.version = version = 8;
    }
    if (frameCountWanted == 0)
        frameCountWanted = 1;
    outputHeader.version = version;
    outputHeader.fileType = GetFileType(&toQXF, &compressed, &postArea);
    FreeAllIgnoredTagsList();
    FreeAllUnusableTagsList();
    // A post list left by an earlier write or a load would hand out offsets twice.
    FreeAllPostTags();

    int value = 10;
    ReportProgress(value, "Start file writing(convert control tags)");
    const AddedDeviceTags deviceTags(initialTags);
    const KeptFrameCount frames(frameCount);
    ConvertAllObjectCtrlTags();
    // A record the output needs but could not be made fails the write.
    const bool prepared = ConvertAllAddedCtrlTags(static_cast<unsigned char>(toQXF)) != 0;
    UpdateHighQualityTag(highQuality);
    if (toQXF && IsActionOptimizeEnabled())
        AddConstantPoolTag();
    outputFrameCount = static_cast<uint16_t>(
        std::min<unsigned int>(std::max<unsigned int>(frameCountWanted, frameCount), 0xFFFF));
    value = ConvertImagesStep(value, static_cast<unsigned char>(postArea));
    ConvertAllButtonSoundTags();
    if (toQXF) {
        value += 5;
        ReportProgress(value, "Optimize action scripts... please wait...");
        OptimizeActionScripts();
    } else {
        // Blocks rewritten for QXF by an earlier write mean nothing to an SWF player.
        action_dialect::SetDeviceBodiesWritten(actionTags, false);
    }
    if (IsStopRequested()) {
        ReportProgress(++value, "<File writing is canceled.>");
        RestoreAfterWrite(value);
        return 0;
    }
    if (!prepared || memoryRefused) {
        RestoreAfterWrite(value);
        return 0;
    }
    if (postArea)
        EnterPostRecordsWithoutPayload();
    tag_data_s* ownConstantTable = toQXF ? constantPoolTag : nullptr;
    if (ownConstantTable && !(ownConstantTable->writeState & kWriteSkipMask))
        action_dialect::SkipLoadedConstantTables(tags);

    const unsigned int headerSize =
        GetFileHeaderSize(static_cast<unsigned char>(toQXF), 0, const_cast<_VyRect*>(&twips));
    const uint8_t background = outputHeader.backgroundFlags;
    const bool insertBackground =
        !(background & kBackgroundSetByMovie) && (background & kBackgroundInsert);
    const uint64_t estimate =
        uint64_t{headerSize} +
        GetAllTagsLength(static_cast<unsigned char>(toQXF), static_cast<unsigned char>(postArea)) +
        2 + (insertBackground ? kSetBackgroundColorSize : 0) + GetRequiredLengthForShowFrame();
    auto* buffer = estimate + kWriteSlack <= 0xFFFFFFFFu
                       ? static_cast<unsigned char*>(std::malloc(estimate + kWriteSlack))
                       : nullptr;
    unsigned int result = 0;
    if (buffer) {
        writeLimit = buffer + estimate + kWriteSlack;
        writeOverrun = 0;
        value += 10;
        ReportProgress(value, "Write all tags to buffer");
        unsigned char* p = WriteOutputHeader(
            buffer, static_cast<unsigned char>(toQXF), static_cast<unsigned char>(compressed),
            static_cast<unsigned char>(postArea), version, static_cast<unsigned int>(estimate),
            twips, rate88, outputFrameCount, outputHeader.contentClass, outputHeader.previewCount,
            outputHeader.selectableUI, outputHeader.unicodeType, outputHeader.deviceBlock);
        unsigned char* const tagsStart = p;
        if (tag_data_s* attributes = toQXF ? nullptr : firstFrameFileAttributes(*this, tags)) {
            p = WriteTag(p, attributes);
            // The timeline writer passes it over once, clearing the mark.
            attributes->writeState |= kWriteSkipOnce;
        }
        if (insertBackground && !IsUnUsableTag(tag_code::SetBackgroundColor) &&
            ReserveOutput(p, kSetBackgroundColorSize)) {
            p = WriteUInt16(p, static_cast<uint16_t>((tag_code::SetBackgroundColor << 6) | 3));
            *p++ = bgColor.r;
            *p++ = bgColor.g;
            *p++ = bgColor.b;
        }
        tag_data_s* held[] = {metaDataTag, highQualityTag, ownConstantTable};
        for (tag_data_s* tag : held)
            if (tag && !(tag->writeState & kWriteSkipMask) && (tag->flags & kTagHeldOutsideList))
                p = WriteTag(p, tag);
        p = WriteAllTagsToBuffer(tags, p, 0, nullptr);
        const unsigned int declared = static_cast<unsigned int>(p - buffer);
        if (postArea)
            p = WriteAllPostTagsToBuffer(postTags, p);
        const unsigned int total = static_cast<unsigned int>(p - buffer);
        if (writeOverrun || p == tagsStart) {
            std::free(buffer);
        } else {
            if (declared != estimate)
                WriteUInt32(buffer + 4, declared);
            value += 10;
            result =
                FinishOutput(buffer, total, static_cast<unsigned char>(compressed), out, &value);
        }
    }
    ReportProgress(++value, "File writing is ended...");
    RestoreAfterWrite(value);
    return result;
}

unsigned int CHalvane::WriteToBuffer(unsigned char** out, signed char toQXF, signed char compressed,
                                     signed char postArea, unsigned char version) {
    return WriteToBuffer(out, toQXF, compressed, postArea, version, outputHeader.frameRect,
                         static_cast<float>(outputHeader.frameRate), outputHeader.frameCount);
}

unsigned int CHalvane::WriteToFile(FILE* file, signed char toQXF, signed char compressed,
                                   signed char postArea, unsigned char version, _VyRect rect,
                                   float frameRate, unsigned int frameCountWanted) {
    unsigned char* movie = nullptr;
    const unsigned int size = WriteToBuffer(&movie, toQXF, compressed, postArea, version, rect,
                                            frameRate, frameCountWanted);
    if (size == 0)
        return 0;
    const size_t written = std::fwrite(movie, 1, size, file);
    std::free(movie);
    return written == size ? size : 0;
}

unsigned int CHalvane::WriteToFile(FILE* file, signed char toQXF, signed char compressed,
                                   signed char postArea, unsigned char version) {
    return WriteToFile(file, toQXF, compressed, postArea, version, outputHeader.frameRect,
                       static_cast<float>(outputHeader.frameRate), outputHeader.frameCount);
}

unsigned int CHalvane::ConvertFile(FILE* input, FILE* output, signed char toQXF,
                                   signed char compressed, signed char postArea,
                                   signed char version) {
    if (!OpenFile(input, &openedHeader, nullptr, 0, 0))
        return 0;
    if (version < 0)
        version = static_cast<signed char>(openedHeader.version);
    if (postArea < 0)
        postArea = (openedHeader.fileType & kFileTypeTrailingBytes) ? 1 : 0;
    if (compressed < 0)
        compressed = static_cast<signed char>(openedHeader.compressed);
    if (toQXF < 0)
        toQXF = (openedHeader.fileType & kFileTypeFormatMask) == kFileTypeQXF ? 1 : 0;
    return WriteToFile(output, toQXF, compressed, postArea, static_cast<unsigned char>(version),
                       openedHeader.frameRect, static_cast<float>(openedHeader.frameRate),
                       openedHeader.frameCount);
}
