// CFlashParser: DefineButton, DefineButton2 and DefineButtonSound, read.

#include "records/parser_internal.h"

using namespace parser;

namespace {

constexpr int kActionOffsetEnd = 5;  // ButtonId, TrackAsMenu and the ActionOffset field
constexpr int kActionOffsetBase = 3; // ActionOffset counts from its own field

enum ButtonRecordFlag : uint8_t {
    kRecordHasFilterList = 0x10,
    kRecordHasBlendMode = 0x20,
};

} // namespace

void CFlashParser::ParseDefineButton(tag_data_s* tag, uint8_t remap) {
    if (!tag)
        return;
    TakeCharacterId(tag, remap);
    ParseButtonRecords(tag, remap, false);
    ParseActionRecord(tag, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// DefineButton2 record ids are shifted only when an id offset is set.
void CFlashParser::ParseDefineButton2(tag_data_s* tag, uint8_t remap) {
    if (!tag)
        return;
    uint8_t* start = GetInputBufferStartPtr();
    TakeCharacterId(tag, remap);
    GetByte();                           // TrackAsMenu
    const int actionOffset = GetInt16(); // 32768 and above: no condition actions
    if (actionOffset > 0)
        tag->subHeaderSize = static_cast<uint32_t>(actionOffset + kActionOffsetBase);
    ParseButtonRecords(tag, remap && idOffset != 0, true);

    if (actionOffset <= 0 || !start)
        return;
    const int64_t conditionsAt = int64_t(actionOffset) + kActionOffsetBase;
    if (conditionsAt < kActionOffsetEnd || conditionsAt >= GetInputBufferEndPtr() - start)
        return;
    SetInputBufferCurPtr(start + conditionsAt);
    ParseButtonCondAction(tag, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// BUTTONRECORDs up to their end flag. The records of a DefineButton2 also carry a colour
// transform and, by their flags, a filter list and a blend mode.
void CFlashParser::ParseButtonRecords(tag_data_s*, uint8_t remap, bool extended) {
    _VyMatrix matrix;
    _VyCxform cxform;
    while (!IsEnded()) {
        const uint8_t flags = GetByte();
        if (flags == 0)
            break;
        RemapIdAtCursor(remap);
        GetWord(); // depth
        GetMatrix(&matrix);
        if (!extended)
            continue;
        GetCxform(&cxform, 1);
        if ((flags & kRecordHasFilterList) && !ParseFilterList())
            break;
        if (flags & kRecordHasBlendMode)
            GetByte();
    }
}

uint16_t CFlashParser::ParseButtonCondAction(tag_data_s* tag, unsigned* extraCategory,
                                             uint8_t* quality, char** text1, char** text2,
                                             char* search, char* replace) {
    uint8_t* sizeField = GetInputBufferCurPtr();
    GetWord(); // CondActionSize
    GetWord(); // conditions
    ParseFirstAction(tag, sizeField, extraCategory, quality, text1, text2, search, replace);
    GetByte();
    return 1;
}

uint16_t CFlashParser::ParseButtonCondAction(tag_data_s* tag, uint8_t* start, unsigned length,
                                             unsigned* extraCategory, uint8_t* quality,
                                             char** text1, char** text2, char* search,
                                             char* replace) {
    SetInputBufferPtr(start, start ? start + length : nullptr);
    InitBits();
    return ParseButtonCondAction(tag, extraCategory, quality, text1, text2, search, replace);
}

void CFlashParser::ParseDefineButtonSound(tag_data_s* tag, uint16_t* soundIds, uint8_t remap) {
    if (!tag)
        return;
    TakeCharacterId(tag, remap);
    for (int state = 0; state < 4; ++state) {
        const uint16_t soundId = RemapIdAtCursor(remap);
        if (soundIds)
            soundIds[state] = soundId;
        if (soundId != 0)
            ParseStartSoundBody(tag, nullptr, nullptr, nullptr);
    }
}
