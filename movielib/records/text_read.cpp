// CFlashParser: DefineText and DefineText2 with their text records, read.

#include "records/parser_internal.h"

using namespace parser;

namespace {

enum TextStyleFlag : uint8_t {
    kTextRecordType = 0x80,
    kStyleHasFont = 0x08,
    kStyleHasColor = 0x04,
    kStyleHasYOffset = 0x02,
    kStyleHasXOffset = 0x01,
};

} // namespace

// Only the font ids of the text records need shifting, so without an id offset nothing past the
// id is read.
void CFlashParser::ParseDefineText(tag_data_s* tag, int version, uint8_t remap) {
    if (!tag)
        return;
    TakeCharacterId(tag, remap);
    if (idOffset == 0)
        return;
    _VyRect bounds;
    _VyMatrix matrix;
    GetRect(&bounds);
    GetMatrix(&matrix);
    const unsigned glyphBits = GetByte();
    const unsigned advanceBits = GetByte();
    ParseTextRecords(version, glyphBits, advanceBits, remap);
}

// TEXTRECORDs up to the end byte 0. A record opens with its style flags (top bit set) and its
// style fields, followed by the glyph count and the glyph entries, padded to a byte. A first
// byte with the top bit clear carries the glyph count itself.
void CFlashParser::ParseTextRecords(int version, unsigned glyphBits, unsigned advanceBits,
                                    uint8_t remap) {
    while (!IsEnded()) {
        const uint8_t first = GetByte();
        if (first == 0)
            return;
        unsigned glyphCount = first & 0x7F;
        if (first & kTextRecordType) {
            if (first & kStyleHasFont)
                RemapIdAtCursor(remap);
            if (first & kStyleHasColor) {
                if (version >= 2)
                    GetRGBA();
                else
                    GetRGB();
            }
            if (first & kStyleHasXOffset)
                GetWord();
            if (first & kStyleHasYOffset)
                GetWord();
            if (first & kStyleHasFont)
                GetWord(); // text height
            glyphCount = GetByte();
        }
        const uint64_t entryBits = uint64_t(glyphCount) * (glyphBits + advanceBits);
        SkipBytes(static_cast<int>((entryBits + 7) / 8));
    }
}
