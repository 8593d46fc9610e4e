// CSWFAction's code items: compiling each item's script and releasing what the item owns.

#include "swf_action.h"

#include <cstdlib>

// The ownership rules of a code item, kept here so that no caller does flag arithmetic.
namespace {

void releaseCode(SWFASCodeItem_s* item) {
    if (item->ownership & kCodeItemOwnsCode)
        std::free(item->code);
    item->code = nullptr;
    item->codeSize = 0;
    item->ownership &= static_cast<uint8_t>(~kCodeItemOwnsCode);
}

void releaseScript(SWFASCodeItem_s* item) {
    if (item->ownership & kCodeItemOwnsScript)
        std::free(item->script);
    item->script = nullptr;
    item->ownership &= static_cast<uint8_t>(~kCodeItemOwnsScript);
}

void takeCode(SWFASCodeItem_s* item, uint8_t* code, unsigned size) {
    item->code = code;
    item->codeSize = size;
    item->ownership |= kCodeItemOwnsCode;
}

} // namespace

unsigned CSWFAction::CompileItem(SWFASCodeItem_s* item, unsigned version) {
    if (item == nullptr || item->script == nullptr)
        return 0;
    releaseCode(item);
    unsigned char* code = nullptr;
    const unsigned size = Compile(item->script, version, &code);
    if (code != nullptr)
        takeCode(item, code, size);
    return size;
}

void CSWFAction::FreeItemStrings(SWFASCodeItem_s* item) {
    if (item == nullptr)
        return;
    releaseCode(item);
    releaseScript(item);
}

void CSWFAction::FreeItem(SWFASCodeItem_s* item) {
    FreeItemStrings(item);
    std::free(item);
}

void CSWFAction::FreeItemList(std::vector<SWFASCodeItem_s*>* list) {
    if (list == nullptr)
        return;
    for (SWFASCodeItem_s* item : *list)
        FreeItem(item);
    delete list;
}
