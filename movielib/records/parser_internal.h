#pragma once

// What the parser's files share: tag codes, per-tag notices and reading helpers.

#include "CFlashParser.h"
#include "SWFPlacementRecords.h"
#include "records/tag_categories.h"
#include "records/tag_codes.h"

#include <cstdint>

// What ParseTag reports for one tag besides the record itself.
struct CFlashParser::TagNotice {
    uint16_t ids[4] = {};
    uint8_t idCount = 1;
    uint8_t info1 = 0;
    uint8_t info2 = 0;
    uint8_t info3 = 0;
    char* text = nullptr;
    uint32_t value = 0;
    uint32_t extraCategory = 0;
    bool reportsItself = false; // sprites and export entries report themselves
};

// A string of an action record, in place in the body.
struct CFlashParser::ActionString {
    char* text = nullptr;
    unsigned length = 0;
    bool terminated = false; // its NUL lies within the input range
};

namespace parser {

// Ids that stand for no character: never shifted nor recorded.
inline bool IsNoCharacterId(uint16_t id) {
    return id == 0 || id == 0xFFFF;
}

// The file-type byte's low nibble of a QXF movie.
constexpr uint8_t kFileTypeQXF = 2;

} // namespace parser
