// A whole tag stream through the tag parser, record by record as the document walks a movie,
// with and without an id offset.

#include "CFlashParser.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"
#include "parser_owner.h"

int tarvo::fuzz::parser_stream::fuzzOne(const uint8_t* data, size_t size) {
    InputCursor input(data, size);
    const ParserOptions options = ParserOptions::read(input);
    const uint16_t frameCount = input.u16();
    HeapBytes stream(input.data(), input.size(), true);

    CFlashParser parser(nullptr);
    ParserOwner owner(options);
    owner.install(parser);
    CSWFInput reader;
    reader.SetInputBufferPtr(stream.begin(), stream.end());
    uint16_t frame = 0;
    while (tag_data_s* tag = reader.ReadTag(0, 1)) {
        const uint16_t code = tag->code;
        parser.ParseTag(tag, &frame, frameCount, 0);
        CSWFInput::FreeTag(tag);
        if (code == 0)
            break;
    }
    parser.GetMaxId();
    parser.IsMergeRefused();
    return 0;
}
