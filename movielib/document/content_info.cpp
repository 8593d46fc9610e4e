// The content description: setting its fields, writing it into the document's Metadata tag and
// reading it back from a loaded one.

#include "CHalvane.h"

#include "CFlashParser.h"
#include "document/metadata_text.h"
#include "records/tag_codes.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace halvane::metadata;

// A null text stays null; otherwise the copy holds strlen characters.
char* copyOrNull(const char* text) {
    return text ? DuplicateText(text, std::strlen(text)) : nullptr;
}

// The description owns its own release time, which ResetContentsVersionData releases with
// std::free.
tm* copyTime(const tm* time) {
    if (!time)
        return nullptr;
    auto* copy = static_cast<tm*>(std::malloc(sizeof(tm)));
    if (copy)
        *copy = *time;
    return copy;
}

// Replaces a heap field by a copy of value. The copy is made first: value may be the field itself.
template <typename T> void replaceField(T*& field, T* copy) {
    std::free(field);
    field = copy;
}

// The sections of a loaded description, each found marker's first character cut to a NUL.
struct Sections {
    // kProject to kModel are consecutive and kMarkers follows the same order; AddMetaDataTag
    // indexes both by it.
    enum Index { kProject, kAuthor, kModel, kApplication, kModules, kCount };
    char* start[kCount] = {};
};

constexpr const char* kMarkers[Sections::kCount] = {"[project]", "[author]", "[model]",
                                                    "[application]", "[modules]"};

// A literal "<" in XML text only begins markup, so a section's text ends there.
void cutAtMarkup(char* section) {
    if (char* markup = std::strchr(section, '<'))
        *markup = '\0';
}

// Every marker is searched before any is cut, because a NUL written at one marker would hide later
// ones from strstr; only each marker's first occurrence counts. "[project]Demo[author]Ann" gives
// the project "Demo" and the author "Ann".
Sections findSections(char* copy) {
    Sections sections;
    char* found[Sections::kCount] = {};
    for (int i = 0; i < Sections::kCount; ++i)
        found[i] = std::strstr(copy, kMarkers[i]);
    for (int i = 0; i < Sections::kCount; ++i)
        if (found[i]) {
            sections.start[i] = found[i] + std::strlen(kMarkers[i]);
            *found[i] = '\0';
        }
    for (char* section : sections.start)
        if (section)
            cutAtMarkup(section);
    return sections;
}

// A section's text with white space removed at both ends and its references resolved.
char* sectionText(char* section) {
    // A section that is empty after trimming gives null, so its field stays unset rather than
    // empty.
    char* text = SkipLeft(section);
    TrimRight(text, std::strlen(text));
    XmlUnescapeInPlace(text);
    return *text ? copyOrNull(text) : nullptr;
}

// Accepts null, since the author section may be absent.
void lineFeedsToSpaces(char* text) {
    for (char* c = text; c && *c; ++c)
        if (*c == '\n')
            *c = ' ';
}

} // namespace

// Every module and its name are freed and the list emptied; the modules count as not parsed again.
void CHalvane::ResetContentModules() {
    contentsInfo->modulesParsed = 0;
    FreeModuleInfoList(contentsInfo->modules);
}

// The version and the parsed mark are zeroed either way; forget only decides whether the strings
// and modules are released here, and with it set the modules are left untouched.
void CHalvane::ResetContentsVersionData(unsigned char forget) {
    contentsInfo->modulesParsed = 0;
    contentsInfo->applicationVersion = lib_version_s{0, 0, 0};
    if (!forget) {
        std::free(contentsInfo->project);
        std::free(contentsInfo->model);
        std::free(contentsInfo->author);
        std::free(contentsInfo->releaseTime);
        std::free(contentsInfo->applicationName);
        ResetContentModules();
    }
    // With forget set the caller has taken the strings over.
    contentsInfo->project = nullptr;
    contentsInfo->model = nullptr;
    contentsInfo->author = nullptr;
    contentsInfo->releaseTime = nullptr;
    contentsInfo->applicationName = nullptr;
}

// The parser's copy of the description is reset as well.
void CHalvane::ResetContentsInfo() {
    ResetContentsVersionData(0);
    parser->ResetContentsInfo();
}

unsigned char CHalvane::IsContentModuleParsed() {
    return contentsInfo->modulesParsed;
}

void CHalvane::SetContentModuleParsed(unsigned char parsed) {
    contentsInfo->modulesParsed = parsed;
}

// Only the name is released; the module block itself stays with the caller.
void CHalvane::FreeModuleInfo(module_info_s* module, unsigned char forget) {
    if (!forget)
        std::free(module->name);
    module->name = nullptr;
    module->version = lib_version_s{0, 0, 0};
}

// The list itself stays allocated, empty.
void CHalvane::FreeModuleInfoList(std::vector<module_info_s*>* modules) {
    for (module_info_s* module : *modules) {
        std::free(module->name);
        std::free(module);
    }
    modules->clear();
}

// The length counts the text's terminating NUL. With neither a tag given nor one held, a new tag
// is made; otherwise the given tag, or the held one, is rewritten.
tag_data_s* CHalvane::UpdateMetaDataTag(tag_data_s* tag, char* project, char* author, char* model,
                                        char* applicationName, lib_version_s* version,
                                        tm* releaseTime, std::vector<module_info_s*>* modules) {
    const std::string text =
        MetaDataText(project, author, model, applicationName, version, releaseTime, modules);
    const auto length = static_cast<unsigned int>(text.size() + 1);
    auto* body = reinterpret_cast<uint8_t*>(const_cast<char*>(text.c_str()));
    if (!tag && !metaDataTag) {
        const unsigned int nameLength =
            applicationName ? static_cast<unsigned int>(std::strlen(applicationName)) : 0;
        metaDataTag =
            AllocTag(tag_code::Metadata, 0, 0, body, length, 0, applicationName, nameLength);
        // The mark lets FreeMetaDataTag free this tag, which no list owns.
        if (metaDataTag)
            metaDataTag->flags |= kTagHeldOutsideList;
        return metaDataTag;
    }
    if (!tag)
        tag = metaDataTag;
    // A borrowed body is never written into: it may lie in the opened file's buffer.
    if (tag->length != length || !TagOwns(tag, kTagOwnsBody)) {
        // One zeroed byte beyond length; the header is recomputed because the new length may need
        // the 6-byte long header instead of the 2-byte short one.
        auto* fresh = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(length) + 1, 1));
        if (!fresh)
            return nullptr;
        TagTakeBody(tag, fresh, length);
        tag->longHeader = IsLongTag(tag->code, length);
        tag->headerSize = tag->longHeader ? 6 : 2;
    }
    std::memcpy(tag->body, body, length);
    // The first tag rewritten while none is held becomes the document's metadata tag.
    if (!metaDataTag)
        metaDataTag = tag;
    return tag;
}

tag_data_s* CHalvane::UpdateMetaDataTag(tag_data_s* tag, contents_info_s* info) {
    return UpdateMetaDataTag(tag, info->project, info->author, info->model, info->applicationName,
                             &info->applicationVersion, info->releaseTime, info->modules);
}

tag_data_s* CHalvane::UpdateMetaDataTag(contents_info_s* info) {
    return UpdateMetaDataTag(nullptr, info);
}

tag_data_s* CHalvane::SetContentInfo(contents_info_s* info) {
    return UpdateMetaDataTag(info);
}

// Fields take copies, so the caller keeps its strings; a null argument clears its field and a null
// version gives 0.0.0. The tag is then rewritten from the stored description, modules included.
tag_data_s* CHalvane::SetContentInfo(char* project, char* author, char* model,
                                     char* applicationName, lib_version_s* version,
                                     tm* releaseTime) {
    replaceField(contentsInfo->project, copyOrNull(project));
    replaceField(contentsInfo->author, copyOrNull(author));
    replaceField(contentsInfo->model, copyOrNull(model));
    replaceField(contentsInfo->applicationName, copyOrNull(applicationName));
    replaceField(contentsInfo->releaseTime, copyTime(releaseTime));
    contentsInfo->applicationVersion = version ? *version : lib_version_s{0, 0, 0};
    return UpdateMetaDataTag(contentsInfo);
}

// The parse result is not checked; the version starts at 0.0.0.
tag_data_s* CHalvane::SetContentInfo2(char* project, char* author, char* model,
                                      char* applicationName, char* versionText, tm* releaseTime) {
    lib_version_s version{0, 0, 0};
    if (versionText)
        ParseVersionText(versionText, static_cast<unsigned int>(std::strlen(versionText)),
                         &version);
    return SetContentInfo(project, author, model, applicationName, &version, releaseTime);
}

// The given release time is written into the tag only; the stored description keeps its own.
tag_data_s* CHalvane::SetContentReleaseTime(tm* releaseTime) {
    if (!contentsInfo)
        return UpdateMetaDataTag(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, releaseTime,
                                 nullptr);
    return UpdateMetaDataTag(nullptr, contentsInfo->project, contentsInfo->author,
                             contentsInfo->model, contentsInfo->applicationName,
                             &contentsInfo->applicationVersion, releaseTime, contentsInfo->modules);
}

// With replace the list is emptied before the name is checked, so a refused name still clears the
// modules.
unsigned char CHalvane::AddContentModuleInfo(char* name, lib_version_s version,
                                             unsigned char replace) {
    if (replace)
        ResetContentModules();
    if (!name || !*name || !contentsInfo)
        return 0;
    auto* module = static_cast<module_info_s*>(std::calloc(1, sizeof(module_info_s)));
    if (!module)
        return 0;
    module->name = copyOrNull(name);
    if (!module->name) {
        std::free(module);
        return 0;
    }
    module->version = version;
    contentsInfo->modules->push_back(module);
    return 1;
}

// The parser allocates the name; it is freed once the module has taken its copy.
unsigned char CHalvane::AddContentModuleInfo(char* text, unsigned char replace) {
    if (replace)
        ResetContentModules();
    char* name = nullptr;
    lib_version_s version{0, 0, 0};
    if (!text ||
        !ParseVersionText(text, static_cast<unsigned int>(std::strlen(text)), &name, &version))
        return 0;
    const unsigned char added = AddContentModuleInfo(name, version, 0);
    std::free(name);
    return added;
}

unsigned char CHalvane::AddContentModuleInfo(char* name, char* versionText, unsigned char replace) {
    if (replace)
        ResetContentModules();
    lib_version_s version{0, 0, 0};
    if (versionText)
        ParseVersionText(versionText, static_cast<unsigned int>(std::strlen(versionText)),
                         &version);
    AddContentModuleInfo(name, version, 0);
    return 1;
}

// A tag already held is kept; the given one is then ignored.
void CHalvane::SetMetaDataTag(tag_data_s* tag) {
    if (!metaDataTag)
        metaDataTag = tag;
}

// Only a tag held outside every list is freed here; the pointer is cleared either way.
void CHalvane::FreeMetaDataTag() {
    if (metaDataTag && (metaDataTag->flags & kTagHeldOutsideList))
        FreeTag(metaDataTag);
    metaDataTag = nullptr;
}

namespace {

// The application line: a name, then after a ":" (or an "@") the version and release time.
// Returns the end of the line, or null when the section holds no line.
char* readApplicationSection(contents_info_s* info, char* section) {
    // The first search gives the line itself, the second, from that line, its end; without either
    // the section has no line.
    char* lineBreak = nullptr;
    char* line = CHalvane::SearchNewLineChar(section, &lineBreak);
    if (!line)
        return nullptr;
    char* lineEnd = nullptr;
    if (!CHalvane::SearchNewLineChar(line, &lineEnd) || !lineEnd)
        return nullptr;
    // The colon separates when an '@' follows it, else the '@' does, else the colon when a dot or
    // dash follows it: "Tool:1.2" gives the name "Tool" and version text "1.2", "Tool 1.2" a name
    // of the whole line.
    const char* colon = std::strchr(line, ':');
    const char* at = std::strchr(line, '@');
    const char* dot = std::strchr(line, '.');
    const char* dash = std::strchr(line, '-');
    auto within = [lineEnd](const char* p) { return p && p < lineEnd; };
    auto after = [](const char* p, const char* q) { return p && p > q; };
    const char* separator = nullptr;
    if (within(colon) && after(at, colon))
        separator = colon;
    else if (within(at))
        separator = at;
    else if (within(colon) && (after(dot, colon) || after(dash, colon)))
        separator = colon;
    const char* nameEnd = separator ? separator : lineEnd;
    if (separator)
        CHalvane::ParseAppVersionFromText(const_cast<char*>(separator) + 1,
                                          static_cast<unsigned int>(lineEnd - separator - 1),
                                          &info->applicationVersion, &info->releaseTime);
    // The name runs from the line start to the separator, or to the line end without one.
    if (CHalvane::CopyTextBuffer(line, static_cast<unsigned int>(nameEnd - line),
                                 &info->applicationName))
        XmlUnescapeInPlace(info->applicationName);
    return lineEnd;
}

void readModulesSection(contents_info_s* info, char* section) {
    char* lineBreak = nullptr;
    char* first = CHalvane::SearchNewLineChar(section, &lineBreak);
    if (!first)
        return;
    // The modules are parsed from their section's first line to the end of the copy.
    CHalvane::ParseAllModulesVersion(first, static_cast<unsigned int>(std::strlen(first)),
                                     info->modules);
    for (module_info_s* module : *info->modules)
        XmlUnescapeInPlace(module->name);
}

} // namespace

// The loaded tag becomes the document's metadata tag, and its sections the description; a tag
// with sections is then rewritten in the document's own form.
unsigned char CHalvane::AddMetaDataTag(tag_data_s* tag, char* text, unsigned int length) {
    // The tag is adopted before the text is checked, so a tag without text still becomes the
    // metadata tag, with the description cleared, and 0 is returned.
    if (!tag || parseMode == 0)
        return 0;
    FreeMetaDataTag();
    ResetContentsVersionData(0);
    metaDataTag = tag;
    if (!contentsInfo || !text || !length)
        return 0;
    // Sections are cut with NULs, so they are read from a copy; encoded line feeds become real
    // ones so lines can be found.
    char* copy = DuplicateText(text, length);
    if (!copy)
        return 0;
    ReplaceText(copy, "&#xA;", '\n');
    Sections sections = findSections(copy);
    bool found = false;
    // Listed in Index order so that i selects both the section and its field.
    char** fields[] = {&contentsInfo->project, &contentsInfo->author, &contentsInfo->model};
    for (int i = Sections::kProject; i <= Sections::kModel; ++i)
        if (sections.start[i]) {
            *fields[i] = sectionText(sections.start[i]);
            found = true;
        }
    // Null when the author section is absent.
    lineFeedsToSpaces(contentsInfo->author);
    if (char* application = sections.start[Sections::kApplication]) {
        found = true;
        char* lineEnd = readApplicationSection(contentsInfo, application);
        char* modules = sections.start[Sections::kModules];
        // Modules are read only when their section starts after the application line's end.
        if (lineEnd && modules && modules > lineEnd)
            readModulesSection(contentsInfo, modules);
    }
    std::free(copy);
    if (!found)
        return 0;
    UpdateMetaDataTag(tag, contentsInfo);
    return 1;
}
