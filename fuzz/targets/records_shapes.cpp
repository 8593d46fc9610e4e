// The shape, morph shape and style readers of the record layer on any body, and the geometry
// record readers on the same bytes.

#include "CFlashParser.h"
#include "SWFShapeRecords.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"
#include "parser_owner.h"

namespace {

void readGeometry(uint8_t* start, uint8_t* end) {
    CSWFInput in;
    in.SetInputBufferPtr(start, end);
    _VyRect rect{};
    _VyMatrix matrix{};
    _VyCxform cxform{};
    in.GetRect(&rect);
    in.GetMatrix(&matrix);
    in.GetCxform(&cxform, 0);
    in.GetCxform(&cxform, 1);
    in.GetColor(1);
    unsigned length = 0;
    in.GetString(&length);
}

} // namespace

// The first byte picks the reader: shapes of versions 1 to 4, morph shapes of versions 1 and
// 2, with or without remapping; the second byte is the parse mode and the id offset as the
// parser targets read them.
int tarvo::fuzz::records_shapes::fuzzOne(const uint8_t* data, size_t size) {
    InputCursor input(data, size);
    const uint8_t reader = input.byte();
    const ParserOptions options = ParserOptions::read(input);
    HeapBytes body(input.data(), input.size(), true);

    CFlashParser parser(nullptr);
    ParserOwner owner(options);
    owner.install(parser);
    const bool morph = reader & 4;
    const int version = morph ? 1 + (reader & 1) : 1 + (reader & 3);
    const uint8_t remap = (reader >> 3) & 1;
    static const uint16_t shapeCodes[] = {2, 22, 32, 83};
    const uint16_t code = morph ? (version == 1 ? 46 : 84) : shapeCodes[version - 1];
    tag_data_s* tag = newTagRecord(code, body.data(), static_cast<uint32_t>(body.size()));

    SWFShape_s shape = {};
    parser.InitShapesMemberVars(&shape);
    parser.SetInputBufferPtr(body.begin(), body.end());
    parser.InitBits();
    if (morph)
        parser.ParseDefineMorphShape(tag, version, &shape, remap);
    else
        parser.ParseDefineShape(tag, version, &shape, remap);
    parser.FreeShapesMemberVars(&shape, true);
    CSWFInput::FreeTag(tag);

    readGeometry(body.begin(), body.end());
    return 0;
}
