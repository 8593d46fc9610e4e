#pragma once

// SWF geometry and colour records in memory: colours, rectangles, matrices, transforms.

#include <cstdint>

// In-memory forms of the SWF geometry and colour records. Their field orders and widths are
// part of the library's binary interface.

// A colour of three bytes.
struct tagRGB {
    uint8_t r;
    uint8_t g;
    uint8_t b;
};

// A colour with alpha.
struct tagRGBA {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
};

// A rectangle; twips inside tags, whole pixels in a parsed file header. Note the order: the
// RECT record itself stores xmin, xmax, ymin, ymax.
struct _VyRect {
    int32_t xmin;
    int32_t ymin;
    int32_t xmax;
    int32_t ymax;
};

// A MATRIX record; 1.0 is unit scale. A scale pair of (0, 0) is written as the identity scale,
// so a zero-filled matrix writes as the identity.
struct _VyMatrix {
    float scaleX;
    float rotateSkew0;
    float rotateSkew1;
    float scaleY;
    int32_t translateX; // twips
    int32_t translateY; // twips
};

// A CXFORM or CXFORMWITHALPHA record. Multiply terms are 8.8 fixed point (256 = 1.0), add terms
// are in colour units.
struct _VyCxform {
    int16_t reserved0; // unused by every operation; zero in a zero-filled record
    int16_t reserved1;
    int16_t multR;
    int16_t multG;
    int16_t multB;
    int16_t multA;
    int16_t addR;
    int16_t addG;
    int16_t addB;
    int16_t addA;
};
