// CSWFOutput: the FILTER records of placements and buttons, written.

#include "CSWFOutput.h"
#include "SWFPlacementRecords.h"
#include "SWFShapeRecords.h"
#include "records/filter_ids.h"

#include <algorithm>

// SWF's FILTER records. The last byte of most filters packs their flags with the pass count;
// 0x20 there is the CompositeSource flag, which players expect to be set.

namespace {

constexpr uint8_t kCompositeSource = 0x20;
constexpr int kMaxFilterGradientEntries = 15; // the size of SWFGradient_s::records
constexpr uint32_t kColorMatrixValues = 20;   // a colour matrix is always 5 x 4

const SWFFilterBlur_s kNoBlur = {};
const SWFFilterShadow_s kNoShadow = {};

const SWFFilterBlur_s& blurOf(const SWFFilterBlur_s* blur) {
    return blur ? *blur : kNoBlur;
}
const SWFFilterShadow_s& shadowOf(const SWFFilterShadow_s* shadow) {
    return shadow ? *shadow : kNoShadow;
}

int gradientEntryCount(const SWFGradient_s* gradient) {
    return gradient ? std::clamp(gradient->count, 0, kMaxFilterGradientEntries) : 0;
}

void writeBlurAndShadow(CSWFOutput& out, const SWFFilterBlur_s* blur,
                        const SWFFilterShadow_s* shadow) {
    out.WriteFixed(blurOf(blur).blurX);
    out.WriteFixed(blurOf(blur).blurY);
    out.WriteFixed(shadowOf(shadow).angle);
    out.WriteFixed(shadowOf(shadow).distance);
    out.WriteFixed8(shadowOf(shadow).strength);
}

} // namespace

void CSWFOutput::WriteDropShadowFilter(DropShadowFilter* filter) {
    writeColor(filter->r, filter->g, filter->b, filter->a);
    writeBlurAndShadow(*this, filter->blur, filter->shadow);
    WriteUInt8(static_cast<uint8_t>((blurOf(filter->blur).passes & 31) | filter->flags |
                                    kCompositeSource));
}

void CSWFOutput::WriteBlurFilter(BlurFilter* filter) {
    WriteFixed(blurOf(filter->blur).blurX);
    WriteFixed(blurOf(filter->blur).blurY);
    WriteUInt8(static_cast<uint8_t>(blurOf(filter->blur).passes << 3));
}

void CSWFOutput::WriteGlowFilter(GlowFilter* filter) {
    writeColor(filter->r, filter->g, filter->b, filter->a);
    WriteFixed(blurOf(filter->blur).blurX);
    WriteFixed(blurOf(filter->blur).blurY);
    WriteFixed8(filter->strength);
    WriteUInt8(static_cast<uint8_t>((blurOf(filter->blur).passes & 31) | filter->flags |
                                    kCompositeSource));
}

void CSWFOutput::WriteBevelFilter(BevelFilter* filter) {
    writeColor(filter->shadowR, filter->shadowG, filter->shadowB, filter->shadowA);
    writeColor(filter->highlightR, filter->highlightG, filter->highlightB, filter->highlightA);
    writeBlurAndShadow(*this, filter->blur, filter->shadow);
    WriteUInt8(static_cast<uint8_t>((blurOf(filter->blur).passes & 15) | filter->flags |
                                    kCompositeSource));
}

// The colours of every entry come first, then their ratios.
void CSWFOutput::WriteGradientAsFilter(SWFGradient_s* gradient) {
    const int count = gradientEntryCount(gradient);
    WriteUInt8(static_cast<uint8_t>(count));
    for (int i = 0; i < count; ++i) {
        const SWFGradientRecord_s& entry = gradient->records[i];
        writeColor(entry.r, entry.g, entry.b, entry.a);
    }
    for (int i = 0; i < count; ++i)
        WriteUInt8(gradient->records[i].ratio);
}

void CSWFOutput::WriteGradientGlowFilter(GradientGlowFilter* filter) {
    WriteGradientAsFilter(filter->gradient);
    writeBlurAndShadow(*this, filter->blur, filter->shadow);
    WriteUInt8(static_cast<uint8_t>((blurOf(filter->blur).passes & 15) | filter->flags |
                                    kCompositeSource));
}

void CSWFOutput::WriteGradientBevelFilter(GradientBevelFilter* filter) {
    WriteGradientGlowFilter(filter);
}

// The matrix size is stored in two bytes, so only what those bytes describe is written.
void CSWFOutput::WriteConvolutionFilter(ConvolutionFilter* filter) {
    const SWFFilterMatrix_s* matrix = filter->matrix;
    const uint8_t columns = matrix ? static_cast<uint8_t>(matrix->columns) : 0;
    const uint8_t rows = matrix ? static_cast<uint8_t>(matrix->rows) : 0;
    WriteUInt8(columns);
    WriteUInt8(rows);
    WriteFloat(filter->divisor);
    WriteFloat(filter->bias);
    for (unsigned i = 0; i < unsigned(columns) * rows; ++i)
        WriteFloat(matrix->values ? matrix->values[i] : 0.0f);
    writeColor(filter->r, filter->g, filter->b, filter->a);
    WriteUInt8(filter->flags);
}

// A COLORMATRIXFILTER has exactly 20 values; missing ones are written as 0.
void CSWFOutput::WriteColorMatrixFilter(ColorMatrixFilter* filter) {
    const SWFFilterMatrix_s* matrix = filter->matrix;
    const uint64_t available =
        matrix && matrix->values ? uint64_t(matrix->columns) * matrix->rows : 0;
    for (uint32_t i = 0; i < kColorMatrixValues; ++i)
        WriteFloat(i < available ? matrix->values[i] : 0.0f);
}

void CSWFOutput::WriteSWFFilter(SWFFilter_s* filter) {
    if (!filter_ids::IsKnown(filter))
        return;
    WriteUInt8(static_cast<uint8_t>(filter->filterId));
    switch (filter->filterId) {
    case kFilterDropShadow:
        WriteDropShadowFilter(&filter->dropShadow);
        break;
    case kFilterBlur:
        WriteBlurFilter(&filter->blur);
        break;
    case kFilterGlow:
        WriteGlowFilter(&filter->glow);
        break;
    case kFilterBevel:
        WriteBevelFilter(&filter->bevel);
        break;
    case kFilterGradientGlow:
        WriteGradientGlowFilter(&filter->gradientGlow);
        break;
    case kFilterConvolution:
        WriteConvolutionFilter(&filter->convolution);
        break;
    case kFilterColorMatrix:
        WriteColorMatrixFilter(&filter->colorMatrix);
        break;
    case kFilterGradientBevel:
        WriteGradientBevelFilter(&filter->gradientBevel);
        break;
    default:
        break;
    }
}

void CSWFOutput::WriteSWFFilter(std::vector<unsigned char>* output, SWFFilter_s* filter) {
    setOutputBuffer(output);
    WriteSWFFilter(filter);
    setOutputBuffer(nullptr);
}

// The count is one byte, so a list holds at most 255 filters. A list with a filter that cannot be
// written is refused whole, as its count would announce a filter that is not there.
uint8_t CSWFOutput::WriteFilterList(std::vector<SWFFilter_s*>* filters) {
    if (!filters || filters->empty())
        return 0;
    const size_t count = std::min<size_t>(filters->size(), 255);
    for (size_t i = 0; i < count; ++i)
        if (!filter_ids::IsKnown((*filters)[i]))
            return 0;
    WriteUInt8(static_cast<uint8_t>(count));
    for (size_t i = 0; i < count; ++i)
        WriteSWFFilter((*filters)[i]);
    return 1;
}
