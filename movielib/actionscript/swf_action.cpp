// CSWFAction: script text loaded from a file and compiled to action bytes.

#include "swf_action.h"
#include "records/action_codes.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t kKeywordLetters = 4;
constexpr unsigned kAnyVersion = 0;

bool endsKeyword(char c, size_t letters) {
    if (c == '(' || c == ',')
        return true;
    const bool blank = c == '\t' || c == '\n' || c == '\r' || c == ' ';
    return blank && letters > 0;
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The first letters of the script's leading keyword; characters other than letters are
// skipped, and blanks only end the keyword once it has begun.
std::string keywordStart(const char* text) {
    std::string letters;
    for (const char* at = text; *at != '\0' && !endsKeyword(*at, letters.size()); ++at) {
        if (isLetter(*at) && letters.size() < kKeywordLetters)
            letters.push_back(*at);
    }
    return letters;
}

char* copyText(const char* s) {
    return s != nullptr ? strdup(s) : nullptr;
}

// Reads to the end of the stream; nothing when the stream reports an error.
bool readRest(FILE* file, std::string& content) {
    char chunk[4096];
    size_t count;
    while ((count = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        content.append(chunk, count);
    return std::ferror(file) == 0;
}

} // namespace

CSWFAction::~CSWFAction() {
    FreeScript();
    FreeCompiled();
}

void CSWFAction::SetScript(const char* s) {
    FreeScript();
    script_ = copyText(s);
}

char* CSWFAction::LoadScript(FILE* file) {
    FreeScript();
    if (file == nullptr)
        return nullptr;
    std::fseek(file, 0, SEEK_SET); // a pipe cannot seek: it is read from where it stands
    std::string content;
    if (!readRest(file, content))
        return nullptr;
    script_ = static_cast<char*>(std::malloc(content.size() + 1));
    if (script_ != nullptr)
        std::memcpy(script_, content.c_str(), content.size() + 1);
    return script_;
}

void CSWFAction::FreeScript() {
    std::free(script_);
    script_ = nullptr;
}

void CSWFAction::FreeCompiled() {
    std::free(code_);
    code_ = nullptr;
    length_ = 0;
}

unsigned CSWFAction::Compile(const char* text, unsigned, unsigned char** out) {
    if (text == nullptr || *text == '\0')
        return 0;
    const std::string keyword = keywordStart(text);
    uint8_t action;
    if (keyword == "stop")
        action = action_code::Stop;
    else if (keyword == "play")
        action = action_code::Play;
    else
        return 0;
    auto* code = static_cast<unsigned char*>(std::malloc(2));
    if (code == nullptr)
        return 0;
    code[0] = action;
    code[1] = action_code::End;
    *out = code;
    return 2;
}

unsigned CSWFAction::CompileScript(unsigned version) {
    FreeCompiled();
    length_ = Compile(script_, version, &code_);
    return length_;
}

uint8_t* CSWFAction::GetCompiled(unsigned* length) {
    if (code_ == nullptr)
        CompileScript(kAnyVersion);
    if (length != nullptr)
        *length = length_;
    return code_;
}
