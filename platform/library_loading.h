#pragma once

#include <string>

// Run-time loading of shared libraries, the counterpart of LoadLibrary, GetProcAddress,
// FreeLibrary and SetDllDirectory over the dynamic linker.
namespace tarvo::platform {

// An open library as the dynamic linker knows it; null means none.
using LibraryHandle = void*;

// Opens the library at `path` and binds all its symbols at once, so that a library with an
// unresolved symbol fails here rather than when one of its functions is first called. A path
// without a slash is looked for first in the folders given to addLibraryFolder, then in the
// linker's own search path. The library's symbols stay local to it. Null on failure; an empty
// path is a failure (the dynamic linker would hand out the program itself).
LibraryHandle openLibrary(const std::string& path);

// The address of the symbol `name` exported by `library`, or null when it exports no such name.
void* lookUpSymbol(LibraryHandle library, const char* name);

// Drops one reference to `library`; the linker unloads it when no reference is left. False for a
// null handle or when the linker refuses.
bool freeLibrary(LibraryHandle library);

// Adds an existing folder to the folders that openLibrary searches for bare library names. The
// dynamic linker reads its own search path only when the program starts, so the libraries that a
// loaded library depends on are found through that library's run path, not through this list.
// False when the folder does not exist.
bool addLibraryFolder(const std::string& folder);

} // namespace tarvo::platform
