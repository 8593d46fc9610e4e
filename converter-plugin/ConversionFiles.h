#pragma once

#include <cstdio>
#include <string>

namespace sornel {

// The two files of one conversion. The output is written to a new file beside the target and
// takes the target's place only when the whole movie reached the disk, so that a failed
// conversion leaves an existing output as it was and creates none.
class ConversionFiles {
public:
    ConversionFiles(std::string inputPath, std::string outputPath);
    ConversionFiles(const ConversionFiles&) = delete;
    ConversionFiles& operator=(const ConversionFiles&) = delete;
    // Closes what is open and removes the unfinished output.
    ~ConversionFiles();

    // True when the output names the input file itself, under any name.
    bool outputIsInput() const;
    // Opens the input for reading and creates the new output; false when either fails, or when
    // the target exists and is no regular file (a folder, a device).
    bool open();
    FILE* input() const { return in; }
    FILE* output() const { return out; }
    // Puts the written output in the target's place; false when any write or the closing failed.
    bool commit();

private:
    bool createOutputBesideTarget();

    std::string inputPath;
    std::string targetPath;
    std::string partPath;
    FILE* in = nullptr;
    FILE* out = nullptr;
};

} // namespace sornel
