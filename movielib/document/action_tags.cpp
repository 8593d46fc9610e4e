// Action tags: the optimiser driver that rewrites every action block into the device dialect
// for QXF output, device tag 600 with the movie-wide constant table those blocks refer to, and
// the small builders of action tags and compiled-action lists of the authoring interface.

#include "CActionOptimizer.h"
#include "CHalvane.h"
#include "action_dialect.h"
#include "actionscript/swf_action.h"
#include "records/action_codes.h"
#include "records/tag_codes.h"
#include "tag_writer_constants.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace tag_writer;
using action_dialect::kDeviceActionBody;

namespace {

constexpr uint32_t kMaxActionLength = 0xFFFF;

// The table's count field and the dialect's string indices are 16 bits wide.
bool fitsDeviceDialect(const std::vector<char*>& table) {
    return table.size() <= CActionOptimizer::kMaxConstantCount;
}

// A DoInitAction's block follows its sprite id, which the converted body keeps.
uint32_t blockOffset(const tag_data_s* tag) {
    return tag->code == tag_code::DoInitAction ? 2 : 0;
}

// The converted body is always made from the loaded body, so that a second write rewrites the
// same bytes again. A block the optimiser leaves as it was (already in the device dialect)
// keeps its tag untouched.
void rewriteActionBlock(CActionOptimizer& optimizer, tag_data_s* tag, std::vector<char*>* table) {
    const uint32_t offset = blockOffset(tag);
    if (!tag->body || tag->length <= offset)
        return;
    optimizer.init(tag->body + offset, tag->length - offset, table);
    if (!optimizer.OptimizeActionScriptData())
        return;
    const size_t length = size_t{offset} + optimizer.actionLength;
    auto* body = static_cast<uint8_t*>(std::malloc(length ? length : 1));
    if (!body)
        return;
    std::memcpy(body, tag->body, offset);
    if (optimizer.actionLength)
        std::memcpy(body + offset, optimizer.actionData, optimizer.actionLength);
    TagTakeConvertedBody(tag, body, static_cast<uint32_t>(length));
    tag->flags |= kTagWriteConverted | kDeviceActionBody;
}

void appendText(std::vector<uint8_t>& out, const char* text) {
    if (text)
        out.insert(out.end(), text, text + std::strlen(text));
    out.push_back(0);
}

} // namespace

namespace action_dialect {

void SetDeviceBodiesWritten(CHalvane::TagVector* actions, bool written) {
    for (tag_data_s* tag : *actions) {
        if (!HoldsDeviceBody(tag))
            continue;
        if (written)
            tag->flags |= kTagWriteConverted;
        else
            tag->flags &= static_cast<uint8_t>(~kTagWriteConverted);
    }
}

void DropDeviceBodies(CHalvane::TagVector* actions) {
    for (tag_data_s* tag : *actions) {
        if (!HoldsDeviceBody(tag))
            continue;
        TagReleaseConvertedBody(tag);
        tag->flags &= static_cast<uint8_t>(~kTagWriteConverted);
    }
}

void SkipLoadedConstantTables(CHalvane::TagVector* tags) {
    for (tag_data_s* tag : *tags)
        if (tag->code == tag_code::ConstantTable)
            tag->writeState |= kWriteSkipOnce;
}

} // namespace action_dialect

// Tag 600: u16 string count, then every string of the table with its NUL, in table order. A
// table the count cannot describe gets no tag at all rather than a truncated one.
unsigned char CHalvane::AddConstantPoolTag() {
    if (!fitsDeviceDialect(constantTable)) {
        FreeConstantPoolTag();
        return 0;
    }
    uint64_t length = 2;
    for (const char* text : constantTable)
        length += std::strlen(text) + 1;
    auto* body = static_cast<uint8_t*>(std::calloc(length + 1, 1));
    if (!body) {
        memoryRefused = 1;
        return 0;
    }
    uint8_t* out = WriteUInt16(body, static_cast<uint16_t>(constantTable.size()));
    for (const char* text : constantTable)
        out = WriteString(out, text);
    if (!constantPoolTag) {
        constantPoolTag = AllocTag(tag_code::ConstantTable, 0, 0, nullptr, 0, 0, nullptr, 0);
        if (!constantPoolTag) {
            std::free(body);
            memoryRefused = 1;
            return 0;
        }
        constantPoolTag->flags |= kTagHeldOutsideList;
    }
    TagTakeBody(constantPoolTag, body, static_cast<uint32_t>(length));
    constantPoolTag->longHeader = IsLongTag(tag_code::ConstantTable, constantPoolTag->length);
    constantPoolTag->headerSize = constantPoolTag->longHeader ? 6 : 2;
    return 1;
}

void CHalvane::FreeConstantPoolTag() {
    if (constantPoolTag && (constantPoolTag->flags & kTagHeldOutsideList))
        FreeTag(constantPoolTag);
    constantPoolTag = nullptr;
}

int CHalvane::OptimizeActionScripts() {
    CActionOptimizer optimizer;
    if (!IsActionOptimizeEnabled())
        return 0;
    // Device bodies of an earlier write would refer to a table the output no longer carries.
    if (!fitsDeviceDialect(constantTable)) {
        action_dialect::DropDeviceBodies(actionTags);
        return 0;
    }
    const int total = static_cast<int>(actionTags->size());
    int position = 0;
    char text[64];
    for (tag_data_s* tag : *actionTags) {
        ++position;
        if (statusCallback) {
            std::snprintf(text, sizeof text, "Optimize action script (%d/%d) for QXF format",
                          position, total);
            statusCallback(statusContext, 0, 0, 0, text);
        }
        if (tag->writeState & kWriteSkipMask)
            continue;
        rewriteActionBlock(optimizer, tag, &constantTable);
    }
    return total;
}

// GetURL: code, u16 length of the two strings, the URL and the target, each with its NUL, and
// the End action.
tag_data_s* CHalvane::AllocActionTag(unsigned char actionCode, char* url, char* target) {
    if (actionCode != action_code::GetURL)
        return nullptr;
    const uint64_t stringsLength =
        (url ? std::strlen(url) : 0) + (target ? std::strlen(target) : 0) + 2;
    if (stringsLength > kMaxActionLength)
        return nullptr;
    std::vector<uint8_t> body{action_code::GetURL, static_cast<uint8_t>(stringsLength),
                              static_cast<uint8_t>(stringsLength >> 8)};
    appendText(body, url);
    appendText(body, target);
    body.push_back(0);
    return AllocTag(tag_code::DoAction, 0, 0, body.data(), static_cast<unsigned int>(body.size()),
                    0, nullptr, 0);
}

SWFActionCompiledList_s* CHalvane::AllocActionList() {
    auto* list =
        static_cast<SWFActionCompiledList_s*>(std::calloc(1, sizeof(SWFActionCompiledList_s)));
    if (!list)
        return nullptr;
    list->items = new std::vector<SWFASCodeItem_s*>();
    return list;
}

void CHalvane::FreeActionList(SWFActionCompiledList_s* list, unsigned char freeList) {
    if (!list)
        return;
    if (list->items) {
        for (SWFASCodeItem_s* item : *list->items)
            CSWFAction::FreeItem(item);
        list->items->clear();
    }
    if (!freeList)
        return;
    delete list->items;
    std::free(list);
}

SWFActionCompiledList_s* CHalvane::CompileActionScript(char*, unsigned int) {
    SWFActionCompiledList_s* list = AllocActionList();
    if (list)
        list->allEventFlags = 1;
    return list;
}

unsigned char CHalvane::CompileActionScriptAndAddToActionList(SWFActionCompiledList_s*, char*,
                                                              unsigned int) {
    return 0;
}

tag_data_s* CHalvane::AddActionScript(sprite_tag_s*, unsigned short, char*, int) {
    return nullptr;
}
