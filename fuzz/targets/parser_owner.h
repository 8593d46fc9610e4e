#pragma once

// The owner side of the tag parser for the parser targets: answers every report, touches what
// each report points at, and replaces some shifted ids so that both answers of the resource
// check are taken.

#include "CFlashParser.h"
#include "fuzz_input.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tarvo::fuzz {

struct ParserOptions {
    uint8_t parseMode;
    uint8_t fileType;
    uint8_t fileVersion;
    uint16_t idOffset;
    // Shifted ids that are a multiple of this are replaced; 0 replaces none.
    uint16_t replaceEvery;

    // Bits 0-1 the parse mode (1 to 3), bit 2 QXF, bits 3-4 the id offset (none, small, one
    // that leaves little room, one that wraps), bit 5 replaces shifted ids; the next byte is
    // the file version.
    static ParserOptions read(InputCursor& input) {
        const uint8_t bits = input.byte();
        ParserOptions options;
        options.parseMode = static_cast<uint8_t>(1 + (bits & 3) % 3);
        options.fileType = (bits & 4) ? 2 : 1;
        options.fileVersion = input.byte();
        static const uint16_t offsets[] = {0, 100, 0xFF00, 0xFFFF};
        options.idOffset = offsets[(bits >> 3) & 3];
        options.replaceEvery = (bits & 0x20) ? 3 : 0;
        return options;
    }
};

class ParserOwner {
public:
    explicit ParserOwner(const ParserOptions& options) : options_(options) {}

    void install(CFlashParser& parser) {
        parser.ResetParse(options_.parseMode);
        parser.SetCurFileType(options_.fileType, options_.fileVersion);
        parser.SetOffsetId(options_.idOffset);
        parser.SetTagParseCallback(&tagParsed, &checkResource, this);
    }

private:
    static unsigned char tagParsed(void*, unsigned int, unsigned short, unsigned short* ids,
                                   unsigned char idCount, tag_data_s* tag, unsigned short,
                                   unsigned short, unsigned short, unsigned char, unsigned char,
                                   unsigned char, char* text, unsigned int value, unsigned char,
                                   unsigned char) {
        touch(ids, idCount * sizeof(unsigned short));
        if (text)
            touch(text, std::strlen(text));
        if (tag && tag->name)
            touch(tag->name, std::strlen(tag->name));
        if (tag && tag->body)
            touch(tag->body, tag->length);
        (void)value;
        return 1;
    }

    static unsigned short checkResource(void* context, unsigned short shiftedId) {
        const auto* owner = static_cast<ParserOwner*>(context);
        const uint16_t every = owner->options_.replaceEvery;
        return every && shiftedId % every == 0 ? static_cast<unsigned short>(shiftedId / every + 1)
                                               : 0;
    }

    ParserOptions options_;
};

// A heap tag record over a body that the caller keeps alive.
inline tag_data_s* newTagRecord(uint16_t code, uint8_t* body, uint32_t length) {
    auto* tag = static_cast<tag_data_s*>(std::calloc(1, sizeof(tag_data_s)));
    tag->code = code;
    tag->length = length;
    tag->body = length ? body : nullptr;
    tag->headerSize = CSWFInput::IsLongTag(code, length) ? 6 : 2;
    tag->convertedQuality = 255;
    return tag;
}

} // namespace tarvo::fuzz
