// CImageConverter's decoding of every bitmap body it reads: DefineBits (with JPEG tables),
// DefineBitsJPEG2, DefineBitsJPEG3, DefineBitsLossless, DefineBitsLossless2 and the device
// images of tags 513 and 570.

#include "CImageConverter.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"
#include "image_planes.h"

// Byte 0: bits 0-2 the tag code, bit 3 header only, bit 4 no character id in front of the
// body. DefineBits inputs then give the length of the JPEG tables (16 bits) that lead the
// payload.
int tarvo::fuzz::image_converter::fuzzOne(const uint8_t* data, size_t size) {
    static const short codes[] = {6, 21, 35, 20, 36, 513, 570, 35};
    InputCursor input(data, size);
    const uint8_t options = input.byte();
    const short code = codes[options & 7];
    const uint8_t headerOnly = (options >> 3) & 1;
    const uint8_t hasId = (options & 0x10) ? 0 : 1;
    size_t tableSize = 0;
    if (code == 6) {
        tableSize = input.u16();
        tableSize = tableSize < input.size() ? tableSize : input.size();
    }
    HeapBytes table(input.data(), tableSize);
    HeapBytes body(input.data() + tableSize, input.size() - tableSize);

    CImageConverter converter;
    if (tableSize)
        converter.SetJpegTable(table.data(), int(tableSize));
    DecodedPlanes planes;
    uint32_t imageType = 0;
    uint8_t lossless = 0;
    uint8_t quality = 0;
    if (converter.Decode(code, &imageType, &lossless, &quality, hasId, body.data(),
                         uint32_t(body.size()), &planes.width, &planes.height, &planes.red,
                         &planes.green, &planes.blue, &planes.alpha, headerOnly, 0))
        planes.touchAll();
    return 0;
}
