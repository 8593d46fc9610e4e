/*
 * Writes a conversion's output to a hidden ".part" file beside the target and renames it over the
 * target on commit. The constructor resolves the target through links. open opens the input and
 * creates the part file. commit flushes, closes and renames. The destructor closes whatever is
 * still open and removes the part file unless commit cleared its path.
 */
#include "ConversionFiles.h"

#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace sornel {

namespace {

// Only a name that already exists is retried; any other open error fails at once.
constexpr int kNameAttempts = 64;

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    // Keeps the trailing slash: "out/a.qxf" gives "out/", and a bare name gives "".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string fileNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A target that is a link is written where the link points, as opening it would.
std::string resolvedTarget(const std::string& path) {
    char resolved[PATH_MAX];
    // realpath fails for a target that does not exist yet, and the path is then used as given.
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

} // namespace

ConversionFiles::ConversionFiles(std::string inputPath, std::string outputPath)
    : inputPath(std::move(inputPath)), targetPath(resolvedTarget(outputPath)) {}

ConversionFiles::~ConversionFiles() {
    if (in)
        std::fclose(in);
    if (out)
        std::fclose(out);
    if (!partPath.empty())
        unlink(partPath.c_str());
}

bool ConversionFiles::outputIsInput() const {
    struct stat source, target;
    // Same device and inode means the same file under any path. If either stat fails, for example
    // on a new output, the result is false.
    return stat(inputPath.c_str(), &source) == 0 && stat(targetPath.c_str(), &target) == 0 &&
           source.st_dev == target.st_dev && source.st_ino == target.st_ino;
}

bool ConversionFiles::open() {
    in = std::fopen(inputPath.c_str(), "rb");
    return in && createOutputBesideTarget();
}

bool ConversionFiles::createOutputBesideTarget() {
    struct stat target;
    const bool replacing = stat(targetPath.c_str(), &target) == 0;
    if (replacing && !S_ISREG(target.st_mode))
        return false;
    const std::string prefix = folderOf(targetPath) + "." + fileNameOf(targetPath) + ".";
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        // Example: "out/a.qxf" yields a candidate like "out/.a.qxf.<random number>.part".
        const std::string candidate =
            prefix + std::to_string(QRandomGenerator::global()->generate()) + ".part";
        // Mode 0666 under the user's umask, as a file that fopen creates.
        const int descriptor =
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        partPath = candidate;
        if (replacing)
            fchmod(descriptor, target.st_mode & 07777);
        out = fdopen(descriptor, "wb");
        // partPath is already set, so the destructor removes the empty file when fdopen fails.
        if (!out)
            close(descriptor);
        return out != nullptr;
    }
    return false;
}

bool ConversionFiles::commit() {
    // ferror catches earlier failed writes, and the flush surfaces errors in still-buffered data.
    const bool written = std::fflush(out) == 0 && !std::ferror(out);
    const bool closed = std::fclose(out) == 0;
    out = nullptr;
    // On failure the part path stays set, so the destructor deletes the part file and the target
    // is left untouched.
    if (!written || !closed || std::rename(partPath.c_str(), targetPath.c_str()) != 0)
        return false;
    // Cleared so the destructor does not unlink the renamed output.
    partPath.clear();
    return true;
}

} // namespace sornel
