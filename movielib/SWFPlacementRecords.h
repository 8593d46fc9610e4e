#pragma once

// Records of placements and buttons: filters, compiled action blocks, DefineButton2.

#include "SWFGeometry.h"

#include <cstdint>
#include <vector>

// Records that placements and buttons carry: filters, compiled action blocks and the
// DefineButton2 being built. Their field orders are part of the library's binary interface.

struct SWFGradient_s;

// Blur parameters shared by most filters.
struct SWFFilterBlur_s {
    float blurX;
    float blurY;
    uint8_t passes;
};

// Angle, distance and strength of a shadow, bevel or gradient filter.
struct SWFFilterShadow_s {
    float angle;
    float distance;
    float strength;
};

// A convolution or colour matrix: columns x rows values, row by row.
struct SWFFilterMatrix_s {
    uint32_t columns;
    uint32_t rows;
    float* values;
};

// The filter records; every pointer is borrowed from the caller.
struct DropShadowFilter {
    uint8_t r, g, b, a;
    SWFFilterBlur_s* blur;
    SWFFilterShadow_s* shadow;
    uint8_t flags; // 0x80 inner shadow, 0x40 knockout
};

struct BlurFilter {
    SWFFilterBlur_s* blur;
};

struct GlowFilter {
    uint8_t r, g, b, a;
    SWFFilterBlur_s* blur;
    float strength;
    uint8_t flags; // 0x80 inner glow, 0x40 knockout
};

struct BevelFilter {
    uint8_t shadowR, shadowG, shadowB, shadowA;
    uint8_t highlightR, highlightG, highlightB, highlightA;
    SWFFilterBlur_s* blur;
    SWFFilterShadow_s* shadow;
    uint8_t flags; // 0x80 inner shadow, 0x40 knockout, 0x10 on top
};

struct GradientGlowFilter {
    SWFGradient_s* gradient;
    SWFFilterBlur_s* blur;
    SWFFilterShadow_s* shadow;
    uint8_t flags; // as BevelFilter
};

using GradientBevelFilter = GradientGlowFilter;

struct ConvolutionFilter {
    SWFFilterMatrix_s* matrix;
    float divisor;
    float bias;
    uint8_t r, g, b, a; // default colour
    uint8_t flags;      // 0x02 clamp, 0x01 preserve alpha
};

struct ColorMatrixFilter {
    SWFFilterMatrix_s* matrix; // 5 x 4
};

// Filter ids of the FILTER record.
enum SWFFilterId : uint32_t {
    kFilterDropShadow = 0,
    kFilterBlur = 1,
    kFilterGlow = 2,
    kFilterBevel = 3,
    kFilterGradientGlow = 4,
    kFilterConvolution = 5,
    kFilterColorMatrix = 6,
    kFilterGradientBevel = 7,
};

// One filter; the same size whatever its kind, so that filters can be kept in an array.
struct SWFFilter_s {
    uint32_t filterId;
    union {
        DropShadowFilter dropShadow;
        BlurFilter blur;
        GlowFilter glow;
        BevelFilter bevel;
        GradientGlowFilter gradientGlow;
        ConvolutionFilter convolution;
        ColorMatrixFilter colorMatrix;
        GradientBevelFilter gradientBevel;
    };
};

// Ownership bits of SWFASCodeItem_s::ownership.
enum SWFCodeOwnership : uint8_t {
    kCodeItemOwnsCode = 0x01,
    kCodeItemOwnsScript = 0x02,
};

// One compiled action block: a clip event handler or a button condition action.
struct SWFASCodeItem_s {
    uint32_t reserved;
    uint32_t eventFlags; // CLIPEVENTFLAGS, or the condition word of a button condition action
    uint32_t codeSize;
    uint8_t* code;
    char* script; // source text the code was compiled from; may be null
    uint8_t ownership;
};

// The clip actions of a placed sprite.
struct SWFActionCompiledList_s {
    uint32_t allEventFlags;
    uint32_t reserved;
    std::vector<SWFASCodeItem_s*>* items;
};

// What a document placement takes beyond character, depth, matrix, colour transform, name and
// clip actions. The ratio and clip depth take the place of the placement's own arguments; the
// rest is what PlaceObject3 adds, so a PlaceObject2 carries none of it.
struct SWFPlaceObjectOption_s {
    int32_t ratio;     // -1: absent
    int32_t clipDepth; // -1: absent
    uint8_t cacheAsBitmap;
    uint8_t hasBlendMode;
    uint8_t blendMode;
    uint8_t hasFilters;
    uint8_t filterCount;
    SWFFilter_s* filters; // filterCount records, borrowed
};

// Bits of the BUTTONRECORD flag byte.
enum SWFButtonRecordFlag : uint8_t {
    kButtonStateUp = 0x01,
    kButtonStateOver = 0x02,
    kButtonStateDown = 0x04,
    kButtonStateHitTest = 0x08,
    kButtonHasFilterList = 0x10,
    kButtonHasBlendMode = 0x20,
};

// One button record: a character shown in some of the four button states.
struct SWFButtonRecord_s {
    uint16_t characterId;
    uint8_t flags;
    uint16_t depth;
    _VyMatrix matrix;
    uint32_t blendMode;
    std::vector<SWFFilter_s*>* filters; // owned, with the filters in it
};

// A button being built as a DefineButton2. It owns its records and both lists; the condition
// items belong to whoever added them.
struct SWFButton_s {
    uint32_t code;
    uint16_t id;
    uint32_t trackAsMenu; // its low byte is written
    std::vector<SWFButtonRecord_s*>* records;
    std::vector<SWFASCodeItem_s*>* conditions;
};
