#pragma once

// CSWFFont: DefineFont2 records, their code tables and the .fdb font definition files.

#include "CSWFInput.h"
#include "records/tag_codes.h"

#include <cstdint>

// Font records of the authoring holders. Every record starts with the DefineFont2 tag code, so
// that a holder can hand out one pointer whatever its kind. A record and what it points to are
// malloc blocks.

// Bits of a font definition's flag byte, as DefineFont2 lays them out.
constexpr uint32_t kFontWideCodes = 0x04;
// The definition wants the character codes of the texts drawn with it, so that it can be made
// to carry just those glyphs.
constexpr uint32_t kFontCollectsCodes = 0x40;

struct SWFFontRecord_s {
    uint32_t tagCode;
};

// A font that the player takes from the device by name.
struct SWFDeviceFont_s {
    SWFFontRecord_s head;
    uint16_t characterId;
    uint32_t reserved;
    char* name; // owned copy
};

struct SWFNarrowKerning_s {
    uint8_t left; // glyph indices
    uint8_t right;
    int16_t adjustment; // twips
};

struct SWFWideKerning_s {
    uint16_t left;
    uint16_t right;
    int16_t adjustment;
};

// Glyphs and metrics of a font. The code table maps a character code to a glyph index: with
// wide codes, 256 second-level tables of 256 glyph indices, one per high byte (null for an
// unused high byte); without, one table for the codes 0 to 255. The advance table has an entry
// for every glyph index that the code table names. The definition owns all of its tables.
struct SWFFontDefinition_s {
    SWFFontRecord_s head;
    char* name; // null until set
    uint32_t flags;
    uint32_t reserved[4];
    uint16_t* advances; // twips; may be null
    uint32_t reserved2;
    union {
        uint16_t* narrow;
        uint16_t** wide;
    } codes;
    int16_t ascent; // twips
    int16_t descent;
    int16_t leading;
    uint16_t kerningCount;
    union {
        SWFNarrowKerning_s* narrow;
        SWFWideKerning_s* wide;
    } kerning;
};

// A character that draws with a definition held elsewhere.
struct SWFFontCharacter_s {
    SWFFontRecord_s head;
    uint32_t characterId;
    SWFFontDefinition_s* definition; // not owned
    uint32_t flags;                  // the definition's flag byte, for the target version
    uint32_t reserved[4];
};

// Releases a definition with every table it holds.
void FreeFontDefinition(SWFFontDefinition_s* definition);

// The material of one font while a movie is authored: a device font named by the player, a
// font definition, or a font character drawing with a definition of another holder.
class CSWFFont : public CSWFInput {
public:
    enum Kind : uint8_t { kNone = 0, kDeviceFont = 1, kDefinition = 2, kCharacter = 3 };

    explicit CSWFFont(int unused);
    // A name that ends in ".fdb" names a font definition file, which is not read: the font is
    // a definition without a record. Any other name is a device font.
    CSWFFont(uint16_t characterId, const char* name);
    // A definition is built empty for the target SWF version, a device font with the name.
    CSWFFont(uint16_t characterId, const char* name, uint8_t kind, uint8_t version);
    CSWFFont(const CSWFFont&) = delete;
    CSWFFont& operator=(const CSWFFont&) = delete;
    ~CSWFFont() override;

    SWFFontRecord_s* InitCharacter(uint16_t id, SWFFontDefinition_s* definition, uint8_t version);

    uint16_t GetTagCode();
    const char* GetFontName();
    SWFFontRecord_s* GetFontRecord();
    uint8_t IsFontReference();

    // The glyph of a code, or -1 when the code table has none.
    static int GetGlyphIndex(const SWFFontDefinition_s* record, int code);
    // Advances and kerning of a code sequence, twips; codes without a glyph add nothing.
    static unsigned GetCodesWidth(const SWFFontDefinition_s* record, const uint16_t* codes,
                                  int count);

    // Width and metrics through the definition that the font draws with (its own, or the one
    // that a font character refers to); 0 without one.
    double GetTextWidthTwips(const char* s);
    float GetTextWidth(const char* s);
    float GetAscent();
    float GetDescent();
    float GetLeading();

private:
    void MakeDeviceFont(const char* name);
    void MakeDefinition();
    void ReleaseRecord();
    const SWFFontDefinition_s* MeasuringDefinition() const;

    SWFFontRecord_s* record_ = nullptr;
    uint8_t kind_ = kNone;
    uint8_t version_ = 0;
    uint16_t characterId_ = 0;
};
