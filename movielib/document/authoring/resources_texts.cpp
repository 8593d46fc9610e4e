// Texts of a movie: the initial text of text fields, its replacement, and find and replace
// across text fields, action blocks, button actions, export names and symbol classes.

#include "CHalvane.h"

#include "CFlashParser.h"
#include "document/export_records.h"
#include "records/tag_codes.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kReplaceInTexts = 0x1000;
constexpr uint32_t kReplaceInButtons = 0x2000;
constexpr uint32_t kReplaceInExportNames = 0x4000;
constexpr uint32_t kReplaceInSymbolClasses = 0x8000;
constexpr uint32_t kReplaceInActions = 0x10000;
constexpr int kKeepFont = -1;

void readBody(CFlashParser& reader, unsigned char* body, unsigned int length) {
    reader.SetInputBufferPtr(body, body ? body + length : nullptr);
    reader.InitBits();
}

// The initial text of the DefineEditText body, in place, and its length before the NUL.
char* initialTextOf(CHalvane* document, unsigned char* body, unsigned int length,
                    unsigned* textLength) {
    if (!body || length == 0)
        return nullptr;
    CFlashParser reader(document);
    readBody(reader, body, length);
    char* text = nullptr;
    reader.ParseDefineTextField(nullptr, nullptr, &text, textLength, 0);
    return text;
}

// The initial text of each DefineEditText with its first occurrence of find replaced, put in as
// the record's converted body with the field's font kept; the number of fields changed.
unsigned int replaceInTextFields(CHalvane& document, CFlashParser& editor, char* find,
                                 char* replacement) {
    unsigned int changed = 0;
    const size_t findLength = std::strlen(find);
    for (tag_data_s* field : *document.GetTextTagsPtr()) {
        if (!field)
            continue;
        readBody(editor, field->body, field->length);
        char* text = nullptr;
        unsigned textLength = 0;
        editor.ParseTextTag(field, nullptr, &text, &textLength, 0);
        if (!text)
            continue;
        const std::string old(text, textLength);
        const size_t at = old.find(find, 0, findLength);
        if (at == std::string::npos)
            continue;
        std::string newText = old.substr(0, at) + replacement + old.substr(at + findLength);
        // A font option below 0 keeps the field's font, its class and its height.
        readBody(editor, field->body, field->length);
        if (editor.ReplaceTextField(field, newText.data(), 0, kKeepFont, nullptr, nullptr))
            ++changed;
    }
    return changed;
}

// Every name of the map that holds find gets every occurrence replaced, unless another
// character holds the new name already; the number of names that held find.
unsigned int replaceInSymbolNames(CHalvane& document, CSWFInput& texts,
                                  CHalvane::SymbolNameMap* names, char* find, char* replacement) {
    unsigned int found = 0;
    for (auto& [id, name] : *names) {
        if (!name || !std::strstr(name, find))
            continue;
        ++found;
        char* newName = nullptr;
        unsigned newLength = 0;
        texts.GetNewText(name, static_cast<unsigned>(std::strlen(name)), find, replacement,
                         &newName, &newLength);
        if (!newName)
            continue;
        tag_data_s* holder = document.FindTag(id);
        if (holder && !document.IsExistExportSymbolName(names, newName, id))
            document.ReplaceExportSymbolName(names, holder, newName);
        std::free(newName);
    }
    return found;
}

} // namespace

// A caller's buffer has no zero byte past its end, as a record's body has: a text that runs to
// the end of the buffer is no C string and is not given.
char* CHalvane::GetTextFieldsText(unsigned char* body, unsigned int length) {
    unsigned textLength = 0;
    char* text = initialTextOf(this, body, length, &textLength);
    const auto* start = reinterpret_cast<unsigned char*>(text);
    const bool inBody = start >= body && start < body + length;
    return inBody && textLength >= static_cast<unsigned>(body + length - start) ? nullptr : text;
}

char* CHalvane::GetTextFieldsText(tag_data_s* text) {
    return text ? initialTextOf(this, text->body, text->length, nullptr) : nullptr;
}

char* CHalvane::GetTextFieldsNewText(tag_data_s* text) {
    return text ? GetTextFieldsText(text->convertedBody, text->convertedLength) : nullptr;
}

unsigned char CHalvane::ReplaceTextW(tag_data_s* text, char* newText, unsigned char inPlace,
                                     int fontOption, tagRGBA* colour, _VyRect* bounds) {
    if (!text)
        return 0;
    CFlashParser editor(this);
    readBody(editor, text->body, text->length);
    return editor.ReplaceTextField(text, newText, inPlace, fontOption, colour, bounds);
}

tag_data_s* CHalvane::ReplaceTextW(unsigned short id, char* newText, unsigned char inPlace,
                                   int fontOption, tagRGBA* colour, _VyRect* bounds) {
    tag_data_s* text = GetTextTag(id);
    return ReplaceTextW(text, newText, inPlace, fontOption, colour, bounds) ? text : nullptr;
}

unsigned short CHalvane::AddText(char*, const char*, int, tagRGBA*, _VyRect, unsigned short) {
    return 0;
}

// Only the first occurrence in a text field is replaced; the strings of actions and the names
// have every occurrence replaced. A text of no bytes is found nowhere.
unsigned int CHalvane::ReplaceTexts(char* find, char* replacement, unsigned int categories) {
    if (!find || !*find)
        return 0;
    char empty[] = "";
    if (!replacement)
        replacement = empty;
    CFlashParser editor(this);
    unsigned int count = 0;
    if (categories & kReplaceInTexts)
        count += replaceInTextFields(*this, editor, find, replacement);
    if (categories & kReplaceInActions) {
        for (tag_data_s* action : *actionTags) {
            unsigned int size = 0;
            unsigned char* data = GetImageData(action, &size);
            if (data)
                editor.ParseActionRecord(action, data, size, nullptr, nullptr, nullptr, nullptr,
                                         find, replacement);
            ++count;
        }
    }
    if (categories & kReplaceInButtons) {
        for (tag_data_s* button : *buttonTags) {
            // Only a DefineButton2 with condition actions holds them after its sub-header.
            unsigned int size = 0;
            unsigned char* data = GetImageData(button, &size);
            if (data && button->code == tag_code::DefineButton2 && button->subHeaderSize > 0)
                editor.ParseButtonCondAction(button, data, size, nullptr, nullptr, nullptr, nullptr,
                                             find, replacement);
            ++count;
        }
    }
    // Every name renamed reaches the loaded name records in one walk of the tag list.
    export_records::ChangeScope nameRecords(*this, reservedMap);
    if (categories & kReplaceInExportNames)
        count += replaceInSymbolNames(*this, editor, exportAssets, find, replacement);
    if (categories & kReplaceInSymbolClasses)
        count += replaceInSymbolNames(*this, editor, symbolClasses, find, replacement);
    nameRecords.Apply();
    return count;
}
