/*
 * Checks CSWFFont and its static measures over SWFFontDefinition_s records built by hand.
 * makeDefinition fills a definition in narrow form, with one 256-entry code table. It can also use
 * wide form: 256 pointers to 256-entry tables, indexed by the high and then the low byte of a
 * code. Tests create fonts from names or kinds, attach a definition through InitCharacter, and
 * read names, metrics and widths. Each test then frees its definition with FreeFontDefinition.
 */
#include "actionscript/swf_font.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

template <typename T> T* allocate(size_t count) {
    // calloc zeroes the memory, so glyph 0 keeps advance 0 and every code without an entry maps to
    // glyph 0.
    return static_cast<T*>(std::calloc(count, sizeof(T)));
}

// A definition of three glyphs: 0 (unused), 1 for 'A' and U+20AC, 2 for 'V'; advances 100 and
// 120 twips; the pair A V kerned twice, where the later entry counts.
SWFFontDefinition_s* makeDefinition(bool wide) {
    auto* definition = allocate<SWFFontDefinition_s>(1);
    definition->head.tagCode = tag_code::DefineFont2;
    definition->name = strdup("Face");
    definition->flags = wide ? kFontWideCodes : 0;
    definition->advances = allocate<uint16_t>(3);
    definition->advances[1] = 100;
    definition->advances[2] = 120;
    definition->ascent = 200;
    definition->descent = 50;
    definition->leading = 30;
    definition->kerningCount = 2;
    if (wide) {
        // Only the tables for high bytes 0x00 and 0x20 exist; the rest stay null, so a code such
        // as 0x4100 finds no table.
        definition->codes.wide = allocate<uint16_t*>(256);
        definition->codes.wide[0x00] = allocate<uint16_t>(256);
        definition->codes.wide[0x20] = allocate<uint16_t>(256);
        definition->codes.wide[0x00]['A'] = 1;
        definition->codes.wide[0x00]['V'] = 2;
        definition->codes.wide[0x20][0xAC] = 1;
        definition->kerning.wide = allocate<SWFWideKerning_s>(2);
        // Both entries kern glyphs 1 and 2, and the widths below use -30 from the later one.
        definition->kerning.wide[0] = {1, 2, -20};
        definition->kerning.wide[1] = {1, 2, -30};
    } else {
        definition->codes.narrow = allocate<uint16_t>(256);
        definition->codes.narrow['A'] = 1;
        definition->codes.narrow['V'] = 2;
        definition->kerning.narrow = allocate<SWFNarrowKerning_s>(2);
        definition->kerning.narrow[0] = {1, 2, -20};
        definition->kerning.narrow[1] = {1, 2, -30};
    }
    return definition;
}

} // namespace

TEST(FontHolder, NamesMakeDefinitionsOrDeviceFonts) {
    const struct {
        const char* name;
        uint8_t reference;
        bool hasRecord;
    } cases[] = {
        {"Arial", 1, true}, {"a.fdb", 0, false}, {"shapes.fdb", 0, false},
        {".fdb", 1, true},  {"a.FDB", 1, true},
    };
    // Names ending in lowercase ".fdb" after at least one character give no record. ".fdb" alone
    // and "a.FDB" do make one, and the tag code is 48 in every case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSWFFont font(5, c.name);
        EXPECT_EQ(font.GetTagCode(), 48) << c.name;
        EXPECT_EQ(font.IsFontReference(), c.reference) << c.name;
        EXPECT_EQ(font.GetFontRecord() != nullptr, c.hasRecord) << c.name;
        if (!c.hasRecord) {
            EXPECT_EQ(font.GetFontName(), nullptr);
            EXPECT_EQ(font.GetAscent(), 0.0f);
            EXPECT_EQ(font.GetTextWidth("AV"), 0.0f);
        }
    }
    std::string name = "Verdana";
    CSWFFont device(6, name.c_str());
    // Changing the caller's string afterwards shows that the font holds its own copy of the name.
    name[0] = 'X';
    EXPECT_STREQ(device.GetFontName(), "Verdana") << "the font keeps a copy";
    auto* record = reinterpret_cast<SWFDeviceFont_s*>(device.GetFontRecord());
    EXPECT_EQ(record->head.tagCode, 48u);
    EXPECT_EQ(record->characterId, 6);
}

TEST(FontHolder, KindsBuiltForAVersion) {
    for (uint8_t version : {5, 6}) {
        SCOPED_TRACE(testing::Message() << "version " << +version);
        CSWFFont font(1, "ignored", CSWFFont::kDefinition, version);
        auto* definition = reinterpret_cast<SWFFontDefinition_s*>(font.GetFontRecord());
        ASSERT_NE(definition, nullptr);
        // Flag 4 is set only for versions above 5.
        EXPECT_EQ(definition->flags, version > 5 ? 4u : 0u);
        EXPECT_EQ(font.GetFontName(), nullptr);
        EXPECT_EQ(font.IsFontReference(), 0);
    }
    CSWFFont device(1, "Sans", CSWFFont::kDeviceFont, 8);
    EXPECT_STREQ(device.GetFontName(), "Sans");
    // An unknown kind such as 7 leaves tag code 0 and no record, and CSWFFont(0) also reports tag
    // code 0.
    CSWFFont none(1, "Sans", 7, 8);
    EXPECT_EQ(none.GetTagCode(), 0);
    EXPECT_EQ(none.GetFontRecord(), nullptr);
    CSWFFont empty(0);
    EXPECT_EQ(empty.GetTagCode(), 0);
}

TEST(FontHolder, CharacterMeasuresWithItsDefinition) {
    SWFFontDefinition_s* definition = makeDefinition(true);
    // With 0x80 added to the definition, the character's flags become 0x84 above version 5 and
    // 0x80 up to version 5.
    definition->flags |= 0x80;
    for (uint8_t version : {5, 8}) {
        SCOPED_TRACE(testing::Message() << "version " << +version);
        CSWFFont font(1, "Device");
        auto* character =
            reinterpret_cast<SWFFontCharacter_s*>(font.InitCharacter(9, definition, version));
        ASSERT_NE(character, nullptr);
        EXPECT_EQ(character->characterId, 9u);
        EXPECT_EQ(character->definition, definition);
        EXPECT_EQ(character->flags, version > 5 ? 0x84u : 0x80u) << "no wide codes up to SWF 5";
        EXPECT_EQ(font.IsFontReference(), 1);
        EXPECT_STREQ(font.GetFontName(), "Face");
        // The metrics are the definition values divided by 20: ascent 200 gives 10, descent 50
        // gives 2.5 and leading 30 gives 1.5.
        EXPECT_FLOAT_EQ(font.GetAscent(), 10.0f);
        EXPECT_FLOAT_EQ(font.GetDescent(), 2.5f);
        EXPECT_FLOAT_EQ(font.GetLeading(), 1.5f);
    }
    FreeFontDefinition(definition); // a character does not own its definition
}

TEST(FontHolder, WidthsAddAdvancesAndTheLastKerningOfAPair) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(testing::Message() << "wide " << +wide);
        SWFFontDefinition_s* definition = makeDefinition(wide);
        const uint16_t text[] = {'A', 'V', 'A', 'x', 'A'};
        // A then V gives 100 + 120 - 30, using the later kerning entry. V then A has no entry, and
        // 'x' maps to glyph 0 with advance 0. Each remaining A adds 100, for a total of 390.
        EXPECT_EQ(CSWFFont::GetCodesWidth(definition, text, 5), 100u + 120 - 30 + 100 + 100);
        EXPECT_EQ(CSWFFont::GetCodesWidth(definition, text, 0), 0u);
        EXPECT_EQ(CSWFFont::GetGlyphIndex(definition, 'V'), 2);
        // U+20AC reaches glyph 1 only through the wide tables; the narrow table covers just 256
        // codes.
        EXPECT_EQ(CSWFFont::GetGlyphIndex(definition, 0x20AC), wide ? 1 : -1);
        EXPECT_EQ(CSWFFont::GetGlyphIndex(definition, 0x4100), -1) << "no table for 0x41xx";
        EXPECT_EQ(CSWFFont::GetGlyphIndex(definition, -1), -1);

        CSWFFont font(1, "Device");
        font.InitCharacter(2, definition, 8);
        // The same A V pair measures 190 twips. GetTextWidth reports it in units of 20 twips,
        // which gives 9.5.
        EXPECT_DOUBLE_EQ(font.GetTextWidthTwips("AV"), 190.0);
        EXPECT_FLOAT_EQ(font.GetTextWidth("AV"), 9.5f);
        FreeFontDefinition(definition);
    }
    // A null definition gives -1 here.
    EXPECT_EQ(CSWFFont::GetGlyphIndex(nullptr, 'A'), -1);
}
