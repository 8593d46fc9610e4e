/*
 * Finds the corpus folder of real movies beside the source folder, then lists and reads its SWF
 * files; an absent folder gives an empty path and no movies.
 */
#include "corpus.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace tarvo::test {

fs::path corpusDir() {
    const fs::path dir = fs::path(TARVO_SOURCE_DIR).parent_path() / "shared" / "corpus";
    std::error_code error;
    return fs::is_directory(dir, error) ? dir : fs::path();
}

std::vector<fs::path> corpusMovies(const std::string& subfolder) {
    std::vector<fs::path> movies;
    const fs::path root = corpusDir();
    if (root.empty() || !fs::is_directory(root / subfolder))
        return movies;
    for (const auto& entry : fs::recursive_directory_iterator(root / subfolder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".swf")
            movies.push_back(entry.path());
    }
    // The recursive iterator's order is unspecified, so sorting keeps the movies, and their
    // variants, in the same order on every run.
    std::sort(movies.begin(), movies.end());
    return movies;
}

std::vector<uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that does not open yields an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace tarvo::test
