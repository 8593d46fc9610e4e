// CFlashParser: action tags and the first action record of each block.

#include "records/action_codes.h"
#include "records/parser_internal.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

using namespace parser;

// The first action record of an action block: its strings are what the document searches and
// replaces, and a GetURL "fscommand:SetHighQuality" sets the movie's quality.

namespace {

constexpr char kSetHighQuality[] = "fscommand:SetHighQuality";

bool isSetHighQuality(const char* url, unsigned length) {
    const unsigned expected = sizeof kSetHighQuality - 1;
    return length == expected && strncasecmp(url, kSetHighQuality, expected) == 0;
}

// The decimal value of a quality target such as "2", read within its own length.
uint8_t decimalValue(const char* text, unsigned length) {
    unsigned i = 0;
    while (i < length && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    unsigned value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
        value = (value * 10 + unsigned(text[i] - '0')) & 0xFFFF;
    return static_cast<uint8_t>(negative ? 0u - value : value);
}

void writeLE16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

uint16_t readLE16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

} // namespace

uint16_t CFlashParser::ParseActionRecord(tag_data_s* tag, unsigned* extraCategory, uint8_t* quality,
                                         char** text1, char** text2, char* search, char* replace) {
    return ParseFirstAction(tag, nullptr, extraCategory, quality, text1, text2, search, replace);
}

uint16_t CFlashParser::ParseActionRecord(tag_data_s* tag, uint8_t* start, unsigned length,
                                         unsigned* extraCategory, uint8_t* quality, char** text1,
                                         char** text2, char* search, char* replace) {
    SetInputBufferPtr(start, start ? start + length : nullptr);
    InitBits();
    return ParseFirstAction(tag, nullptr, extraCategory, quality, text1, text2, search, replace);
}

// sizeField, when given, is the CondActionSize of the button condition action that holds the
// action; a rebuilt action changes it by the same amount.
uint16_t CFlashParser::ParseFirstAction(tag_data_s* tag, uint8_t* sizeField,
                                        unsigned* extraCategory, uint8_t* quality, char** text1,
                                        char** text2, char* search, char* replace) {
    if (extraCategory)
        *extraCategory = 0;
    if (text1)
        *text1 = nullptr;
    if (text2)
        *text2 = nullptr;
    const uint8_t code = GetByte();
    if (code < action_code::FirstWithLength)
        return 1;
    uint8_t* lengthField = GetInputBufferCurPtr();
    const uint16_t actionLength = GetWord();
    if (actionLength == 0)
        return 1;

    uint8_t* stringsStart = GetInputBufferCurPtr();
    ActionString strings[2];
    int stringCount = 0;
    auto readString = [this, &strings, &stringCount]() {
        ActionString& s = strings[stringCount++];
        s.text = GetString(&s.length);
        uint8_t* after = GetInputBufferCurPtr();
        s.terminated = after > reinterpret_cast<uint8_t*>(s.text) + s.length;
    };
    switch (code) {
    case action_code::GotoFrame:
        GetWord();
        return 1;
    case action_code::GetURL:
        readString();
        readString();
        if (text1)
            *text1 = strings[0].text;
        if (text2)
            *text2 = strings[1].text;
        if (strings[0].terminated && isSetHighQuality(strings[0].text, strings[0].length)) {
            if (quality)
                *quality = decimalValue(strings[1].text, strings[1].length);
            if (extraCategory)
                *extraCategory = tag_category::kHighQuality;
        }
        break;
    case action_code::GotoLabel:
        readString();
        if (text1)
            *text1 = strings[0].text;
        break;
    default:
        return 1;
    }
    if (!search || !tag)
        return 1;
    RebuildFirstAction(tag, sizeField, lengthField, actionLength, stringsStart, strings,
                       stringCount, search, replace);
    return 1;
}

// Rebuilds the input range as the record's converted body with every occurrence of search in
// the action's strings replaced. A result that a u16 length cannot describe, or strings that
// run to the end of the input unterminated, leave the record unchanged.
void CFlashParser::RebuildFirstAction(tag_data_s* tag, uint8_t* sizeField, uint8_t* lengthField,
                                      uint16_t actionLength, uint8_t* stringsStart,
                                      ActionString* strings, int stringCount, char* search,
                                      char* replace) {
    uint8_t* stringsEnd = GetInputBufferCurPtr();
    // The whole body is rebuilt when the action lies in it, so that a caller may lend just the
    // condition action of a button; otherwise the input range is.
    uint8_t* rangeStart = GetInputBufferStartPtr();
    uint8_t* rangeEnd = GetInputBufferEndPtr();
    if (tag->body && lengthField >= tag->body && stringsEnd <= tag->body + tag->length) {
        rangeStart = tag->body;
        rangeEnd = tag->body + tag->length;
    }
    unsigned newLengths[2] = {};
    int64_t newStringBytes = 0;
    for (int i = 0; i < stringCount; ++i) {
        if (!strings[i].terminated)
            return;
        newLengths[i] = GetNewTextLength(strings[i].text, strings[i].length, search, replace);
        newStringBytes += int64_t(newLengths[i]) + 1;
    }
    const int64_t delta = newStringBytes - (stringsEnd - stringsStart);
    const int64_t newActionLength = int64_t(actionLength) + delta;
    if (newActionLength < 0 || newActionLength > 0xFFFF)
        return;
    int64_t newSize = 0;
    if (sizeField) {
        // CondActionSize 0 marks the last condition action and stays.
        const uint16_t conditionSize = readLE16(sizeField);
        newSize = conditionSize == 0 ? 0 : int64_t(conditionSize) + delta;
        if (newSize < 0 || newSize > 0xFFFF)
            return;
    }
    const int64_t total = (rangeEnd - rangeStart) + delta;
    if (total <= 0) {
        TagTakeConvertedBody(tag, nullptr, 0);
        tag->flags |= kTagWriteConverted;
        return;
    }
    auto* rebuilt = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(total)));
    if (!rebuilt)
        return;
    uint8_t* out = rebuilt;
    const size_t prefix = static_cast<size_t>(lengthField - rangeStart);
    std::memcpy(out, rangeStart, prefix);
    out += prefix;
    writeLE16(out, static_cast<uint16_t>(newActionLength));
    out += 2;
    for (int i = 0; i < stringCount; ++i) {
        out = reinterpret_cast<uint8_t*>(ReplaceTextData(strings[i].text, strings[i].length, search,
                                                         replace, reinterpret_cast<char*>(out)));
        *out++ = 0;
    }
    std::memcpy(out, stringsEnd, static_cast<size_t>(rangeEnd - stringsEnd));
    if (sizeField)
        writeLE16(rebuilt + (sizeField - rangeStart), static_cast<uint16_t>(newSize));
    TagTakeConvertedBody(tag, rebuilt, static_cast<uint32_t>(total));
    tag->flags |= kTagWriteConverted;
}
