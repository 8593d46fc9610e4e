// Image files made into bitmap characters: the type probe, the JPEG segment walk and copy, the
// PNG reader through libpng and the DBL header, then the character body as a tag would hold it.
// The first byte chooses an alpha plane for JPEG files (bit 0) and whether the image data is
// loaded (bit 1); the rest is the file.

#include "CSWFBitmap.h"
#include "CSWFOutput.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"

#include <cstdio>

namespace {

constexpr uint16_t kCharacterId = 1;

void writeCharacter(CSWFBitmap& bitmap) {
    CSWFOutput out;
    out.WriteUInt16(kCharacterId);
    uint16_t code = 0;
    unsigned headerSize = 0;
    if (bitmap.GetImageDataForSWF(&code, &headerSize, &out))
        tarvo::fuzz::touch(out.GetBuffer(), out.GetBufferSize());

    _SwfTag tag{};
    uint8_t lossless = 0, format = 0, colourTableSize = 0, hasAlpha = 0;
    int size = 0, alphaOffset = 0;
    const uint8_t* data = bitmap.GetBitmapData(&tag, &lossless, &format, &colourTableSize,
                                               &hasAlpha, &size, &alphaOffset);
    tarvo::fuzz::touch(data, size > 0 ? static_cast<size_t>(size) : 0);
}

} // namespace

int tarvo::fuzz::bitmap_file::fuzzOne(const uint8_t* data, size_t size) {
    InputCursor input(data, size);
    const uint8_t options = input.byte();
    HeapBytes bytes(input.data(), input.size());
    // The bitmap owns the stream and closes it.
    FILE* file = bytes.size() ? fmemopen(bytes.data(), bytes.size(), "rb") : std::tmpfile();
    if (!file)
        return 0;
    int8_t type = -1;
    CSWFBitmap bitmap(kCharacterId, file, options & 1, &type, 0, (options & 2) ? 1 : 0);
    if (bitmap.GetImageCount())
        writeCharacter(bitmap);
    return 0;
}
