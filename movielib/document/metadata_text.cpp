// The Metadata text: writing a content description as RDF, and the version, time and module
// texts that its reader takes apart.

#include "document/metadata_text.h"

#include "CHalvane.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace halvane::metadata {

namespace {

// Opens the RDF description with its Dublin Core namespace and leaves a dc:title element open;
// MetaDataText writes the application name into it, closes it and opens dc:description, which
// kRdfTail closes.
constexpr const char* kRdfHead =
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>";
constexpr const char* kRdfTail = "</dc:description></rdf:Description></rdf:RDF>";

// A null pointer and an empty string both count as absent, so neither gets a section marker.
bool hasText(const char* text) {
    return text && *text;
}

// The marker is written only with its field, so an absent field leaves no empty section heading
// for the reader to find.
void appendSection(std::string& out, const char* marker, const char* field) {
    if (!hasText(field))
        return;
    out += marker;
    AppendXmlEscaped(out, field);
}

// Every format passes three ints; a caller that needs only two passes 0 for the third. The 64-byte
// buffer holds three formatted ints with room to spare.
void appendFormatted(std::string& out, const char* format, int a, int b, int c) {
    char piece[64];
    std::snprintf(piece, sizeof piece, format, a, b, c);
    out += piece;
}

struct XmlReference {
    const char* text;
    char character;
};

// The decoder knows five references, two more than AppendXmlEscaped ever writes.
constexpr XmlReference kReferences[] = {
    {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''},
};

} // namespace

// Only &, < and > are replaced, since the text goes into element content; quotes are copied as
// they are. For example, "a<b" becomes "a&lt;b". The text must not be null.
void AppendXmlEscaped(std::string& out, const char* text) {
    for (const char* c = text; *c; ++c) {
        switch (*c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += *c;
        }
    }
}

// Decodes in place: each reference of four to six characters becomes one character, so the write
// position never passes the read position. An '&' that starts no known reference is copied
// unchanged, so "&#xA;" survives. "x&amp;y" becomes "x&y" and 3 is returned.
size_t XmlUnescapeInPlace(char* text) {
    char* out = text;
    for (const char* in = text; *in;) {
        const XmlReference* found = nullptr;
        // No reference is a prefix of another, so at most one can match at any position.
        if (*in == '&')
            for (const XmlReference& reference : kReferences)
                if (std::strncmp(in, reference.text, std::strlen(reference.text)) == 0)
                    found = &reference;
        if (found) {
            *out++ = found->character;
            in += std::strlen(found->text);
        } else {
            *out++ = *in++;
        }
    }
    *out = '\0';
    return static_cast<size_t>(out - text);
}

// The application name is written twice, as the title and in the [application] section. The
// version and release time follow whatever section came last, and the [modules] heading is written
// even when there are no modules.
std::string MetaDataText(const char* project, const char* author, const char* model,
                         const char* applicationName, const lib_version_s* version,
                         const tm* releaseTime, const std::vector<module_info_s*>* modules) {
    std::string out = kRdfHead;
    if (hasText(applicationName))
        AppendXmlEscaped(out, applicationName);
    out += "</dc:title><dc:description>";
    appendSection(out, "[project]\n", project);
    appendSection(out, "\n[author]\n", author);
    appendSection(out, "\n[model]\n", model);
    appendSection(out, "\n[application]\n", applicationName);
    // A version whose three parts are all zero counts as no version.
    if (version && (version->major || version->minor || version->build))
        appendFormatted(out, " : %d.%d.%d", version->major, version->minor, version->build);
    if (releaseTime) {
        // The month is written as tm_mon with no adjustment, and ParseTimeText stores it back into
        // tm_mon the same way, so the value round-trips. Adding 1900 undoes the reader's
        // subtraction.
        appendFormatted(out, " @%04d%02d%02d", releaseTime->tm_year + 1900, releaseTime->tm_mon,
                        releaseTime->tm_mday);
        // Seconds are not written. The time therefore reads "YYYYMMDD-HHMM": ParseTimeText finds
        // 13 characters, reads hour at offset 9 and minute at 11, and leaves the seconds at 0
        // because 15 characters are needed for them.
        appendFormatted(out, "-%02d%02d", releaseTime->tm_hour, releaseTime->tm_min, 0);
    }
    // Each module goes on its own line as "name : a.b.c", the form that ParseAllModulesVersion
    // splits at the colon.
    out += "\n[modules]";
    if (modules)
        for (const module_info_s* module : *modules) {
            out += '\n';
            // A null name is written as empty. Reading " : 1.2.3" back gives an empty name, which
            // trimmedCopy rejects, so that module is skipped.
            AppendXmlEscaped(out, module->name ? module->name : "");
            appendFormatted(out, " : %d.%d.%d", module->version.major, module->version.minor,
                            module->version.build);
        }
    out += kRdfTail;
    return out;
}

// readNumber also skips '\v' and '\f'; the other helpers skip only these four characters.
bool IsMetaWhiteSpace(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// Walks back from length, turning trailing white space and NULs into NULs, and stops at the first
// other character. "ab \n" with length 4 becomes "ab".
void TrimRight(char* text, size_t length) {
    while (length && (IsMetaWhiteSpace(text[length - 1]) || text[length - 1] == '\0'))
        text[--length] = '\0';
}

// Returns a pointer into the same buffer; it stops at the terminating NUL because NUL is not white
// space.
char* SkipLeft(char* text) {
    while (IsMetaWhiteSpace(*text))
        ++text;
    return text;
}

// Each occurrence of the pattern is replaced in place by one character, and the count is returned.
// With the pattern "&#xA;" and '\n', "a&#xA;b" becomes "a\nb" and 1 is returned.
size_t ReplaceText(char* text, const char* pattern, char with) {
    const size_t patternLength = std::strlen(pattern);
    size_t count = 0;
    char* out = text;
    for (const char* in = text; *in;) {
        if (std::strncmp(in, pattern, patternLength) == 0) {
            *out++ = with;
            in += patternLength;
            ++count;
        } else {
            *out++ = *in++;
        }
    }
    *out = '\0';
    return count;
}

// Copies exactly length bytes, including any NULs among them, then adds a terminator; the caller
// frees the result with free.
char* DuplicateText(const char* text, size_t length) {
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy)
        return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

} // namespace halvane::metadata

namespace {

using namespace halvane::metadata;

// memchr does not stop at a NUL, so callers first cut the span with boundedLength.
const char* findInSpan(const char* text, size_t length, char wanted) {
    return static_cast<const char*>(std::memchr(text, wanted, length));
}

// The span of text within length bytes that ends at the first NUL.
size_t boundedLength(const char* text, unsigned int length) {
    const char* nul = findInSpan(text, length, '\0');
    return nul ? static_cast<size_t>(nul - text) : length;
}

// Reads a number the way atoi does, over at most the first 19 characters of the span.
int64_t readNumber(const char* text, size_t length) {
    // Nineteen characters, sign and white space included, hold at most nineteen digits, and that
    // value still fits in uint64_t.
    length = std::min<size_t>(length, 19);
    size_t i = 0;
    while (i < length && (IsMetaWhiteSpace(text[i]) || text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    uint64_t value = 0;
    // Stops at the first non-digit: "12abc" gives 12, and an empty span gives 0.
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    return static_cast<int64_t>(negative ? 0 - value : value);
}

// Copies text[0, length) into a heap string with trailing white space cut; null when empty.
char* trimmedCopy(const char* text, size_t length) {
    // Returns null on allocation failure, and also when only white space was copied.
    char* copy = DuplicateText(text, length);
    if (!copy)
        return nullptr;
    TrimRight(copy, length);
    if (*copy)
        return copy;
    std::free(copy);
    return nullptr;
}

// The name before the first ":" (or, without one, the first "=") of the span.
const char* findNameSeparator(const char* text, size_t length) {
    // The colon wins even when an '=' comes first: "a=b:1" yields the name "a=b".
    const char* separator = findInSpan(text, length, ':');
    return separator ? separator : findInSpan(text, length, '=');
}

size_t firstLineLength(const char* text, size_t length) {
    const char* lineFeed = findInSpan(text, length, '\n');
    return lineFeed ? static_cast<size_t>(lineFeed - text) : length;
}

} // namespace

// Clears the version first, so every return leaves it set. Splits at dots into up to three parts.
// For "1.2" the span is 3: major ends at 1, minor ends at 3, and start becomes 4, which exceeds
// the span, so build stays 0. Any text that is not null returns 1, even text with no digits.
unsigned char CHalvane::ParseVersionText(char* text, unsigned int length, lib_version_s* version) {
    *version = lib_version_s{0, 0, 0};
    if (!text)
        return 0;
    const size_t span = boundedLength(text, length);
    int64_t parts[3] = {0, 0, 0};
    size_t start = 0;
    for (int64_t& part : parts) {
        // A start equal to the span reads an empty part as 0; only a start past the span stops the
        // loop.
        if (start > span)
            break;
        const char* dot = findInSpan(text + start, span - start, '.');
        const size_t end = dot ? static_cast<size_t>(dot - text) : span;
        part = readNumber(text + start, end - start);
        start = end + 1;
    }
    // Parts are truncated to the field widths: a major of 300 is stored as 44.
    version->major = static_cast<uint8_t>(parts[0]);
    version->minor = static_cast<uint8_t>(parts[1]);
    version->build = static_cast<uint16_t>(parts[2]);
    return 1;
}

// Reads "name : version". The name has trailing white space cut, and the caller owns it and must
// free it. Only the first line after the separator is read as the version. With no separator or an
// empty name, *name is untouched and 0 is returned.
unsigned char CHalvane::ParseVersionText(char* text, unsigned int length, char** name,
                                         lib_version_s* version) {
    if (!text)
        return 0;
    const size_t span = boundedLength(text, length);
    const char* separator = findNameSeparator(text, span);
    if (!separator)
        return 0;
    char* copy = trimmedCopy(text, static_cast<size_t>(separator - text));
    if (!copy)
        return 0;
    *name = copy;
    const size_t rest = span - static_cast<size_t>(separator + 1 - text);
    ParseVersionText(const_cast<char*>(separator) + 1,
                     static_cast<unsigned int>(firstLineLength(separator + 1, rest)), version);
    return 1;
}

// Year (4 digits), month and day (2 each), a separator, then hour, minute and second (2 each);
// a pair is read only when both its characters are present.
unsigned char CHalvane::ParseTimeText(char* text, unsigned int length, tm* time) {
    // Leading non-digits such as " @" are skipped before the digits are read.
    if (!text)
        return 0;
    const size_t span = boundedLength(text, length);
    size_t first = 0;
    while (first < span && (text[first] < '0' || text[first] > '9'))
        ++first;
    const char* digits = text + first;
    const size_t remaining = span - first;
    if (remaining < 8)
        return 0;
    const int64_t year = readNumber(digits, 4);
    // This check runs before *time is cleared, so a refused year leaves the caller's time
    // unchanged.
    if (year <= 1900)
        return 0;
    *time = tm{};
    time->tm_year = static_cast<int>(year - 1900);
    time->tm_mon = static_cast<int>(readNumber(digits + 4, 2));
    time->tm_mday = static_cast<int>(readNumber(digits + 6, 2));
    int* const clock[] = {&time->tm_hour, &time->tm_min, &time->tm_sec};
    for (size_t i = 0; i < 3; ++i) {
        // Offsets 9, 11 and 13 step over the separator at offset 8 without checking what character
        // it is.
        const size_t offset = 9 + 2 * i;
        if (remaining >= offset + 2)
            *clock[i] = static_cast<int>(readNumber(digits + offset, 2));
    }
    return 1;
}

// *time must be null or come from malloc, because it is freed here. When parsing fails, the new
// zeroed tm stays allocated and 0 is returned.
unsigned char CHalvane::AllocTimeFromText(char* text, unsigned int length, tm** time) {
    std::free(*time);
    *time = static_cast<tm*>(std::calloc(1, sizeof(tm)));
    return *time ? ParseTimeText(text, length, *time) : 0;
}

unsigned char CHalvane::AllocTimeFromText(char* text, unsigned int length, char** name, tm** time) {
    if (!text)
        return 0;
    const size_t span = boundedLength(text, length);
    const char* separator = findNameSeparator(text, span);
    if (!separator)
        return 0;
    char* copy = trimmedCopy(text, static_cast<size_t>(separator - text));
    if (!copy)
        return 0;
    *name = copy;
    // Unlike the version form, the time is read from everything after the separator, not only its
    // first line; 1 is returned whether or not it parsed.
    AllocTimeFromText(const_cast<char*>(separator) + 1,
                      static_cast<unsigned int>(span - (separator + 1 - text)), time);
    return 1;
}

// Reads "a.b.c @time" as MetaDataText writes it. The time is taken from the '@' onward, and the
// version from the text before it. The version is read only when a '.' appears anywhere in the
// span. The result is 1 when either part was read.
unsigned char CHalvane::ParseAppVersionFromText(char* text, unsigned int length,
                                                lib_version_s* version, tm** time) {
    if (!text)
        return 0;
    const size_t span = boundedLength(text, length);
    const char* at = findInSpan(text, span, '@');
    const size_t versionLength = at ? static_cast<size_t>(at - text) : span;
    unsigned char read = 0;
    if (at)
        read = AllocTimeFromText(const_cast<char*>(at),
                                 static_cast<unsigned int>(span - versionLength), time);
    if (findInSpan(text, span, '.'))
        read |= ParseVersionText(text, static_cast<unsigned int>(versionLength), version);
    else if (findInSpan(text, span, '-') && !read)
        read = AllocTimeFromText(text, static_cast<unsigned int>(versionLength), time);
    return read;
}

unsigned char CHalvane::ParseAppVersionFromText(char* text, unsigned int length,
                                                lib_version_s* version) {
    if (!text)
        return 0;
    const size_t span = boundedLength(text, length);
    if (!findInSpan(text, span, '.'))
        return 0;
    const char* at = findInSpan(text, span, '@');
    return ParseVersionText(text, static_cast<unsigned int>(at ? at - text : span), version);
}

// Splits the text into lines. Each "name : version" line adds a module allocated with calloc, and
// the module owns its name. Lines with no separator, such as "[modules]", are skipped. On
// allocation failure the count read so far is returned.
unsigned int CHalvane::ParseAllModulesVersion(char* text, unsigned int length,
                                              std::vector<module_info_s*>* modules) {
    if (!text)
        return 0;
    const size_t span = boundedLength(text, length);
    unsigned int added = 0;
    size_t start = 0;
    while (start < span) {
        const char* lineText = text + start;
        const size_t rest = span - start;
        size_t lineLength = firstLineLength(lineText, rest);
        size_t breakLength = lineLength < rest ? 1 : 0;
        // The "&#xA;" reference, an escaped line feed, is tried only when the rest of the span has
        // no real '\n'.
        if (!breakLength) {
            static const char kLineFeedReference[] = "&#xA;";
            const char* reference =
                std::search(lineText, lineText + rest, kLineFeedReference, kLineFeedReference + 5);
            lineLength = static_cast<size_t>(reference - lineText);
            breakLength = lineLength < rest ? 5 : 0;
        }
        char* name = nullptr;
        lib_version_s version{};
        if (lineLength && ParseVersionText(text + start, static_cast<unsigned int>(lineLength),
                                           &name, &version)) {
            auto* module = static_cast<module_info_s*>(std::calloc(1, sizeof(module_info_s)));
            if (!module) {
                std::free(name);
                return added;
            }
            module->name = name;
            module->version = version;
            modules->push_back(module);
            ++added;
        }
        // Every pass advances by at least one byte, because a line of length 0 must end at a
        // break.
        start += lineLength + breakLength;
    }
    return added;
}

// A real '\n' anywhere in the text wins over an earlier "&#xA;". The break's start is stored in
// *lineBreak (null when there is none), and the position after it is returned.
char* CHalvane::SearchNewLineChar(char* text, char** lineBreak) {
    char* found = std::strchr(text, '\n');
    size_t breakLength = 1;
    if (!found) {
        found = std::strstr(text, "&#xA;");
        breakLength = 5;
    }
    *lineBreak = found;
    return found ? found + breakLength : nullptr;
}

// The old *out is freed first. A length of 0, or text that is all white space, leaves *out null
// and returns 0.
unsigned char CHalvane::CopyTextBuffer(char* text, unsigned int length, char** out) {
    std::free(*out);
    *out = length ? trimmedCopy(text, boundedLength(text, length)) : nullptr;
    return *out ? 1 : 0;
}

// Copies the line that follows the first break at or after text + offset. The copy is untrimmed
// and excludes the next break. The line is cut at end when end is given, and an empty line returns
// 0.
unsigned char CHalvane::GetMidText(char* text, int offset, char** out, char* stop1, char* stop2,
                                   char* stop3, char* stop4, char* end) {
    if (!text || offset < 0)
        return 0;
    char* lineBreak = nullptr;
    char* start = SearchNewLineChar(text + offset, &lineBreak);
    if (!start)
        return 0;
    char* nextBreak = nullptr;
    SearchNewLineChar(start, &nextBreak);
    char* lineEnd = nextBreak ? nextBreak : start + std::strlen(start);
    if (end && lineEnd > end)
        lineEnd = end;
    if (lineEnd <= start)
        return 0;
    // A stop marker inside the line means the line belongs to the next section.
    for (const char* stop : {stop1, stop2, stop3, stop4})
        if (stop && stop > text && stop < lineEnd && (!end || lineEnd < end))
            return 0;
    *out = DuplicateText(start, static_cast<size_t>(lineEnd - start));
    return 1;
}
