// CSWFTextField: a DefineEditText record with its defaults and layout.

#include "swf_text_field.h"
#include "records/tag_codes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The defaults of a new field: it has a font, a text colour and layout, and is read-only,
// multiline and not selectable.
constexpr uint16_t kDefaultFlags = kTextFieldHasFont | kTextFieldHasTextColor | kTextFieldReadOnly |
                                   kTextFieldMultiline | kTextFieldNoSelect | kTextFieldHasLayout;
constexpr uint16_t kDefaultFontHeight = 240;
constexpr uint32_t kDefaultInset = 40;
constexpr uint16_t kDefaultLeading = 40;

// A RECT holds each coordinate in at most 31 signed bits.
constexpr int64_t kRectLimit = (int64_t{1} << 30) - 1;

int32_t rectCoordinate(int64_t twips) {
    // Keeps a bounds coordinate within plus or minus 2^30 - 1 whatever the inset and size.
    return static_cast<int32_t>(std::clamp(twips, -kRectLimit, kRectLimit));
}

template <typename Field> Field toField(double value) {
    if (std::isnan(value))
        return 0;
    const double low = static_cast<double>(std::numeric_limits<Field>::min());
    const double high = static_cast<double>(std::numeric_limits<Field>::max());
    return static_cast<Field>(std::trunc(std::clamp(value, low, high)));
}

void setFlag(uint16_t& flags, uint16_t flag, bool set) {
    flags = static_cast<uint16_t>(set ? flags | flag : flags & ~flag);
}

} // namespace

CSWFTextField::CSWFTextField(uint16_t characterId, uint16_t fontId) {
    InitRecord(characterId, fontId, kDefaultFontHeight);
}

CSWFTextField::~CSWFTextField() {
    ReleaseRecord();
}

void CSWFTextField::InitRecord(uint16_t characterId, uint16_t fontId, uint16_t fontHeight) {
    // Value initialization leaves every field not set below at zero or null, so width and height
    // start at 0 and follow the text and lines.
    record_ = new SWFEditTextRecord_s{};
    record_->characterId = characterId;
    record_->tagCode = tag_code::DefineEditText;
    record_->flags = kDefaultFlags;
    record_->fontId = fontId;
    record_->fontHeight = fontHeight;
    record_->lineCount = 1;
    record_->inset = kDefaultInset;
    record_->textColor = tagRGBA{0, 0, 0, 255};
    record_->leading = kDefaultLeading;
    textLength_ = 0;
}

void CSWFTextField::ReleaseRecord() {
    if (record_ == nullptr)
        return;
    std::free(record_->variableName);
    std::free(record_->initialText);
    std::free(record_->codes);
    delete record_;
    record_ = nullptr;
}

template <typename Field> Field CSWFTextField::Twips(float px) const {
    // Pixels to twips: 12.5 px gives 250, clamped to the field type.
    return toField<Field>(static_cast<double>(px) * twipsFactor_);
}

// The field's box grows around its text: as wide as the font height per byte of text and as
// high as its lines, unless a size is set, with the inset on every side.
void CSWFTextField::RecomputeBounds() {
    const int64_t inset = record_->inset;
    const int64_t fontHeight = record_->fontHeight;
    // Capping the text length keeps fontHeight * textLength (at most 65535 * 2^30) within 64 bits.
    const int64_t textLength = std::min<int64_t>(static_cast<int64_t>(textLength_), kRectLimit);
    const int64_t lines = record_->lineCount;
    // For example inset 40, font height 240, five bytes and one line give bounds -40, -40, 1240,
    // 280.
    const int64_t width = record_->width != 0 ? record_->width : fontHeight * textLength;
    const int64_t height = record_->height != 0
                               ? record_->height
                               : lines * fontHeight + (lines - 1) * record_->leading;
    record_->bounds.xmin = rectCoordinate(-inset);
    record_->bounds.ymin = rectCoordinate(-inset);
    record_->bounds.xmax = rectCoordinate(inset + width);
    record_->bounds.ymax = rectCoordinate(inset + height);
}

void CSWFTextField::SetFont(uint16_t id, bool use) {
    record_->fontId = id;
    setFlag(record_->flags, kTextFieldHasFont, use);
}

void CSWFTextField::SetFontRecord(SWFFontDefinition_s* definition) {
    record_->fontSourceKind = kFontSourceDefinition;
    record_->fontDefinition = definition;
}

void CSWFTextField::SetFontHeight(float px) {
    record_->fontHeight = Twips<uint16_t>(px);
    RecomputeBounds();
}

void CSWFTextField::SetSize(float widthTwips, float heightTwips) {
    // These values are twips already and are not scaled; a zero, negative or NaN value makes that
    // dimension follow the text again.
    record_->width = toField<uint32_t>(widthTwips);
    record_->height = toField<uint32_t>(heightTwips);
    RecomputeBounds();
}

void CSWFTextField::SetTextColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a, bool use) {
    record_->textColor = tagRGBA{r, g, b, a};
    setFlag(record_->flags, kTextFieldHasTextColor, use);
}

void CSWFTextField::SetMaxLength(int length) {
    // A length of zero or less stores 0 and clears the max-length flag.
    record_->maxLength = length > 0 ? static_cast<uint32_t>(length) : 0;
    setFlag(record_->flags, kTextFieldHasMaxLength, length > 0);
}

void CSWFTextField::SetAlign(uint8_t align) {
    record_->align = align;
}

void CSWFTextField::SetLeftMargin(float px) {
    // Margins and indent do not enter the bounds, so these setters do not recompute them.
    record_->leftMargin = Twips<uint16_t>(px);
}

void CSWFTextField::SetRightMargin(float px) {
    record_->rightMargin = Twips<uint16_t>(px);
}

void CSWFTextField::SetIndent(float px) {
    record_->indent = Twips<uint16_t>(px);
}

void CSWFTextField::SetLeading(float px) {
    record_->leading = Twips<uint16_t>(px);
    RecomputeBounds();
}

void CSWFTextField::SetInset(float px) {
    record_->inset = Twips<uint32_t>(px);
    RecomputeBounds();
}

void CSWFTextField::SetVariableName(const char* name) {
    // The old name is freed first; a null name leaves none.
    std::free(record_->variableName);
    record_->variableName = name != nullptr ? strdup(name) : nullptr;
}
