// CSWFInput: readers of the geometry and colour records, strings, and rectangle operations.
#include "CSWFInput.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// The four edges share one field width, read once from the first 5 bits, so a width of 11 makes
// the record 5 + 4 × 11 = 49 bits.
void CSWFInput::GetRect(_VyRect* rect) {
    InitBits();
    const unsigned bits = GetBits(5);
    rect->xmin = GetSBits(bits);
    rect->xmax = GetSBits(bits);
    rect->ymin = GetSBits(bits);
    rect->ymax = GetSBits(bits);
}

// Scale and rotate terms are 16.16 values, held in units of 1.0.
void CSWFInput::GetMatrix(_VyMatrix* m) {
    InitBits();
    // Defaults for absent groups: scale 1.0 and rotate 0 leave the matrix as the identity when
    // neither flag is set.
    m->scaleX = 1.0f;
    m->scaleY = 1.0f;
    if (GetBit()) {
        const unsigned bits = GetBits(5);
        // Scale and rotate fields are divided by 65536, so 65536 reads as 1.0 and -32768 as -0.5.
        m->scaleX = static_cast<float>(GetSBits(bits) / 65536.0);
        m->scaleY = static_cast<float>(GetSBits(bits) / 65536.0);
    }
    m->rotateSkew0 = 0.0f;
    m->rotateSkew1 = 0.0f;
    if (GetBit()) {
        const unsigned bits = GetBits(5);
        m->rotateSkew0 = static_cast<float>(GetSBits(bits) / 65536.0);
        m->rotateSkew1 = static_cast<float>(GetSBits(bits) / 65536.0);
    }
    // Translation has no presence flag: its width is always read, and its values stay in whole
    // units with no division.
    const unsigned bits = GetBits(5);
    m->translateX = GetSBits(bits);
    m->translateY = GetSBits(bits);
}

// The add flag comes first, but the multiply terms come first in the record.
void CSWFInput::GetCxform(_VyCxform* c, uint8_t withAlpha) {
    InitBits();
    const bool hasAdd = GetBit() != 0;
    const bool hasMult = GetBit() != 0;
    const unsigned bits = GetBits(4);
    int16_t* mult[4] = {&c->multR, &c->multG, &c->multB, &c->multA};
    int16_t* add[4] = {&c->addR, &c->addG, &c->addB, &c->addA};
    const int count = withAlpha ? 4 : 3;
    // All four pairs are reset before reading. A group the record lacks, or the alpha pair when
    // withAlpha is 0, keeps multiplier 256 and add 0, the values the writer treats as no change.
    for (int i = 0; i < 4; ++i) {
        *mult[i] = 256;
        *add[i] = 0;
    }
    for (int i = 0; hasMult && i < count; ++i)
        *mult[i] = static_cast<int16_t>(GetSBits(bits));
    for (int i = 0; hasAdd && i < count; ++i)
        *add[i] = static_cast<int16_t>(GetSBits(bits));
}

void CSWFInput::GetRGB(uint8_t* r, uint8_t* g, uint8_t* b) {
    *r = GetByte();
    *g = GetByte();
    *b = GetByte();
}

void CSWFInput::GetRGBA(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) {
    GetRGB(r, g, b);
    *a = GetByte();
}

tagRGB CSWFInput::GetRGB() {
    tagRGB colour;
    GetRGB(&colour.r, &colour.g, &colour.b);
    return colour;
}

tagRGBA CSWFInput::GetRGBA() {
    tagRGBA colour;
    GetRGBA(&colour.r, &colour.g, &colour.b, &colour.a);
    return colour;
}

// Packs the colour as 0xAARRGGBB, with alpha 0xFF when no alpha byte is read; RGB 10, 20, 30 gives
// 0xFF0A141E.
uint32_t CSWFInput::GetColor(unsigned withAlpha) {
    const tagRGB colour = GetRGB();
    const uint32_t alpha = withAlpha ? GetByte() : 0xFFu;
    return (alpha << 24) | (uint32_t{colour.r} << 16) | (uint32_t{colour.g} << 8) | colour.b;
}

namespace {

// What a string read finds where no bytes remain: an empty, terminated string.
char noString[1];

} // namespace

// The result points into the input buffer; it is not a copy. The string ends at the first NUL,
// which is skipped but not counted: bytes 'a', 'b', 0, 'c' give length 2 and advance 3. With no
// NUL left, the whole rest is taken, unterminated, as the string.
char* CSWFInput::GetString(unsigned* length) {
    uint8_t* start = GetInputBufferCurPtr();
    const unsigned remaining = static_cast<unsigned>(GetRemainBytes());
    if (remaining == 0) {
        if (length)
            *length = 0;
        // Reset on every call, since the same writable buffer is handed out each time.
        noString[0] = '\0';
        return noString;
    }
    const void* nul = std::memchr(start, 0, remaining);
    const unsigned count =
        nul ? static_cast<unsigned>(static_cast<const uint8_t*>(nul) - start) : remaining;
    SkipBytes(static_cast<int>(nul ? count + 1 : count));
    if (length)
        *length = count;
    return reinterpret_cast<char*>(start);
}

void CSWFInput::GetBounds(_VyRect* rect, int* xmin, int* xmax, int* ymin, int* ymax) {
    *xmin = rect->xmin;
    *xmax = rect->xmax;
    *ymin = rect->ymin;
    *ymax = rect->ymax;
}

void CSWFInput::SetBounds(_VyRect* rect, int xmin, int xmax, int ymin, int ymax) {
    rect->xmin = xmin;
    rect->xmax = xmax;
    rect->ymin = ymin;
    rect->ymax = ymax;
}

// The first point seeds a zero-size rectangle at itself; later points only widen it.
void CSWFInput::CalcBounds(_VyRect* rect, int x, int y, bool first) {
    if (first) {
        SetBounds(rect, x, x, y, y);
        return;
    }
    rect->xmin = std::min(rect->xmin, x);
    rect->xmax = std::max(rect->xmax, x);
    rect->ymin = std::min(rect->ymin, y);
    rect->ymax = std::max(rect->ymax, y);
}

namespace {

// The sum is taken in 64 bits and clamped, so INT32_MAX plus 10 stays INT32_MAX instead of
// wrapping.
int32_t offsetClamped(int value, int64_t offset) {
    const int64_t sum = value + offset;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

} // namespace

// Widens the rectangle to take in the square reaching radius units on each side of (x, y).
void CSWFInput::UpdateBounds(_VyRect* rect, int x, int y, int radius) {
    rect->xmin = std::min(rect->xmin, offsetClamped(x, -int64_t{radius}));
    rect->xmax = std::max(rect->xmax, offsetClamped(x, radius));
    rect->ymin = std::min(rect->ymin, offsetClamped(y, -int64_t{radius}));
    rect->ymax = std::max(rect->ymax, offsetClamped(y, radius));
}
