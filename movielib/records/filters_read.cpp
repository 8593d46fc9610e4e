// CFlashParser: the FILTER records of placements and buttons, read.

#include "records/parser_internal.h"

using namespace parser;

namespace {

// Byte sizes of the FILTER records that have a fixed size, by filter id.
constexpr int kFixedFilterSizes[] = {23, 9, 15, 27, -1, -1, 80, -1};
constexpr int kGradientFilterFixedPart = 19; // blur, angle, distance, strength and flags
constexpr int kConvolutionFixedPart = 13;    // divisor, bias, default colour and flags

} // namespace

// A FILTERLIST: a count byte and that many typed filters, each sized by its kind.
uint8_t CFlashParser::ParseFilterList() {
    const unsigned count = GetByte();
    for (unsigned i = 0; i < count; ++i) {
        const uint8_t filterId = GetByte();
        int size = -1;
        if (filterId < sizeof kFixedFilterSizes / sizeof kFixedFilterSizes[0])
            size = kFixedFilterSizes[filterId];
        if (filterId == kFilterGradientGlow || filterId == kFilterGradientBevel) {
            const int colours = GetByte();
            size = 5 * colours + kGradientFilterFixedPart;
        } else if (filterId == kFilterConvolution) {
            const int columns = GetByte();
            const int rows = GetByte();
            size = 4 * columns * rows + kConvolutionFixedPart;
        }
        if (size < 0) {
            SkipBytes(GetRemainBytes());
            return 0;
        }
        if (!SkipBytes(size))
            return 0;
    }
    return 1;
}
