// The parser's report of each parsed tag: placements, removals, sound starts, vibrations,
// Metadata, content identifiers, export names, action blocks and the required version become
// the document's bookkeeping.

#include "CHalvane.h"
#include "loading_constants.h"
#include "records/action_codes.h"
#include "records/tag_categories.h"
#include "records/tag_codes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

void giveRecordName(tag_data_s* tag, const char* name) {
    CHalvane::UpdateTagName(tag, const_cast<char*>(name),
                            static_cast<unsigned int>(std::strlen(name)));
}

// A reader over one action block that never looks past the end it is given.
class ActionReader {
public:
    ActionReader(const uint8_t* start, const uint8_t* end) : cursor_(start), end_(end) {}

    bool AtEnd() const { return cursor_ >= end_; }
    size_t Remaining() const { return static_cast<size_t>(end_ - cursor_); }
    const uint8_t* Cursor() const { return cursor_; }
    void MoveTo(const uint8_t* at) { cursor_ = at; }

    uint8_t U8() { return AtEnd() ? 0 : *cursor_++; }

    uint16_t U16() {
        if (Remaining() < 2) {
            cursor_ = end_;
            return 0;
        }
        uint16_t value = static_cast<uint16_t>(cursor_[0] | (cursor_[1] << 8));
        cursor_ += 2;
        return value;
    }

private:
    const uint8_t* cursor_;
    const uint8_t* end_;
};

} // namespace

unsigned char CHalvane::CALLBACK_FLASH_TAG_PARSED(
    void* context, unsigned int category, unsigned short timelineId, unsigned short* ids,
    unsigned char idCount, tag_data_s* tag, unsigned short frame, unsigned short timelineFrames,
    unsigned short, unsigned char info1, unsigned char, unsigned char info3, char* text,
    unsigned int value, unsigned char inSprite, unsigned char last) {
    auto* document = static_cast<CHalvane*>(context);
    if (!document || !tag)
        return 1;
    if (category & tag_category::kPlacement) {
        // Placements added later take depths above every depth the movie uses, a mask's clip
        // depth included, in the main timeline and in its sprites alike.
        document->lastDepth = std::max({document->lastDepth, tag->depth, tag->clipDepth});
        document->OnPlacementParsed(tag, timelineId, ids, idCount, frame, timelineFrames);
    } else if (category & tag_category::kRemoval) {
        document->RemoveDisplayItemAtList(tag->code, timelineId, tag->characterId, tag->depth,
                                          frame, timelineFrames, 0);
    } else if (category & tag_category::kByCallback) {
        document->OnControlTagParsed(tag, timelineId, ids, idCount, frame, info1, info3, text,
                                     value);
    } else if (category & tag_category::kPostReference) {
        // The record of a sprite's child does not outlive this call.
        if (timelineId == 0)
            document->AddTagToPost(tag->postValue1, tag, tag->length);
    } else {
        const uint32_t kind = tag_category::KindOf(category);
        if (kind == tag_category::kExportImport || kind == tag_category::kSymbolClass)
            document->OnExportEntryParsed(tag, kind, ids, idCount, text, last);
        else if (kind == tag_category::kAction)
            document->OnActionParsed(tag, category, timelineId, ids, idCount, info1, inSprite);
        else if (kind == tag_category::kRequiredVersion)
            document->SetRequiredLibVersion(tag, 1);
    }
    return 1;
}

void CHalvane::OnPlacementParsed(tag_data_s* placement, unsigned short timelineId,
                                 unsigned short* ids, unsigned char idCount, unsigned short frame,
                                 unsigned short timelineFrames) {
    tag_data_s* defining = (idCount > 0 && ids) ? FindTag(ids[0]) : nullptr;
    if (!defining)
        return;
    // The placement's body is freed or renamed later: the defining record keeps its own copy.
    if (!defining->name && placement->name)
        giveRecordName(defining, placement->name);
    defining->frame = frame;
    if (defining->parentSpriteId == 0)
        defining->parentSpriteId = timelineId;
    if (defining->bitmapId1 > 0 || defining->bitmapId2 > 0) {
        AddImageShownInfoInSprite(timelineId, placement->depth, defining, frame, timelineFrames, 1);
    } else if (defining->code == tag_code::DefineSprite) {
        AddDisplayListInSprite(timelineId, placement->depth, defining, frame, timelineFrames, 1);
        // Sprites are filed by the timeline that places them.
        AddSpriteByLevel(defining, timelineId, 0);
    }
}

void CHalvane::OnControlTagParsed(tag_data_s* tag, unsigned short timelineId, unsigned short* ids,
                                  unsigned char idCount, unsigned short frame, unsigned char info1,
                                  unsigned char info3, char* text, unsigned int value) {
    unsigned short firstId = (idCount > 0 && ids) ? ids[0] : 0;
    switch (tag->code) {
    case tag_code::StartSound:
        if (GetSoundTag(firstId)) {
            if (info3 == 1)
                AddSoundPlayStop(tag, timelineId, firstId, frame, tag->quality, tag->placeFlags2,
                                 1);
            else
                AddSoundPlayStart(tag, timelineId, firstId, frame, tag->quality, tag->placeFlags2,
                                  1);
        }
        break;
    case tag_code::SoundStreamHead:
    case tag_code::SoundStreamBlock:
    case tag_code::SoundStreamHead2:
        if (tag->parentSpriteId > 0)
            tag->frame = frame;
        break;
    case tag_code::Metadata:
        // Only a record of the main timeline outlives this call.
        if (timelineId == 0)
            AddMetaDataTag(tag, text, value);
        break;
    case tag_code::VibrationStart:
        AddVibrationStart(tag, timelineId, frame, info1, 1);
        break;
    case tag_code::VibrationStop:
        AddVibrationStop(tag, timelineId, frame, info1, 1);
        break;
    case tag_code::ContentIdentifier:
        AddCIDInfo(tag);
        break;
    default:
        break;
    }
}

void CHalvane::OnExportEntryParsed(tag_data_s* tag, unsigned int kind, unsigned short* ids,
                                   unsigned char idCount, char* text, unsigned char last) {
    // ImportAssets shares the kind but names characters of another movie.
    if (tag->code == tag_code::ImportAssets || !text || idCount == 0 || !ids || ids[0] == 0 ||
        last != 0)
        return;
    tag_data_s* defining = FindTag(ids[0]);
    if (!defining || defining->name)
        return;
    // The defining record takes the name when the entry is filed into its map, right after
    // the parse; names of later entries of the same tag are checked there too.
    if (IsExistExportNames(kind, text, ids[0]))
        lastErrorCode = 1;
}

void CHalvane::OnActionParsed(tag_data_s* tag, unsigned int category, unsigned short timelineId,
                              unsigned short* ids, unsigned char idCount, unsigned char info1,
                              unsigned char inSprite) {
    if (inSprite == 1) {
        // The child record lives only during this call; the action list keeps a copy.
        unsigned short firstId = (idCount > 0 && ids) ? ids[0] : 0;
        tag_data_s* copy = AllocTag(tag->code, firstId, tag->depth, tag->body, tag->length,
                                    tag->subHeaderSize, nullptr, 0);
        if (copy) {
            copy->parentSpriteId = tag->parentSpriteId;
            copy->flags |= kTagSpriteActionCopy;
            ClassifyTag(nullptr, copy, category);
        }
    }
    if (category & tag_category::kHighQuality) {
        if (timelineId == 0)
            SetHighQualityTag(tag);
        if (outputHeader.version <= 4)
            highQuality = info1 ? 2 : 0;
        else
            highQuality = static_cast<int8_t>(info1);
    }
    CollectConstantPools(tag);
}

// Walks the top level of one action block and takes every ConstantPool string that the
// movie-wide table does not hold yet. Strings are bounded by their action, never by the block.
void CHalvane::CollectConstantPools(tag_data_s* action) {
    if (!action->body || action->length == 0)
        return;
    const uint8_t* end = action->body + action->length;
    ActionReader block(action->body, end);
    if (action->code == tag_code::DoInitAction)
        block.U16();
    while (!block.AtEnd()) {
        uint8_t code = block.U8();
        if (code < action_code::FirstWithLength)
            continue;
        uint16_t length = block.U16();
        if (length > block.Remaining())
            break;
        const uint8_t* next = block.Cursor() + length;
        if (code == action_code::ConstantPool) {
            ActionReader pool(block.Cursor(), next);
            uint16_t count = pool.U16();
            for (uint16_t i = 0; i < count && !pool.AtEnd(); ++i) {
                const uint8_t* start = pool.Cursor();
                const void* nul = std::memchr(start, 0, pool.Remaining());
                size_t textLength =
                    nul ? static_cast<const uint8_t*>(nul) - start : pool.Remaining();
                AddConstantString(reinterpret_cast<const char*>(start), textLength);
                pool.MoveTo(nul ? start + textLength + 1 : next);
            }
        }
        block.MoveTo(next);
    }
}

void CHalvane::AddConstantString(const char* text, size_t length) {
    constant_table::AddString(reservedMap, constantTable, text, length);
}
