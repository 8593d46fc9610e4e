// The output choices of a write (format, header fields, background, required library version)
// and the high-quality action, a GetURL "fscommand:setHighQuality" whose target is the level.

#include "CHalvane.h"
#include "ExportOption.h"
#include "exact_frame.h"
#include "records/action_codes.h"
#include "records/tag_codes.h"
#include "tag_writer_constants.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <utility>

using namespace tag_writer;

namespace {

constexpr uint8_t kReencodeSWFImages = 0x04;
constexpr uint8_t kLastVersionWithOnOffQuality = 4;
constexpr signed char kNoQuality = -1;
constexpr signed char kDefaultQuality = 2;
constexpr signed char kHighestQuality = 9;

constexpr char kHighQualityURL[] = "fscommand:setHighQuality";
constexpr size_t kHighQualityURLLength = sizeof kHighQualityURL - 1;
// GetURL of the quality command with a one-character target: code, u16 length, the URL and its
// NUL, then the target and its NUL. The target lies 28 bytes into the action.
constexpr size_t kTargetOffset = 3 + kHighQualityURLLength + 1;
constexpr uint16_t kOneCharacterTargetLength = kHighQualityURLLength + 1 + 2;

template <typename T> void setOrClear(T& word, T bit, bool on) {
    word = on ? static_cast<T>(word | bit) : static_cast<T>(word & ~bit);
}

// The low 16 bits of a finite frame rate truncated toward zero.
uint16_t wholeFrameRate(float rate) {
    return static_cast<uint16_t>(std::fmod(std::trunc(static_cast<double>(rate)), 65536.0));
}

uint8_t versionPart(const char* text) {
    return static_cast<uint8_t>(std::strtol(text, nullptr, 10));
}

// Where the GetURL of an action tag starts: a DoInitAction begins with its sprite id.
size_t firstActionOffset(const tag_data_s* tag) {
    return tag->code == tag_code::DoInitAction ? 2 : 0;
}

// A tag whose first action is the quality command with a one-character target can have that
// character overwritten in place. Anything else (another layout, a longer target, a body that
// ends inside the action) is not touched.
uint8_t* patchableTarget(tag_data_s* tag) {
    if (!tag->body || (tag->code != tag_code::DoAction && tag->code != tag_code::DoInitAction))
        return nullptr;
    const size_t start = firstActionOffset(tag);
    if (tag->length < start + kTargetOffset + 2)
        return nullptr;
    const uint8_t* action = tag->body + start;
    const uint16_t length = static_cast<uint16_t>(action[1] | (action[2] << 8));
    if (action[0] != action_code::GetURL || length != kOneCharacterTargetLength ||
        strncasecmp(reinterpret_cast<const char*>(action + 3), kHighQualityURL,
                    kHighQualityURLLength) != 0)
        return nullptr;
    uint8_t* target = tag->body + start + kTargetOffset;
    const bool oneCharacter = target[-1] == 0 && target[0] != 0 && target[1] == 0;
    return oneCharacter ? target : nullptr;
}

} // namespace

void CHalvane::SetOutputFormat(unsigned char toQXF, signed char compressed, signed char postArea,
                               unsigned char version, float frameRate,
                               unsigned int frameCountWanted, unsigned char imageFormat) {
    outputImageFormat = imageFormat;
    outputHeader.version = version ? version : openedHeader.version;
    outputHeader.frameCount =
        frameCountWanted ? static_cast<uint16_t>(frameCountWanted) : openedHeader.frameCount;
    const bool rateGiven = frameRate > 0 && std::isfinite(frameRate);
    if (rateGiven) {
        outputHeader.frameRate = wholeFrameRate(frameRate);
        exact_frame::ForgetRate(&outputHeader);
    } else {
        exact_frame::CopyRate(openedHeader, &outputHeader);
    }
    uint8_t fileType = toQXF ? kFileTypeQXF : kFileTypeSWF;
    if (compressed >= 0) {
        outputHeader.compressed = static_cast<uint8_t>(compressed);
        if (compressed)
            fileType |= kFileTypeCompressed;
    } else {
        outputHeader.compressed = openedHeader.compressed;
    }
    if (postArea > 0)
        fileType |= kFileTypeTrailingBytes;
    outputHeader.fileType = fileType;
}

void CHalvane::SetOutputConfig(unsigned char toQXF, signed char compressed, signed char postArea,
                               unsigned char version, _VyRect rect, float frameRate,
                               unsigned int frameCountWanted, unsigned char imageFormat,
                               tagRGB* background) {
    SetOutputFormat(toQXF, compressed, postArea, version, frameRate, frameCountWanted, imageFormat);
    SetOutputFrameRect(rect);
    if (background)
        bgColor = *background;
    SetBgColorAddMode(background ? 1 : 0);
}

void CHalvane::SetOutputOptions(export_option_s* options) {
    if (!options)
        return;
    SetOutputFormat(options->toQXF, options->compressed, options->postArea, options->version,
                    static_cast<float>(options->frameRate), options->frameCount,
                    options->imageFormat);
    requiredVersionWrite = options->writeRequiredVersion;
    outputImageCompFactor = options->imageQuality;
    outputSoundFormat = options->soundFormats;
    outputEncodeType = options->imageEncodeTypes;
    setOrClear(outputEncodeType, kReencodeSWFImages, options->reencodeSWFImages && !options->toQXF);
    setOrClear(outputEngineFeatures, kKeepStreamSound, options->keepStreamSound != 0);
    SkipVideoTags(options->skipVideo);
    exact_frame::CopyRect(openedHeader, &outputHeader);
}

void CHalvane::SetOutputFrameRect(_VyRect rect) {
    outputHeader.frameRect = rect;
    exact_frame::ForgetRect(&outputHeader);
}

void CHalvane::SetOutputFrameRect(int xmin, int xmax, int ymin, int ymax) {
    SetOutputFrameRect(_VyRect{xmin, ymin, xmax, ymax});
}

void CHalvane::SetOutputCanvasSize(int xmin, int xmax, int ymin, int ymax) {
    SetOutputFrameRect(_VyRect{xmin, ymin, xmax, ymax});
}

void CHalvane::GetOutputFrameRect(int* xmin, int* xmax, int* ymin, int* ymax) {
    const _VyRect& rect = outputHeader.frameRect;
    for (auto [out, value] : {std::pair{xmin, rect.xmin}, std::pair{xmax, rect.xmax},
                              std::pair{ymin, rect.ymin}, std::pair{ymax, rect.ymax}})
        if (out)
            *out = value;
}

void CHalvane::GetOutputCanvasSize(int* xmin, int* xmax, int* ymin, int* ymax) {
    GetOutputFrameRect(xmin, xmax, ymin, ymax);
}

void CHalvane::SetOutputContentClassType(unsigned char contentClass) {
    outputHeader.contentClass = contentClass;
}

void CHalvane::SetOutputPreviewCount(unsigned char count) {
    outputHeader.previewCount = count;
}

void CHalvane::SetOutputSelectableUI(unsigned char selectable) {
    outputHeader.selectableUI = selectable;
}

void CHalvane::SetOutputUnicodeType(unsigned char type) {
    outputHeader.unicodeType = type;
}

void CHalvane::EnableActionScriptOptimize(unsigned char on) {
    setOrClear(outputOptions, 1u, on != 0);
}

void CHalvane::SetBgColor(tagRGB color, unsigned char insert) {
    bgColor = color;
    SetBgColorAddMode(insert);
}

void CHalvane::SetBgColor(unsigned char red, unsigned char green, unsigned char blue,
                          unsigned char insert) {
    SetBgColor(tagRGB{red, green, blue}, insert);
}

void CHalvane::SetBgColorAddMode(unsigned char insert) {
    setOrClear(outputHeader.backgroundFlags, static_cast<uint8_t>(kBackgroundInsert), insert != 0);
}

void CHalvane::SetRequiredLibVersion(unsigned char major, unsigned char minor, unsigned short build,
                                     unsigned char write) {
    requiredLibVersion = lib_version_s{major, minor, build};
    requiredVersionWrite = write;
}

void CHalvane::SetRequiredLibVersion(char* text, unsigned char write) {
    requiredLibVersion = lib_version_s{0, 0, 0};
    requiredVersionWrite = write;
    if (!text)
        return;
    const char* part = text;
    requiredLibVersion.major = versionPart(part);
    if ((part = std::strchr(part, '.')) == nullptr)
        return;
    requiredLibVersion.minor = versionPart(++part);
    if ((part = std::strchr(part, '.')) == nullptr)
        return;
    requiredLibVersion.build = static_cast<uint16_t>(std::strtol(++part, nullptr, 10));
}

// Tag 800: u8 major, u8 minor, u16 build; a field beyond the body reads as 0. The loaded tag is
// never written again: a QXF write makes its own from the required version.
void CHalvane::SetRequiredLibVersion(tag_data_s* tag, unsigned char write) {
    tag->writeState = 1;
    requiredVersionWrite = write;
    auto byteAt = [tag](uint32_t offset) -> uint8_t {
        return (tag->body && offset < tag->length) ? tag->body[offset] : 0;
    };
    requiredLibVersion.major = byteAt(0);
    requiredLibVersion.minor = byteAt(1);
    requiredLibVersion.build = static_cast<uint16_t>(byteAt(2) | (byteAt(3) << 8));
}

unsigned char CHalvane::GetRequiredLibVersion(unsigned char* major, unsigned char* minor,
                                              unsigned short* build) {
    if (major)
        *major = requiredLibVersion.major;
    if (minor)
        *minor = requiredLibVersion.minor;
    if (build)
        *build = requiredLibVersion.build;
    return requiredVersionWrite;
}

unsigned char CHalvane::GetRequiredLibVersion(lib_version_s* version) {
    if (version)
        *version = requiredLibVersion;
    return requiredVersionWrite;
}

void CHalvane::SetHighQualityTag(tag_data_s* tag) {
    if (!highQualityTag)
        highQualityTag = tag;
}

void CHalvane::SetHighQuality(signed char level, unsigned char apply) {
    highQuality = level;
    if (apply)
        UpdateHighQualityTag(level);
}

// Device players before version 5 know quality only as on (2) or off.
void CHalvane::SetHighQualityByVersion(signed char level, unsigned char apply) {
    if (outputHeader.version <= kLastVersionWithOnOffQuality)
        level = level != 0 ? kDefaultQuality : 0;
    SetHighQuality(level, apply);
}

// A loaded tag whose quality command cannot be patched in place (a target of another length, a
// body that ends inside the action) is left as it was loaded: rebuilding it would move the actions
// after the command and every branch that reaches back past it. A tag of our own, written
// ahead of the main list, carries the level instead and is the one updated from then on.
tag_data_s* CHalvane::UpdateHighQualityTag(signed char level) {
    if (level < kNoQuality || level > kHighestQuality)
        level = kDefaultQuality;
    const bool onOffOnly = outputHeader.version <= kLastVersionWithOnOffQuality;
    const bool disabled = level == kNoQuality || (onOffOnly && level != kDefaultQuality);
    if (disabled) {
        if (highQualityTag)
            highQualityTag->writeState = kWriteSkip;
        return highQualityTag;
    }
    char target[2] = {static_cast<char>(onOffOnly ? '1' : '0' + (level < 1 ? 0 : level)), 0};
    uint8_t* patch = highQualityTag ? patchableTarget(highQualityTag) : nullptr;
    if (patch) {
        patch[0] = static_cast<uint8_t>(target[0]);
    } else {
        FreeQualityTag();
        highQualityTag =
            AllocActionTag(action_code::GetURL, const_cast<char*>(kHighQualityURL), target);
        if (!highQualityTag) {
            memoryRefused = 1;
            return nullptr;
        }
        highQualityTag->flags |= kTagHeldOutsideList;
    }
    highQualityTag->writeState = 0;
    return highQualityTag;
}

tag_data_s* CHalvane::UpdateHighQualityTag() {
    return UpdateHighQualityTag(highQuality);
}

void CHalvane::FreeQualityTag() {
    if (highQualityTag && (highQualityTag->flags & kTagHeldOutsideList))
        FreeTag(highQualityTag);
    highQualityTag = nullptr;
}
