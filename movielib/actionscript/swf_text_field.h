#pragma once

// CSWFTextField: a DefineEditText record with its defaults and layout.

#include "CSWFInput.h"
#include "SWFTextRecords.h"
#include "records/tag_codes.h"
#include "swf_font.h"

#include <cstddef>
#include <cstdint>

// The font source kind of a field that draws with an attached font definition.
constexpr uint32_t kFontSourceDefinition = 3;

// What a DefineEditText tag is made of while a text field is authored; lengths, sizes and
// margins in twips.
struct SWFEditTextRecord_s {
    uint16_t characterId;
    uint16_t tagCode;
    uint16_t flags;          // the DefineEditText flag bytes, the first in the low 8 bits
    uint32_t fontSourceKind; // 3 once a font definition is attached
    SWFFontDefinition_s* fontDefinition; // not owned
    uint16_t fontId;
    uint16_t fontHeight;
    _VyRect bounds;
    uint32_t lineCount;
    uint32_t width;  // 0: from the text
    uint32_t height; // 0: from the lines
    uint32_t inset;
    tagRGBA textColor;
    uint8_t align;
    uint16_t leftMargin;
    uint16_t rightMargin;
    uint16_t indent;
    uint16_t leading;
    uint32_t maxLength;
    char* variableName; // owned
    char* initialText;  // owned
    uint16_t* codes;    // owned: the codes of the text, for a font that collects them
    uint32_t codeCount;
};

// The material of one edit-text field while a movie is authored. Pixel values become twips
// (x 20), truncated toward zero and held within the range of the field they set.
class CSWFTextField : public CSWFInput {
public:
    CSWFTextField(uint16_t characterId, uint16_t fontId);
    CSWFTextField(const CSWFTextField&) = delete;
    CSWFTextField& operator=(const CSWFTextField&) = delete;
    ~CSWFTextField() override;

    void SetFont(uint16_t id, bool use);
    void SetFontRecord(SWFFontDefinition_s* definition);
    void SetFontHeight(float px);
    void SetSize(float widthTwips, float heightTwips);
    void SetTextColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a, bool use);
    void SetMaxLength(int length);
    void SetAlign(uint8_t align);
    void SetLeftMargin(float px);
    void SetRightMargin(float px);
    void SetIndent(float px);
    void SetLeading(float px);
    void SetInset(float px);
    void SetVariableName(const char* name);

    // Each adds to the initial text; the result is the byte length added.
    int AddText(const char* s);
    int AddTextUTF8(const char* s);

    // Text in the user's locale, stored as UTF-8 above SWF 5; 0 when it cannot be converted.
    int SetTextForVersion(const char* s, int version);
    int SetTextUnicode(const char16_t* s, int count);
    int SetTextUTF8(const char* s);

    // Writes the DefineEditText body into the current output, after emptying the own output,
    // so that GetBuffer and GetBufferSize then give the body. The argument is not read.
    int WriteTag(uint32_t reserved);

    // The record itself, for what no setter reaches (the UseOutlines flag, for one).
    SWFEditTextRecord_s* GetRecord() { return record_; }

private:
    void InitRecord(uint16_t characterId, uint16_t fontId, uint16_t fontHeight);
    void ReleaseRecord();
    void RecomputeBounds();
    bool CollectsCodes() const;
    int AppendText(const char* s);
    void AppendCodes(const char16_t* codes, size_t count);
    void AppendCodesOfUtf8(const char* text);
    template <typename Field> Field Twips(float px) const;

    double twipsFactor_ = 20.0;
    SWFEditTextRecord_s* record_ = nullptr;
    size_t textLength_ = 0;
};
