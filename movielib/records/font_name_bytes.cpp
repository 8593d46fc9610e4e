// Font names of DefineFont2/3 bodies as C strings, read in place or through kept copies.

#include "records/font_name_bytes.h"

#include <cstring>

namespace font_name_bytes {

std::string_view CountedName(const uint8_t* lengthByte, size_t available) {
    if (!lengthByte || available == 0)
        return {};
    const size_t counted = lengthByte[0];
    if (counted > available - 1)
        return {};
    return {reinterpret_cast<const char*>(lengthByte + 1), counted};
}

const char* AsCString(std::string_view counted, NameCopies* copies) {
    if (counted.empty())
        return nullptr;
    if (std::memchr(counted.data(), 0, counted.size()))
        return counted.data();
    if (!copies)
        return nullptr;
    auto held = copies->find(counted);
    if (held == copies->end())
        held = copies->emplace(counted).first;
    return held->c_str();
}

} // namespace font_name_bytes
