// CSWFInput: search and replace in texts, trimming, and export name lookup.
#include "CSWFInput.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <strings.h>

namespace {

// The text as far as its length and its NUL allow: nothing past text + length is read.
std::string_view boundedText(const char* text, unsigned length) {
    // A null text reads as empty, and a NUL inside the first length bytes ends the text early, so
    // "ab\0cd" with length 5 gives "ab".
    if (!text)
        return {};
    const void* nul = std::memchr(text, 0, length);
    return {text, nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : length};
}

// Counts matches that do not overlap: each search resumes after the whole match, so "aa" in "aaaa"
// counts 2, not 3. An empty search counts none.
uint64_t occurrences(std::string_view text, std::string_view search) {
    if (search.empty())
        return 0;
    uint64_t count = 0;
    for (size_t at = text.find(search); at != std::string_view::npos;
         at = text.find(search, at + search.size()))
        ++count;
    return count;
}

std::string_view textOf(const char* s) {
    return s ? std::string_view(s) : std::string_view();
}

// Matches are counted only up to the NUL, but every byte up to length still counts. Example:
// "abcab" (length 5) with search "ab" and replace "xyz" gives 5 - 2*2 + 2*3 = 7. A null replace
// counts as empty.
uint64_t newTextLength(const char* text, unsigned length, const char* search, const char* replace) {
    const std::string_view searched = textOf(search);
    const uint64_t count = occurrences(boundedText(text, length), searched);
    if (count == 0)
        return length;
    const uint64_t removed = count * searched.size();
    const uint64_t added = count * textOf(replace).size();
    return uint64_t{length} - removed + added;
}

} // namespace

unsigned CSWFInput::GetTextFoundCount(char* text, char* search) {
    if (!text || !search)
        return 0;
    // Both strings are read up to their NUL, with no length bound, and the count is cut to 32
    // bits.
    return static_cast<unsigned>(occurrences(text, search));
}

unsigned CSWFInput::GetNewTextLength(char* text, unsigned length, char* search, char* replace) {
    const uint64_t newLength = newTextLength(text, length, search, replace);
    // Saturates rather than wrapping, so a result too large to hold still reads as too large.
    return newLength > UINT32_MAX ? UINT32_MAX : static_cast<unsigned>(newLength);
}

// Writes the replaced text into dst and returns the byte after the last one written, adding no
// terminator, so dst must hold GetNewTextLength bytes. Matches are found only before the first
// NUL, but the final copy takes every byte up to length. An empty search copies the text
// unchanged.
char* CSWFInput::ReplaceTextData(char* text, unsigned length, char* search, char* replace,
                                 char* dst) {
    if (!search || !dst || !text)
        return dst;
    const std::string_view searched = search;
    const std::string_view replacement = textOf(replace);
    const std::string_view scanned = boundedText(text, length);
    size_t copiedUpTo = 0;
    if (!searched.empty()) {
        for (size_t at = scanned.find(searched); at != std::string_view::npos;
             at = scanned.find(searched, at + searched.size())) {
            // Copies the unmatched run between the previous match and this one, then puts the
            // replacement in place of the match.
            std::memcpy(dst, text + copiedUpTo, at - copiedUpTo);
            dst += at - copiedUpTo;
            if (!replacement.empty())
                std::memcpy(dst, replacement.data(), replacement.size());
            dst += replacement.size();
            copiedUpTo = at + searched.size();
        }
    }
    std::memcpy(dst, text + copiedUpTo, length - copiedUpTo);
    return dst + (length - copiedUpTo);
}

uint8_t CSWFInput::GetNewText(char* text, unsigned length, char* search, char* replace, char** out,
                              unsigned* outLength) {
    *outLength = 0;
    *out = nullptr;
    if (!search)
        return 0;
    const uint64_t newLength = newTextLength(text, length, search, replace);
    // Refused so that the length fits in outLength.
    if (newLength >= UINT32_MAX)
        return 0;
    // An empty result succeeds with out left null and outLength 0, so a null out is not by itself
    // a failure.
    if (newLength == 0)
        return 1;
    // One byte more than the text, all zero, so the result ends in a NUL that ReplaceTextData does
    // not write.
    char* buffer = static_cast<char*>(std::calloc(newLength + 1, 1));
    if (!buffer)
        return 0;
    ReplaceTextData(text, length, search, replace, buffer);
    *out = buffer;
    *outLength = static_cast<unsigned>(newLength);
    return 1;
}

// The NUL counts as white space, which lets TrimRight start on the terminator.
uint8_t CSWFInput::IsWhiteSpace(char c) {
    return c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == ' ' ? 1 : 0;
}

// Walks back from s[length], the terminator included, clearing white space.
unsigned CSWFInput::TrimRight(char* s, unsigned length) {
    if (!s)
        return 0;
    unsigned cleared = 0;
    // Reads s[length], so s must hold at least length + 1 bytes, and every white-space byte from
    // there back is overwritten with NUL.
    for (int64_t i = length; i >= 0 && IsWhiteSpace(s[i]); --i) {
        s[i] = '\0';
        ++cleared;
    }
    return length - cleared;
}

// ExportAssets: u16 count, then per entry a u16 id and a NUL-terminated name.
uint8_t CSWFInput::IsEqualExportAssetsName(char* name) {
    if (!name)
        return 0;
    const size_t nameLength = std::strlen(name);
    // Entries are read in turn from the input cursor, so the cursor is left after the matching
    // entry, or after the last entry read.
    const uint16_t count = GetWord();
    for (uint16_t i = 0; i < count && !IsEnded(); ++i) {
        GetWord();
        unsigned length = 0;
        const char* entry = GetString(&length);
        // The lengths must be equal first, so a name that is only a prefix of an entry does not
        // match. The comparison ignores case.
        if (length == nameLength && strncasecmp(entry, name, length) == 0)
            return 1;
    }
    return 0;
}
