/*
 * Opens shared libraries through dlopen and looks up a bare name first in a process-wide list of
 * folders. The list sits behind one mutex in a function-local static, so addLibraryFolder and
 * openLibrary may run on different threads. The lock is held only while the list is searched, not
 * across dlopen.
 */
#include "library_loading.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <vector>

namespace tarvo::platform {
namespace {

struct LibraryFolders {
    std::mutex mutex;
    std::vector<std::filesystem::path> folders;
};

LibraryFolders& libraryFolders() {
    static LibraryFolders instance;
    return instance;
}

// Folders are tried in the order they were added, and the first one holding a regular file of that
// name wins. A folder that cannot be read counts as not holding it.
std::filesystem::path findInLibraryFolders(const std::string& name) {
    LibraryFolders& registry = libraryFolders();
    std::lock_guard<std::mutex> lock(registry.mutex);
    for (const std::filesystem::path& folder : registry.folders) {
        std::error_code error;
        std::filesystem::path candidate = folder / name;
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate;
    }
    return {};
}

} // namespace

LibraryHandle openLibrary(const std::string& path) {
    if (path.empty())
        return nullptr;
    std::string resolved = path;
    if (path.find('/') == std::string::npos) {
        std::filesystem::path found = findInLibraryFolders(path);
        if (!found.empty())
            resolved = found.string();
    }
    return dlopen(resolved.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* lookUpSymbol(LibraryHandle library, const char* name) {
    if (!library || !name)
        return nullptr;
    return dlsym(library, name);
}

bool freeLibrary(LibraryHandle library) {
    return library && dlclose(library) == 0;
}

// A relative folder is made absolute against the working directory at the time of the call, so a
// later change of directory does not move it. The same folder may be added twice.
bool addLibraryFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    if (folder.empty() || error || !std::filesystem::is_directory(absolute, error))
        return false;
    LibraryFolders& registry = libraryFolders();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.folders.push_back(absolute.lexically_normal());
    return true;
}

} // namespace tarvo::platform
