// One tag record of any code and body through the tag parser: ParseTag with every parse mode,
// with and without an id offset.

#include "CFlashParser.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"
#include "parser_owner.h"

int tarvo::fuzz::parser_tag::fuzzOne(const uint8_t* data, size_t size) {
    InputCursor input(data, size);
    const ParserOptions options = ParserOptions::read(input);
    const uint16_t code = input.u16() & 0x3FF;
    HeapBytes body(input.data(), input.size(), true);

    CFlashParser parser(nullptr);
    ParserOwner owner(options);
    owner.install(parser);
    tag_data_s* tag = newTagRecord(code, body.data(), static_cast<uint32_t>(body.size()));
    uint16_t frame = 0;
    parser.ParseTag(tag, &frame, 10, 0);
    parser.IsMergeRefused();
    CSWFInput::FreeTag(tag);
    return 0;
}
