// CSWFButton: buttons built and written as DefineButton2 bodies.

#include "records/swf_button.h"

#include "CSWFOutput.h"
#include "records/tag_codes.h"

#include <cstdlib>
#include <cstring>

namespace {

// This event is given to a condition action that arrives with no event flags set.
constexpr uint32_t kCondOverDownToOverUp = 8; // the release of a pressed button
// ActionOffset sits at byte 3 of the body: 2 bytes of ButtonId, then 1 byte of TrackAsMenu.
constexpr int kActionOffsetPosition = 3;      // after ButtonId and TrackAsMenu
// From this version on, a record with depth 0 is written with its 1-based position as its depth.
constexpr int kFirstVersionWithRecordDepths = 5;

const _VyMatrix kIdentity = {1.0f, 0.0f, 0.0f, 1.0f, 0, 0};

// A record with a null or empty filter vector counts as having no filters.
bool hasFilters(const SWFButtonRecord_s* record) {
    return record->filters && !record->filters->empty();
}

// False when the record's filters cannot be written: the button would lose them.
bool writeButtonRecord(CSWFOutput& out, SWFButtonRecord_s* record, uint16_t depth) {
    // The depth argument is written, not record->depth, so the caller can put a position in its
    // place. The flags go out as stored, and their filter and blend bits decide what follows.
    out.WriteUInt8(record->flags);
    out.WriteUInt16(record->characterId);
    out.WriteUInt16(depth);
    out.WriteMatrix(&record->matrix);
    out.WriteUInt8(0); // identity CXFORMWITHALPHA: no terms, Nbits 0
    if (record->flags & kButtonHasFilterList) {
        // The flag promises a FILTERLIST, so an empty list still carries its count.
        if (!hasFilters(record))
            out.WriteUInt8(0);
        else if (!out.WriteFilterList(record->filters))
            return false;
    }
    if (record->flags & kButtonHasBlendMode)
        out.WriteUInt8(static_cast<uint8_t>(record->blendMode));
    return true;
}

// Each entry is CondActionSize, the 16-bit condition flags, then the code. The size counts those
// two 16-bit fields, so a codeSize of 10 gives 14.
void writeCondActions(CSWFOutput& out, const std::vector<SWFASCodeItem_s*>& conditions) {
    for (size_t i = 0; i < conditions.size(); ++i) {
        const SWFASCodeItem_s* item = conditions[i];
        const bool last = i + 1 == conditions.size();
        // CondActionSize 0 marks the last condition action.
        out.WriteUInt16(last ? 0 : static_cast<uint16_t>(item->codeSize + 4));
        out.WriteUInt16(static_cast<uint16_t>(item->eventFlags));
        out.WriteBuffer(item->code, static_cast<int>(item->codeSize));
    }
}

} // namespace

CSWFButton::~CSWFButton() = default;

SWFButton_s* CSWFButton::AllocButton() {
    // calloc zeroes the id and trackAsMenu. The two vectors come from new and are released by
    // FreeButton.
    auto* button = static_cast<SWFButton_s*>(std::calloc(1, sizeof(SWFButton_s)));
    if (!button)
        return nullptr;
    button->code = tag_code::DefineButton2;
    button->records = new std::vector<SWFButtonRecord_s*>();
    button->conditions = new std::vector<SWFASCodeItem_s*>();
    return button;
}

SWFButtonRecord_s* CSWFButton::AllocButtonRecord(uint8_t flags, uint16_t characterId,
                                                 uint16_t depth, _VyMatrix* matrix) {
    // The record starts zeroed, with blend mode 0. Its filters vector is its own and is released
    // by FreeButtonRecords.
    auto* record = static_cast<SWFButtonRecord_s*>(std::calloc(1, sizeof(SWFButtonRecord_s)));
    if (!record)
        return nullptr;
    record->characterId = characterId;
    record->flags = flags;
    record->depth = depth;
    // A null matrix takes kIdentity.
    record->matrix = matrix ? *matrix : kIdentity;
    record->filters = new std::vector<SWFFilter_s*>();
    return record;
}

SWFButtonRecord_s* CSWFButton::AddButtonRecord(SWFButton_s* button, uint8_t flags,
                                               uint16_t characterId, uint16_t depth,
                                               _VyMatrix* matrix) {
    if (!button || !button->records)
        return nullptr;
    SWFButtonRecord_s* record = AllocButtonRecord(flags, characterId, depth, matrix);
    // If allocation fails, nothing is added and null is returned.
    if (record)
        button->records->push_back(record);
    return record;
}

SWFButtonRecord_s* CSWFButton::AddButtonShapeRecord(SWFButton_s* button, uint16_t characterId,
                                                    uint8_t flags) {
    // Depth 0 lets a write at version 5 or later number the record by its position.
    _VyMatrix identity = kIdentity;
    return AddButtonRecord(button, flags, characterId, 0, &identity);
}

uint8_t CSWFButton::AddButtonCondAction(SWFButton_s* button, SWFASCodeItem_s* item) {
    // This returns 1 even when nothing is added, so a dropped item is not reported.
    if (!button || !button->conditions || !item)
        return 1;
    // The item is stored by pointer, and its eventFlags are changed in place.
    if (item->eventFlags == 0)
        item->eventFlags = kCondOverDownToOverUp;
    button->conditions->push_back(item);
    return 1;
}

// Compiling ActionScript source is not available.
uint8_t CSWFButton::AddButtonActionScript(SWFButton_s*, char*, unsigned) {
    // It always returns 0 and adds nothing to the button.
    return 0;
}

int CSWFButton::WriteButtonTagBody(uint8_t** out, SWFButton_s* button, int version) {
    // *out is cleared first, so every failure path leaves it null.
    if (out)
        *out = nullptr;
    if (!out || !button)
        return 0;
    CSWFOutput writer;
    writer.WriteUInt16(button->id);
    writer.WriteUInt8(static_cast<uint8_t>(button->trackAsMenu));
    // The placeholder 0 stays when there are no condition actions; an ActionOffset of 0 means
    // there are none.
    writer.WriteUInt16(0); // ActionOffset, set below when there are condition actions

    // The index counts every record from 1, including records that keep their own depth. For
    // example, depths 0, 7, 0 at version 5 are written as 1, 7, 3.
    uint16_t index = 1;
    if (button->records) {
        for (SWFButtonRecord_s* record : *button->records) {
            const bool numbered = record->depth == 0 && version >= kFirstVersionWithRecordDepths;
            // If one record fails, the whole write fails: the function returns 0 and *out stays
            // null.
            if (!writeButtonRecord(writer, record, numbered ? index : record->depth))
                return 0;
            ++index;
        }
    }
    writer.WriteUInt8(0); // CharacterEndFlag

    if (button->conditions && !button->conditions->empty()) {
        // ActionOffset counts from its own field. If the records and end flag finish at byte 12,
        // the offset is 12 - 3 = 9, and 3 + 9 lands on the first condition action. It is stored
        // low byte first.
        const unsigned actionOffset = writer.GetBufferSize() - kActionOffsetPosition;
        writer.UpdateUInt8(kActionOffsetPosition, static_cast<uint8_t>(actionOffset));
        writer.UpdateUInt8(kActionOffsetPosition + 1, static_cast<uint8_t>(actionOffset >> 8));
        writeCondActions(writer, *button->conditions);
    }

    const unsigned size = writer.GetBufferSize();
    // The caller owns this malloc'd body; the return value is its length.
    auto* body = static_cast<uint8_t*>(std::malloc(size));
    if (!body)
        return 0;
    std::memcpy(body, writer.GetBuffer(), size);
    *out = body;
    return static_cast<int>(size);
}

void CSWFButton::FreeButtonRecords(std::vector<SWFButtonRecord_s*>* records) {
    if (!records)
        return;
    for (SWFButtonRecord_s* record : *records) {
        if (!record)
            continue;
        // Filters are released with free, so any filter given to AddButtonRecordFilter must come
        // from malloc or calloc.
        if (record->filters) {
            for (SWFFilter_s* filter : *record->filters)
                std::free(filter);
            delete record->filters;
        }
        std::free(record);
    }
    delete records;
}

void CSWFButton::FreeButton(SWFButton_s* button) {
    if (!button)
        return;
    FreeButtonRecords(button->records);
    // Only the vector is deleted. The condition items added by AddButtonCondAction are not
    // released here.
    delete button->conditions;
    std::free(button);
}

void CSWFButton::SetButtonRecordDepth(SWFButtonRecord_s* record, uint16_t depth) {
    if (record)
        record->depth = depth;
}

void CSWFButton::SetButtonRecordBlendMode(SWFButtonRecord_s* record, uint32_t blendMode) {
    if (!record)
        return;
    record->blendMode = blendMode;
    // Setting a blend mode also sets its flag, so writeButtonRecord writes the byte.
    record->flags |= kButtonHasBlendMode;
}

void CSWFButton::SetButtonTrackAsMenu(SWFButton_s* button, uint32_t trackAsMenu) {
    if (button)
        button->trackAsMenu = trackAsMenu;
}

void CSWFButton::AddButtonRecordFilter(SWFButtonRecord_s* record, SWFFilter_s* filter) {
    // The record takes ownership of the filter, which FreeButtonRecords later passes to free.
    if (record && record->filters && filter)
        record->filters->push_back(filter);
}
