/*
 * Tests the platform's library loading against real files: zlib as an installed shared object, a
 * private copy of it under a name of its own, and files and folders that are not libraries.
 * systemLibraryFile finds zlib's file on disk, ScratchFolder gives each test a temporary folder,
 * and isResident asks the loader whether a file is still loaded. The tests expect null or false,
 * not a crash, for empty, missing, null or non-library input, and expect freeing to unload a
 * library nothing else holds.
 */
#include "library_loading.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tarvo::platform;

namespace {

// zlib is on every system that builds this project; its library serves as a real shared object.
constexpr const char* kSystemLibrary = "libz.so.1";
constexpr const char* kSystemSymbol = "zlibVersion";

// Asks dladdr which file defines zlibVersion and resolves that path with canonical; returns an
// empty path if the load or the lookup fails, which the calling test's ASSERT reports.
fs::path systemLibraryFile() {
    void* handle = dlopen(kSystemLibrary, RTLD_NOW | RTLD_LOCAL);
    Dl_info info{};
    fs::path file;
    if (handle && dladdr(dlsym(handle, kSystemSymbol), &info) && info.dli_fname)
        file = fs::canonical(info.dli_fname);
    if (handle)
        dlclose(handle);
    return file;
}

class ScratchFolder {
public:
    ScratchFolder() {
        // The process id keeps parallel test processes apart; within one process each folder is
        // removed before the next test makes it again.
        path_ = fs::temp_directory_path() / ("tarvo-library-loading-" + std::to_string(getpid()));
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

bool isResident(const fs::path& file) {
    // RTLD_NOLOAD returns a handle only for a library already loaded and never loads one; the
    // dlclose gives back the reference that this handle added.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

} // namespace

TEST(LibraryLoading, RefusesWhatIsNoLibrary) {
    ScratchFolder scratch;
    const fs::path textFile = scratch.path() / "notes.so";
    std::ofstream(textFile) << "not a shared object\n";
    const fs::path folder = scratch.path() / "folder.so";
    fs::create_directories(folder);

    // Empty path, absent file, a text file named .so, a folder named .so, and a bare name no
    // search folder holds.
    const std::string cases[] = {"", (scratch.path() / "missing.so").string(), textFile.string(),
                                 folder.string(), "libtarvo-no-such-library.so"};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(openLibrary(path), nullptr);
    }
}

TEST(LibraryLoading, OpensLooksUpAndFrees) {
    LibraryHandle library = openLibrary(kSystemLibrary);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(lookUpSymbol(library, kSystemSymbol), nullptr);
    EXPECT_EQ(lookUpSymbol(library, "tarvo_no_such_symbol"), nullptr);
    EXPECT_EQ(lookUpSymbol(library, nullptr), nullptr);
    EXPECT_TRUE(freeLibrary(library));

    // A null handle must be refused by both calls.
    EXPECT_EQ(lookUpSymbol(nullptr, kSystemSymbol), nullptr);
    EXPECT_FALSE(freeLibrary(nullptr));
}

TEST(LibraryLoading, BareNamesAreFoundInAddedFoldersAndFreedLibrariesLeave) {
    const fs::path source = systemLibraryFile();
    ASSERT_FALSE(source.empty());
    ScratchFolder scratch;
    // A unique name that is neither loaded nor on the default search path, so the first open must
    // fail until the folder is added.
    const std::string name = "libtarvo-probe-" + std::to_string(getpid()) + ".so";
    const fs::path copy = scratch.path() / name;
    fs::copy_file(source, copy);

    EXPECT_EQ(openLibrary(name), nullptr);
    ASSERT_TRUE(addLibraryFolder(scratch.path().string()));
    LibraryHandle library = openLibrary(name);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(lookUpSymbol(library, kSystemSymbol), nullptr);
    EXPECT_TRUE(isResident(copy));

    EXPECT_TRUE(freeLibrary(library));
    // The test's handle was the only reference to the copy, so freeing it must unload the file.
    EXPECT_FALSE(isResident(copy));
}

TEST(LibraryLoading, AddLibraryFolderRefusesMissingFolders) {
    ScratchFolder scratch;
    const fs::path file = scratch.path() / "file";
    std::ofstream(file) << "x";
    // Empty, absent, a plain file, then an existing folder, the only one accepted.
    EXPECT_FALSE(addLibraryFolder(""));
    EXPECT_FALSE(addLibraryFolder((scratch.path() / "absent").string()));
    EXPECT_FALSE(addLibraryFolder(file.string()));
    EXPECT_TRUE(addLibraryFolder(scratch.path().string()));
}
