// The content description: the reset of its fields and the loader's filing of a Metadata tag.

#include "CHalvane.h"

#include "CFlashParser.h"

#include <cstdlib>

void CHalvane::ResetContentModules() {
    contentsInfo->modulesParsed = 0;
    for (module_info_s* module : *contentsInfo->modules) {
        std::free(module->name);
        std::free(module);
    }
    contentsInfo->modules->clear();
}

void CHalvane::ResetContentsVersionData(unsigned char forget) {
    contentsInfo->modulesParsed = 0;
    contentsInfo->applicationVersion = lib_version_s{0, 0, 0};
    if (!forget) {
        std::free(contentsInfo->project);
        std::free(contentsInfo->model);
        std::free(contentsInfo->author);
        std::free(contentsInfo->releaseTime);
        std::free(contentsInfo->applicationName);
        ResetContentModules();
    }
    // With forget set the caller has taken the strings over.
    contentsInfo->project = nullptr;
    contentsInfo->model = nullptr;
    contentsInfo->author = nullptr;
    contentsInfo->releaseTime = nullptr;
    contentsInfo->applicationName = nullptr;
}

void CHalvane::ResetContentsInfo() {
    ResetContentsVersionData(0);
    parser->ResetContentsInfo();
}

// The loaded tag becomes the document's metadata tag; an earlier one that the document made
// itself is released. Reading the description's sections comes with the content-description
// writer.
unsigned char CHalvane::AddMetaDataTag(tag_data_s* tag, char*, unsigned int) {
    if (!tag)
        return 0;
    if (metaDataTag && (metaDataTag->flags & kTagHeldOutsideList))
        FreeTag(metaDataTag);
    metaDataTag = nullptr;
    ResetContentsVersionData(0);
    metaDataTag = tag;
    return 0;
}
