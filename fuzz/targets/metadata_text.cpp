// The Metadata text reader on any text: the version, time and module-line parsers one by one,
// then the whole text as the Metadata tag of a small movie, which the document reads into its
// content description and writes back in its own form.

#include "CHalvane.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

using tarvo::fuzz::HeapBytes;
using tarvo::fuzz::InputCursor;
using tarvo::fuzz::touch;

void touchText(const char* text) {
    touch(text, text ? std::strlen(text) + 1 : 0);
}

void freeModules(std::vector<module_info_s*>& modules) {
    CHalvane::FreeModuleInfoList(&modules);
}

// Each parser over length bytes of a NUL-terminated text.
void parsePieces(char* text, unsigned length) {
    lib_version_s version{};
    CHalvane::ParseVersionText(text, length, &version);
    CHalvane::ParseAppVersionFromText(text, length, &version);
    char* name = nullptr;
    CHalvane::ParseVersionText(text, length, &name, &version);
    touchText(name);
    std::free(name);
    name = nullptr;

    tm time{};
    CHalvane::ParseTimeText(text, length, &time);
    tm* allocated = nullptr;
    CHalvane::AllocTimeFromText(text, length, &allocated);
    CHalvane::AllocTimeFromText(text, length, &name, &allocated);
    CHalvane::ParseAppVersionFromText(text, length, &version, &allocated);
    touchText(name);
    std::free(name);
    std::free(allocated);

    std::vector<module_info_s*> modules;
    CHalvane::ParseAllModulesVersion(text, length, &modules);
    for (const module_info_s* module : modules)
        touchText(module->name);
    freeModules(modules);

    char* copy = nullptr;
    CHalvane::CopyTextBuffer(text, length, &copy);
    touchText(copy);
    std::free(copy);
    char* lineBreak = nullptr;
    CHalvane::SearchNewLineChar(text, &lineBreak);
    char* line = nullptr;
    CHalvane::GetMidText(text, 0, &line, std::strchr(text, '['), nullptr, nullptr, nullptr,
                         text + length);
    touchText(line);
    std::free(line);
}

void appendU16(std::vector<uint8_t>& out, size_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void appendU32(std::vector<uint8_t>& out, size_t value) {
    appendU16(out, value & 0xFFFF);
    appendU16(out, value >> 16);
}

// An SWF 8 movie of one frame holding a Metadata tag with the text and its NUL byte.
std::vector<uint8_t> movieWithMetadata(const uint8_t* text, size_t length) {
    std::vector<uint8_t> movie{'F', 'W', 'S', 8, 0, 0, 0, 0, 0x00, 0, 12, 1, 0};
    appendU16(movie, 77 << 6 | 0x3F);
    appendU32(movie, length + 1);
    movie.insert(movie.end(), text, text + length);
    movie.push_back(0);
    appendU16(movie, 1 << 6);
    appendU16(movie, 0);
    const size_t total = movie.size();
    for (int i = 0; i < 4; ++i)
        movie[4 + i] = static_cast<uint8_t>(total >> (8 * i));
    return movie;
}

void readAsMetadataTag(const uint8_t* text, size_t length) {
    std::vector<uint8_t> movie = movieWithMetadata(text, length);
    CHalvane document;
    if (!document.OpenBuffer(movie.data(), static_cast<unsigned>(movie.size()), nullptr, nullptr,
                             nullptr, nullptr, 0, 0))
        return;
    const contents_info_s* info = document.GetContentsInfo();
    for (const char* field : {info->project, info->author, info->model, info->applicationName})
        touchText(field);
    unsigned char* out = nullptr;
    const unsigned size = document.WriteToBuffer(&out, 0, 0, 0, 8);
    touch(out, size);
    std::free(out);
}

} // namespace

// Bytes 0-1: how many bytes of the text the parsers may read (cut to the text's size); the rest
// is the text.
int tarvo::fuzz::metadata_text::fuzzOne(const uint8_t* data, size_t size) {
    InputCursor input(data, size);
    const size_t limit = input.u16();
    HeapBytes text(input.data(), input.size(), true);
    auto* chars = reinterpret_cast<char*>(text.begin());
    parsePieces(chars, static_cast<unsigned>(std::min(limit, text.size())));
    readAsMetadataTag(input.data(), input.size());
    return 0;
}
