// Font names read through the exported parser as a caller outside the library reads them.

#include "CFlashParser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A DefineFont2 body: id 1, flags, language, the counted name bytes, no glyphs.
std::vector<uint8_t> font2(const std::string& nameBytes) {
    std::vector<uint8_t> body = {1, 0, 0x04, 1, static_cast<uint8_t>(nameBytes.size())};
    body.insert(body.end(), nameBytes.begin(), nameBytes.end());
    body.insert(body.end(), {0, 0});
    return body;
}

// Flash MX leaves the NUL out of the counted name; Flash 8 counts it in. Both are named.
TEST(PublicFontNames, NamesWithAndWithoutTheirNul) {
    CFlashParser parser(nullptr);
    for (const std::string& stored : {std::string("Verdana"), std::string("Verdana\0", 8)}) {
        SCOPED_TRACE(stored.size());
        std::vector<uint8_t> body = font2(stored);
        char* name = nullptr;
        EXPECT_EQ(parser.GetFontName(body.data(), static_cast<unsigned>(body.size()), &name), 1);
        EXPECT_STREQ(name, "Verdana");
        parser.SetInputBufferPtr(body.data(), body.data() + body.size());
        name = nullptr;
        EXPECT_EQ(parser.ParseDefineFont2(nullptr, &name, 0), 1);
        EXPECT_STREQ(name, "Verdana");
    }
}

} // namespace
