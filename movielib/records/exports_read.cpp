// CFlashParser: ExportAssets, SymbolClass and ImportAssets, read.

#include "records/parser_internal.h"

#include <cstring>

using namespace parser;

namespace {

constexpr unsigned kContentIdentifierCapacity = 36;

} // namespace

void CFlashParser::ParseExportAssets(tag_data_s* tag, uint16_t spriteId, uint16_t frame,
                                     uint16_t frameCount, uint16_t tagNesting, uint8_t remap) {
    ParseEntries(tag, tag_code::ExportAssets, spriteId, frame, frameCount, tagNesting, remap);
}

void CFlashParser::ParseSymbolClass(tag_data_s* tag, uint16_t spriteId, uint16_t frame,
                                    uint16_t frameCount, uint16_t tagNesting, uint8_t remap) {
    ParseEntries(tag, tag_code::SymbolClass, spriteId, frame, frameCount, tagNesting, remap);
}

// Entries of an ExportAssets or SymbolClass body, each reported on its own. The walk ends with
// the body whatever the count says.
void CFlashParser::ParseEntries(tag_data_s* tag, uint16_t code, uint16_t spriteId, uint16_t frame,
                                uint16_t frameCount, uint16_t tagNesting, uint8_t remap) {
    if (!tag)
        return;
    const uint16_t count = GetWord();
    const uint32_t category = GetTagCategory(static_cast<int16_t>(code));
    for (unsigned i = 0; i < count && GetRemainBytes() >= 2; ++i) {
        uint16_t ids[1] = {remap ? ChangeTagId(tag) : GetWord()};
        unsigned length = 0;
        char* name = GetString(&length);
        if (code == tag_code::ExportAssets) {
            TagLendName(tag, name);
            tag->nameLength = length;
        }
        SendNotifyWhenTagParsed(spriteId, ids, 1, tag, category, frame, frameCount, tagNesting, 0,
                                0, 0, name, length, 0);
    }
}

// ImportAssets: URL, (ImportAssets2: two reserved bytes), then entries of id and name.
void CFlashParser::ParseImportAssets(tag_data_s* tag, uint8_t remap) {
    if (!tag)
        return;
    GetString(nullptr);
    if (tag->code == tag_code::ImportAssets2)
        SkipBytes(2);
    const uint16_t count = GetWord();
    for (unsigned i = 0; i < count && GetRemainBytes() >= 2; ++i) {
        if (remap)
            ChangeTagId(tag);
        else
            GetWord();
        GetString(nullptr);
    }
}

// The content identifier string; out receives at most 36 characters and a NUL.
unsigned CFlashParser::ParseCIDInfo(tag_data_s*, char* out, char*, uint8_t) {
    unsigned length = 0;
    const char* text = GetString(&length);
    if (out) {
        const unsigned copied =
            length < kContentIdentifierCapacity ? length : kContentIdentifierCapacity;
        std::memcpy(out, text, copied);
        out[copied] = 0;
    }
    return 1;
}
