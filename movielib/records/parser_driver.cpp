// CFlashParser: parser state and the loop that parses tag after tag.

#include "records/parser_internal.h"

#include <algorithm>

using namespace parser;

// parseMode starts at 2, a mode in which ParseShapeTag parses shape bodies fully. The callbacks
// stay null until SetTagParseCallback, so no notices go out before then.
CFlashParser::CFlashParser(CHalvane* owner)
    : previousTag(nullptr), owner(owner), fileType(0), parseMode(2), fileVersion(0), idOffset(0),
      maxId(0), nesting(0), callbackContext(nullptr), tagParsedCallback(nullptr),
      resourceCheckCallback(nullptr), soundTagsSize(0), videoTagsSize(0), imageTagsSize(0),
      mergeRefused(0), childRefused(0) {}

CFlashParser::~CFlashParser() = default;

void CFlashParser::ResetParse(uint8_t mode) {
    parseMode = mode;
    Clear();
}

// Resets the id bookkeeping and the refusal flags but not the sound, video and image totals, which
// only ResetContentsInfo clears.
void CFlashParser::Clear() {
    idOffset = 0;
    maxId = 0;
    nesting = 0;
    previousTag = nullptr;
    mergeRefused = 0;
    childRefused = 0;
}

void CFlashParser::ResetPrevTag() {
    previousTag = nullptr;
}

void CFlashParser::ResetContentsInfo() {
    soundTagsSize = 0;
    videoTagsSize = 0;
    imageTagsSize = 0;
}

// A new offset clears both refusal flags but keeps maxId, so the largest id seen carries over to
// the next merge until Clear.
void CFlashParser::SetOffsetId(uint16_t offset) {
    idOffset = offset;
    mergeRefused = 0;
    childRefused = 0;
}

uint16_t CFlashParser::GetOffsetId() {
    return idOffset;
}
uint16_t CFlashParser::GetMaxId() {
    return maxId;
}

void CFlashParser::SetCurFileType(uint8_t type, uint8_t version) {
    fileType = type;
    fileVersion = version;
}

uint8_t CFlashParser::GetCurFileVersion() {
    return fileVersion;
}

// Notices go out only while both tagParsed and context are non-null; resourceCheck is consulted by
// RemapId only while the id offset is nonzero.
void CFlashParser::SetTagParseCallback(FlashTagParsedCallback tagParsed,
                                       ResourceCheckCallback resourceCheck, void* context) {
    tagParsedCallback = tagParsed;
    resourceCheckCallback = resourceCheck;
    callbackContext = context;
}

FlashTagParsedCallback CFlashParser::GetTagParseCallback() {
    return tagParsedCallback;
}
uint32_t CFlashParser::GetSoundTagsSize() {
    return soundTagsSize;
}
uint32_t CFlashParser::GetVideoTagsSize() {
    return videoTagsSize;
}
uint32_t CFlashParser::GetImageTagsSize() {
    return imageTagsSize;
}
uint8_t CFlashParser::IsMergeRefused() {
    return mergeRefused;
}

uint8_t CFlashParser::IsChildRefused() {
    return childRefused;
}

// Every tag, a sprite's child tags included, is read within its own body only.
int CFlashParser::ParseTag(tag_data_s* tag, uint16_t* frame, uint16_t frameCount,
                           uint16_t spriteId) {
    if (!tag)
        return 0;
    // Without a caller's frame counter, a local one takes ShowFrame's increment, so a null frame
    // is accepted.
    uint16_t unusedFrame = 0;
    if (!frame)
        frame = &unusedFrame;
    // Only top-level tags, with sprite id 0, take the current frame number; a sprite's children
    // keep the frame already in their record.
    if (spriteId == 0)
        tag->frame = *frame;
    uint8_t* body = tag->body;
    // The read window is exactly the tag's body, so every reader below stops at its end; a null
    // body gives a null window.
    SetInputBufferPtr(body, body ? body + tag->length : nullptr);
    InitBits();
    tag->fileVersion = fileVersion;
    // Content is counted before the fields are parsed and depends on the body length alone.
    CountContent(tag);

    TagNotice notice;
    ParseTagFields(tag, frame, frameCount, spriteId, notice);
    // Sprites, ExportAssets and SymbolClass send their own notices, so only other tags are
    // reported here. With a single id, ids[0] takes the character id as the parse left it, which
    // may be remapped. The frame goes out one-based, so a tag before the first ShowFrame is
    // reported as frame 1.
    if (!notice.reportsItself) {
        if (notice.idCount == 1)
            notice.ids[0] = tag->characterId;
        SendNotifyWhenTagParsed(
            spriteId, notice.ids, notice.idCount, tag,
            GetTagCategory(static_cast<int16_t>(tag->code)) | notice.extraCategory,
            static_cast<uint16_t>(*frame + 1), frameCount, nesting, notice.info1, notice.info2,
            notice.info3, notice.text, notice.value, 0);
    }
    // Kept for the next call; ResetPrevTag and Clear drop it.
    previousTag = tag;
    // The return value tells the caller whether the tag's code belongs to the display list.
    return IsDisplaylistTag(static_cast<int16_t>(tag->code));
}

// The body bytes of every sound, video and image tag parsed, a sprite's children included, go
// into the content totals.
void CFlashParser::CountContent(const tag_data_s* tag) {
    // Example: a DefineSound with a 1000-byte body adds 1000 to soundTagsSize; categories outside
    // these five add nothing.
    switch (tag_category::KindOf(GetTagCategory(static_cast<int16_t>(tag->code)))) {
    case tag_category::kSound:
    case tag_category::kStreamBlock:
        soundTagsSize += tag->length;
        break;
    case tag_category::kVideoStream:
    case tag_category::kVideoFrame:
        videoTagsSize += tag->length;
        break;
    case tag_category::kImage:
        imageTagsSize += tag->length;
        break;
    default:
        break;
    }
}

void CFlashParser::ParseTagFields(tag_data_s* tag, uint16_t* frame, uint16_t frameCount,
                                  uint16_t spriteId, TagNotice& notice) {
    const uint16_t code = tag->code;
    switch (code) {
    case tag_code::ShowFrame:
        // Only ShowFrame advances the frame counter, and the caller sees the change through frame.
        ++*frame;
        break;
    case tag_code::DefineShape:
        ParseShapeTag(tag, 1);
        break;
    case tag_code::DefineShape2:
        ParseShapeTag(tag, 2);
        break;
    case tag_code::DefineShape3:
        ParseShapeTag(tag, 3);
        break;
    case tag_code::DefineShape4:
        ParseShapeTag(tag, 4);
        break;
    case tag_code::DeviceShape: // device shapes: one byte ahead of a DefineShape, 2 or 3 body
    case tag_code::DeviceShape2:
    case tag_code::DeviceShape3:
        // The byte ahead of the shape is skipped unread, and the shape version passed is the tag
        // code less 520.
        SkipBytes(1);
        ParseShapeTag(tag, code - 520);
        break;
    case tag_code::DefineMorphShape:
        ParseMorphShapeTag(tag, 1);
        break;
    case tag_code::DefineMorphShape2:
        ParseMorphShapeTag(tag, 2);
        break;
    // Tags whose only character id opens the body: definitions and references.
    case tag_code::FreeCharacter:
    case tag_code::DefineFont:
    case tag_code::DefineFontInfo:
    case tag_code::DefineButtonCxform:
    case tag_code::NameCharacter:
    case tag_code::DefineFont2:
    case tag_code::DefineVideoStream:
    case tag_code::VideoFrame:
    case tag_code::DefineFontInfo2:
    case tag_code::DefineFontAlignZones:
    case tag_code::CSMTextSettings:
    case tag_code::DefineFont3:
    case tag_code::DefineScalingGrid:
    case tag_code::DefineBinaryData:
    case tag_code::DefineFontName:
    case tag_code::DefineBitsJPEG4:
    case tag_code::DefineFont4:
        // Only the leading id is read and remapped; the rest of the body stays unread.
        ChangeTagId(tag);
        break;
    case tag_code::DeviceFont: // device fonts: one byte ahead of the id
    case tag_code::DeviceFont2:
        SkipBytes(1);
        ChangeTagId(tag);
        break;
    case tag_code::PlaceObject:
        ParsePlaceObject(tag, 1, 1);
        break;
    case tag_code::PlaceObject2:
        ParsePlaceObject(tag, 2, 1);
        break;
    case tag_code::PlaceObject3:
    case tag_code::PlaceObject4: // a PlaceObject3 with trailing AMF data
        ParsePlaceObject(tag, 3, 1);
        break;
    case tag_code::RemoveObject:
    case tag_code::RemoveObject2:
        ParseRemoveObject(tag, code, 1);
        break;
    case tag_code::DefineBits:
    case tag_code::DefineBitsLossless:
    case tag_code::DefineBitsJPEG2:
    case tag_code::DefineBitsJPEG3:
    case tag_code::DefineBitsLossless2:
        ParseBitmapTag(tag, notice);
        break;
    case tag_code::DeviceLossyImage2:
    case tag_code::DeviceLossyImage:
    case tag_code::DeviceLosslessImage:
    case tag_code::DeviceLosslessImage2:
        ParseBitmapTag(tag, notice);
        break;
    case tag_code::DefineButton:
        ParseDefineButton(tag, 1);
        break;
    case tag_code::DefineButton2:
        ParseDefineButton2(tag, 1);
        break;
    case tag_code::DefineText:
        ParseDefineText(tag, 1, 1);
        break;
    case tag_code::DefineText2:
        ParseDefineText(tag, 2, 1);
        break;
    case tag_code::DefineEditText:
        ParseTextFieldTag(tag);
        break;
    case tag_code::DoAction:
        ParseActionTag(tag, notice);
        break;
    case tag_code::DoInitAction:
        // The id is remapped first, and subHeaderSize is set to 2, the two bytes ChangeTagId has
        // just read, before the actions are parsed.
        ChangeTagId(tag);
        tag->subHeaderSize = 2;
        ParseActionTag(tag, notice);
        break;
    case tag_code::DefineSound:
    case tag_code::DeviceSound:
    case tag_code::DeviceSoundReference:
        ParseSoundTag(tag, notice);
        break;
    case tag_code::StartSound:
    case tag_code::StartSound2:
        ParseStartSoundTag(tag, notice);
        break;
    case tag_code::DefineButtonSound:
        ParseButtonSoundTag(tag, notice);
        break;
    case tag_code::DefineSprite:
        ParseDefineSprite(tag, 1);
        // Set after the sprite parse so that ParseTag sends no second notice for this tag.
        notice.reportsItself = true;
        break;
    case tag_code::ExportAssets:
        ParseExportAssets(tag, spriteId, *frame, frameCount, nesting, 1);
        notice.reportsItself = true;
        break;
    case tag_code::SymbolClass:
        ParseSymbolClass(tag, spriteId, *frame, frameCount, nesting, 1);
        notice.reportsItself = true;
        break;
    case tag_code::ImportAssets:
    case tag_code::ImportAssets2:
        ParseImportAssets(tag, 1);
        break;
    case tag_code::FileAttributes:
        // Every output is null, so the flags word is read and each flag is dropped.
        ParseFileAttributes(tag, nullptr, nullptr, nullptr, nullptr, nullptr);
        break;
    case tag_code::Metadata: {
        unsigned descriptionLength = 0;
        // notice.text points into the body at the description, and value carries its length; the
        // title still reaches the tag's name, because tag is passed.
        ParseMetaData(tag, nullptr, nullptr, &notice.text, &descriptionLength);
        notice.value = descriptionLength;
        break;
    }
    case tag_code::VibrationStart:
    case tag_code::VibrationStop:
        // info3 tells a stop (1) from a start (0).
        notice.info1 = 100;
        notice.info3 = code == tag_code::VibrationStop ? 1 : 0;
        break;
    case tag_code::DeviceLosslessReference:
    case tag_code::DeviceLosslessReference2:
    case tag_code::DeviceResourceReference:
        // Each reference records the code of its paired tag, with DeviceResourceReference pairing
        // with itself; two 32-bit words follow the id.
        tag->pairedCode = code == tag_code::DeviceLosslessReference ? tag_code::DeviceLosslessImage
                          : code == tag_code::DeviceLosslessReference2
                              ? tag_code::DeviceLosslessImage2
                              : tag_code::DeviceResourceReference;
        ChangeTagId(tag);
        tag->postValue1 = GetDWord();
        tag->postValue2 = GetDWord();
        break;
    case tag_code::DeviceResource:
        tag->pairedCode = tag_code::DeviceResourceReference;
        ChangeTagId(tag);
        break;
    case tag_code::ContentIdentifier:
        ParseCIDInfo(tag, nullptr, nullptr, 1);
        notice.value = 1;
        break;
    default:
        break;
    }
}

void CFlashParser::ParseShapeTag(tag_data_s* tag, int version) {
    // With no id offset and a mode below 2, only the leading id is read and the shape body is left
    // unparsed.
    if (idOffset == 0 && parseMode < 2) {
        ChangeTagId(tag);
        return;
    }
    // The shape's lists live only for this call: FreeShapesMemberVars with true frees the styles,
    // the records and the vectors themselves.
    SWFShape_s shape = {};
    InitShapesMemberVars(&shape);
    ParseDefineShape(tag, version, &shape, 1);
    FreeShapesMemberVars(&shape, true);
}

void CFlashParser::ParseMorphShapeTag(tag_data_s* tag, int version) {
    // With no id offset, morph shapes are parsed fully only in mode 3, while plain shapes need
    // mode 2 or above.
    if (idOffset == 0 && parseMode != 3) {
        ChangeTagId(tag);
        return;
    }
    SWFShape_s shape = {};
    InitShapesMemberVars(&shape);
    ParseDefineMorphShape(tag, version, &shape, 1);
    FreeShapesMemberVars(&shape, true);
}

void CFlashParser::ParseTextFieldTag(tag_data_s* tag) {
    char* variableName = nullptr;
    ParseDefineTextField(tag, &variableName, nullptr, nullptr, 1);
    TagLendName(tag, variableName);
}

void CFlashParser::ParseActionTag(tag_data_s* tag, TagNotice& notice) {
    uint8_t quality = 0;
    ParseActionRecord(tag, &notice.extraCategory, &quality, nullptr, nullptr, nullptr, nullptr);
    // The quality byte is reported only when the action parse set the high-quality category bit.
    if (notice.extraCategory & tag_category::kHighQuality)
        notice.info1 = quality;
}

// Shifts an id by the id offset and lets the owner choose a replacement. A shift that leaves
// the 16-bit id space is refused: the id stays and the merge is marked refused.
uint16_t CFlashParser::RemapId(uint8_t* at, uint16_t id, uint16_t* shiftedId) {
    *shiftedId = id;
    // With no offset nothing moves: the id is returned as read and only raises maxId.
    if (idOffset == 0) {
        maxId = std::max(maxId, id);
        return id;
    }
    const uint32_t shifted = uint32_t(id) + idOffset;
    // Sums that reach 0xFFFF are refused, since they would leave the 16-bit range or land on the
    // no-character id. Example: id 0xFFF0 with offset 0x20 sums to 0x10010, so the id stays,
    // mergeRefused becomes 1 and maxId is left as it was.
    if (shifted >= 0xFFFF) {
        mergeRefused = 1;
        return id;
    }
    *shiftedId = static_cast<uint16_t>(shifted);
    uint16_t finalId = *shiftedId;
    if (resourceCheckCallback) {
        // A zero replacement keeps the shifted id.
        const uint16_t replacement = resourceCheckCallback(callbackContext, finalId);
        if (replacement != 0)
            finalId = replacement;
    }
    // The new id is written back low byte first over the two bytes it was read from, so the body
    // itself carries it. Example: id 10 with offset 100 and no replacement stores 0x6E, 0x00.
    if (finalId != id && at) {
        at[0] = static_cast<uint8_t>(finalId);
        at[1] = static_cast<uint8_t>(finalId >> 8);
    }
    maxId = std::max(maxId, finalId);
    return finalId;
}

uint16_t CFlashParser::ChangeTagId(tag_data_s* tag) {
    uint8_t* at = GetInputBufferCurPtr();
    // With fewer than two bytes left, the cursor still advances by two, 0 is returned and the tag
    // is left unchanged.
    if (GetRemainBytes() < 2) {
        SkipBytes(2);
        return 0;
    }
    const uint16_t id = GetWord();
    // Ids 0 and 0xFFFF are returned unchanged and never reach maxId.
    if (IsNoCharacterId(id))
        return id;
    uint16_t shiftedId = id;
    const uint16_t finalId = RemapId(at, id, &shiftedId);
    if (tag) {
        // sourceId keeps the shifted id from before any replacement. characterId is set only when
        // it is unset or still equals the id just read, so a different id already in the record is
        // not overwritten.
        tag->sourceId = shiftedId;
        if (tag->characterId == 0 || tag->characterId == id)
            tag->characterId = finalId;
    }
    return finalId;
}

// Takes an id already read from at. Here sourceId takes the id as read, and both fields change
// only when characterId is unset or equals that id.
uint16_t CFlashParser::ChangeTagId(uint8_t* at, uint16_t id, tag_data_s* tag) {
    if (IsNoCharacterId(id))
        return id;
    uint16_t shiftedId = id;
    const uint16_t finalId = RemapId(at, id, &shiftedId);
    if (tag && (tag->characterId == 0 || tag->characterId == id)) {
        tag->sourceId = id;
        tag->characterId = finalId;
    }
    return finalId;
}

uint16_t CFlashParser::TakeCharacterId(tag_data_s* tag, uint8_t remap) {
    if (remap)
        return ChangeTagId(tag);
    // Without remap, the word is stored as read and sourceId is left untouched.
    tag->characterId = GetWord();
    return tag->characterId;
}

// Reads a u16 id at the cursor and, with remap, shifts it in place without touching the
// record's own ids.
uint16_t CFlashParser::RemapIdAtCursor(uint8_t remap) {
    uint8_t* at = GetInputBufferCurPtr();
    if (GetRemainBytes() < 2) {
        SkipBytes(2);
        return 0;
    }
    const uint16_t id = GetWord();
    return remap ? ChangeTagId(at, id, nullptr) : id;
}

uint8_t CFlashParser::SendNotifyWhenTagParsed(uint16_t spriteId, uint16_t* ids, uint8_t idCount,
                                              tag_data_s* tag, uint32_t category, uint16_t frame,
                                              uint16_t frameCount, uint16_t tagNesting,
                                              uint8_t info1, uint8_t info2, uint8_t info3,
                                              char* text, uint32_t value, uint8_t last) {
    // Without both the callback and its context, no notice goes out and 0 is returned.
    if (!tagParsedCallback || !callbackContext)
        return 0;
    // Only plain action blocks inside a sprite are marked: the document keeps copies of them.
    constexpr uint32_t kNotAnActionBlock = 0x8E000002;
    const bool inSprite =
        spriteId != 0 && (category & kNotAnActionBlock) == 0 && (category & 0xFFFFFF) == 0x10000;
    return tagParsedCallback(callbackContext, category, spriteId, ids, idCount, tag, frame,
                             frameCount, tagNesting, info1, info2, info3, text, value,
                             inSprite ? 1 : 0, last);
}

tag_data_s* CFlashParser::ReadSpriteTag() {
    // After ReadTag, the cursor advances by the tag's body length; a null tag advances nothing.
    tag_data_s* tag = ReadTag(0, 0);
    if (tag)
        SkipBytes(static_cast<int>(tag->length));
    return tag;
}
