// CSWFTextField: the field's initial text, in UTF-8 from SWF 6 and in the code page before.

#include "CxUTF8.h"
#include "swf_text_field.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// SWF versions up to this one receive the text unchanged through AddText; any later version has it
// converted to UTF-8 first.
constexpr int kLastSwfVersionWithoutUnicode = 5;

} // namespace

int CSWFTextField::AddText(const char* s) {
    return AppendText(s);
}

int CSWFTextField::AddTextUTF8(const char* s) {
    return AppendText(s);
}

// Grows initialText with realloc to hold the old text, s and its NUL, then adds the newlines in s
// to lineCount and recomputes the bounds. It returns the byte count appended, capped at INT_MAX,
// so null, a failed allocation and an empty string all return 0. On failure initialText and
// textLength_ stay as they were. For example, "ab\nc" appended to "x" gives textLength_ 5 and one
// more line.
int CSWFTextField::AppendText(const char* s) {
    if (s == nullptr)
        return 0;
    const size_t length = std::strlen(s);
    auto* text = static_cast<char*>(std::realloc(record_->initialText, textLength_ + length + 1));
    if (text == nullptr)
        return 0;
    std::memcpy(text + textLength_, s, length + 1);
    record_->initialText = text;
    textLength_ += length;
    record_->lineCount += static_cast<uint32_t>(std::count(s, s + length, '\n'));
    RecomputeBounds();
    return static_cast<int>(std::min<size_t>(length, INT_MAX));
}

int CSWFTextField::SetTextForVersion(const char* s, int version) {
    if (version <= kLastSwfVersionWithoutUnicode)
        return AddText(s);
    char* utf8 = nullptr;
    // A zero result means the conversion failed, and nothing is added.
    if (CxUTF8::ConvertMultibyteToUTF8(s, 0, &utf8, nullptr) == 0)
        return 0;
    // The count it returns is ignored, so an empty converted string still gives 1.
    AddTextUTF8(utf8);
    if (CollectsCodes())
        AppendCodesOfUtf8(utf8);
    std::free(utf8);
    return 1;
}

int CSWFTextField::SetTextUnicode(const char16_t* s, int count) {
    char* utf8 = nullptr;
    // A null return means the conversion failed, and the field keeps its text.
    if (CxUTF8::ConvertWideCharToUTF8(s, count, &utf8, nullptr) == nullptr)
        return 0;
    AddTextUTF8(utf8);
    // The codes come straight from the char16_t input rather than from the UTF-8, and a null or
    // non-positive count collects none.
    if (CollectsCodes() && s != nullptr && count > 0)
        AppendCodes(s, static_cast<size_t>(count));
    std::free(utf8);
    return 1;
}

int CSWFTextField::SetTextUTF8(const char* s) {
    // An empty string appends nothing, so it returns 0 here and collects no codes.
    if (AddTextUTF8(s) == 0)
        return 0;
    if (CollectsCodes())
        AppendCodesOfUtf8(s);
    return 1;
}

// A field that draws with the outlines of an attached definition tells the definition which
// characters it shows, when the definition asks for them.
bool CSWFTextField::CollectsCodes() const {
    // The definition pointer is tested before its flags are read.
    return (record_->flags & kTextFieldUseOutlines) != 0 &&
           record_->fontSourceKind == kFontSourceDefinition && record_->fontDefinition != nullptr &&
           (record_->fontDefinition->flags & kFontCollectsCodes) != 0;
}

// Appends to the list without removing duplicates. A zero count, a total past the uint32_t range
// or a failed realloc returns with the list unchanged.
void CSWFTextField::AppendCodes(const char16_t* codes, size_t count) {
    const size_t total = static_cast<size_t>(record_->codeCount) + count;
    if (count == 0 || total > UINT32_MAX)
        return;
    auto* list = static_cast<uint16_t*>(std::realloc(record_->codes, total * sizeof(uint16_t)));
    if (list == nullptr)
        return;
    std::copy(codes, codes + count, list + record_->codeCount);
    record_->codes = list;
    record_->codeCount = static_cast<uint32_t>(total);
}

// Every character up to the end of the text or the first sequence cut short.
void CSWFTextField::AppendCodesOfUtf8(const char* text) {
    // The codes are gathered first so that the list grows by one realloc.
    std::vector<char16_t> codes;
    const char* at = text;
    while (true) {
        const char* before = at;
        const unsigned short code = CxUTF8::GetChar(&at);
        // A call that leaves the cursor where it was ends the loop; every code it does read is
        // kept.
        if (at == before)
            break;
        codes.push_back(static_cast<char16_t>(code));
    }
    AppendCodes(codes.data(), codes.size());
}
