#pragma once

// CFlashParser: reads the tags of a movie into records and reports each parsed tag.

#include "CSWFInput.h"
#include "HalvaneExport.h"
#include "SWFRecords.h"
#include "SWFTextRecords.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>

class CHalvane;

// Called once per parsed tag. The record of a sprite's child tag and the ids array live only
// during the call. The result is handed back by SendNotifyWhenTagParsed.
typedef unsigned char (*FlashTagParsedCallback)(
    void* context, unsigned int category, unsigned short spriteId, unsigned short* ids,
    unsigned char idCount, tag_data_s* tag, unsigned short frame, unsigned short frameCount,
    unsigned short nesting, unsigned char info1, unsigned char info2, unsigned char info3,
    char* text, unsigned int value, unsigned char inSprite, unsigned char last);

// Called for every character id that an id offset shifts: returns the id to use instead, or 0
// to keep the shifted id.
typedef unsigned short (*ResourceCheckCallback)(void* context, unsigned short shiftedId);

// Keep test of ReAllocDefineButtonSound: non-zero keeps the sound.
typedef unsigned char (*ButtonSoundKeepCallback)(void* context, unsigned short soundId,
                                                 unsigned char unused);

// The tag parser of a movie document. It parses one tag record at a time (descending into
// sprites), fills the fields of the record that the document needs, shifts the character ids in
// the body when movies are merged and reports every tag to its owner through the tag-parsed
// callback.
//
// The parser reads a record's body in place and writes remapped ids back into it, so bodies
// must be writable. Every read is bounded by the body of the tag being parsed.
class HALVANE_API CFlashParser : public CSWFInput {
public:
    explicit CFlashParser(CHalvane* owner);
    ~CFlashParser() override;

    // Parser state. Parse modes: 1 shifts only the ids that open a body; 2 (the default) also
    // reads shape styles and their bitmap fills; 3 also walks every shape record (the bitmap
    // fills of new style arrays) and morph shapes. An id offset reads shapes and morph shapes
    // whatever the mode.
    void ResetParse(uint8_t mode);
    void Clear();
    void ResetPrevTag();
    void ResetContentsInfo();
    void SetOffsetId(uint16_t offset);
    uint16_t GetOffsetId();
    uint16_t GetMaxId();
    void SetCurFileType(uint8_t fileType, uint8_t fileVersion);
    uint8_t GetCurFileVersion();
    void SetTagParseCallback(FlashTagParsedCallback tagParsed, ResourceCheckCallback resourceCheck,
                             void* context);
    FlashTagParsedCallback GetTagParseCallback();
    uint32_t GetSoundTagsSize();
    uint32_t GetVideoTagsSize();
    uint32_t GetImageTagsSize();
    // 1 once an id offset could not be applied: a shifted id that leaves the 16-bit id space
    // (it would wrap onto 0, 0xFFFF or the ids of the movie merged into), or a sprite nested too
    // deeply to be walked. The merged movie must then be refused. Cleared with the id offset.
    uint8_t IsMergeRefused();
    // 1 once a sprite's child record could not be read for want of memory: the sprite's
    // timeline is incomplete, so the movie must be refused. Cleared with the id offset.
    uint8_t IsChildRefused();

    // Driver (parser_driver.cpp, sprites_read.cpp).
    int ParseTag(tag_data_s* tag, uint16_t* frame, uint16_t frameCount, uint16_t spriteId);
    void ParseDefineSprite(tag_data_s* tag, uint8_t remap);
    uint16_t ChangeTagId(tag_data_s* tag);
    uint16_t ChangeTagId(uint8_t* at, uint16_t id, tag_data_s* tag);
    uint8_t SendNotifyWhenTagParsed(uint16_t spriteId, uint16_t* ids, uint8_t idCount,
                                    tag_data_s* tag, uint32_t category, uint16_t frame,
                                    uint16_t frameCount, uint16_t nesting, uint8_t info1,
                                    uint8_t info2, uint8_t info3, char* text, uint32_t value,
                                    uint8_t last);
    // Reads the record at the cursor without copying its body; the record's body points at
    // its first byte and the cursor moves past it. Null when no record can be read.
    tag_data_s* ReadSpriteTag();

    // Shapes (shapes_read.cpp).
    void ParseDefineShape(tag_data_s* tag, int version, SWFShape_s* shape, uint8_t remap);
    uint8_t GetDetailsOfShape(tag_data_s* tag, int version, SWFShape_s* shape);
    void ParseShape(tag_data_s* tag, int version, SWFShape_s* shape, uint8_t remap);
    void ParseShapeRecord(tag_data_s* tag, int fillBits, int lineBits, int version,
                          SWFShape_s* shape, uint8_t remap);
    void ParseFillAndLineStyles(tag_data_s* tag, int version, SWFShape_s* shape, uint8_t remap);
    uint8_t ParseFillStyle(tag_data_s* tag, int version, SWFShape_s* shape, uint8_t remap);
    void ParseGradient(tag_data_s* tag, uint8_t withAlpha, int fillType);
    void ParseDefineMorphShape(tag_data_s* tag, int version, SWFShape_s* shape, uint8_t remap);
    void ParseMorphFillStyle(tag_data_s* tag, SWFShape_s* shape, uint8_t remap);
    void ParseMorphGradient(tag_data_s* tag);
    void ParseMorphLineStyle2(tag_data_s* tag, SWFShape_s* shape, uint8_t remap);
    void ParseLineStyle(tag_data_s* tag, int version, SWFShape_s* shape);
    void ParseMorphLineStyle(tag_data_s* tag, SWFShape_s* shape);

    // Placements (placements_read.cpp, filters_read.cpp).
    void ParsePlaceObject(tag_data_s* tag, int version, uint8_t remap);
    void ParseCxForm(tag_data_s* tag, int withAlpha);
    // Moves past a FILTERLIST; 0 when it holds a filter of an unknown kind, whose size is
    // unknown, so that what follows cannot be found.
    uint8_t ParseFilterList();
    void ParseRemoveObject(tag_data_s* tag, uint16_t code, uint8_t remap);

    // Buttons (buttons_read.cpp).
    void ParseDefineButton(tag_data_s* tag, uint8_t remap);
    void ParseDefineButton2(tag_data_s* tag, uint8_t remap);
    uint16_t ParseButtonCondAction(tag_data_s* tag, unsigned* extraCategory, uint8_t* quality,
                                   char** text1, char** text2, char* search, char* replace);
    // The same over the input range [start, start + length).
    uint16_t ParseButtonCondAction(tag_data_s* tag, uint8_t* start, unsigned length,
                                   unsigned* extraCategory, uint8_t* quality, char** text1,
                                   char** text2, char* search, char* replace);
    void ParseDefineButtonSound(tag_data_s* tag, uint16_t* soundIds, uint8_t remap);

    // Text (text_read.cpp, body_editing_text.cpp).
    void ParseDefineText(tag_data_s* tag, int version, uint8_t remap);
    void ParseDefineTextField(tag_data_s* tag, SWFTextField_s* field, uint8_t remap);
    void ParseDefineTextField(tag_data_s* tag, char** variableName, char** initialText,
                              unsigned* initialTextLength, uint8_t remap);
    uint8_t ParseTextTag(tag_data_s* tag, char** variableName, char** text, unsigned* textLength,
                         uint8_t remap);

    // Sounds (sounds_read.cpp).
    unsigned ParseDefineSound(tag_data_s* tag, uint16_t code, uint8_t* formatByte,
                              uint8_t* deviceCode, uint8_t remap);
    static unsigned ParseDefineSound(uint8_t* body, unsigned length, uint16_t code, uint16_t* id,
                                     uint8_t* isDevice, unsigned* soundType, unsigned* sampleCount,
                                     uint8_t* formatByte, uint8_t* deviceCode,
                                     unsigned* headerSize);
    static unsigned ParseDefineSound(tag_data_s* tag, uint16_t* code, uint16_t* id,
                                     uint8_t* isDevice, unsigned* soundType, unsigned* sampleCount,
                                     uint8_t* formatByte, uint8_t* deviceCode,
                                     unsigned* headerSize);
    void ParseStartSound(tag_data_s* tag, uint8_t* stop, uint16_t* loops, uint8_t* loopInfo,
                         uint8_t remap);
    void ParseStartSoundBody(tag_data_s* tag, uint8_t* stop, uint16_t* loops, uint8_t* loopInfo);

    // Actions (actions_read.cpp).
    uint16_t ParseActionRecord(tag_data_s* tag, unsigned* extraCategory, uint8_t* quality,
                               char** text1, char** text2, char* search, char* replace);
    // The same over the input range [start, start + length).
    uint16_t ParseActionRecord(tag_data_s* tag, uint8_t* start, unsigned length,
                               unsigned* extraCategory, uint8_t* quality, char** text1,
                               char** text2, char* search, char* replace);

    // Bitmaps, metadata, attributes, exports and the content identifier (bitmaps_read.cpp,
    // metadata_read.cpp, exports_read.cpp).
    uint16_t ParseBitmaps(tag_data_s* tag, uint16_t code, uint16_t* width, uint16_t* height,
                          uint8_t* format, uint8_t* colourTableSize, unsigned* subHeaderSize,
                          unsigned* alphaOffset, uint8_t remap);
    uint8_t ParseMetaData(tag_data_s* tag, char** title, unsigned* titleLength, char** description,
                          unsigned* descriptionLength);
    uint8_t ParseFileAttributes(tag_data_s* tag, uint8_t* useNetwork, uint8_t* hasMetadata,
                                uint8_t* actionScript3, uint8_t* useGpu, uint8_t* useDirectBlit);
    void ParseExportAssets(tag_data_s* tag, uint16_t spriteId, uint16_t frame, uint16_t frameCount,
                           uint16_t nesting, uint8_t remap);
    void ParseSymbolClass(tag_data_s* tag, uint16_t spriteId, uint16_t frame, uint16_t frameCount,
                          uint16_t nesting, uint8_t remap);
    // ImportAssets (57) and ImportAssets2 (71): the imported characters take ids of the movie.
    void ParseImportAssets(tag_data_s* tag, uint8_t remap);
    // Reads the content identifier string; out, when given, receives at most 36 characters
    // and a NUL.
    unsigned ParseCIDInfo(tag_data_s* tag, char* out, char* unused, uint8_t remap);

    // Font names (body_editing_fonts.cpp). A name whose FontNameLen bytes hold its NUL is a
    // pointer into the body; one without (as Flash MX writes them) is a copy that the parser
    // keeps until it is destroyed. Null when the name is empty or runs past the body.
    // GetFontName reads the name of the DefineFont2/3 body of length bytes at body; it becomes
    // the parser's input.
    uint8_t GetFontName(uint8_t* body, unsigned length, char** name);
    uint8_t ParseDefineFont2(tag_data_s* tag, char** name, uint8_t remap);
    char* ParseDefineFont(tag_data_s* tag);

    // Body editing (body_editing_*.cpp).
    uint8_t ReplaceTextField(tag_data_s* tag, char* newText, uint8_t inPlace, int fontOption,
                             tagRGBA* colour, _VyRect* bounds);
    uint8_t ReplaceFontName(tag_data_s* tag, char* name);
    uint8_t ReplaceExportAssetName(tag_data_s* tag, uint16_t id, char* name);
    // Copies the DefineButtonSound body src (srcLength bytes) to dst, keeping only the sounds
    // that keep accepts; dst must hold srcLength bytes. Returns the size written: 2 when no
    // sound is kept.
    static unsigned ReAllocDefineButtonSound(uint8_t* src, unsigned srcLength, uint8_t* dst,
                                             void* context, ButtonSoundKeepCallback keep);
    // Copies one SOUNDINFO from src (which ends at srcEnd) to dst; stores the end of what was
    // written in dstEnd and returns src after the SOUNDINFO.
    static uint8_t* CopyStartSoundBody(uint8_t* src, uint8_t* srcEnd, uint8_t* dst,
                                       uint8_t** dstEnd);

private:
    struct TagNotice;
    struct ActionString;

    void CountContent(const tag_data_s* tag);
    void ParseTagFields(tag_data_s* tag, uint16_t* frame, uint16_t frameCount, uint16_t spriteId,
                        TagNotice& notice);
    void ParseShapeTag(tag_data_s* tag, int version);
    void ParseMorphShapeTag(tag_data_s* tag, int version);
    void ParseBitmapTag(tag_data_s* tag, TagNotice& notice);
    void ParseTextFieldTag(tag_data_s* tag);
    void ParseActionTag(tag_data_s* tag, TagNotice& notice);
    void ParseSoundTag(tag_data_s* tag, TagNotice& notice);
    void ParseStartSoundTag(tag_data_s* tag, TagNotice& notice);
    void ParseButtonSoundTag(tag_data_s* tag, TagNotice& notice);
    void ParseSpriteChildren(tag_data_s* sprite, uint8_t* start, uint8_t* end);
    uint16_t RemapId(uint8_t* at, uint16_t id, uint16_t* shiftedId);
    uint16_t RemapIdAtCursor(uint8_t remap);
    uint16_t TakeCharacterId(tag_data_s* tag, uint8_t remap);
    uint16_t ParseStyleArrayCount();
    void ParseFillBitmapId(tag_data_s* tag, uint8_t remap);
    void ParseTextRecords(int version, unsigned glyphBits, unsigned advanceBits, uint8_t remap);
    void ParseButtonRecords(tag_data_s* tag, uint8_t remap, bool extended);
    void ParseEntries(tag_data_s* tag, uint16_t code, uint16_t spriteId, uint16_t frame,
                      uint16_t frameCount, uint16_t tagNesting, uint8_t remap);
    uint16_t ParseFirstAction(tag_data_s* tag, uint8_t* sizeField, unsigned* extraCategory,
                              uint8_t* quality, char** text1, char** text2, char* search,
                              char* replace);
    void RebuildFirstAction(tag_data_s* tag, uint8_t* sizeField, uint8_t* lengthField,
                            uint16_t actionLength, uint8_t* stringsStart, ActionString* strings,
                            int stringCount, char* search, char* replace);
    void ReadTextFieldHeader(tag_data_s* tag, SWFTextField_s* field, uint8_t remap);
    char* ReadFontName();

    tag_data_s* previousTag;
    CHalvane* owner;
    uint8_t fileType;
    uint8_t parseMode;
    uint8_t fileVersion;
    uint16_t idOffset;
    uint16_t maxId;
    uint16_t nesting;
    void* callbackContext;
    FlashTagParsedCallback tagParsedCallback;
    ResourceCheckCallback resourceCheckCallback;
    uint32_t soundTagsSize;
    uint32_t videoTagsSize;
    uint32_t imageTagsSize;
    uint8_t mergeRefused;
    uint8_t childRefused;
    // The font names handed out that hold no NUL in their bodies, each once.
    std::set<std::string, std::less<>> fontNameCopies;
};
