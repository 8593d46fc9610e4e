// CSWFFont: DefineFont2 records, their code tables and the .fdb font definition files.

#include "swf_font.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

constexpr float kTwipsPerPixel = 20.0f;
constexpr size_t kCodePages = 256;

// True only for a name of at least one character before a final ".fdb": "a.fdb" (length 5) passes,
// while ".fdb" alone does not.
bool namesDefinitionFile(const char* name) {
    static constexpr char kSuffix[] = ".fdb";
    const size_t suffixLength = sizeof(kSuffix) - 1;
    if (name == nullptr)
        return false;
    const size_t length = std::strlen(name);
    return length >= suffixLength + 1 &&
           std::memcmp(name + length - suffixLength, kSuffix, suffixLength) == 0;
}

bool hasWideCodes(const SWFFontDefinition_s* definition) {
    return (definition->flags & kFontWideCodes) != 0;
}

// Packs a glyph pair into one map key, left in the high 16 bits and right in the low 16; glyphs 3
// and 7 give 0x00030007.
uint32_t kerningKey(int left, int right) {
    return static_cast<uint32_t>(left) << 16 | static_cast<uint16_t>(right);
}

// The kerning pairs of a definition; where a pair occurs more than once the last entry counts.
std::unordered_map<uint32_t, int16_t> kerningPairs(const SWFFontDefinition_s* definition) {
    // Reads the wide or narrow kerning table according to the definition's flag, so the union is
    // always read through the member the flag selects.
    std::unordered_map<uint32_t, int16_t> pairs;
    const bool wide = hasWideCodes(definition);
    if (wide ? definition->kerning.wide == nullptr : definition->kerning.narrow == nullptr)
        return pairs;
    pairs.reserve(definition->kerningCount);
    for (size_t i = 0; i < definition->kerningCount; ++i) {
        if (wide) {
            const SWFWideKerning_s& entry = definition->kerning.wide[i];
            pairs[kerningKey(entry.left, entry.right)] = entry.adjustment;
        } else {
            const SWFNarrowKerning_s& entry = definition->kerning.narrow[i];
            pairs[kerningKey(entry.left, entry.right)] = entry.adjustment;
        }
    }
    return pairs;
}

// Shared by 16-bit code arrays and the bytes of a C string; the kerning map is rebuilt on each
// call.
template <typename Code>
unsigned codesWidth(const SWFFontDefinition_s* definition, const Code* codes, size_t count) {
    if (definition == nullptr || codes == nullptr)
        return 0;
    const std::unordered_map<uint32_t, int16_t> pairs = kerningPairs(definition);
    unsigned total = 0;
    for (size_t i = 0; i < count; ++i) {
        // A glyph found here is also the index into the advance table, which must have an entry
        // for it.
        const int glyph = CSWFFont::GetGlyphIndex(definition, codes[i]);
        if (glyph < 0)
            continue;
        if (definition->advances != nullptr)
            total += definition->advances[glyph];
        // Kerning applies only between this glyph and the next one, so the last code and a font
        // without pairs skip the lookup.
        if (i + 1 == count || pairs.empty())
            continue;
        const int next = CSWFFont::GetGlyphIndex(definition, codes[i + 1]);
        // A next code without a glyph adds no kerning.
        const auto pair = next < 0 ? pairs.end() : pairs.find(kerningKey(glyph, next));
        // A negative adjustment is added through unsigned wraparound, so it takes away from the
        // running total: 500 plus an adjustment of -20 gives 480.
        if (pair != pairs.end())
            total += static_cast<unsigned>(static_cast<int>(pair->second));
    }
    return total;
}

} // namespace

void FreeFontDefinition(SWFFontDefinition_s* definition) {
    if (definition == nullptr)
        return;
    // With wide codes each of the 256 high-byte pages is freed before the page array; freeing a
    // null page does nothing.
    if (hasWideCodes(definition)) {
        for (size_t page = 0; definition->codes.wide != nullptr && page < kCodePages; ++page)
            std::free(definition->codes.wide[page]);
        std::free(definition->codes.wide);
        std::free(definition->kerning.wide);
    } else {
        std::free(definition->codes.narrow);
        std::free(definition->kerning.narrow);
    }
    std::free(definition->advances);
    std::free(definition->name);
    std::free(definition);
}

CSWFFont::CSWFFont(int) {}

CSWFFont::CSWFFont(uint16_t characterId, const char* name) : characterId_(characterId) {
    // A definition file name leaves the holder a definition with no record, so ReleaseRecord later
    // passes null to FreeFontDefinition, which returns at once.
    if (namesDefinitionFile(name))
        kind_ = kDefinition;
    else
        MakeDeviceFont(name);
}

CSWFFont::CSWFFont(uint16_t characterId, const char* name, uint8_t kind, uint8_t version)
    : version_(version), characterId_(characterId) {
    // Any other kind leaves the holder kNone with no record.
    if (kind == kDefinition)
        MakeDefinition();
    else if (kind == kDeviceFont)
        MakeDeviceFont(name);
}

CSWFFont::~CSWFFont() {
    ReleaseRecord();
}

void CSWFFont::MakeDeviceFont(const char* name) {
    auto* font = static_cast<SWFDeviceFont_s*>(std::calloc(1, sizeof(SWFDeviceFont_s)));
    if (font == nullptr)
        return;
    font->head.tagCode = tag_code::DefineFont2;
    font->characterId = characterId_;
    font->name = name != nullptr ? strdup(name) : nullptr;
    record_ = &font->head;
    kind_ = kDeviceFont;
}

void CSWFFont::MakeDefinition() {
    auto* definition =
        static_cast<SWFFontDefinition_s*>(std::calloc(1, sizeof(SWFFontDefinition_s)));
    if (definition == nullptr)
        return;
    definition->head.tagCode = tag_code::DefineFont2;
    // From SWF 6 on, DefineFont2 codes are always 16 bits wide.
    definition->flags = version_ > 5 ? kFontWideCodes : 0;
    record_ = &definition->head;
    kind_ = kDefinition;
}

void CSWFFont::ReleaseRecord() {
    // A definition and a device font free what they own before the record; any other record is
    // freed on its own, and a font character never frees the definition it points to.
    if (kind_ == kDefinition) {
        FreeFontDefinition(reinterpret_cast<SWFFontDefinition_s*>(record_));
    } else if (kind_ == kDeviceFont && record_ != nullptr) {
        std::free(reinterpret_cast<SWFDeviceFont_s*>(record_)->name);
        std::free(record_);
    } else {
        std::free(record_);
    }
    record_ = nullptr;
    kind_ = kNone;
}

SWFFontRecord_s* CSWFFont::InitCharacter(uint16_t id, SWFFontDefinition_s* definition,
                                         uint8_t version) {
    // The earlier record goes first; when the allocation fails the holder is left kNone with no
    // record.
    ReleaseRecord();
    auto* character = static_cast<SWFFontCharacter_s*>(std::calloc(1, sizeof(SWFFontCharacter_s)));
    if (character == nullptr)
        return nullptr;
    character->head.tagCode = tag_code::DefineFont2;
    character->characterId = id;
    character->definition = definition;
    if (definition != nullptr) {
        // Only the low flag byte is copied, and at SWF 5 or below the wide-codes bit is cleared
        // for the target version even when the definition itself has wide codes.
        character->flags = definition->flags & 0xFF;
        if (version <= 5)
            character->flags &= ~kFontWideCodes;
    }
    record_ = &character->head;
    kind_ = kCharacter;
    version_ = version;
    characterId_ = id;
    return record_;
}

uint16_t CSWFFont::GetTagCode() {
    return kind_ == kNone ? 0 : tag_code::DefineFont2;
}

const char* CSWFFont::GetFontName() {
    if (kind_ == kDeviceFont && record_ != nullptr)
        return reinterpret_cast<SWFDeviceFont_s*>(record_)->name;
    // A definition or font character gives the definition's name; a holder without a record gives
    // null.
    const SWFFontDefinition_s* definition = MeasuringDefinition();
    return definition != nullptr ? definition->name : nullptr;
}

SWFFontRecord_s* CSWFFont::GetFontRecord() {
    return record_;
}

uint8_t CSWFFont::IsFontReference() {
    return kind_ == kDeviceFont || kind_ == kCharacter;
}

const SWFFontDefinition_s* CSWFFont::MeasuringDefinition() const {
    if (record_ == nullptr)
        return nullptr;
    if (kind_ == kDefinition)
        return reinterpret_cast<const SWFFontDefinition_s*>(record_);
    if (kind_ == kCharacter)
        return reinterpret_cast<const SWFFontCharacter_s*>(record_)->definition;
    return nullptr;
}

int CSWFFont::GetGlyphIndex(const SWFFontDefinition_s* record, int code) {
    if (record == nullptr || code < 0)
        return -1;
    // Narrow codes index one table directly for 0 to 255; wide codes pick a page by the high byte
    // and an entry by the low byte, so 0x0141 reads page 1, entry 0x41.
    if (!hasWideCodes(record)) {
        if (code >= static_cast<int>(kCodePages) || record->codes.narrow == nullptr)
            return -1;
        return record->codes.narrow[code];
    }
    if (code > 0xFFFF || record->codes.wide == nullptr)
        return -1;
    const uint16_t* page = record->codes.wide[code >> 8];
    return page != nullptr ? page[code & 0xFF] : -1;
}

unsigned CSWFFont::GetCodesWidth(const SWFFontDefinition_s* record, const uint16_t* codes,
                                 int count) {
    return count > 0 ? codesWidth(record, codes, static_cast<size_t>(count)) : 0;
}

double CSWFFont::GetTextWidthTwips(const char* s) {
    if (s == nullptr)
        return 0;
    // Each byte of the string is one code from 0 to 255; with a wide-code definition those bytes
    // are looked up in page 0.
    return codesWidth(MeasuringDefinition(), reinterpret_cast<const uint8_t*>(s), std::strlen(s));
}

float CSWFFont::GetTextWidth(const char* s) {
    // Twips to pixels: 480 twips give 24 pixels.
    return static_cast<float>(GetTextWidthTwips(s) / kTwipsPerPixel);
}

float CSWFFont::GetAscent() {
    const SWFFontDefinition_s* definition = MeasuringDefinition();
    return definition != nullptr ? definition->ascent / kTwipsPerPixel : 0;
}

float CSWFFont::GetDescent() {
    const SWFFontDefinition_s* definition = MeasuringDefinition();
    return definition != nullptr ? definition->descent / kTwipsPerPixel : 0;
}

float CSWFFont::GetLeading() {
    const SWFFontDefinition_s* definition = MeasuringDefinition();
    return definition != nullptr ? definition->leading / kTwipsPerPixel : 0;
}
