/*
 * Runs one movie operation chosen by argv[1] and exits. runMovieCommand checks the command name
 * and the argument count, then either writes an assembled movie to a file or converts an input
 * movie the way the "SWF to QXF" page does. Bad arguments print the usage and return 2, a failed
 * write or conversion returns 1, and success returns 0. A missing or unknown command returns -1.
 */
#include "movie_commands.h"
#include "movie_inputs.h"

#include "CHalvane.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tarvo::bench {

namespace {

// Passed as the last argument of WriteToFile, the same value the converter threads pass.
constexpr unsigned char kConverterVersion = 8;

int usage() {
    std::fprintf(stderr, "usage: tarvo_bench --write-assembled <copies> <fws|cws> <file>\n"
                         "       tarvo_bench --convert-to-qxf <input> <output>\n");
    // Status 2 marks bad arguments, kept apart from 1, which marks a failed write or conversion.
    return 2;
}

bool writeFile(const char* path, const Bytes& bytes) {
    FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    const bool whole = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose flushes what is still buffered, so a write error may first show up here. The file is
    // closed even when fwrite fell short.
    return std::fclose(file) == 0 && whole;
}

int writeAssembled(const char* copiesText, const char* form, const char* path) {
    // Text that is not a base 10 number parses as 0, which the check below rejects.
    const unsigned long copies = std::strtoul(copiesText, nullptr, 10);
    const bool compressed = std::strcmp(form, "cws") == 0;
    // Only the exact lowercase words pass: "cws" selects compressed and "fws" plain, so "FWS"
    // prints the usage.
    if (copies == 0 || (!compressed && std::strcmp(form, "fws") != 0))
        return usage();
    const unsigned count = static_cast<unsigned>(copies);
    // The movie is made once per copy count and kept for the run, so holding a reference is
    // enough.
    const Bytes& movie = compressed ? assembledCompressedMovie(count) : assembledMovie(count);
    if (!writeFile(path, movie)) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    // For "cws" the first number is the compressed file size and the second the declared length
    // read from the header.
    std::printf("%s: %zu bytes, %u uncompressed\n", path, movie.size(), declaredLength(movie));
    return 0;
}

// The worker of the "SWF to QXF" page: open, choose the device output, write a plain version 8
// QXF movie without a post area.
int convertToQXF(const char* inputPath, const char* outputPath) {
    FILE* input = std::fopen(inputPath, "rb");
    // The output is opened only after the input opened, so a missing input never creates or
    // truncates the output file.
    FILE* output = input ? std::fopen(outputPath, "wb") : nullptr;
    // Starts as failure, so a failed open or a failed read both end with status 1.
    int status = 1;
    if (input && output) {
        CHalvane movie;
        if (movie.OpenFile(input, nullptr, 0, 0)) {
            chooseConverterQXFOutput(movie);
            status = movie.WriteToFile(output, 1, 0, 0, kConverterVersion) ? 0 : 1;
        }
    }
    // A failed close of the output also fails the command, because buffered data may not have
    // reached the file.
    if (output && std::fclose(output) != 0)
        status = 1;
    if (input)
        std::fclose(input);
    if (status != 0)
        std::fprintf(stderr, "converting %s to %s failed\n", inputPath, outputPath);
    return status;
}

} // namespace

int runMovieCommand(int argc, char** argv) {
    if (argc < 2)
        return -1;
    const std::string command = argv[1];
    if (command == "--write-assembled")
        return argc == 5 ? writeAssembled(argv[2], argv[3], argv[4]) : usage();
    if (command == "--convert-to-qxf")
        return argc == 4 ? convertToQXF(argv[2], argv[3]) : usage();
    return -1;
}

} // namespace tarvo::bench
