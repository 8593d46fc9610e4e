#pragma once

// Font names of DefineFont2 and DefineFont3 bodies: FontNameLen bytes after the id, flags and
// language bytes, with or without a NUL among them (Flash MX leaves it out, later versions count
// it in). A name without its NUL is no C string in place: whoever hands it out keeps a copy for
// as long as the name may be used.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace font_name_bytes {

// Each distinct name once: a copy stays where it is while the set lives.
using NameCopies = std::set<std::string, std::less<>>;

// The name bytes that the FontNameLen byte at `lengthByte` counts, `available` bytes standing
// from that byte to the end of the body; empty when the name is empty or runs past the body.
std::string_view CountedName(const uint8_t* lengthByte, size_t available);

// The counted name as a C string: in place when its bytes hold the NUL, else the copy in
// `copies`, made on first use; null for an empty name, and for a name without its NUL when
// there are no copies to keep it in.
const char* AsCString(std::string_view counted, NameCopies* copies);

} // namespace font_name_bytes
