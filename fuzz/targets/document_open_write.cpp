// A whole movie through the document as the converter takes it: opened from any bytes, then
// written as SWF (plain, compressed) and as QXF (plain, compressed, with a post area), each form
// from a document of its own opened from the same bytes. Every movie the document writes must
// open again.

#include "CHalvane.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"
#include "output_forms.h"

#include <cstdlib>

namespace {

using tarvo::fuzz::chooseOutput;
using tarvo::fuzz::HeapBytes;
using tarvo::fuzz::openMovie;
using tarvo::fuzz::OutputForm;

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
    for (const OutputForm& form : tarvo::fuzz::kOutputForms)
        writeAndReopen(input, form);
    return 0;
}
