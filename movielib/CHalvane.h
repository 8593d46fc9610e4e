#pragma once

// CHalvane: the movie document, opened, edited, converted and written.

#include "CSWFInput.h"
#include "ContentRecords.h"
#include "FlashFileHeader.h"
#include "HalvaneExport.h"
#include "SWFRecords.h"
#include "SpriteTagRecords.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

class CFlashParser;
class CSWFBitmap;
class CSWFSound;
namespace movie_inflate {
class StreamedInflate;
}
struct object_ctrl_s;
struct export_option_s;
struct SWFActionCompiledList_s;
struct SWFTextOption_s;
struct SoundDataInfo;
struct VibrationDataInfo;
struct VideoDataInfo;
struct envPoint;
struct OnFramePlayInfo_s;
struct OnFramePlayVideoInfo_s;

// Progress report of a write: context, value, total, always 0, text. The result is ignored.
typedef int (*RunningStatusCallback)(void* context, int value, int total, int reserved, char* text);

// The movie document: one movie (or several merged ones) as an ordered main list of tag
// records, per-class lists and character-id maps, with the opened and the output file headers,
// the output settings, frame control records and the content description.
//
// The order and widths of the data members are binary interface: four inline setters are
// compiled into callers, which also reserve the object themselves.
class HALVANE_API CHalvane : public CSWFInput {
public:
    typedef std::vector<tag_data_s*> TagVector;
    typedef std::map<unsigned int, tag_data_s*> TagIdMap;
    typedef std::map<unsigned short, unsigned short> CodeCountMap;
    typedef std::map<unsigned short, char*> SymbolNameMap;
    typedef std::map<unsigned short, TagVector*> TagVectorMap;
    typedef std::vector<object_ctrl_s*> ObjCtrlVector;
    typedef std::map<unsigned short, ObjCtrlVector*> ObjCtrlFrameMap;
    typedef std::map<unsigned short, ObjCtrlFrameMap*> ObjCtrlMap;

    // Lifecycle (document/lifecycle.cpp).
    CHalvane();
    // A copy would share every list, map, record and the parser with its source.
    CHalvane(const CHalvane&) = delete;
    CHalvane& operator=(const CHalvane&) = delete;
    ~CHalvane() override;

    void InitVars();
    void Clear();
    void FreeAllTags();

    // Accessors (document/lifecycle.cpp).
    TagVector* GetTagsPtr();
    TagVector* GetPostTagsPtr();
    TagVector* GetInitialTagsPtr();
    TagVector* GetFirstFrameTagsPtr();
    TagVector* GetSpritesTagsPtr();
    TagVector* GetImageTagsPtr();
    TagVector* GetShapeTagsPtr();
    TagVector* GetDefineTagsPtr();
    TagVector* GetControlTagsPtr();
    TagVector* GetButtonTagsPtr();
    TagVector* GetSoundTagsPtr();
    TagVector* GetButtonSoundTagsPtr();
    TagVector* GetStreamSoundTagsPtr();
    TagVector* GetStreamSoundHeadTagsPtr();
    TagVector* GetVideoTagsPtr();
    TagVector* GetFontTagsPtr();
    TagVector* GetTextTagsPtr();
    TagVector* GetActionTagsPtr();
    TagVector* GetDisplayItemTagsPtr();
    tag_data_s* GetJpegTablesTagsPtr();
    tag_data_s* GetHighQualityTag();
    tag_data_s* GetMetaDataTag();
    tag_data_s* GetConstantPoolTag();
    TagIdMap* GetTagIdsPtr();
    TagIdMap* GetExportTagIdsPtr();
    CodeCountMap* GetRefTagIdsPtr();
    CodeCountMap* GetIgnoredTagsPtr();
    CodeCountMap* GetUnusableTagsPtr();
    SymbolNameMap* GetExportAssetsTagPtr();
    SymbolNameMap* GetSymbolClassTagPtr();
    TagVectorMap* GetImageTagsShownInfo();
    TagVectorMap* GetSpritesLevel();
    ObjCtrlMap* GetImageDispList();
    ObjCtrlMap* GetObjCtrlList();
    contents_info_s* GetContentsInfo();
    std::vector<cidInfo_s*>* GetCIDListPtr();
    FlashFileHeader_s* GetOpenedFileHeaderPtr();
    FlashFileHeader_s* GetOutputFileHeaderPtr();
    unsigned char GetOpenedFileVersion();
    unsigned char GetOpenedFileType();
    unsigned char GetOpenedFileSize();
    unsigned char IsFileOpened();
    unsigned char IsTagParsed();
    unsigned char IsPostParsing();
    void SetFileOpened(unsigned char opened, unsigned char parsed);
    void SetTagParsed();
    void SetPostParsing(int on);
    void ResetFlags();
    unsigned char GetModified();
    void SetModified(unsigned char value);
    void SetOperationMode(int mode);
    void StopOperation();
    unsigned char GetParseMode();
    void SetParseMode(unsigned char mode);
    unsigned char IsRequiredLibVersionWrite();
    void SetRequiredLibVersionWrite(unsigned char write);
    unsigned char GetWriteMode();
    void SetWriteMode(unsigned char mode);
    void SetWriteModeOriginDataOnly();
    void SetWriteModeOriginAndAddedData();
    void ResetWriteMode();
    unsigned char GetFileVersion();
    unsigned char GetOutputVersion();
    void SetOutputVersion(unsigned char version);
    double GetTwipsFactor();
    void SetTwipsFactor(double factor);
    unsigned int GetOutputSoundFormat();
    void SetOutputSoundFormat(unsigned int format) { outputSoundFormat = format; }
    void SetOutputImageFormat(unsigned char convert, unsigned char encodeType,
                              unsigned int imageFormat) {
        convertImages = convert;
        outputEncodeType = encodeType;
        outputImageFormat = imageFormat;
    }
    void SetOutputImageCompFactor(int factor) {
        outputImageCompFactor = static_cast<uint8_t>(factor);
    }
    unsigned int GetOutputImageFormat();
    unsigned char GetOutputEncodeType();
    unsigned int GetOutputOptions();
    void SetOutputOptions(unsigned int options);
    unsigned char IsActionOptimizeEnabled();
    unsigned int GetOutputEngineFeatures();
    void SetOutputEngineFeatures(unsigned int features) { outputEngineFeatures = features; }
    unsigned int GetImageConvertedDataSize();
    unsigned int GetSoundConvertedDataSize();
    unsigned short GetFrameCount();
    unsigned int GetCurWritingFrame();
    unsigned short GetNextId();
    void SetMaxId(unsigned short id);
    unsigned short GetNextDepth();
    unsigned short GetLastDepth();
    void SetLastErrorCode(unsigned int code);
    void ResetLastErrorCode();
    void SetSkipTagTypes(unsigned int types);
    void SkipSoundTags(unsigned char on);
    void SkipVideoTags(unsigned char on);
    signed char GetHighQuality();
    void SetRunningStatusCallback(RunningStatusCallback callback, void* context,
                                  unsigned char flag);

    // Output settings and the high-quality action (document/output_settings.cpp). Signed
    // choices take -1 for the opened movie's; a version, frame rate or frame count of 0 too.
    void SetOutputFormat(unsigned char toQXF, signed char compressed, signed char postArea,
                         unsigned char version, float frameRate, unsigned int frameCount,
                         unsigned char imageFormat);
    void SetOutputConfig(unsigned char toQXF, signed char compressed, signed char postArea,
                         unsigned char version, _VyRect rect, float frameRate,
                         unsigned int frameCount, unsigned char imageFormat, tagRGB* background);
    // Nothing happens for a null record.
    void SetOutputOptions(export_option_s* options);
    void SetOutputFrameRect(_VyRect rect);
    void SetOutputFrameRect(int xmin, int xmax, int ymin, int ymax);
    void SetOutputCanvasSize(int xmin, int xmax, int ymin, int ymax);
    // A null pointer is skipped.
    void GetOutputFrameRect(int* xmin, int* xmax, int* ymin, int* ymax);
    void GetOutputCanvasSize(int* xmin, int* xmax, int* ymin, int* ymax);
    void SetOutputContentClassType(unsigned char contentClass);
    void SetOutputPreviewCount(unsigned char count);
    void SetOutputSelectableUI(unsigned char selectable);
    void SetOutputUnicodeType(unsigned char type);
    void EnableActionScriptOptimize(unsigned char on);
    void SetBgColor(tagRGB color, unsigned char insert);
    void SetBgColor(unsigned char red, unsigned char green, unsigned char blue,
                    unsigned char insert);
    void SetBgColorAddMode(unsigned char insert);
    void SetRequiredLibVersion(unsigned char major, unsigned char minor, unsigned short build,
                               unsigned char write);
    // "major.minor.build"; missing parts are 0, parts after the third are ignored.
    void SetRequiredLibVersion(char* text, unsigned char write);
    // Both return whether the version is written as QXF tag 800.
    unsigned char GetRequiredLibVersion(unsigned char* major, unsigned char* minor,
                                        unsigned short* build);
    unsigned char GetRequiredLibVersion(lib_version_s* version);
    void SetHighQuality(signed char level, unsigned char apply);
    void SetHighQualityByVersion(signed char level, unsigned char apply);
    tag_data_s* UpdateHighQualityTag(signed char level);
    tag_data_s* UpdateHighQualityTag();
    void FreeQualityTag();

    // Action tags and the device action dialect (document/action_tags.cpp).
    // The number of action tags walked; 0 when optimisation is off or refused.
    int OptimizeActionScripts();
    // A DoAction holding one GetURL; null for any other action code. The caller owns it.
    tag_data_s* AllocActionTag(unsigned char actionCode, char* url, char* target);
    SWFActionCompiledList_s* AllocActionList();
    void FreeActionList(SWFActionCompiledList_s* list, unsigned char freeList);
    // No script compiler is built in: these compile nothing.
    SWFActionCompiledList_s* CompileActionScript(char* source, unsigned int length);
    unsigned char CompileActionScriptAndAddToActionList(SWFActionCompiledList_s* list, char* source,
                                                        unsigned int length);
    tag_data_s* AddActionScript(sprite_tag_s* sprite, unsigned short characterId, char* source,
                                int length);

    // File headers (document/file_header.cpp).
    unsigned char ParseHeaderFromBuffer(unsigned char* data, unsigned int size,
                                        FlashFileHeader_s* header, unsigned char* wrapped,
                                        unsigned int* wrapperWord, unsigned char* wrapperFlag,
                                        unsigned char** rawPayload, unsigned char** movie,
                                        unsigned char* movieAllocated,
                                        unsigned int* declaredLength);
    unsigned char ParseHeaderFromFile(FILE* file, FlashFileHeader_s* header, unsigned char* wrapped,
                                      unsigned int* wrapperWord, unsigned char* wrapperFlag,
                                      unsigned char** rawPayload, unsigned char** body,
                                      unsigned char* reserved, unsigned int* bytesRead,
                                      unsigned int* declaredLength);
    unsigned char* WriteFileHeaderToBuffer(unsigned char* out, unsigned char toQXF,
                                           unsigned char compressed, unsigned char postArea,
                                           unsigned char version, unsigned int fileLength,
                                           _VyRect rect, unsigned int frameRate,
                                           unsigned int frameCount, unsigned char contentClass,
                                           unsigned char previewCount, unsigned char selectableUI,
                                           unsigned char unicodeType, unsigned char* deviceBlock);
    unsigned char* WriteFileHeaderToBuffer(unsigned char* out, unsigned int fileLength);
    unsigned char IsCompressed(unsigned char* data, unsigned int size, unsigned char* fileType);
    unsigned char GetFileType(signed char* toQXF, signed char* compressed, signed char* postArea);
    unsigned char GetFileType();
    unsigned char IsQXF();
    unsigned int GetFileHeaderSize(unsigned char toQXF, unsigned char unused, _VyRect* rect);
    void SetOutputFileSetting(unsigned char fileType, unsigned char compressed,
                              unsigned char version);
    void SetOutputFileSetting(unsigned char fileType, unsigned char compressed,
                              unsigned char version, _VyRect rect, unsigned int frameRate,
                              unsigned int frameCount, unsigned char contentClass,
                              unsigned char previewCount, unsigned char selectableUI,
                              unsigned char unicodeType);

    // Opening, loading and merging (document/loading.cpp).
    unsigned int OpenFile(FILE* file, FlashFileHeader_s* header, unsigned short* existingSpriteId,
                          unsigned char mode, unsigned char importLib);
    unsigned int OpenFile(FILE* file, unsigned short* existingSpriteId, unsigned char mode,
                          unsigned char importLib);
    unsigned int OpenBuffer(unsigned char* data, unsigned int size, FlashFileHeader_s* header,
                            unsigned short* existingSpriteId, unsigned char** movie,
                            unsigned int* result, unsigned char* movieAllocated, unsigned char mode,
                            unsigned char importLib);
    unsigned int OpenBuffer(unsigned char* data, unsigned int size,
                            unsigned short* existingSpriteId, unsigned char** movie,
                            unsigned int* result, unsigned char* movieAllocated, unsigned char mode,
                            unsigned char importLib);
    unsigned int AddFile(FILE* file);
    unsigned int AddFileAsSubSprite(FILE* file);
    unsigned int AddFileAsSpriteWithAction(FILE* file, FlashFileHeader_s* header,
                                           unsigned short* existingSpriteId);
    unsigned int ImportLibrary(FILE* file, unsigned char mode);
    unsigned int LoadFlashTags(unsigned short frameCount, unsigned char importLib);
    unsigned int LoadFlashTags(unsigned char* data, unsigned short frameCount,
                               unsigned char importLib);
    unsigned int ReloadFlashTags(unsigned char force);
    unsigned int LoadFlashTagsForMerge(unsigned short frameCount, unsigned short* lastSpriteId,
                                       unsigned short* spriteCount,
                                       unsigned short* existingSpriteId, TagVector* defineList,
                                       unsigned int* defineLength, TagVector* displayList,
                                       unsigned int* displayLength, unsigned char mode,
                                       unsigned char importLib);
    static unsigned char CALLBACK_FLASH_TAG_PARSED(
        void* context, unsigned int category, unsigned short timelineId, unsigned short* ids,
        unsigned char idCount, tag_data_s* tag, unsigned short frame, unsigned short timelineFrames,
        unsigned short nesting, unsigned char info1, unsigned char info2, unsigned char info3,
        char* text, unsigned int value, unsigned char inSprite, unsigned char last);
    static unsigned short CALLBACK_CHECK_RESOURCE(void* context, unsigned short id);

    // Tag store (document/tag_store.cpp).
    static tag_data_s* AllocTag(unsigned short code, unsigned short characterId,
                                unsigned short depth, unsigned char* body, unsigned int length,
                                unsigned int subHeaderSize, char* name, unsigned int nameLength);
    tag_data_s* CopyTag(tag_data_s* source, unsigned char writeState);
    aux_tag_data_s* AllocAuxTag(unsigned short code, unsigned short auxCode, unsigned int auxValue,
                                unsigned char auxFlag, unsigned short characterId,
                                unsigned short depth, unsigned char* body, unsigned int length,
                                unsigned int subHeaderSize);
    static unsigned char UpdateTagName(tag_data_s* tag, char* name, unsigned int nameLength);
    tag_data_s* AddTag(unsigned short code, unsigned short characterId, unsigned short depth,
                       unsigned char* body, unsigned int length, unsigned int subHeaderSize);
    void ClassifyTag(TagVector* target, tag_data_s* tag, unsigned int category);
    unsigned char AddTagToMainList(tag_data_s* tag, unsigned int category);
    unsigned char AddTagToList(TagVector* list, TagVector* target, tag_data_s* tag,
                               unsigned int category);
    unsigned char AddTagToList(sprite_tag_s* sprite, tag_data_s* tag, unsigned int category);
    unsigned char AddTagOnFirstFrame(tag_data_s* tag, unsigned int category);
    unsigned char AddTagToInitialTags(tag_data_s* tag, unsigned int category);
    unsigned char AddTagId(tag_data_s* tag, unsigned int category);
    tag_data_s* FindTag(TagIdMap* map, unsigned short id);
    tag_data_s* FindTag(unsigned short id);
    tag_data_s* GetTag(unsigned short id);
    tag_data_s* GetExportTag(unsigned short id);
    tag_data_s* FindTag(TagVector* list, unsigned short id, unsigned short code);
    tag_data_s* GetTag(TagVector* list, unsigned short id, unsigned short bitmapId);
    tag_data_s* GetSpriteTag(unsigned short id);
    tag_data_s* GetTextTag(unsigned short id);
    tag_data_s* GetButtonTag(unsigned short id);
    tag_data_s* GetFontTag(unsigned short id);
    tag_data_s* GetShapeTag(unsigned short id);
    tag_data_s* GetImageTag(unsigned short id);
    tag_data_s* GetDisplayItemTag(unsigned short id, unsigned short bitmapId);
    tag_data_s* GetActionTag(unsigned short spriteId, unsigned short id);
    unsigned short GetMaxTagId();
    unsigned short GetRefId(unsigned short id);
    unsigned char IsEndTag(short code);
    unsigned char IsSpriteTag(short code);
    unsigned char IsSkippedTag(unsigned short id);
    static unsigned char CALLBACK_IS_WRITABLE_TAG(void* document, unsigned short id,
                                                  unsigned char unused);
    unsigned int GetAddedTagsCount(TagVector* list);
    unsigned int GetConvertedDataSize(TagVector* list, unsigned int* count);
    unsigned short AddUnusableTag(CodeCountMap* map, unsigned short code);
    unsigned short AddIgnoredTag(unsigned short code);
    unsigned short AddUnusableTag(unsigned short code);
    unsigned int GetIgnoredTagsCount();
    void FreeAllRefIds();
    void FreeAllIgnoredTagsList();
    void FreeAllUnusableTagsList();
    unsigned char IsUnUsableTag(unsigned short code);
    unsigned char IsNotWritableTag(tag_data_s* tag, unsigned char* useConverted,
                                   unsigned int* convertedLength);
    void SetSkipTag(tag_data_s* tag, unsigned char writeState);
    tag_data_s* SetSkipTag(unsigned short id, unsigned char writeState);
    void FreeTagsList(TagVector* list);
    void ClearInitialTags();
    int RollbackConvertedTags(TagVector* list);
    int RollbackConvertedImages();
    int RollbackConvertedSounds();
    // Orderings of tag records by character id; nothing in the library sorts with them.
    static bool IsTagIdLess(const tag_data_s* a, const tag_data_s* b);
    static bool IsTagIdGreater(const tag_data_s* a, const tag_data_s* b);

    // Export names and symbol classes (document/export_names.cpp).
    unsigned short AddExportSymbols(SymbolNameMap* names, tag_data_s* tag);
    unsigned short AddExportAsset(tag_data_s* tag);
    unsigned short AddSymbolClass(tag_data_s* tag);
    unsigned short AddExportSymbols(SymbolNameMap* names, unsigned short id, char* name,
                                    tag_data_s* tag);
    unsigned short AddExportAsset(unsigned short id, char* name, tag_data_s* tag);
    unsigned short IsExistExportSymbolName(SymbolNameMap* names, char* name, unsigned short id);
    unsigned short IsExistExportAssetsName(char* name, unsigned short id);
    unsigned short IsExistSymbolClass(char* name, unsigned short id);
    unsigned short IsExistExportNames(unsigned int kind, char* name, unsigned short id);
    char* IsExistExportSymbolName(SymbolNameMap* names, unsigned short id);
    char* IsExistExportAsset(unsigned short id);
    char* IsExistSymbolClass(unsigned short id);
    char* IsExistExportAsset(unsigned short id, unsigned int* recordLength);
    char* IsExistSymbolClass(unsigned short id, unsigned int* recordLength);
    char* IsExistExportSymbolName(TagVector* tags, unsigned short id);
    tag_data_s* GetExportAssetTag(unsigned short id);
    tag_data_s* GetExportAssetRefTag(unsigned short id);
    tag_data_s* GetSymbolClassTag(unsigned short id);
    tag_data_s* GetSymbolClassRefTag(unsigned short id);
    static const char* GetErrorText(unsigned int code);
    const char* GetLastErrorText();
    unsigned char ReplaceExportSymbolName(SymbolNameMap* names, tag_data_s* tag, char* name);
    unsigned char UpdateExportSymbolName(SymbolNameMap* names, tag_data_s* tag, char* name);
    unsigned char UpdateExportAssetsName(tag_data_s* tag, char* name);
    unsigned char UpdateSymbolClassName(tag_data_s* tag, char* name);
    unsigned char UpdateExportAssetsName(unsigned short id, char* name);
    unsigned char RemoveSymbol(SymbolNameMap* names, unsigned short id);
    unsigned char RemoveExportAsset(unsigned short id);
    unsigned char RemoveSymbolClass(unsigned short id);
    unsigned char ReplaceExportAssetName(tag_data_s* tag, unsigned short id, char* name);
    tag_data_s* ReplaceExportAssetName(unsigned short tagId, unsigned short id, char* name);
    void FreeAllSymbols(SymbolNameMap* names);
    void FreeAllExportAssets();
    void FreeAllSymbolClasses();
    void FreeExportSymbolTags();
    unsigned char* WriteExportSymbol(unsigned char* out, unsigned short code, unsigned short id,
                                     char* name, unsigned char* written);
    unsigned char* WriteExportAsset(unsigned char* out, unsigned short id, char* name,
                                    unsigned char* written);
    unsigned char* WriteSymbolClass(unsigned char* out, unsigned short id, char* name,
                                    unsigned char* written);
    unsigned char* WriteExportSymbol(unsigned char* out, unsigned short code, unsigned short id,
                                     SymbolNameMap* names, unsigned char* written);
    unsigned char* WriteExportAsset(unsigned char* out, unsigned short id, unsigned char* written);
    unsigned char* WriteSymbolClass(unsigned char* out, unsigned short id, unsigned char* written);
    unsigned int GetExportSymbolTagsLength(unsigned short code, SymbolNameMap* names);
    unsigned int GetExportSymbolTagsLength();

    // Pieces of the output settings, content description, device tags, post area and resource
    // queries that loading relies on (document/output_settings.cpp, content_info.cpp,
    // device_tags.cpp, post_area.cpp, authoring/resources.cpp).
    void SetHighQualityTag(tag_data_s* tag);
    void SetRequiredLibVersion(tag_data_s* tag, unsigned char write);
    void ResetContentsVersionData(unsigned char forget);
    void ResetContentModules();
    void ResetContentsInfo();
    unsigned char AddMetaDataTag(tag_data_s* tag, char* text, unsigned int length);
    int AddCIDInfo(tag_data_s* tag);
    void FreeCIDInfoList();

    // Content description and its Metadata tag (document/content_info.cpp, metadata_text.cpp).
    tag_data_s* UpdateMetaDataTag(tag_data_s* tag, char* project, char* author, char* model,
                                  char* applicationName, lib_version_s* version, tm* releaseTime,
                                  std::vector<module_info_s*>* modules);
    tag_data_s* UpdateMetaDataTag(tag_data_s* tag, contents_info_s* info);
    tag_data_s* UpdateMetaDataTag(contents_info_s* info);
    tag_data_s* SetContentInfo(contents_info_s* info);
    tag_data_s* SetContentInfo(char* project, char* author, char* model, char* applicationName,
                               lib_version_s* version, tm* releaseTime);
    tag_data_s* SetContentInfo2(char* project, char* author, char* model, char* applicationName,
                                char* versionText, tm* releaseTime);
    tag_data_s* SetContentReleaseTime(tm* releaseTime);
    unsigned char AddContentModuleInfo(char* name, lib_version_s version, unsigned char replace);
    unsigned char AddContentModuleInfo(char* text, unsigned char replace);
    unsigned char AddContentModuleInfo(char* name, char* versionText, unsigned char replace);
    unsigned char IsContentModuleParsed();
    void SetContentModuleParsed(unsigned char parsed);
    static void FreeModuleInfo(module_info_s* module, unsigned char forget);
    static void FreeModuleInfoList(std::vector<module_info_s*>* modules);
    void SetMetaDataTag(tag_data_s* tag);
    void FreeMetaDataTag();
    static char* SearchNewLineChar(char* text, char** lineBreak);
    static unsigned char CopyTextBuffer(char* text, unsigned int length, char** out);
    static unsigned char ParseVersionText(char* text, unsigned int length, lib_version_s* version);
    static unsigned char ParseVersionText(char* text, unsigned int length, char** name,
                                          lib_version_s* version);
    static unsigned char ParseTimeText(char* text, unsigned int length, tm* time);
    static unsigned char AllocTimeFromText(char* text, unsigned int length, tm** time);
    static unsigned char AllocTimeFromText(char* text, unsigned int length, char** name, tm** time);
    static unsigned char ParseAppVersionFromText(char* text, unsigned int length,
                                                 lib_version_s* version, tm** time);
    static unsigned char ParseAppVersionFromText(char* text, unsigned int length,
                                                 lib_version_s* version);
    static unsigned int ParseAllModulesVersion(char* text, unsigned int length,
                                               std::vector<module_info_s*>* modules);
    static unsigned char GetMidText(char* text, int offset, char** out, char* stop1, char* stop2,
                                    char* stop3, char* stop4, char* end);

    // Content identifiers and the required-version tag (document/device_tags.cpp).
    int AddCIDInfo(char* id, char* text, unsigned char replace);
    int SetCIDInfo(char* id, char* text);
    cidInfo_s* GetCIDInfo(int index);
    cidInfo_s* GetCIDInfo();
    unsigned char* ConvertCIDInfoToBuffer(unsigned char* out, unsigned char version);
    unsigned char* ConvertRequiredLibVersionToBuffer(unsigned char* out);
    unsigned char ConvertAllAddedCtrlTags(unsigned char toQXF);
    unsigned char AddTagToPost(unsigned int offset, tag_data_s* tag, unsigned int length);
    unsigned char AddTagToPost(tag_data_s* tag, unsigned int length);
    unsigned char ReadPostTags();
    void FreeAllPostTags();
    unsigned char IsExistImage(unsigned char* data, unsigned int size, unsigned short* id,
                               unsigned short width, unsigned short height);
    unsigned short IsExistFontName(char* name);
    unsigned short IsExistFont(tag_data_s* font);
    tag_data_s* GetSoundTag(unsigned short id);
    unsigned char AddConstantPoolTag();
    void FreeConstantPoolTag();

    // Frame control records (document/frame_controls.cpp, frame_control_writer.cpp).
    unsigned char AddObjectControlInfoOnFrame(ObjCtrlMap* map, unsigned short timelineId,
                                              unsigned short characterId, unsigned short depth,
                                              tag_data_s* tag, unsigned short frame,
                                              unsigned short frames, unsigned int ctrlClass,
                                              unsigned char mode, int volume, unsigned char loops,
                                              unsigned char deviceOnly, unsigned char fromFile);
    unsigned char AddObjectControlInfoOnFrame(unsigned short timelineId, unsigned short characterId,
                                              unsigned short depth, tag_data_s* tag,
                                              unsigned short frame, unsigned short frames,
                                              unsigned int ctrlClass, unsigned char mode,
                                              int volume, unsigned char loops,
                                              unsigned char deviceOnly, unsigned char fromFile);
    unsigned char ReCalcObjectCtrlTagLength(object_ctrl_s* record, unsigned short timelineId,
                                            unsigned short frame, tag_data_s* tag,
                                            unsigned char volume, unsigned char loops,
                                            unsigned char fromFile);
    unsigned char AddSoundPlayStart(tag_data_s* tag, unsigned short timelineId,
                                    unsigned short soundId, int frame, unsigned char volume,
                                    unsigned char loops, unsigned char fromFile);
    unsigned char AddSoundPlayStop(tag_data_s* tag, unsigned short timelineId,
                                   unsigned short soundId, int frame, unsigned char volume,
                                   unsigned char loops, unsigned char fromFile);
    unsigned char AddSoundPlayStartNStop(unsigned short timelineId, unsigned short soundId,
                                         unsigned short startFrame, unsigned short stopFrame,
                                         unsigned char volume, unsigned char loops);
    unsigned char AddSoundPlayInfo(unsigned short timelineId, unsigned short soundId,
                                   int startFrame, int stopFrame, int unused1, unsigned char volume,
                                   unsigned char loops, int unused2);
    unsigned char AddVibrationStart(tag_data_s* tag, unsigned short timelineId, int frame,
                                    int value, unsigned char fromFile);
    unsigned char AddVibrationStop(tag_data_s* tag, unsigned short timelineId, int frame, int value,
                                   unsigned char fromFile);
    unsigned char AddVibrationInfo(tag_data_s* tag, unsigned short timelineId, int startFrame,
                                   int stopFrame, int value, unsigned char unused,
                                   unsigned char fromFile);
    object_ctrl_s* IsObjectControlAddedCurFrame(ObjCtrlVector* records, unsigned short timelineId,
                                                unsigned int ctrlClass, unsigned short characterId,
                                                unsigned short refId1, unsigned char kind);
    ObjCtrlVector* IsExistObjectControlInfoOnFrame(ObjCtrlFrameMap* frames,
                                                   unsigned short timelineId,
                                                   unsigned short characterId,
                                                   unsigned short refId1, unsigned short frame,
                                                   unsigned int ctrlClass, unsigned char kind,
                                                   unsigned char* found, object_ctrl_s** record);
    ObjCtrlVector* FindObjectStartCtrlOnFrame(ObjCtrlFrameMap* frames, unsigned short timelineId,
                                              unsigned short characterId, unsigned short refId1,
                                              unsigned short frame, unsigned int ctrlClass,
                                              object_ctrl_s** record);
    ObjCtrlFrameMap* GetFrameByObjCtrlsList(unsigned short timelineId);
    ObjCtrlVector* GetObjectCtrlsListOnCurFrame(unsigned short timelineId, unsigned short frame);
    object_ctrl_s* GetObjectControlTag(ObjCtrlMap* map, unsigned short timelineId,
                                       unsigned short characterId, unsigned short depth);
    object_ctrl_s* GetObjectControlTag(unsigned short timelineId, unsigned short characterId,
                                       unsigned short depth);
    object_ctrl_s* GetImageDisplayTag(unsigned short timelineId, unsigned short characterId,
                                      unsigned short depth);
    int GetObjectControlList(ObjCtrlFrameMap* frames, ObjCtrlVector* out, unsigned short timelineId,
                             unsigned int ctrlClass);
    int GetObjectControlList(ObjCtrlMap* map, ObjCtrlVector* out, unsigned short timelineId,
                             unsigned int ctrlClass);
    int GetObjectControlList(ObjCtrlVector* out, unsigned short timelineId, unsigned int ctrlClass);
    int GetSoundControlList(ObjCtrlVector* out, unsigned short timelineId);
    int GetVibrationControlList(ObjCtrlVector* out, unsigned short timelineId);
    // The number of records filed in that frame.
    int GetObjectCtrlTagsCount(unsigned short timelineId, unsigned short frame);
    static unsigned char IsObjectCtrlTag(unsigned short code);
    unsigned int SkipObjCtrlTags(unsigned short timelineId, unsigned short characterId,
                                 unsigned char mode, unsigned char remove);
    unsigned int SkipObjCtrlTagsByType(unsigned int ctrlClass, unsigned char mode,
                                       unsigned char remove);
    unsigned int SkipAllObjCtrlTags(unsigned short characterId, unsigned char mode,
                                    unsigned char remove);
    unsigned int RemoveObjCtrlTags(unsigned short timelineId, unsigned short characterId);
    unsigned int RemoveAllObjCtrlTags(unsigned short characterId);
    unsigned int RemoveAllObjCtrlTagsByType(unsigned int ctrlClass);
    unsigned int RemoveAllSoundCtrlTags();
    unsigned int RemoveAllVibrationCtrlTags();
    unsigned char ResetSkipModeAllObjectCtrlTags(unsigned char mode);
    unsigned char* WriteObjCtrlTagToBuffer(unsigned char* out, unsigned int ctrlClass,
                                           unsigned short soundId, unsigned char kind,
                                           unsigned short loops, unsigned short volume);
    unsigned char* WriteCtrlTagsOnFrame(unsigned char* out, unsigned short timelineId,
                                        unsigned short characterId, unsigned int frame,
                                        unsigned char lastFrame);
    unsigned int GetObjectCtrlTagsLength(unsigned char toQXF);
    unsigned char ConvertAllObjectCtrlTags();
    static tag_data_s* AllocSoundControlTag(unsigned short soundId, unsigned char stop,
                                            unsigned short loops, unsigned int inPoint,
                                            unsigned int outPoint, unsigned char noMultiple,
                                            unsigned char envelopeCount, envPoint* envelope);
    static tag_data_s* AllocVibrationCtrlTag(unsigned short value, unsigned char start);
    void FreeAllObjectCtrlTags(ObjCtrlMap* map);
    void FreeAllObjectCtrlTags();
    void FreeAllImageDisplayTags();
    void ClearObjectControlInfoOnFrame();
    SoundDataInfo* AllocSoundPlayInfo(unsigned short soundId, unsigned short secondKey);
    SoundDataInfo* GetSoundPlayInfo(unsigned short soundId, unsigned short secondKey);
    VibrationDataInfo* GetVibrationInfo(unsigned short id);
    OnFramePlayInfo_s* GetFrameOfPlayInfo(std::vector<OnFramePlayInfo_s*>* ranges, int a, int b);
    void FreeOnFramePlayInfo(std::vector<OnFramePlayInfo_s*>* ranges);
    void FreeOnFramePlayVideoInfo(std::vector<OnFramePlayVideoInfo_s*>* ranges);
    void FreeSoundPlayInfoList();
    void FreeVibrationInfoList();
    void FreeVideoPlayInfoList();

    // Display-list and sprite bookkeeping (document/display_list.cpp).
    unsigned char AddImageShownInfoInSprite(unsigned short timelineId, unsigned short depth,
                                            tag_data_s* shapeTag, unsigned short frame,
                                            unsigned short frames, unsigned char fromFile);
    unsigned char AddDisplayListInSprite(unsigned short timelineId, unsigned short depth,
                                         tag_data_s* spriteTag, unsigned short frame,
                                         unsigned short frames, unsigned char fromFile);
    // level: the timeline that places the movie clip.
    unsigned char AddSpriteByLevel(tag_data_s* spriteTag, unsigned short level,
                                   unsigned char force);
    // 1 when it closed a display item.
    unsigned char RemoveDisplayItemAtList(unsigned short code, unsigned short timelineId,
                                          unsigned short characterId, unsigned short depth,
                                          unsigned short frame, unsigned short frames,
                                          unsigned char unused);
    TagVector* IsAlreadyShownInSprite(tag_data_s* tag, unsigned short key, unsigned char* found);
    TagVector* IsAlreadyAddedThisSprite(tag_data_s* spriteTag, unsigned short level,
                                        unsigned char* found);
    void ClearImageShownInfo();
    void ClearSpritesLevel();
    void ClearSpriteTags();
    unsigned short GetLastDepthOfItems();
    unsigned char GetPosOfFrameAtMainTagsList(unsigned short n, TagVector::iterator* position);
    int GetBitmapDisplayList(ObjCtrlVector* out, unsigned short timelineId);

    // Tag writer, post-area payloads, sprite packing and the write pipeline
    // (document/tag_writer*.cpp, sprite_packing.cpp, write_pipeline*.cpp).
    unsigned char* WriteTagHeader(unsigned char* out, unsigned short code, unsigned int length);
    unsigned char* WriteSimpleTag(unsigned char* out, unsigned short code);
    unsigned char* WriteTag(unsigned char* out, unsigned short code, unsigned char* data,
                            unsigned int length);
    unsigned char* WriteTag(unsigned char* out, tag_data_s* tag);
    unsigned char* WriteTagToPostWriteMode(unsigned char* out, unsigned short code,
                                           unsigned short characterId, unsigned int offset,
                                           unsigned int length);
    unsigned char* WriteTagToPostWriteMode(unsigned char* out, tag_data_s* tag);
    unsigned char* WriteCaptionDataInfoToBuffer(unsigned char* out);
    unsigned char* WriteQualityDataInfoToBuffer(unsigned char* out);
    unsigned char* WriteVideoDataInfoToBuffer(unsigned char* out);
    unsigned char* WriteTagsList(unsigned char* out, TagVector* list);
    unsigned char* WriteInitialTags(unsigned char* out);
    unsigned char* WriteTagsOnFrame(unsigned char* out, unsigned short frame);
    unsigned char* WriteAllTagsToBuffer(TagVector* list, unsigned char* out,
                                        unsigned short timelineId, unsigned short* frameCounter);
    unsigned char* WriteSpriteTagsToBuffer(unsigned char* body, unsigned int length,
                                           unsigned char* out, unsigned short spriteId,
                                           unsigned short* reserved, unsigned int* newLength);
    tag_data_s* ConvertExportSymbols(unsigned short code, SymbolNameMap* names, TagVector* list,
                                     unsigned int* size);
    unsigned char* WriteAllPostTagsToBuffer(TagVector* list, unsigned char* out);
    unsigned int GetAllPostTagsLength();
    unsigned int GetTagLength(unsigned short code, unsigned int length);
    unsigned int GetTagLength(tag_data_s* tag);
    unsigned int GetTagsListLength(TagVector* list, unsigned char postArea,
                                   unsigned char exportRecords);
    unsigned int GetInitialTagsLength(unsigned char postArea);
    unsigned int GetAllTagsLength(unsigned char toQXF, unsigned char postArea);
    unsigned int GetRequiredLengthForShowFrame();
    tag_data_s* AddSpriteTag(TagVector* timeline, TagVector* definitions, unsigned short id,
                             unsigned short depth, unsigned short* frameCountOut,
                             unsigned char place, unsigned char, unsigned short, unsigned short,
                             _VyMatrix* matrix, _VyCxform* colorTransform, char* name,
                             SWFActionCompiledList_s* actions);
    // Sprite bodies as movie clips and placements (document/tag_writer_sprites.cpp,
    // placement_tags.cpp). ParseSprites appends one clip per sprite, nested ones included; the
    // caller owns the clips, their lists and the records in them, whose bodies are read in place
    // from the given body and live no longer than it.
    unsigned char* ParseSprites(std::vector<sprite_tag_s*>* sprites, unsigned char* body,
                                unsigned int length, unsigned char* out, unsigned short timelineId,
                                unsigned short* reserved, unsigned int* writtenLength);
    // Each returns the depth used (a depth of 0 takes the next one), or 0 when no depth is left
    // or the record cannot be allocated.
    unsigned short WritePlaceObjectTagToMovieClip(TagVector* list, TagVector* target,
                                                  unsigned short id, unsigned short depth,
                                                  unsigned char move, _VyMatrix* matrix,
                                                  _VyCxform* colorTransform, char* name,
                                                  SWFActionCompiledList_s* actions,
                                                  struct SWFPlaceObjectOption_s* options, int ratio,
                                                  int clipDepth);
    unsigned short WritePlaceObjectTagToMovieClip(sprite_tag_s* clip, unsigned short id,
                                                  unsigned short depth, unsigned char move,
                                                  _VyMatrix* matrix, _VyCxform* colorTransform,
                                                  char* name, SWFActionCompiledList_s* actions,
                                                  struct SWFPlaceObjectOption_s* options, int ratio,
                                                  int clipDepth);
    unsigned short WritePlaceObjectTag(unsigned short id, unsigned short depth, unsigned char move,
                                       _VyMatrix* matrix, _VyCxform* colorTransform, char* name,
                                       SWFActionCompiledList_s* actions,
                                       struct SWFPlaceObjectOption_s* options, int ratio,
                                       int clipDepth);
    unsigned int WriteToBuffer(unsigned char** out, signed char toQXF, signed char compressed,
                               signed char postArea, unsigned char version, _VyRect rect,
                               float frameRate, unsigned int frameCount);
    unsigned int WriteToBuffer(unsigned char** out, signed char toQXF, signed char compressed,
                               signed char postArea, unsigned char version);
    unsigned int WriteToFile(FILE* file, signed char toQXF, signed char compressed,
                             signed char postArea, unsigned char version, _VyRect rect,
                             float frameRate, unsigned int frameCount);
    unsigned int WriteToFile(FILE* file, signed char toQXF, signed char compressed,
                             signed char postArea, unsigned char version);
    unsigned int ConvertFile(FILE* input, FILE* output, signed char toQXF, signed char compressed,
                             signed char postArea, signed char version);
    // The sixth argument is not used.
    int ConvertImages(int quality, unsigned char encodeType, unsigned char imageFormat,
                      unsigned char postArea, signed char keep, int);
    int ResetImageTagsWriteMode();
    unsigned char ConvertAllButtonSoundTags();

    // Loaded bodies in the form of the output version (document/tag_writer.cpp): the version
    // whose forms a record's body has, and the length the writer gives that body.
    int LoadedBodyVersion(const tag_data_s* tag);
    unsigned int GetLoadedBodyLengthForOutput(const tag_data_s* tag, int bodyVersion);

    // Shape builder and drawing (document/authoring/shape_builder*.cpp).
    // Shapes are drawn in twips by the X forms and in user units (times the twips factor) by the
    // others. Operations on a null shape do nothing and give 0.
    SWFShape_s* StartShapeX(int lineType, unsigned short lineWidth, unsigned char r,
                            unsigned char g, unsigned char b, unsigned char a, int, int, int);
    SWFShape_s* StartShape(int lineType, unsigned short lineWidth, unsigned char r, unsigned char g,
                           unsigned char b, unsigned char a, float x, float y, int);
    int SetLineStyle(SWFShape_s* shape, unsigned short width, unsigned char r, unsigned char g,
                     unsigned char b, unsigned char a);
    int SetFillStyleLeft(SWFShape_s* shape, unsigned char r, unsigned char g, unsigned char b,
                         unsigned char a);
    int SetFillStyleRight(SWFShape_s* shape, unsigned char r, unsigned char g, unsigned char b,
                          unsigned char a);
    SWFGradient_s* AllocGradientFill();
    int AddGradientEntry(SWFGradient_s* gradient, float ratio, unsigned char r, unsigned char g,
                         unsigned char b, unsigned char a);
    int AddGradientFillStyle(SWFShape_s* shape, unsigned char type, SWFGradient_s* gradient,
                             _VyMatrix* matrix);
    int AddLinearGradientFill(SWFShape_s* shape, float ratio1, tagRGBA color1, float ratio2,
                              tagRGBA color2, _VyMatrix* matrix, unsigned char select,
                              unsigned char right);
    int AddRadialGradientFill(SWFShape_s* shape, float ratio1, tagRGBA color1, float ratio2,
                              tagRGBA color2, _VyMatrix* matrix, unsigned char select,
                              unsigned char right);
    int AddLinearGradientFill(SWFShape_s* shape, float ratio1, tagRGBA color1, float ratio2,
                              tagRGBA color2, float scaleX, float scaleY, float x, float y,
                              unsigned char select, unsigned char right);
    int AddRadialGradientFill(SWFShape_s* shape, float ratio1, tagRGBA color1, float ratio2,
                              tagRGBA color2, float scaleX, float scaleY, float x, float y,
                              unsigned char select, unsigned char right);
    int SetShapeFillWithLinearGradient(SWFShape_s* shape, float ratio1, tagRGBA color1,
                                       float ratio2, tagRGBA color2, float scaleX, float scaleY,
                                       float x, float y, unsigned char right);
    int SetShapeFillWithRadialGradient(SWFShape_s* shape, float ratio1, tagRGBA color1,
                                       float ratio2, tagRGBA color2, float scaleX, float scaleY,
                                       float x, float y, unsigned char right);
    // flags takes only the MoveTo, FillStyle0, FillStyle1 and LineStyle bits; null when others
    // are given or a style index is above its list's count.
    ShapeRecord_s* SetShapeStyle(SWFShape_s* shape, int line, int fill0, int fill1, int x, int y,
                                 int flags);
    int GetFillIndex(SWFShape_s* shape, SWFFillStyle_s* fill);
    int IsEqualFillStyle(SWFFillStyle_s* a, SWFFillStyle_s* b);
    int MovePenToX(SWFShape_s* shape, int x, int y);
    int MovePenX(SWFShape_s* shape, int dx, int dy);
    int MovePenTo(SWFShape_s* shape, float x, float y);
    int MovePen(SWFShape_s* shape, float dx, float dy);
    int AddLineX(SWFShape_s* shape, int dx, int dy);
    int AddLineToX(SWFShape_s* shape, int x, int y);
    int AddLine(SWFShape_s* shape, float dx, float dy);
    int AddLineTo(SWFShape_s* shape, float x, float y);
    int drawCurveX(SWFShape_s* shape, int controlDx, int controlDy, int anchorDx, int anchorDy);
    int DrawCurveToX(SWFShape_s* shape, int controlX, int controlY, int anchorX, int anchorY);
    int drawCurve(SWFShape_s* shape, float controlDx, float controlDy, float anchorDx,
                  float anchorDy);
    int DrawCurveTo(SWFShape_s* shape, float controlX, float controlY, float anchorX,
                    float anchorY);
    int AddRectX(SWFShape_s* shape, int x1, int y1, int x2, int y2);
    int AddRect(SWFShape_s* shape, float x1, float y1, float x2, float y2);
    int DrawArcX(SWFShape_s* shape, float radius, float startDegrees, float endDegrees);
    int DrawArcX(SWFShape_s* shape, float centerX, float centerY, float radius, float startDegrees,
                 float endDegrees);
    int DrawArc(SWFShape_s* shape, float radius, float startDegrees, float endDegrees);
    int DrawArc(SWFShape_s* shape, float centerX, float centerY, float radius, float startDegrees,
                float endDegrees);
    int DrawCircleX(SWFShape_s* shape, float radius);
    int DrawCircleX(SWFShape_s* shape, int centerX, int centerY, float radius);
    int DrawCircle(SWFShape_s* shape, float radius);
    int DrawCircle(SWFShape_s* shape, float centerX, float centerY, float radius);
    int DrawCubicToX(SWFShape_s* shape, int x1, int y1, int x2, int y2, int x3, int y3);
    int DrawCubicX(SWFShape_s* shape, int dx1, int dy1, int dx2, int dy2, int dx3, int dy3);
    int DrawCubicTo(SWFShape_s* shape, float x1, float y1, float x2, float y2, float x3, float y3);
    int DrawCubic(SWFShape_s* shape, float dx1, float dy1, float dx2, float dy2, float dx3,
                  float dy3);
    int AddPolyLineX(SWFShape_s* shape, tagRPoint2* points, char* commands, int count,
                     unsigned char flipY, unsigned char close, unsigned char scaleMoves);
    int AddPolyLine(SWFShape_s* shape, tagRPoint2* points, char* commands, int count,
                    unsigned char flipY, unsigned char close);

private:
    // Steps of the cubic approximation (document/authoring/shape_builder_cubic.cpp).
    int approxCubic(SWFShape_s* shape, cubic* curve);
    int subdivideCubic(SWFShape_s* shape, cubic* curve);
    void subdivideCubicLeft(cubic* dst, cubic* src, float t);
    void subdivideCubicRight(cubic* dst, cubic* src, float t);
    void GetHalfPointOfCubic(cubic* curve, float* x, float* y);
    void GetHalfPointOfQuadratic(quadratic* curve, float* x, float* y);
    float errorPoints(float x1, float y1, float x2, float y2);
    int approxCubicAtDepth(SWFShape_s* shape, cubic* curve, int depth);

public:
    // Shape tags, bitmap-filled shapes and mask shapes (document/authoring/shape_tags*.cpp).
    // The writes consume the shape, written or not, and return the depth (0 when refused).
    unsigned short WriteShapeToMovieClip(sprite_tag_s* clip, SWFShape_s* shape, unsigned char place,
                                         _VyMatrix* matrix, _VyCxform* colorTransform, char* name,
                                         SWFActionCompiledList_s* actions, unsigned short depth,
                                         int ratio, int clipDepth);
    // The definition goes to defineList (the main movie when it is null), never to the timeline
    // list; the placement to list (the main movie when it is null).
    unsigned short WriteShapeToMovieClip(TagVector* list, TagVector* defineList, SWFShape_s* shape,
                                         unsigned char place, _VyMatrix* matrix,
                                         _VyCxform* colorTransform, char* name,
                                         SWFActionCompiledList_s* actions, unsigned short depth,
                                         int ratio, int clipDepth);
    unsigned short EndShape(SWFShape_s* shape, unsigned char place, _VyMatrix* matrix,
                            _VyCxform* colorTransform, char* name, SWFActionCompiledList_s* actions,
                            unsigned short depth, int ratio, int clipDepth);
    unsigned short WriteShape(SWFShape_s* shape, unsigned char place, _VyMatrix* matrix,
                              _VyCxform* colorTransform, char* name,
                              SWFActionCompiledList_s* actions, unsigned short depth, int ratio,
                              int clipDepth);
    unsigned short EndShapeToMovieClip(sprite_tag_s* clip, SWFShape_s* shape, unsigned char place,
                                       _VyMatrix* matrix, _VyCxform* colorTransform, char* name,
                                       SWFActionCompiledList_s* actions, unsigned short depth,
                                       int ratio, int clipDepth);
    // The body's size; 0 when the shape cannot be encoded, the tag then left as it was.
    unsigned int UpdateShapeTagData(tag_data_s* tag, SWFShape_s* shape);
    unsigned char UpdateShapeRect(unsigned short bitmapId, unsigned int width, unsigned int height);
    SWFShape_s* AddShapeWithImageFilled(unsigned short bitmapId, unsigned char drawRect, int width,
                                        int height, int fillType, int lineType, short lineWidth,
                                        tagRGBA* lineColor);
    SWFShape_s* AddNonRectShapeWithImageFilled(unsigned short bitmapId, int width, int height,
                                               int fillType, int lineType, short lineWidth,
                                               tagRGBA* lineColor);
    // The result only tells success from failure (null): the shape has been written.
    SWFShape_s* AddMaskShape(TagVector* list, TagVector* defineList, unsigned short* depthOut,
                             unsigned short width, unsigned short height, char* name,
                             unsigned char r, unsigned char g, unsigned char b, unsigned char a);
    SWFShape_s* AddMaskShape(sprite_tag_s* clip, unsigned short* depthOut, unsigned short width,
                             unsigned short height, char* name, unsigned char r, unsigned char g,
                             unsigned char b, unsigned char a);
    // Bitmap-filled shapes of a bitmap character built from an image file: its id and size.
    // Null for a bitmap that holds no character.
    SWFShape_s* AddShapeWithImageFilled(CSWFBitmap* bitmap, unsigned char drawRect, int fillType,
                                        int lineType, short lineWidth, tagRGBA* lineColor);
    SWFShape_s* AddNonRectShapeWithImageFilled(CSWFBitmap* bitmap, int fillType, int lineType,
                                               short lineWidth, tagRGBA* lineColor);

    // Timeline and movie-clip authoring (document/authoring/timeline*.cpp). A null clip means
    // the main movie; an id or depth of 0 takes the document's next one. A clip starts with its
    // id and depth (null when a counter is exhausted) and is freed by EndMovieClip, which files
    // its definitions into the main movie ahead of the DefineSprite that it returns. Opening a
    // movie lets every clip under construction go with the document's records; EndMovieClip
    // refuses a clip that the document no longer holds.
    sprite_tag_s* StartMovieClip(unsigned short id, unsigned short depth);
    tag_data_s* EndMovieClip(sprite_tag_s* clip, unsigned short* frameCountOut, unsigned char place,
                             unsigned char, unsigned short, unsigned short, _VyMatrix* matrix,
                             _VyCxform* colorTransform);
    void AddShowFrameTag(sprite_tag_s* clip, unsigned int count);
    unsigned char AddFrameLabelTag(sprite_tag_s* clip, const char* label);
    unsigned char AddSetBgColorTag(tagRGB* color);
    // Each sound start or stop also files the frame control record that plays it in the frame
    // being built. The body follows the flags, whatever size says; 0 for an envelope flag with
    // points but no envelope.
    unsigned char AddSoundControlTag(unsigned short soundId, unsigned int size, unsigned char flags,
                                     unsigned short loops, unsigned int inPoint,
                                     unsigned int outPoint, unsigned char envCount, envPoint* env);
    unsigned char AddStopSoundTag(unsigned short soundId);
    unsigned char AddStartSoundTag(unsigned short soundId, unsigned short loops,
                                   unsigned int inPoint, unsigned int outPoint,
                                   unsigned char noMultiple, unsigned char envCount, envPoint* env);
    // code 5 (RemoveObject) or 28 (RemoveObject2), else 0.
    unsigned char AddRemoveTag(sprite_tag_s* clip, unsigned short code, unsigned short id,
                               unsigned short depth, unsigned char updateDisplay);
    unsigned char AddRemoveTag2(sprite_tag_s* clip, unsigned short depth,
                                unsigned char updateDisplay);
    // Removals for the placements first to last of the clip's timeline or the main movie; the
    // number made.
    int AddRemoveTags(sprite_tag_s* clip, unsigned short code, int first, int last,
                      unsigned char erase);
    unsigned short UpdateMatrix(sprite_tag_s* clip, unsigned short id, _VyMatrix* matrix,
                                unsigned short depth);
    // A DoAction, or for a sprite id a DoInitAction; null for null code.
    tag_data_s* AddCompiledActionScript(sprite_tag_s* clip, unsigned short spriteId,
                                        unsigned char* code, unsigned int size);
    unsigned char AddExportAssets(SWFExport_s* entries, int count);
    // Do nothing: 0 and null.
    unsigned char UpdateSpritesName(tag_data_s* tag, char* name);
    tag_data_s* UpdateSpritesName(unsigned short id, char* name);

    // Button authoring (document/authoring/buttons.cpp). A button takes its id when it is made
    // (null when the ids are exhausted); finish writes and places it at once and returns null.
    // EndButton always frees the button and returns the depth of its placement, 0 when nothing
    // was written.
    struct SWFButton_s* AddButton(sprite_tag_s* clip, unsigned short characterId,
                                  unsigned char states, _VyMatrix* m, _VyCxform* cx, char* name,
                                  char* script, int scriptLength, unsigned char finish);
    struct SWFButton_s* AddButton(sprite_tag_s* clip, SWFShape_s* shape, unsigned char states,
                                  _VyMatrix* m, _VyCxform* cx, char* name, char* script,
                                  int scriptLength, unsigned char finish);
    // The fourth float is not used.
    struct SWFButton_s* AddButton(sprite_tag_s* clip, unsigned short characterId, float x, float y,
                                  float scale, float, unsigned char states, char* name,
                                  char* script, int scriptLength, unsigned char finish);
    struct SWFButton_s* AddButton(sprite_tag_s* clip, SWFShape_s* shape, float x, float y,
                                  float scale, float, unsigned char states, char* name,
                                  char* script, int scriptLength, unsigned char finish);
    struct SWFButtonRecord_s* DefineButtonShape(struct SWFButton_s* button,
                                                unsigned short characterId, unsigned char states);
    unsigned short EndButton(sprite_tag_s* clip, struct SWFButton_s* button, _VyMatrix* m,
                             _VyCxform* cx, char* name);

    // Media authoring: sounds, images, fonts and text fields (document/authoring/media*.cpp).
    // A sound goes into tag, into the sound that *id names (1 to 65534; an id held by another
    // kind of character refuses it) or into a new record under the next id, filed in frame;
    // *id receives the id used. The file forms read WAV (soundType 0 or PCM), MP3 or device
    // sound files from the current position and fail on a short read.
    tag_data_s* SetSoundData(tag_data_s* tag, unsigned char* data, unsigned int size, char* name,
                             unsigned int nameLength, unsigned short* id, unsigned int soundType,
                             unsigned int sampleCount, unsigned char swfFlags,
                             unsigned char deviceCode, unsigned char device, unsigned char quality,
                             unsigned char loopByte, unsigned char toLoaded, unsigned short frame);
    tag_data_s* SetSoundData(FILE* file, tag_data_s* tag, char* name, unsigned int nameLength,
                             unsigned short* id, unsigned int soundType, unsigned int sampleCount,
                             unsigned char device, unsigned char toLoaded, unsigned short frame,
                             unsigned char adpcm);
    tag_data_s* AddSound(unsigned char* data, unsigned int size, char* name,
                         unsigned int nameLength, unsigned short* id, unsigned int soundType,
                         unsigned int sampleCount, unsigned char swfFlags, unsigned char deviceCode,
                         unsigned char device, unsigned char quality, unsigned char loopByte,
                         unsigned short frame);
    tag_data_s* AddSound(FILE* file, char* name, unsigned int nameLength, unsigned short* id,
                         unsigned int soundType, unsigned int sampleCount, unsigned char device,
                         unsigned short frame, unsigned char adpcm);
    tag_data_s* ReplaceSound(tag_data_s* tag, FILE* file, unsigned int soundType,
                             unsigned int sampleCount, unsigned char device, unsigned char toLoaded,
                             unsigned char adpcm);
    // Streamed MP3 (streamType 1): the head sets the document's stream up; each block takes one
    // movie frame's worth of whole frames. AddSoundStreamBlock returns 0 in every case.
    unsigned int AddSoundStreamHead(FILE* file, unsigned int streamType, float frameRate,
                                    float start);
    unsigned int AddSoundStreamBlock();
    unsigned char AddSoundStreamHeadTag(tag_data_s* tag, unsigned char flag);
    unsigned char AddSoundStreamBlockTag(tag_data_s* tag, unsigned char flag);
    // Files a ready bitmap character body (its id first, headerSize bytes before the image
    // data) under the next id into clip or the main movie, or hands out an equal image of the
    // movie; *bitmapId receives the character's id. Null when the body is refused.
    tag_data_s* AddImageCharacter(sprite_tag_s* clip, unsigned short code, unsigned char* body,
                                  unsigned int length, unsigned int headerSize,
                                  unsigned short width, unsigned short height,
                                  unsigned short* bitmapId);
    // A JPEG or PNG file as a bitmap character (through AddImageCharacter) and the shape that
    // shows it: placed at (x, y), or handed out without its outline for the caller to draw and
    // write. Null when placed, or when the file gives no image; *okOut tells the image apart.
    // The file is closed on return.
    SWFShape_s* AddImage(FILE* file, sprite_tag_s* clip, unsigned char withAlpha,
                         unsigned short* shapeIdOut, unsigned short* bitmapIdOut, char* imageType,
                         unsigned short* widthOut, unsigned short* heightOut, unsigned short* okOut,
                         unsigned char place, unsigned char alignment, float scaleX, float scaleY,
                         int x, int y);
    unsigned short AddBrowserFont(char* name);
    unsigned short AddFont(char* name, unsigned char deviceFont);
    unsigned short AddTextField(char* text, char* fontName, int fontHeight, tagRGBA* colour,
                                _VyRect bounds, int maxLength, SWFTextOption_s* layout,
                                char* variableName, _VyMatrix* matrix, char* instanceName,
                                SWFActionCompiledList_s* actions, unsigned short flags);

    // Resource queries and replacement; document editing (document/authoring/resources*.cpp).
    // The data of a record is its body after the sub-header; null when the body is shorter.
    unsigned short GetImageCount();
    unsigned int GetImageCount(unsigned int* total, unsigned char mask);
    int GetImagePos(unsigned short id);
    unsigned short GetSoundCount();
    unsigned int GetAddedSoundCount();
    unsigned int GetImageConvertedDataSize(unsigned int* count);
    unsigned int GetSoundConvertedDataSize(unsigned int* count);
    unsigned int GetSoundTagsSize();
    unsigned int GetVideoTagsSize();
    unsigned int GetImageTagsSize();
    tag_data_s* GetJpegTablesTag();
    unsigned char* GetImageData(tag_data_s* image, unsigned int* size);
    unsigned char* GetImageConvertedData(tag_data_s* image, unsigned int* size);
    unsigned char* GetImageData(unsigned short id, unsigned int* size);
    unsigned char* GetImageConvertedData(unsigned short id, unsigned int* size);
    unsigned char* GetSoundData(tag_data_s* sound, int* code, unsigned int* size);
    unsigned char* GetSoundConvertedData(tag_data_s* sound, int* type, unsigned int* size);
    unsigned char* GetSoundData(unsigned short id, int* code, unsigned int* size);
    unsigned char* GetSoundConvertedData(unsigned short id, int* type, unsigned int* size);
    TagVector* GetChildSprites(unsigned short spriteId);
    // Empties the image-shown and sprites-level maps and parses the sprite's children as a load
    // does; returns the image-shown map.
    TagVectorMap* ParseResourcesInSprite(tag_data_s* sprite);
    // Names of sound formats; null for a value without one.
    static const char* GetSoundTypeName(unsigned int typeBit);
    static const char* GetSoundTypeNameByQXFFlag(unsigned char code);
    static const char* GetSoundTypeNameBySWFFlag(unsigned char flags);
    static const char* GetSoundTypeName(tag_data_s* sound);
    static const char* GetSoundTypeName(unsigned char flag, unsigned char device);
    unsigned int GetStreamBlocksMaxLength();
    // The next block of the MP3 stream, read ahead: without a buffer its length; with one it
    // is filled when it holds capacity bytes or fewer, else refused (0). The one-argument form
    // has a capacity of 0.
    unsigned int GetStreamSoundLength(unsigned char* buffer);
    unsigned int GetStreamSoundLength(unsigned char* buffer, unsigned int capacity);
    unsigned char IsExistImage(tag_data_s* image, unsigned short* id);
    // New image data (as a bitmap hands it out: JPEG data, JPEG data and the zlib stream of the
    // alpha plane from alphaOffset on, or zlib data with format and colour-table size) for the
    // image of that id, into its loaded or its converted body. 0, with the movie unchanged, for a
    // code that defines no bitmap character (20, 21, 35 and 36 do).
    unsigned char ReplaceImageData(unsigned short id, unsigned short code, unsigned char* data,
                                   unsigned int size, unsigned short width, unsigned short height,
                                   unsigned char format, unsigned char colourTableSize,
                                   unsigned int alphaOffset, unsigned char toLoaded,
                                   unsigned short* oldWidth, unsigned short* oldHeight);
    // Image files (document/authoring/resources_images.cpp); each closes the file on return.
    // GetImageInfo: 1 when the file is a JPEG or PNG image of a size above 0 x 0; *type receives
    // the detected type (-1 for none). ReplaceImage: the file's image for the image of that id;
    // with updateShapes, a new size rebuilds the shapes that show it.
    unsigned char GetImageInfo(FILE* file, char* type, unsigned short* width,
                               unsigned short* height);
    unsigned char ReplaceImage(unsigned short id, FILE* file, unsigned short* width,
                               unsigned short* height, unsigned char toLoaded,
                               unsigned char updateShapes);
    unsigned char DropReplacedImage(unsigned short id);
    // Font names and texts point into the record's body.
    char* GetFontName(unsigned char* body, unsigned int length);
    char* GetFontName(tag_data_s* font);
    char* GetNewFontName(tag_data_s* font);
    char* GetFontName(unsigned short id);
    unsigned char ReplaceFont(tag_data_s* font, char* name);
    tag_data_s* ReplaceFont(unsigned short id, char* name);
    char* GetTextFieldsText(unsigned char* body, unsigned int length);
    char* GetTextFieldsText(tag_data_s* text);
    char* GetTextFieldsNewText(tag_data_s* text);
    unsigned char ReplaceTextW(tag_data_s* text, char* newText, unsigned char inPlace,
                               int fontOption, tagRGBA* colour, _VyRect* bounds);
    tag_data_s* ReplaceTextW(unsigned short id, char* newText, unsigned char inPlace,
                             int fontOption, tagRGBA* colour, _VyRect* bounds);
    unsigned short AddText(char* text, const char* fontName, int fontHeight, tagRGBA* colour,
                           _VyRect bounds, unsigned short flags);
    // categories: 0x1000 texts, 0x2000 buttons, 0x4000 export names, 0x8000 symbol classes,
    // 0x10000 actions. 0 for a null or empty find.
    unsigned int ReplaceTexts(char* find, char* replacement, unsigned int categories);
    // The whole body of the record; the bytes written.
    unsigned int ExportResourceToFile(FILE* file, unsigned char kind, tag_data_s* tag);
    unsigned int ExportResourceToFile(FILE* file, unsigned char kind, unsigned short id);
    // Frees the character's record after taking it out of every list, map and display item
    // that holds it.
    unsigned char RemoveRealTag(unsigned short id, unsigned char removeExport,
                                unsigned char skipControls);
    unsigned char RemoveRealTag(TagVector* list, unsigned short id, tag_data_s** found,
                                unsigned int* category, unsigned char free);
    // Frees the tags of that code in the list, after every list and map of the document that
    // holds them has let them go.
    unsigned char RemoveRealTagByType(TagVector* list, unsigned short code, char* urlPrefix);
    void RemoveAllSounds();
    unsigned char SortTags(TagVector* list, unsigned char ascending);
    unsigned char SortInitialTags(unsigned char ascending);
    unsigned char SortFirstFrameTags(unsigned char ascending);
    unsigned char SortSoundTags(unsigned char ascending);

private:
    // Bounded output and the steps of a write (document/tag_writer*.cpp, write_pipeline*.cpp).
    bool ReserveOutput(const unsigned char* out, unsigned int bytes);
    unsigned char* WriteCtrlTagsBounded(unsigned char* out, unsigned short timelineId,
                                        unsigned short characterId, unsigned int frame,
                                        unsigned char lastFrame);
    unsigned char* WriteExportRecordFor(unsigned char* out, unsigned short characterId);
    unsigned int GetExportRecordLength(unsigned short characterId);
    unsigned int GetWrittenRecordLength(tag_data_s* tag, unsigned char postArea);
    // Why the output leaves out the tags of a code (0: it carries them), counting nothing;
    // IsNotWritableTag's decision, counting what it leaves out or not; and whether a name record
    // the document made for one character names a character the output leaves out.
    unsigned char LeftOutReason(unsigned short code);
    unsigned char IsNotWritableTag(tag_data_s* tag, unsigned char* useConverted,
                                   unsigned int* convertedLength, bool countLeftOut);
    bool NamesCharacterLeftOut(const tag_data_s* tag);
    // The code and body length the record writer gives a record, false for one it leaves out.
    bool GetOutputForm(tag_data_s* tag, int bodyVersion, uint16_t* code, uint32_t* length,
                       bool* converted);
    unsigned int GetTagLengthOfBodyVersion(tag_data_s* tag, int bodyVersion,
                                           unsigned char postArea);
    unsigned char* WriteDefineSprite(unsigned char* out, tag_data_s* sprite);
    unsigned char* WriteTagOfBodyVersion(unsigned char* out, tag_data_s* tag, int bodyVersion);
    unsigned char* WriteSpriteChildren(unsigned char* body, unsigned int length, unsigned char* out,
                                       unsigned short spriteId, int bodyVersion,
                                       unsigned int* newLength);
    unsigned char* PackTimeline(TagVector* list, unsigned char* out, uint32_t* frames);
    tag_data_s* PackSpriteTag(TagVector* timeline, unsigned short id, unsigned short depth);
    void EnterPostRecordsWithoutPayload();
    void ReportProgress(int value, const char* text);
    bool IsStopRequested();
    int ConvertImagesStep(int value, unsigned char postArea);
    unsigned int FinishOutput(unsigned char* buffer, unsigned int total, unsigned char compressed,
                              unsigned char** out, int* value);
    void RestoreAfterWrite(int value);
    // The long WriteFileHeaderToBuffer form with the rate in 8.8 fixed point, as a write has it
    // (document/file_header.cpp).
    unsigned char* WriteOutputHeader(unsigned char* out, unsigned char toQXF,
                                     unsigned char compressed, unsigned char postArea,
                                     unsigned char version, unsigned int fileLength, _VyRect rect,
                                     uint16_t rate88, unsigned int frameCount,
                                     unsigned char contentClass, unsigned char previewCount,
                                     unsigned char selectableUI, unsigned char unicodeType,
                                     unsigned char* deviceBlock);

    // The document's containers and helpers, made by the constructor and deleted by the
    // destructor (document/lifecycle.cpp); DeleteMembers takes members still null.
    void AllocateMembers();
    void DeleteMembers();
    unsigned int GetPackedTimelineLength(TagVector* list);

    // A compressed body inflated while its tags are read (document/streamed_inflate.cpp).
    using StreamedBody = std::unique_ptr<movie_inflate::StreamedInflate>;
    unsigned char ParseHeaderFromBuffer(unsigned char* data, unsigned int size,
                                        FlashFileHeader_s* header, unsigned char* wrapped,
                                        unsigned int* wrapperWord, unsigned char* wrapperFlag,
                                        unsigned char** rawPayload, unsigned char** movie,
                                        unsigned char* movieAllocated, unsigned int* declaredLength,
                                        StreamedBody* streamed);
    unsigned char TakeStreamedBody(StreamedBody stream, FlashFileHeader_s* header,
                                   StreamedBody* streamed);
    unsigned int LoadFlashTags(unsigned short frameCount, unsigned char importLib,
                               movie_inflate::StreamedInflate* stream);

    // Loading steps (document/loading*.cpp).
    unsigned int LoadMergedMovie(FlashFileHeader_s* header, unsigned short* existingSpriteId,
                                 unsigned char mode, unsigned char importLib);
    void OnPlacementParsed(tag_data_s* placement, unsigned short timelineId, unsigned short* ids,
                           unsigned char idCount, unsigned short frame,
                           unsigned short timelineFrames);
    void OnControlTagParsed(tag_data_s* tag, unsigned short timelineId, unsigned short* ids,
                            unsigned char idCount, unsigned short frame, unsigned char info1,
                            unsigned char info3, char* text, unsigned int value);
    void OnExportEntryParsed(tag_data_s* tag, unsigned int kind, unsigned short* ids,
                             unsigned char idCount, char* text, unsigned char last);
    void OnActionParsed(tag_data_s* tag, unsigned int category, unsigned short timelineId,
                        unsigned short* ids, unsigned char idCount, unsigned char info1,
                        unsigned char inSprite);
    void CollectConstantPools(tag_data_s* action);
    void AddConstantString(const char* text, size_t length);
    bool IsDuplicateResource(tag_data_s* tag, unsigned int category);
    void DiscardMergedRecord(tag_data_s* tag);
    void MoveControlsIntoSprite(const TagVector& packed, unsigned short spriteId);
    // Editing (document/authoring/resources_editing.cpp): every list, map and member of the
    // document lets the records go, so that they can be freed.
    void ForgetRecords(const std::unordered_set<const tag_data_s*>& records);
    // Whether a record, export name or frame control record left in the document names the id
    // of a character of that category (document/authoring/character_references.cpp).
    bool IsCharacterNamed(unsigned short id, unsigned int category);

    CFlashParser* parser;
    CSWFSound* swfSound;
    uint8_t writeMode;
    uint8_t modified;
    // Set to 0x80 by StopOperation, possibly from another thread while a write runs.
    std::atomic<uint8_t> operationMode;
    uint8_t parseMode;
    uint8_t stateFlags;
    uint8_t requiredVersionWrite;
    uint16_t maxId;
    uint16_t lastDepth;
    uint16_t reserved1;
    uint16_t frameCount;
    uint16_t outputFrameCount;
    uint16_t reserved2;
    uint32_t postOffset;
    uint32_t droppedTagCount;
    uint32_t skipTagTypes;
    uint32_t lastErrorCode;
    double twipsFactor;
    tagRGB bgColor;
    uint8_t convertImages;
    uint8_t outputEncodeType;
    uint32_t outputSoundFormat;
    uint32_t outputImageFormat;
    uint32_t outputOptions;
    uint32_t outputEngineFeatures;
    uint32_t soundConvertedSize;
    uint32_t imageConvertedSize;
    uint8_t outputImageCompFactor;
    uint8_t loadedImageCompFactor;
    int8_t highQuality;
    std::vector<char*> constantTable;
    FlashFileHeader_s openedHeader;
    FlashFileHeader_s outputHeader;
    contents_info_s* contentsInfo;
    TagVector* tags;
    TagVector* postTags;
    TagVector* initialTags;
    TagVector* firstFrameTags;
    TagVector* spriteTags;
    TagVector* imageTags;
    TagVector* shapeTags;
    TagVector* defineTags;
    TagVector* controlTags;
    TagVector* buttonTags;
    TagVector* soundTags;
    TagVector* buttonSoundTags;
    TagVector* streamSoundTags;
    TagVector* streamSoundHeadTags;
    TagVector* videoTags;
    TagVector* fontTags;
    TagVector* textTags;
    TagVector* actionTags;
    TagVector* displayItemTags;
    tag_data_s* metaDataTag;
    tag_data_s* highQualityTag;
    tag_data_s* jpegTablesTag;
    tag_data_s* constantPoolTag;
    uint32_t reserved3;
    std::vector<sprite_tag_s*>* spriteList;
    TagIdMap* tagIds;
    TagIdMap* exportTagIds;
    CodeCountMap* refTagIds;
    CodeCountMap* ignoredTags;
    CodeCountMap* unusableTags;
    SymbolNameMap* exportAssets;
    SymbolNameMap* symbolClasses;
    TagVectorMap* imageTagsShownInfo;
    TagVectorMap* spritesLevel;
    std::map<unsigned short, void*>* reservedMap;
    ObjCtrlMap* imageDispList;
    ObjCtrlMap* objCtrlList;
    lib_version_s requiredLibVersion;
    std::vector<cidInfo_s*>* cidList;
    std::vector<SoundDataInfo*>* soundPlayInfo;
    std::vector<VibrationDataInfo*>* vibrationInfo;
    std::vector<VideoDataInfo*>* videoPlayInfo;
    void* statusContext;
    uint8_t statusFlag;
    RunningStatusCallback statusCallback;
    // The end of the buffer a write fills (null outside a write) and whether a writer was
    // refused room, which fails the write instead of running past the buffer. They live beside
    // the object, one pair per thread, so that its data members stay the binary interface that
    // callers compile in; a document is written by one thread at a time.
    inline static thread_local unsigned char* writeLimit = nullptr;
    inline static thread_local uint8_t writeOverrun = 0;
    // Set when a load or a write was refused memory for something the movie holds or the output
    // needs (a frame's control record, an export name, a converted image, a button's sounds,
    // the quality command, the constant table): the operation fails rather than leave it out.
    inline static thread_local uint8_t memoryRefused = 0;
};
