#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvo::test {

// The folder of real movies made by other tools, beside the project folder; empty when absent.
std::filesystem::path corpusDir();

// Every movie below corpusDir()/<subfolder> ("swf-tags", "avm1"), sorted by path.
std::vector<std::filesystem::path> corpusMovies(const std::string& subfolder);

std::vector<uint8_t> readFile(const std::filesystem::path& path);

} // namespace tarvo::test

// Skips the current test when the corpus folder is not there.
#define TARVO_REQUIRE_CORPUS()                                                                     \
    do {                                                                                           \
        if (tarvo::test::corpusDir().empty())                                                      \
            GTEST_SKIP() << "corpus folder ../shared/corpus not found";                            \
    } while (0)
