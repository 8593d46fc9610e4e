#pragma once

// CSWFButton: buttons built and written as DefineButton2 bodies.

#include "CSWFInput.h"
#include "SWFPlacementRecords.h"

#include <vector>

// Builds buttons as DefineButton2 bodies. The class holds no data; its static operations
// create, fill, serialise and free SWFButton_s structures.
class CSWFButton : public CSWFInput {
public:
    ~CSWFButton() override;

    static SWFButton_s* AllocButton();
    static SWFButtonRecord_s* AllocButtonRecord(uint8_t flags, uint16_t characterId, uint16_t depth,
                                                _VyMatrix* matrix);
    static SWFButtonRecord_s* AddButtonRecord(SWFButton_s* button, uint8_t flags,
                                              uint16_t characterId, uint16_t depth,
                                              _VyMatrix* matrix);
    static SWFButtonRecord_s* AddButtonShapeRecord(SWFButton_s* button, uint16_t characterId,
                                                   uint8_t flags);
    static uint8_t AddButtonCondAction(SWFButton_s* button, SWFASCodeItem_s* item);
    static uint8_t AddButtonActionScript(SWFButton_s* button, char* script, unsigned length);

    // Serialises the button into a new heap buffer stored in out (the caller frees it);
    // returns its size, 0 for no button or one with a filter that cannot be written.
    static int WriteButtonTagBody(uint8_t** out, SWFButton_s* button, int version);

    static void FreeButtonRecords(std::vector<SWFButtonRecord_s*>* records);
    static void FreeButton(SWFButton_s* button);

    static void SetButtonRecordDepth(SWFButtonRecord_s* record, uint16_t depth);
    static void SetButtonRecordBlendMode(SWFButtonRecord_s* record, uint32_t blendMode);
    static void SetButtonTrackAsMenu(SWFButton_s* button, uint32_t trackAsMenu);
    // The record takes the filter over; the caller also sets kButtonHasFilterList.
    static void AddButtonRecordFilter(SWFButtonRecord_s* record, SWFFilter_s* filter);
};
