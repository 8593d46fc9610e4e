// A whole movie through the document as the converter takes it: opened from any bytes, then
// written as SWF (plain, compressed) and as QXF (plain, compressed, with a post area), each form
// from a document of its own opened from the same bytes. Every movie the document writes must
// open again.

#include "CHalvane.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"

#include <cstdlib>

namespace {

using tarvo::fuzz::HeapBytes;

struct OutputForm {
    signed char toQXF;
    signed char compressed;
    signed char postArea;
};

constexpr OutputForm kForms[] = {
    {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 1},
};

unsigned openMovie(CHalvane& document, HeapBytes& bytes) {
    return document.OpenBuffer(bytes.data(), static_cast<unsigned>(bytes.size()), nullptr, nullptr,
                               nullptr, nullptr, 0, 0);
}

// The converter's output settings for each target format.
void chooseOutput(CHalvane& document, bool toQXF) {
    document.SetOutputImageFormat(1, 3, toQXF ? 1 : 0);
    if (toQXF) {
        document.SetOutputImageCompFactor(3);
        document.SetOutputSoundFormat(0x3FFFF);
        document.SetOutputOptions(0u);
        document.SetOutputEngineFeatures(0);
    }
}

void writeAndReopen(HeapBytes& input, const OutputForm& form) {
    CHalvane document;
    tarvo::fuzz::require(openMovie(document, input) != 0,
                         "a movie that opened once did not open again");
    chooseOutput(document, form.toQXF);
    const FlashFileHeader_s* opened = document.GetOpenedFileHeaderPtr();
    unsigned char* out = nullptr;
    const unsigned size = document.WriteToBuffer(
        &out, form.toQXF, form.compressed, form.postArea, 8, opened->frameRect,
        static_cast<float>(opened->frameRate), opened->frameCount);
    if (!size)
        return;
    HeapBytes written(out, size);
    std::free(out);
    tarvo::fuzz::touch(written.data(), written.size());
    CHalvane reopened;
    tarvo::fuzz::require(openMovie(reopened, written) != 0, "a written movie did not open");
}

} // namespace

int tarvo::fuzz::document_open_write::fuzzOne(const uint8_t* data, size_t size) {
    HeapBytes input(data, size);
    {
        CHalvane document;
        if (!openMovie(document, input))
            return 0;
    }
    for (const OutputForm& form : kForms)
        writeAndReopen(input, form);
    return 0;
}
