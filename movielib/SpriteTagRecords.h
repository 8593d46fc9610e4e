#pragma once

// sprite_tag_s: a movie clip under construction.

#include "SWFTagData.h"

#include <cstdint>
#include <vector>

// A movie clip under construction; its layout is part of the exported interface.
struct sprite_tag_s {
    uint16_t code; // 39, DefineSprite
    uint16_t reserved0;
    uint16_t id;
    uint16_t depth;      // where the finished clip is placed
    uint16_t frameCount; // of a loaded sprite walked by the writer; 0 for an authored clip
    uint32_t reserved1;
    uint32_t reserved2;
    uint8_t reserved3;
    uint8_t reserved4;
    std::vector<tag_data_s*>* displayList; // the clip's timeline tags in order
    std::vector<tag_data_s*>* defineList;  // definitions moved to the main movie at its end
};

// One entry of an ExportAssets tag: a character and the name it is exported under.
struct SWFExport_s {
    uint16_t id;
    char* name;
};

// A tag record with a few words beside it; kept for the library's interface, nothing reads it.
struct aux_tag_data_s {
    tag_data_s* tag;
    uint32_t auxValue;
    uint16_t auxCode;
    uint16_t reserved;
    uint8_t auxFlag;
};
