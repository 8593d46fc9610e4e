// Construction, reset and destruction of the movie document, and its one-line accessors.

#include "CHalvane.h"

#include "CFlashParser.h"
#include "CSWFSound.h"
#include "authoring/early_definitions.h"
#include "authoring/font_names.h"
#include "loading_constants.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Bits of stateFlags: file opened, tags parsed and deferred parsing. The loading code defines the
// same three values again, so they must stay equal in both places.
constexpr uint8_t kStateFileOpened = 0x01;
constexpr uint8_t kStateTagsParsed = 0x02;
constexpr uint8_t kStateDeferredParsing = 0x04;

// Bits of skipTagTypes. SkipSoundTags and SkipVideoTags each change only their own bit, while
// SetSkipTagTypes replaces the whole word.
constexpr uint32_t kSkipSoundTags = 0x10000000;
constexpr uint32_t kSkipVideoTags = 0x40000000;

// The casts are needed because the bit operators promote a uint8_t operand to int. For example,
// word 0x05 with bit 0x04 and on false gives 0x05 & ~0x04 = 0x01, which is narrowed back to the
// member's type.
template <typename T> void setOrClear(T& word, T bit, bool on) {
    word = on ? static_cast<T>(word | bit) : static_cast<T>(word & ~bit);
}

// A member that points at a record held outside the main list owns it; one that points into
// the main list only borrows it.
void releaseHeldRecord(tag_data_s*& member) {
    // Frees the record only when its flag marks it as held outside the main list. The member is
    // nulled in every case, and a null member only gets nulled.
    if (member && (member->flags & kTagHeldOutsideList))
        CSWFInput::FreeTag(member);
    member = nullptr;
}

// An owned record is left in place so that a later releaseHeldRecord can still free it. Only a
// pointer into the main list is dropped, because that list is about to be freed.
void forgetBorrowedRecord(tag_data_s*& member) {
    if (member && !(member->flags & kTagHeldOutsideList))
        member = nullptr;
}

// Refused like the constructor's other members, which operator new allocates.
contents_info_s* newContentsInfo() {
    // calloc zeroes every field, and DeleteMembers must release this block with std::free rather
    // than delete.
    auto* info = static_cast<contents_info_s*>(std::calloc(1, sizeof(contents_info_s)));
    if (!info)
        throw std::bad_alloc();
    // contentsInfo is not yet assigned at this point, so DeleteMembers could not reach the block.
    // It is freed here before the exception goes on.
    try {
        info->modules = new std::vector<module_info_s*>();
    } catch (...) {
        std::free(info);
        throw;
    }
    return info;
}

} // namespace

// InitVars overwrites several of these initial values, among them parseMode, writeMode and the
// output settings. statusFlag starts at 1, and highQuality starts at -1.
CHalvane::CHalvane()
    : parser(nullptr), swfSound(nullptr), writeMode(0), modified(0), operationMode(0), parseMode(0),
      stateFlags(0), requiredVersionWrite(0), maxId(0), lastDepth(0), reserved1(0), frameCount(0),
      outputFrameCount(0), reserved2(0), postOffset(0), droppedTagCount(0), skipTagTypes(0),
      lastErrorCode(0), twipsFactor(20.0), bgColor{255, 255, 255}, convertImages(0),
      outputEncodeType(0), outputSoundFormat(0), outputImageFormat(0), outputOptions(0),
      outputEngineFeatures(0), soundConvertedSize(0), imageConvertedSize(0),
      outputImageCompFactor(0), loadedImageCompFactor(0), highQuality(-1), openedHeader(),
      outputHeader(), contentsInfo(nullptr), tags(nullptr), postTags(nullptr), initialTags(nullptr),
      firstFrameTags(nullptr), spriteTags(nullptr), imageTags(nullptr), shapeTags(nullptr),
      defineTags(nullptr), controlTags(nullptr), buttonTags(nullptr), soundTags(nullptr),
      buttonSoundTags(nullptr), streamSoundTags(nullptr), streamSoundHeadTags(nullptr),
      videoTags(nullptr), fontTags(nullptr), textTags(nullptr), actionTags(nullptr),
      displayItemTags(nullptr), metaDataTag(nullptr), highQualityTag(nullptr),
      jpegTablesTag(nullptr), constantPoolTag(nullptr), reserved3(0), spriteList(nullptr),
      tagIds(nullptr), exportTagIds(nullptr), refTagIds(nullptr), ignoredTags(nullptr),
      unusableTags(nullptr), exportAssets(nullptr), symbolClasses(nullptr),
      imageTagsShownInfo(nullptr), spritesLevel(nullptr), reservedMap(nullptr),
      imageDispList(nullptr), objCtrlList(nullptr), requiredLibVersion{0, 0, 0}, cidList(nullptr),
      soundPlayInfo(nullptr), vibrationInfo(nullptr), videoPlayInfo(nullptr),
      statusContext(nullptr), statusFlag(1), statusCallback(nullptr) {
    // Every member is null until allocated, so that a refused allocation releases exactly
    // those made before it.
    try {
        // Deleting a null pointer does nothing, so DeleteMembers releases only the members
        // assigned before the throw. No destructor runs for a constructor that throws, which is
        // why the cleanup happens here.
        AllocateMembers();
    } catch (...) {
        DeleteMembers();
        throw;
    }
    InitVars();
    stateFlags &= static_cast<uint8_t>(~(kStateFileOpened | kStateTagsParsed));
    // This must follow InitVars, which resets outputHeader to a default header and would erase the
    // bit. The bit is only ORed in, so ResetFlags, which clears the movie-set background bit,
    // leaves it set.
    outputHeader.backgroundFlags |= kBackgroundInsert;
}

// Each member is assigned right after its own allocation, so a throw leaves later members null.
// The parser is built with this document, after all the tag containers exist.
void CHalvane::AllocateMembers() {
    for (TagVector** list :
         {&tags, &postTags, &initialTags, &firstFrameTags, &spriteTags, &imageTags, &shapeTags,
          &defineTags, &controlTags, &buttonTags, &soundTags, &buttonSoundTags, &streamSoundTags,
          &streamSoundHeadTags, &videoTags, &fontTags, &textTags, &actionTags, &displayItemTags})
        *list = new TagVector();
    spriteList = new std::vector<sprite_tag_s*>();
    tagIds = new TagIdMap();
    exportTagIds = new TagIdMap();
    refTagIds = new CodeCountMap();
    ignoredTags = new CodeCountMap();
    unusableTags = new CodeCountMap();
    exportAssets = new SymbolNameMap();
    symbolClasses = new SymbolNameMap();
    imageTagsShownInfo = new TagVectorMap();
    spritesLevel = new TagVectorMap();
    reservedMap = new std::map<unsigned short, void*>();
    imageDispList = new ObjCtrlMap();
    objCtrlList = new ObjCtrlMap();
    parser = new CFlashParser(this);
    swfSound = new CSWFSound();
    cidList = new std::vector<cidInfo_s*>();
    soundPlayInfo = new std::vector<SoundDataInfo*>();
    vibrationInfo = new std::vector<VibrationDataInfo*>();
    videoPlayInfo = new std::vector<VideoDataInfo*>();
    // Allocated last; its own failure path frees the partly built block before rethrowing.
    contentsInfo = newContentsInfo();
}

CHalvane::~CHalvane() {
    // Clear calls into the parser and walks the tag lists and maps, so it must run while
    // DeleteMembers has not yet freed them.
    Clear();
    FreeCIDInfoList();
    // Both calls act on reservedMap, which DeleteMembers deletes below, so they must come first.
    constant_table::ForgetTable(reservedMap);
    font_names::Forget(reservedMap);
    // constantTable's strings are released with std::free, so anything stored in it must come from
    // a malloc-family allocation.
    for (char* text : constantTable)
        std::free(text);
    ResetContentsVersionData(0);
    DeleteMembers();
}

// Every member may be null here, either from a refused allocation in the constructor or because it
// was never reached. contentsInfo pairs std::free with its calloc, and its modules vector pairs
// delete with new.
void CHalvane::DeleteMembers() {
    if (contentsInfo) {
        delete contentsInfo->modules;
        std::free(contentsInfo);
    }
    for (TagVector* list :
         {tags, postTags, initialTags, firstFrameTags, spriteTags, imageTags, shapeTags, defineTags,
          controlTags, buttonTags, soundTags, buttonSoundTags, streamSoundTags, streamSoundHeadTags,
          videoTags, fontTags, textTags, actionTags, displayItemTags})
        delete list;
    delete spriteList;
    delete tagIds;
    delete exportTagIds;
    delete refTagIds;
    delete ignoredTags;
    delete unusableTags;
    delete exportAssets;
    delete symbolClasses;
    delete imageTagsShownInfo;
    delete spritesLevel;
    delete reservedMap;
    delete imageDispList;
    delete objCtrlList;
    delete cidList;
    delete soundPlayInfo;
    delete vibrationInfo;
    delete videoPlayInfo;
    delete swfSound;
    delete parser;
}

// Resets counters and output settings to their defaults without touching any allocated member.
// parseMode 1 is what OpenBuffer hands to parser->ResetParse on a plain open, and writeMode 6
// matches ResetWriteMode.
void CHalvane::InitVars() {
    twipsFactor = 20.0;
    frameCount = 0;
    maxId = 0;
    reserved2 = 0;
    lastDepth = 0;
    outputFrameCount = 0;
    postOffset = 0;
    droppedTagCount = 0;
    skipTagTypes = 0;
    lastErrorCode = 0;
    stateFlags = 0;
    parseMode = 1;
    bgColor = tagRGB{255, 255, 255};
    openedHeader = FlashFileHeader_s();
    outputHeader = FlashFileHeader_s();
    outputOptions = 0;
    outputEngineFeatures = 0;
    outputImageFormat = 0;
    modified = 0;
    // Set after outputHeader is replaced by a default header on the line above, which would
    // otherwise overwrite it. The action callback maps highQuality differently for output versions
    // of 4 or below.
    outputHeader.version = 5;
    outputSoundFormat = 0x6084;
    convertImages = 1;
    outputEncodeType = 0x10;
    outputImageCompFactor = 100;
    loadedImageCompFactor = 100;
    highQuality = -1;
    writeMode = 6;
}

// Empties the document but keeps the output settings, because InitVars is not called. OpenBuffer
// calls it on a plain open, and the destructor calls it first.
void CHalvane::Clear() {
    stateFlags &= static_cast<uint8_t>(~(kStateFileOpened | kStateTagsParsed));
    modified = 0;
    ResetContentsInfo();
    parser->ResetPrevTag();
    imageConvertedSize = 0;
    soundConvertedSize = 0;
    postOffset = 0;
    // Owned records are freed before FreeAllTags runs. After this their members are null, so
    // FreeAllTags' forgetBorrowedRecord calls have nothing left to drop.
    releaseHeldRecord(metaDataTag);
    releaseHeldRecord(highQualityTag);
    releaseHeldRecord(constantPoolTag);
    // jpegTablesTag is only ever nulled, never freed, here and in FreeAllTags.
    jpegTablesTag = nullptr;
    FreeCIDInfoList();
    FreeSoundPlayInfoList();
    FreeVibrationInfoList();
    FreeVideoPlayInfoList();
    FreeAllTags();
    FreeAllRefIds();
    FreeAllIgnoredTagsList();
    FreeAllUnusableTagsList();
    FreeAllExportAssets();
    FreeAllSymbolClasses();
    FreeAllObjectCtrlTags();
    FreeAllImageDisplayTags();
    FreeAllPostTags();
}

// maxId and lastDepth go back to 0, so GetNextId and GetNextDepth start again from 1. The loader
// later sets maxId from the parser.
void CHalvane::FreeAllTags() {
    maxId = 0;
    lastDepth = 0;
    frameCount = 0;
    reserved2 = 0;
    // Only entries flagged as sprite action copies are freed here; OnActionParsed made them with
    // AllocTag. Other entries point into the main list and are freed with it by FreeTagsList.
    for (tag_data_s* action : *actionTags)
        if (action->flags & kTagSpriteActionCopy)
            FreeTag(action);
    actionTags->clear();
    ClearObjectControlInfoOnFrame();
    // Display items borrow the bitmap and sprite records that are freed below.
    FreeAllImageDisplayTags();
    ClearImageShownInfo();
    ClearSpritesLevel();
    ClearSpriteTags();
    early_definitions::Forget(reservedMap);
    ClearInitialTags();
    // Members that borrow a record of the main list must not outlive it.
    jpegTablesTag = nullptr;
    forgetBorrowedRecord(metaDataTag);
    forgetBorrowedRecord(highQualityTag);
    forgetBorrowedRecord(constantPoolTag);
    // Frees the records of the main list. The category lists below only point into it, so they are
    // cleared rather than freed.
    FreeTagsList(tags);
    postTags->clear();
    tagIds->clear();
    exportTagIds->clear();
    FreeAllExportAssets();
    FreeAllSymbolClasses();
    for (TagVector* list : {spriteTags, imageTags, shapeTags, defineTags, controlTags, buttonTags,
                            soundTags, buttonSoundTags, streamSoundTags, streamSoundHeadTags,
                            videoTags, fontTags, textTags, displayItemTags})
        list->clear();
}

CHalvane::TagVector* CHalvane::GetTagsPtr() {
    return tags;
}
CHalvane::TagVector* CHalvane::GetPostTagsPtr() {
    return postTags;
}
CHalvane::TagVector* CHalvane::GetInitialTagsPtr() {
    return initialTags;
}
CHalvane::TagVector* CHalvane::GetFirstFrameTagsPtr() {
    return firstFrameTags;
}
CHalvane::TagVector* CHalvane::GetSpritesTagsPtr() {
    return spriteTags;
}
CHalvane::TagVector* CHalvane::GetImageTagsPtr() {
    return imageTags;
}
CHalvane::TagVector* CHalvane::GetShapeTagsPtr() {
    return shapeTags;
}
CHalvane::TagVector* CHalvane::GetDefineTagsPtr() {
    return defineTags;
}
CHalvane::TagVector* CHalvane::GetControlTagsPtr() {
    return controlTags;
}
CHalvane::TagVector* CHalvane::GetButtonTagsPtr() {
    return buttonTags;
}
CHalvane::TagVector* CHalvane::GetSoundTagsPtr() {
    return soundTags;
}
CHalvane::TagVector* CHalvane::GetButtonSoundTagsPtr() {
    return buttonSoundTags;
}
CHalvane::TagVector* CHalvane::GetStreamSoundTagsPtr() {
    return streamSoundTags;
}
CHalvane::TagVector* CHalvane::GetStreamSoundHeadTagsPtr() {
    return streamSoundHeadTags;
}
CHalvane::TagVector* CHalvane::GetVideoTagsPtr() {
    return videoTags;
}
CHalvane::TagVector* CHalvane::GetFontTagsPtr() {
    return fontTags;
}
CHalvane::TagVector* CHalvane::GetTextTagsPtr() {
    return textTags;
}
CHalvane::TagVector* CHalvane::GetActionTagsPtr() {
    return actionTags;
}
CHalvane::TagVector* CHalvane::GetDisplayItemTagsPtr() {
    return displayItemTags;
}
tag_data_s* CHalvane::GetJpegTablesTagsPtr() {
    return jpegTablesTag;
}
tag_data_s* CHalvane::GetHighQualityTag() {
    return highQualityTag;
}
tag_data_s* CHalvane::GetMetaDataTag() {
    return metaDataTag;
}
tag_data_s* CHalvane::GetConstantPoolTag() {
    return constantPoolTag;
}
CHalvane::TagIdMap* CHalvane::GetTagIdsPtr() {
    return tagIds;
}
CHalvane::TagIdMap* CHalvane::GetExportTagIdsPtr() {
    return exportTagIds;
}
CHalvane::CodeCountMap* CHalvane::GetRefTagIdsPtr() {
    return refTagIds;
}
CHalvane::CodeCountMap* CHalvane::GetIgnoredTagsPtr() {
    return ignoredTags;
}
CHalvane::CodeCountMap* CHalvane::GetUnusableTagsPtr() {
    return unusableTags;
}
CHalvane::SymbolNameMap* CHalvane::GetExportAssetsTagPtr() {
    return exportAssets;
}
CHalvane::SymbolNameMap* CHalvane::GetSymbolClassTagPtr() {
    return symbolClasses;
}
CHalvane::TagVectorMap* CHalvane::GetImageTagsShownInfo() {
    return imageTagsShownInfo;
}
CHalvane::TagVectorMap* CHalvane::GetSpritesLevel() {
    return spritesLevel;
}
CHalvane::ObjCtrlMap* CHalvane::GetImageDispList() {
    return imageDispList;
}
CHalvane::ObjCtrlMap* CHalvane::GetObjCtrlList() {
    return objCtrlList;
}
contents_info_s* CHalvane::GetContentsInfo() {
    return contentsInfo;
}
std::vector<cidInfo_s*>* CHalvane::GetCIDListPtr() {
    return cidList;
}
FlashFileHeader_s* CHalvane::GetOpenedFileHeaderPtr() {
    return &openedHeader;
}
FlashFileHeader_s* CHalvane::GetOutputFileHeaderPtr() {
    return &outputHeader;
}
unsigned char CHalvane::GetOpenedFileVersion() {
    return openedHeader.version;
}
unsigned char CHalvane::GetOpenedFileType() {
    return openedHeader.fileType;
}
unsigned char CHalvane::GetOpenedFileSize() {
    return static_cast<unsigned char>(openedHeader.fileLength);
}
unsigned char CHalvane::IsFileOpened() {
    return (stateFlags & kStateFileOpened) ? 1 : 0;
}
unsigned char CHalvane::IsTagParsed() {
    return (stateFlags & kStateTagsParsed) ? 1 : 0;
}
unsigned char CHalvane::IsPostParsing() {
    return (stateFlags & kStateDeferredParsing) ? 1 : 0;
}

// Both bits are cleared first so that each argument decides its bit alone, and the
// deferred-parsing bit is kept. For example, 0x07 with opened 0 and parsed 1 gives 0x06.
void CHalvane::SetFileOpened(unsigned char opened, unsigned char parsed) {
    stateFlags &= static_cast<uint8_t>(~(kStateFileOpened | kStateTagsParsed));
    if (opened)
        stateFlags |= kStateFileOpened;
    if (parsed)
        stateFlags |= kStateTagsParsed;
}

void CHalvane::SetTagParsed() {
    stateFlags |= kStateTagsParsed;
}
// When this bit is set, OpenBuffer only marks the file opened and leaves its tags unread, and
// ReloadFlashTags reads them later. When it is clear, the tags are loaded during the open.
void CHalvane::SetPostParsing(int on) {
    setOrClear(stateFlags, kStateDeferredParsing, on != 0);
}
void CHalvane::ResetFlags() {
    // Only the bit saying the movie set its background is cleared; the insert bit set by the
    // constructor stays.
    outputHeader.backgroundFlags &= static_cast<uint8_t>(~kBackgroundSetByMovie);
}
unsigned char CHalvane::GetModified() {
    return modified;
}
void CHalvane::SetModified(unsigned char value) {
    modified = value;
}
void CHalvane::SetOperationMode(int mode) {
    operationMode = static_cast<uint8_t>(mode);
}
void CHalvane::StopOperation() {
    // Replaces the whole mode byte that SetOperationMode stored, rather than adding a bit to it.
    operationMode = 0x80;
}
unsigned char CHalvane::GetParseMode() {
    return parseMode;
}
void CHalvane::SetParseMode(unsigned char mode) {
    parseMode = mode;
}
unsigned char CHalvane::IsRequiredLibVersionWrite() {
    return requiredVersionWrite;
}
void CHalvane::SetRequiredLibVersionWrite(unsigned char write) {
    requiredVersionWrite = write;
}
unsigned char CHalvane::GetWriteMode() {
    return writeMode;
}
void CHalvane::SetWriteMode(unsigned char mode) {
    writeMode = mode;
}
void CHalvane::SetWriteModeOriginDataOnly() {
    writeMode = 1;
}
void CHalvane::SetWriteModeOriginAndAddedData() {
    writeMode = 5;
}
void CHalvane::ResetWriteMode() {
    writeMode = 6;
}
// Returns the output header's version, the same value as GetOutputVersion; the loaded file's
// version comes from GetOpenedFileVersion.
unsigned char CHalvane::GetFileVersion() {
    return outputHeader.version;
}
unsigned char CHalvane::GetOutputVersion() {
    return outputHeader.version;
}
void CHalvane::SetOutputVersion(unsigned char version) {
    outputHeader.version = version;
}
double CHalvane::GetTwipsFactor() {
    return twipsFactor;
}
void CHalvane::SetTwipsFactor(double factor) {
    twipsFactor = factor;
}
unsigned int CHalvane::GetOutputSoundFormat() {
    return outputSoundFormat;
}
unsigned int CHalvane::GetOutputImageFormat() {
    return outputImageFormat;
}
unsigned char CHalvane::GetOutputEncodeType() {
    return outputEncodeType;
}
unsigned int CHalvane::GetOutputOptions() {
    return outputOptions;
}
void CHalvane::SetOutputOptions(unsigned int options) {
    outputOptions = options;
}
unsigned char CHalvane::IsActionOptimizeEnabled() {
    // Only bit 0 of outputOptions is tested: for example, options 0x03 gives 1 and 0x02 gives 0.
    return (outputOptions & 1) ? 1 : 0;
}
unsigned int CHalvane::GetOutputEngineFeatures() {
    return outputEngineFeatures;
}
unsigned int CHalvane::GetImageConvertedDataSize() {
    return imageConvertedSize;
}
unsigned int CHalvane::GetSoundConvertedDataSize() {
    return soundConvertedSize;
}
unsigned short CHalvane::GetFrameCount() {
    return frameCount;
}
unsigned int CHalvane::GetCurWritingFrame() {
    // The sum is done in unsigned int, so a frameCount of 65535 gives 65536 instead of wrapping to
    // 0.
    return frameCount + 1u;
}
unsigned short CHalvane::GetNextId() {
    // Pre-increments: if maxId is 7, this stores and returns 8. After a load, maxId holds the
    // parser's maximum, so new ids come after the loaded ones.
    return ++maxId;
}
void CHalvane::SetMaxId(unsigned short id) {
    maxId = id;
}
unsigned short CHalvane::GetNextDepth() {
    // The parse callback raises lastDepth to the largest depth or clip depth it sees. For example,
    // after depths 3 and a clip depth of 9, this returns 10.
    return ++lastDepth;
}
unsigned short CHalvane::GetLastDepth() {
    return lastDepth;
}
void CHalvane::SetLastErrorCode(unsigned int code) {
    lastErrorCode = code;
}
void CHalvane::ResetLastErrorCode() {
    // Also clears droppedTagCount, in the same way as OpenBuffer does when a plain open starts.
    lastErrorCode = 0;
    droppedTagCount = 0;
}
void CHalvane::SetSkipTagTypes(unsigned int types) {
    skipTagTypes = types;
}
void CHalvane::SkipSoundTags(unsigned char on) {
    // OpenBuffer in open mode and ReloadFlashTags both set skipTagTypes to 0 before reading tags,
    // so a skip set before those calls does not apply to that read.
    setOrClear(skipTagTypes, kSkipSoundTags, on != 0);
}
void CHalvane::SkipVideoTags(unsigned char on) {
    setOrClear(skipTagTypes, kSkipVideoTags, on != 0);
}
signed char CHalvane::GetHighQuality() {
    return highQuality;
}

void CHalvane::SetRunningStatusCallback(RunningStatusCallback callback, void* context,
                                        unsigned char flag) {
    // The callback, its context and the flag are stored together and replace any earlier
    // registration. Nothing shown here calls the callback.
    statusCallback = callback;
    statusContext = context;
    statusFlag = flag;
}
