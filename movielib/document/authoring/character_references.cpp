// Whether anything the document still writes names a character id: the records of its lists
// and of its clips under construction (their own ids, their bitmap fills and the ids inside
// their bodies, sprites' children included), its export names and its frame control records.

#include "CFlashParser.h"
#include "CHalvane.h"
#include "ObjectControl.h"
#include "document/authoring/early_definitions.h"
#include "records/tag_categories.h"
#include "records/tag_codes.h"

#include <vector>

namespace {

// Every style and shape record is walked, so that each bitmap fill is read.
constexpr uint8_t kParseEveryRecord = 3;
constexpr uint8_t kSkipBit = 0x01;
// The parser reads the ids inside a body only while it shifts them for a merge: a shift of one
// that the check below undoes hands each id over and leaves the body as it was.
constexpr uint16_t kProbeShift = 1;

// Bodies that name characters besides the id they open with, for a character of the kind:
// buttons and sprites may show any character, shapes fill with bitmaps, texts name fonts.
bool mayNameInBody(uint16_t code, uint32_t kind) {
    switch (code) {
    case tag_code::DefineButton:
    case tag_code::DefineButton2:
    case tag_code::DefineButtonSound:
    case tag_code::DefineSprite:
        return true;
    case tag_code::DefineShape:
    case tag_code::DefineShape2:
    case tag_code::DefineShape3:
    case tag_code::DefineShape4:
    case tag_code::DeviceShape:
    case tag_code::DeviceShape2:
    case tag_code::DeviceShape3:
    case tag_code::DefineMorphShape:
    case tag_code::DefineMorphShape2:
        return kind == tag_category::kImage;
    case tag_code::DefineText:
    case tag_code::DefineText2:
    case tag_code::DefineEditText:
        return kind == tag_category::kFont;
    default:
        return false;
    }
}

bool namedByFields(const tag_data_s* tag, uint16_t id) {
    return tag->characterId == id || tag->bitmapId1 == id || tag->bitmapId2 == id;
}

struct IdSearch {
    uint16_t id;
    bool found;
};

unsigned short noteId(void* context, unsigned short shiftedId) {
    auto* search = static_cast<IdSearch*>(context);
    const auto id = static_cast<uint16_t>(shiftedId - kProbeShift);
    search->found = search->found || id == search->id;
    return id;
}

// The parser reads a record of its own that lends the body, so that the document's record keeps
// every field it has. An id the shift cannot hold counts as named.
bool bodyNames(CFlashParser& reader, const tag_data_s* tag, IdSearch& search) {
    tag_data_s* probe = CHalvane::AllocTag(tag->code, 0, 0, nullptr, 0, 0, nullptr, 0);
    if (!probe)
        return true;
    TagLendBody(probe, tag->body, tag->length);
    reader.SetOffsetId(kProbeShift);
    reader.ParseTag(probe, nullptr, 0, 0);
    CSWFInput::FreeTag(probe);
    return search.found || reader.IsMergeRefused();
}

bool controlsName(CHalvane::ObjCtrlMap* controls, uint16_t id) {
    for (auto& [timelineId, frames] : *controls)
        for (auto& [frame, records] : *frames)
            for (const object_ctrl_s* record : *records)
                if (record->characterId == id && !(record->skipBits & kSkipBit))
                    return true;
    return false;
}

} // namespace

// Fields are read first: most characters still named are placed, which the placements' own
// fields say without a parse.
bool CHalvane::IsCharacterNamed(unsigned short id, unsigned int category) {
    std::vector<const TagVector*> lists{tags, initialTags, firstFrameTags};
    for (const sprite_tag_s* clip : *spriteList)
        if (clip)
            lists.insert(lists.end(), {clip->displayList, clip->defineList});
    for (const TagVector* list : lists)
        for (const tag_data_s* tag : *list)
            if (tag && namedByFields(tag, id))
                return true;
    // A shape still being drawn holds the id of its early definition that a removal took.
    if (exportAssets->count(id) || symbolClasses->count(id) || controlsName(objCtrlList, id) ||
        early_definitions::WasRemoved(reservedMap, id))
        return true;
    IdSearch search{id, false};
    CFlashParser reader(this);
    reader.ResetParse(kParseEveryRecord);
    reader.SetCurFileType(openedHeader.fileType, openedHeader.version);
    reader.SetTagParseCallback(nullptr, noteId, &search);
    const uint32_t kind = tag_category::KindOf(category);
    for (const TagVector* list : lists)
        for (const tag_data_s* tag : *list)
            if (tag && tag->body && mayNameInBody(tag->code, kind) &&
                bodyNames(reader, tag, search))
                return true;
    return false;
}
