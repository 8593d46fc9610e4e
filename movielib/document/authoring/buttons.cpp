// Button authoring: DefineButton2 characters built from characters already in the movie, added
// to the main movie or a movie clip under construction, and placed.

#include "CHalvane.h"
#include "authoring_tags.h"
#include "document/authoring/early_definitions.h"
#include "document/authoring/shape_builder_internal.h"
#include "document/character_definitions.h"
#include "records/swf_button.h"
#include "records/tag_codes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kAbsent = -1;
// The up, over, down and hit-test bits of a button record's flags byte. A flags byte of 0 is the
// end of the records, so a record must show its character in at least one state.
constexpr uint8_t kButtonStates = 0x0F;

bool showsInAState(uint8_t states) {
    return (states & kButtonStates) != 0;
}

// A button may show only a character defined before it: in the main movie, or among the
// definitions of the clip it is filed into, which go to the main movie ahead of the clip.
bool isDefinedBefore(CHalvane& document, sprite_tag_s* clip, uint16_t characterId) {
    // The id map names definitions only.
    if (document.FindTag(characterId))
        return true;
    if (!clip || !clip->defineList)
        return false;
    return std::any_of(clip->defineList->begin(), clip->defineList->end(),
                       [characterId](const tag_data_s* tag) {
                           return tag && tag->characterId == characterId &&
                                  character_definition::DefinesCharacter(tag);
                       });
}

// Every record shows a character already defined, in at least one state.
bool hasWritableRecords(CHalvane& document, sprite_tag_s* clip, const SWFButton_s& button) {
    if (!button.records)
        return true;
    for (const SWFButtonRecord_s* record : *button.records)
        if (!record || !showsInAState(record->flags) ||
            !isDefinedBefore(document, clip, record->characterId))
            return false;
    return true;
}

// A button of a shape still being drawn shows it: the shape's definition is filed ahead of the
// button, and the shape's own write later gives it its final outline. Nothing is filed for a
// button that is refused anyway (no state, or no id left); false when the definition cannot be
// made, or when a removal took the early definition the shape had.
bool defineShownShape(CHalvane& document, sprite_tag_s* clip, SWFShape_s* shape, uint8_t states,
                      uint16_t maxId, const reserved_slots::ReservedSlots* slots) {
    if (shape && early_definitions::WasRemoved(slots, shape->id))
        return false;
    if (!shape_builder::isDrawable(shape) || !showsInAState(states) || maxId == UINT16_MAX)
        return true;
    return shape_builder::defineShapeAhead(document, clip, shape);
}

// User units to twips, truncated toward zero; values past the 32-bit range stop at its ends.
int32_t toTwips(float units, double factor) {
    const double twips = std::trunc(static_cast<double>(units) * factor);
    if (!(twips > INT32_MIN))
        return std::isnan(twips) ? 0 : INT32_MIN;
    return twips < INT32_MAX ? static_cast<int32_t>(twips) : INT32_MAX;
}

} // namespace

SWFButton_s* CHalvane::AddButton(sprite_tag_s* clip, unsigned short characterId,
                                 unsigned char states, _VyMatrix* m, _VyCxform* cx, char* name,
                                 char* script, int scriptLength, unsigned char finish) {
    uint16_t id = 0;
    if ((characterId != 0 && !showsInAState(states)) || !authoring::TakeNext(maxId, 0, &id))
        return nullptr;
    SWFButton_s* button = CSWFButton::AllocButton();
    if (!button)
        return nullptr;
    button->id = id;
    if (characterId == 0)
        return button;
    DefineButtonShape(button, characterId, states);
    if (script)
        CSWFButton::AddButtonActionScript(button, script,
                                          static_cast<unsigned>(std::max(scriptLength, 0)));
    if (!finish)
        return button;
    _VyMatrix identity{1.0f, 0.0f, 0.0f, 1.0f, 0, 0};
    EndButton(clip, button, m ? m : &identity, cx, name);
    return nullptr;
}

SWFButton_s* CHalvane::AddButton(sprite_tag_s* clip, SWFShape_s* shape, unsigned char states,
                                 _VyMatrix* m, _VyCxform* cx, char* name, char* script,
                                 int scriptLength, unsigned char finish) {
    if (!defineShownShape(*this, clip, shape, states, maxId, reservedMap))
        return nullptr;
    return AddButton(clip, static_cast<unsigned short>(shape ? shape->id : 0), states, m, cx, name,
                     script, scriptLength, finish);
}

SWFButton_s* CHalvane::AddButton(sprite_tag_s* clip, unsigned short characterId, float x, float y,
                                 float scale, float, unsigned char states, char* name, char* script,
                                 int scriptLength, unsigned char finish) {
    _VyMatrix matrix{scale, 0.0f, 0.0f, scale, toTwips(x, twipsFactor), toTwips(y, twipsFactor)};
    return AddButton(clip, characterId, states, &matrix, nullptr, name, script, scriptLength,
                     finish);
}

SWFButton_s* CHalvane::AddButton(sprite_tag_s* clip, SWFShape_s* shape, float x, float y,
                                 float scale, float rotation, unsigned char states, char* name,
                                 char* script, int scriptLength, unsigned char finish) {
    if (!defineShownShape(*this, clip, shape, states, maxId, reservedMap))
        return nullptr;
    return AddButton(clip, static_cast<unsigned short>(shape ? shape->id : 0), x, y, scale,
                     rotation, states, name, script, scriptLength, finish);
}

SWFButtonRecord_s* CHalvane::DefineButtonShape(SWFButton_s* button, unsigned short characterId,
                                               unsigned char states) {
    if (!showsInAState(states))
        return nullptr;
    return CSWFButton::AddButtonShapeRecord(button, characterId, states);
}

unsigned short CHalvane::EndButton(sprite_tag_s* clip, SWFButton_s* button, _VyMatrix* m,
                                   _VyCxform* cx, char* name) {
    if (!button)
        return 0;
    if (!hasWritableRecords(*this, clip, *button)) {
        CSWFButton::FreeButton(button);
        return 0;
    }
    uint8_t* body = nullptr;
    const int length = CSWFButton::WriteButtonTagBody(&body, button, outputHeader.version);
    uint16_t depth = 0;
    if (length > 0 && authoring::TakeNext(lastDepth, 0, &depth)) {
        const uint16_t id = button->id;
        if (authoring::AddRecord(*this, clip, tag_code::DefineButton2, id, depth, body,
                                 static_cast<uint32_t>(length)))
            WritePlaceObjectTagToMovieClip(clip, id, depth, 0, m, cx, name, nullptr, nullptr,
                                           kAbsent, kAbsent);
        else
            depth = 0;
    }
    std::free(body);
    CSWFButton::FreeButton(button);
    return depth;
}
