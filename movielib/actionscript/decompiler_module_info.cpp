// Decompiler: module details (project, model, author, application) taken from variables it sets.

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "CActionScriptDecompiler.h"

namespace {

// The seven module details a variable can set. None marks a key that matches but stores nothing.
enum class ModuleItem {
    None,
    ProjectName,
    ProjectModel,
    ApplicationAuthor,
    ApplicationName,
    ApplicationVersion,
    ModuleName,
    ModuleVersion,
};

// Each name is compared exactly with the first key, then ignoring case with the second, row by
// row in this order.
struct ModuleKey {
    const char* exact;
    const char* anyCase;
    ModuleItem item;
};

// Rows are tried in order and the first match wins. "project_name" fails strcmp against
// "ProjectName" but passes strcasecmp against "PROJECT_NAME", so it sets projectName. SIGNATURE is
// matched only exactly and stores nothing, yet CheckModuleInfo still returns 1 for it.
constexpr ModuleKey kModuleKeys[] = {
    {"moduleName", "MODULE_NAME", ModuleItem::ModuleName},
    {"moduleVersion", "MODULE_VERSION", ModuleItem::ModuleVersion},
    {"SIGNATURE", nullptr, ModuleItem::None},
    {"ProjectName", "PROJECT_NAME", ModuleItem::ProjectName},
    {"ProjectModel", "PROJECT_MODEL", ModuleItem::ProjectModel},
    {"ApplicationName", "APPLICATION_NAME", ModuleItem::ApplicationName},
    {"ApplicationAuthor", "APPLICATION_AUTHOR", ModuleItem::ApplicationAuthor},
    {"ApplicationVersion", "APPLICATION_VERSION", ModuleItem::ApplicationVersion},
};

// name must not be null. CheckModuleInfo checks this before it calls here.
bool keyMatches(const ModuleKey& key, const char* name) {
    return strcmp(name, key.exact) == 0 || (key.anyCase && strcasecmp(name, key.anyCase) == 0);
}

} // namespace

// Returns 1 when the name matched any key, SIGNATURE included. It returns 0 when the name or the
// value is null, or when no key matched. A matched detail gets a fresh heap copy of the value,
// which replaces the string already in that output.
unsigned char CActionScriptDecompiler::CheckModuleInfo(const char* name, const char* value,
                                                       char** projectName, char** projectModel,
                                                       char** applicationAuthor,
                                                       char** applicationName,
                                                       char** applicationVersion, char** moduleName,
                                                       char** moduleVersion) {
    if (!name || !value)
        return 0;
    for (const ModuleKey& key : kModuleKeys) {
        if (!keyMatches(key, name))
            continue;
        switch (key.item) {
        case ModuleItem::None:
            break;
        case ModuleItem::ProjectName:
            StrDup(value, projectName);
            break;
        case ModuleItem::ProjectModel:
            StrDup(value, projectModel);
            break;
        case ModuleItem::ApplicationAuthor:
            StrDup(value, applicationAuthor);
            break;
        case ModuleItem::ApplicationName:
            StrDup(value, applicationName);
            break;
        case ModuleItem::ApplicationVersion:
            StrDup(value, applicationVersion);
            break;
        case ModuleItem::ModuleName:
            StrDup(value, moduleName);
            break;
        case ModuleItem::ModuleVersion:
            StrDup(value, moduleVersion);
            break;
        }
        return 1;
    }
    return 0;
}

// Copies the whole string. A null src gives n = 0, so the result is a one-byte empty string and
// the return value is 0.
int CActionScriptDecompiler::StrDup(const char* src, char** out) {
    if (!out)
        return 0;
    return StrDup2(src, src ? static_cast<int>(strlen(src)) : 0, out);
}

// Allocates n + 1 zeroed bytes and copies src up to its first NUL within n bytes, so the copy is
// always terminated. For example, "abc" with n = 5 gives six bytes, "abc" followed by three zeros,
// and returns 5. The old *out is freed first, so it must be null or a malloc'd pointer. If calloc
// fails, *out becomes null and the result is 0.
int CActionScriptDecompiler::StrDup2(const char* src, int n, char** out) {
    if (!out)
        return 0;
    const size_t length = src && n > 0 ? strnlen(src, static_cast<size_t>(n)) : 0;
    char* copy = static_cast<char*>(calloc(static_cast<size_t>(n > 0 ? n : 0) + 1, 1));
    if (copy && length)
        memcpy(copy, src, length);
    free(*out);
    *out = copy;
    return copy && n > 0 ? n : 0;
}

// Any nonzero flag gives "var ".
const char* CActionScriptDecompiler::GetTypeName(unsigned char flag) {
    return flag ? "var " : "int ";
}
