#pragma once

// The Metadata text of a content description and the text pieces its reader needs.

#include "ContentRecords.h"

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

namespace halvane::metadata {

// The RDF text of a description (without its NUL byte). Every field goes through XmlEscape.
std::string MetaDataText(const char* project, const char* author, const char* model,
                         const char* applicationName, const lib_version_s* version,
                         const tm* releaseTime, const std::vector<module_info_s*>* modules);

// Writes "&", "<" and ">" as character references so that a field cannot end its element.
void AppendXmlEscaped(std::string& out, const char* text);

// Turns the references of XML text (&amp; &lt; &gt; &quot; &apos;) back into their characters,
// in place; returns the new length.
size_t XmlUnescapeInPlace(char* text);

bool IsMetaWhiteSpace(char c);
// Clears the white space at the end of text, scanning back from text[length - 1].
void TrimRight(char* text, size_t length);
// The first byte of text that is not white space.
char* SkipLeft(char* text);
// Replaces each occurrence of pattern in text by one character, in place; returns the count.
size_t ReplaceText(char* text, const char* pattern, char with);
// A heap copy of the length bytes at text, with a NUL added; null when it cannot be allocated.
char* DuplicateText(const char* text, size_t length);

} // namespace halvane::metadata
