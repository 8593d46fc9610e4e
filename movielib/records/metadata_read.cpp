// CFlashParser: the Metadata title and the FileAttributes flags, read.

#include "records/parser_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace parser;

namespace {

// The literals are searched for as raw bytes, so case and spacing must match exactly and
// attributes inside a tag stop a match.
constexpr char kTitleOpen[] = "<dc:title>";
constexpr char kTitleClose[] = "</dc:title>";
constexpr char kDescriptionOpen[] = "<dc:description>";
constexpr char kDescriptionClose[] = "</dc:description>";
constexpr char kAnyClose[] = "</";

// The first occurrence of a literal within [from, end), or end.
template <size_t N> const char* find(const char* from, const char* end, const char (&text)[N]) {
    // N - 1 leaves out the literal's NUL, so only the tag's own characters are matched; a miss
    // returns end, which every caller tests against.
    return std::search(from, end, text, text + N - 1);
}

template <size_t N> constexpr size_t textLength(const char (&)[N]) {
    return N - 1;
}

// Bit masks tested against the 32-bit word that ParseFileAttributes reads.
enum FileAttributeFlag : uint32_t {
    kUseNetwork = 0x01,
    kActionScript3 = 0x08,
    kHasMetadata = 0x10,
    kUseGpu = 0x20,
    kUseDirectBlit = 0x40,
};

// A null out pointer skips the store, so callers ask only for the flags they need; a set bit
// stores 1, never the mask value.
void storeFlag(uint8_t* out, uint32_t flags, uint32_t bit) {
    if (out)
        *out = (flags & bit) ? 1 : 0;
}

} // namespace

// The Metadata XML is searched within the body only; its text need not end with a NUL.
uint8_t CFlashParser::ParseMetaData(tag_data_s* tag, char** title, unsigned* titleLength,
                                    char** description, unsigned* descriptionLength) {
    char* start = reinterpret_cast<char*>(GetInputBufferCurPtr());
    char* end = reinterpret_cast<char*>(GetInputBufferEndPtr());
    // An empty or unset input range returns 0, and no output is written.
    if (!start || !end || end <= start)
        return 0;

    const char* titleOpen = find(start, end, kTitleOpen);
    if (titleOpen != end) {
        // Rebuilt from the mutable start, so the title pointer handed out points into the body
        // itself, just past the opening tag.
        char* titleStart = start + (titleOpen - start) + textLength(kTitleOpen);
        const char* titleEnd = find(titleStart, end, kTitleClose);
        // Without a closing tag, titleEnd is end, so the title runs to the end of the body; the
        // text is not NUL-terminated in place.
        const unsigned length = static_cast<unsigned>(titleEnd - titleStart);
        if (title)
            *title = titleStart;
        if (titleLength)
            *titleLength = length;
        // The tag gets a NUL-terminated heap copy through TagTakeName. An empty title or a failed
        // allocation leaves the tag's name alone. Example: "<dc:title>Intro</dc:title>" gives
        // length 5 and a 6-byte copy.
        if (length > 0 && tag) {
            auto* copy = static_cast<char*>(std::malloc(length + 1));
            if (copy) {
                std::memcpy(copy, titleStart, length);
                copy[length] = 0;
                TagTakeName(tag, copy, length);
            }
        }
    }

    // The description is searched from the start of the body, not after the title. If it is
    // missing, 0 is returned even when a title was found.
    const char* descriptionOpen = find(start, end, kDescriptionOpen);
    if (descriptionOpen == end || !description)
        return 0;
    char* descriptionStart = start + (descriptionOpen - start) + textLength(kDescriptionOpen);
    const bool closed = find(descriptionStart, end, kDescriptionClose) != end;
    // With a closing description tag present, the text runs to the first "</" after the opening
    // tag; with none, it runs to the end of the body.
    const char* descriptionEnd = closed ? find(descriptionStart, end, kAnyClose) : end;
    *description = descriptionStart;
    if (descriptionLength)
        *descriptionLength = static_cast<unsigned>(descriptionEnd - descriptionStart);
    return 1;
}

uint8_t CFlashParser::ParseFileAttributes(tag_data_s*, uint8_t* useNetwork, uint8_t* hasMetadata,
                                          uint8_t* actionScript3, uint8_t* useGpu,
                                          uint8_t* useDirectBlit) {
    // The return value is the word's low byte, which holds all five flags tested here.
    const uint32_t flags = GetDWord();
    storeFlag(useNetwork, flags, kUseNetwork);
    storeFlag(hasMetadata, flags, kHasMetadata);
    storeFlag(actionScript3, flags, kActionScript3);
    storeFlag(useGpu, flags, kUseGpu);
    storeFlag(useDirectBlit, flags, kUseDirectBlit);
    return static_cast<uint8_t>(flags);
}
