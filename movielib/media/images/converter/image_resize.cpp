// Resizing the converter's planes: to powers of two, padded to device-friendly sides, pattern
// copies, and resampling into 24-bit bitmaps and packed pixels.
#include "CImageConverter.h"

#include "image_converter_planes.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

using namespace halvane::images;

namespace {

constexpr int kMaxPowerOf2Side = 128;
constexpr int kMaxSide = 0xFFFF;

// The next power of two at or above n (1 for 0 and 1), at most 128.
int powerOf2Side(int n) {
    int side = 1;
    while (side < n && side < kMaxPowerOf2Side)
        side *= 2;
    return side;
}

// 128 stays; below it the next power of two; above it the next multiple of 32.
int paddedSide(int n) {
    if (n == kMaxPowerOf2Side)
        return n;
    if (n < kMaxPowerOf2Side)
        return powerOf2Side(n);
    return (n + 31) / 32 * 32;
}

int clampIndex(int64_t i, int size) {
    return int(std::clamp<int64_t>(i, 0, size - 1));
}

enum class ColumnMapping { Integer, SinglePrecision };

// The nearest-sample copy of a sw x sh plane at dw x dh: row trunc(y x sh / dh) in single
// precision, column (x x sw) / dw in integers or trunc(x x sw / dw) in single precision.
MallocBlock resampleNearest(const uint8_t* plane, int sw, int sh, int dw, int dh,
                            ColumnMapping columns) {
    MallocBlock out(static_cast<uint8_t*>(std::malloc(size_t(dw) * size_t(dh))));
    if (!out)
        return out;
    for (int y = 0; y < dh; ++y) {
        const int sourceY = clampIndex(int64_t(float(y) * float(sh) / float(dh)), sh);
        const uint8_t* sourceRow = plane + size_t(sourceY) * size_t(sw);
        uint8_t* row = out.get() + size_t(y) * size_t(dw);
        for (int x = 0; x < dw; ++x) {
            const int64_t column = columns == ColumnMapping::Integer
                                       ? int64_t(x) * sw / dw
                                       : int64_t(float(x) * float(sw) / float(dw));
            row[x] = sourceRow[clampIndex(column, sw)];
        }
    }
    return out;
}

MallocBlock paddedCopy(const uint8_t* plane, int sw, int sh, int dw, int dh) {
    MallocBlock out = allocateZeroed(size_t(dw) * size_t(dh));
    if (!out)
        return out;
    for (int y = 0; y < sh; ++y)
        std::memcpy(out.get() + size_t(y) * size_t(dw), plane + size_t(y) * size_t(sw), size_t(sw));
    return out;
}

// Makes every present plane's replacement first, so that a failed allocation changes nothing.
template <class Make> bool replacePlanes(std::array<uint8_t**, 4> planes, Make&& make) {
    std::array<MallocBlock, 4> fresh;
    for (size_t i = 0; i < planes.size(); ++i) {
        if (*planes[i] && !(fresh[i] = make(*planes[i])))
            return false;
    }
    for (size_t i = 0; i < planes.size(); ++i) {
        if (*planes[i]) {
            std::free(*planes[i]);
            *planes[i] = fresh[i].release();
        }
    }
    return true;
}

// The 24-bit bitmap of ResizeImage: rows bottom first, padded to 4 bytes, blue, green, red.
class Bitmap24 {
public:
    Bitmap24(uint8_t* out, int width, int height)
        : out_(out), height_(height), stride_((size_t(width) * 3 + 3) / 4 * 4) {}
    void put(int x, int y, const uint8_t* r, const uint8_t* g, const uint8_t* b, size_t i) {
        uint8_t* p = out_ + size_t(height_ - 1 - y) * stride_ + size_t(x) * 3;
        p[0] = b[i];
        p[1] = g[i];
        p[2] = r[i];
    }

private:
    uint8_t* out_;
    int height_;
    size_t stride_;
};

// The area average of the member ResizeImage over a reduction (both scales at least 1): weights
// in thousandths, a source pixel that straddles a destination edge split between the pixels on
// either side. False when the accumulators could not be made.
bool areaAverage(const uint8_t* r, const uint8_t* g, const uint8_t* b, int srcW, int srcH, int dstW,
                 int dstH, float sx, float sy, uint8_t* out) {
    const uint64_t divisor = uint64_t(sx * 1000.0f * sy);
    // Room for the column past the last one, which a split at the right edge reaches.
    const size_t sums = (size_t(dstW) + 2) * 3;
    MallocBlock current(static_cast<uint8_t*>(std::calloc(sums, sizeof(uint64_t))));
    MallocBlock next(static_cast<uint8_t*>(std::calloc(sums, sizeof(uint64_t))));
    if (!current || !next)
        return false;
    auto* here = reinterpret_cast<uint64_t*>(current.get());
    auto* below = reinterpret_cast<uint64_t*>(next.get());
    uint8_t* outRow = out;
    auto writeColumn = [&](int column) {
        for (int c = 0; column < dstW && c < 3; ++c)
            outRow[column * 3 + c] =
                uint8_t(std::min<uint64_t>(255, here[column * 3 + c] / divisor));
    };
    auto share = [](uint64_t weight) { return std::min<uint64_t>(weight, 1000); };
    float edgeY = sy - 1;
    int rowsOut = 0;
    for (int y = 0; y < srcH && rowsOut < dstH; ++y) {
        const bool splitsRow = float(y) >= edgeY;
        const uint64_t fy = splitsRow ? share(uint64_t((float(y) - edgeY) * 1000.0f)) : 0;
        float edgeX = sx - 1;
        int column = 0;
        for (int x = 0; x < srcW; ++x) {
            const size_t i = size_t(y) * size_t(srcW) + size_t(x);
            const uint64_t pixel[3] = {r[i], g[i], b[i]};
            uint64_t* cell = here + column * 3;
            uint64_t* cellBelow = below + column * 3;
            const bool splitsColumn = float(x) >= edgeX;
            const uint64_t fx = splitsColumn ? share(uint64_t((float(x) - edgeX) * 1000.0f)) : 0;
            for (int c = 0; c < 3; ++c) {
                const uint64_t p = pixel[c];
                if (!splitsColumn && !splitsRow) {
                    cell[c] += p * 1000;
                } else if (!splitsColumn) {
                    cell[c] += p * (1000 - fy);
                    cellBelow[c] += p * fy;
                } else if (!splitsRow) {
                    cell[c] += p * (1000 - fx);
                    cell[c + 3] += p * fx;
                } else {
                    cell[c] += p * (1000 - fx) * (1000 - fy) / 1000;
                    cell[c + 3] += p * fx * (1000 - fy) / 1000;
                    cellBelow[c] += p * (1000 - fx) * fy / 1000;
                    cellBelow[c + 3] += p * fx * fy / 1000;
                }
            }
            if (splitsColumn) {
                if (splitsRow)
                    writeColumn(column);
                column = std::min(column + 1, dstW);
                edgeX += sx;
            }
        }
        if (splitsRow) {
            if (column < dstW)
                writeColumn(column);
            std::swap(here, below);
            std::fill(below, below + sums, 0);
            outRow += size_t(dstW) * 3;
            ++rowsOut;
            edgeY += sy;
        }
    }
    if (rowsOut < dstH) {
        for (int column = 0; column < dstW; ++column)
            writeColumn(column);
    }
    return true;
}

} // namespace

void CImageConverter::ResizePowerOf2() {
    if (m_width == 0 || m_height == 0 || (IsDecoded() && !holdsPlanesOfItsSize()))
        return;
    const int width = powerOf2Side(m_width);
    const int height = powerOf2Side(m_height);
    if (width == m_width && height == m_height) {
        SetOrgImageInfo(0, 0);
        return;
    }
    const int sw = m_width, sh = m_height;
    const bool made = replacePlanes({&m_red, &m_green, &m_blue, &m_alpha}, [&](uint8_t* plane) {
        return resampleNearest(plane, sw, sh, width, height, ColumnMapping::Integer);
    });
    if (!made)
        return;
    SetOrgImageInfo(m_width, m_height);
    SetImageInfo(uint16_t(width), uint16_t(height));
    notePlaneSize();
}

bool CImageConverter::ResizePadding() {
    if (IsDecoded() && !holdsPlanesOfItsSize())
        return false;
    const int width = paddedSide(m_width);
    const int height = paddedSide(m_height);
    if (width == m_width && height == m_height) {
        SetOrgImageInfo(m_width, m_height);
        return true;
    }
    if (width > kMaxSide || height > kMaxSide)
        return false;
    const int sw = m_width, sh = m_height;
    const bool made = replacePlanes({&m_red, &m_green, &m_blue, &m_alpha}, [&](uint8_t* plane) {
        return paddedCopy(plane, sw, sh, width, height);
    });
    if (!made)
        return false;
    SetOrgImageInfo(m_width, m_height);
    SetImageInfo(uint16_t(width), uint16_t(height));
    notePlaneSize();
    return true;
}

bool CImageConverter::MakeImage4Pattern() {
    FreeImagePatterns();
    if (!holdsPlanesOfItsSize() || m_width == 0 || m_height == 0)
        return false;
    const int width = powerOf2Side(m_width);
    const int height = powerOf2Side(m_height);
    uint8_t* const planes[4] = {m_red, m_green, m_blue, m_alpha};
    uint8_t** const patterns[4] = {&m_patternRed, &m_patternGreen, &m_patternBlue, &m_patternAlpha};
    for (int i = 0; i < 4; ++i) {
        if (!planes[i])
            continue;
        *patterns[i] = resampleNearest(planes[i], m_width, m_height, width, height,
                                       ColumnMapping::SinglePrecision)
                           .release();
        if (!*patterns[i]) {
            FreeImagePatterns();
            return false;
        }
    }
    m_patternWidth = width;
    m_patternHeight = height;
    return true;
}

void CImageConverter::ResizeImage(int srcW, int srcH, const uint8_t* r, const uint8_t* g,
                                  const uint8_t* b, int dstW, int dstH, uint8_t* out, int mode,
                                  int channels) {
    if (channels != 1 || !r || !g || !b || !out || srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0)
        return;
    Bitmap24 bitmap(out, dstW, dstH);
    auto take = [&](int x, int y, int64_t sourceX, int64_t sourceY) {
        const size_t i =
            size_t(clampIndex(sourceY, srcH)) * size_t(srcW) + size_t(clampIndex(sourceX, srcW));
        bitmap.put(x, y, r, g, b, i);
    };
    const float sx = float(srcW) / float(dstW);
    const float sy = float(srcH) / float(dstH);
    if (sx == 1.0f && sy == 1.0f) {
        for (int y = 0; y < dstH; ++y)
            for (int x = 0; x < dstW; ++x)
                take(x, y, x, y);
    } else if (mode == 0) {
        for (int y = 0; y < dstH; ++y)
            for (int x = 0; x < dstW; ++x)
                take(x, y, int64_t(float(x) * sx), int64_t(float(y) * sy));
    } else if (mode == 1) {
        // Fit inside: the larger scale fills one side; the image is centred along the other
        // and the bars beside it are left as they were.
        const float s = std::max(sx, sy);
        const int shownW = sx > sy ? dstW : std::min(dstW, int(float(srcW) / s));
        const int shownH = sx > sy ? std::min(dstH, int(float(srcH) / s)) : dstH;
        const int left = (dstW - shownW) / 2, top = (dstH - shownH) / 2;
        for (int y = 0; y < shownH; ++y)
            for (int x = 0; x < shownW; ++x)
                take(left + x, top + y, int64_t(float(x) * s), int64_t(float(y) * s));
    } else {
        // Fill: the smaller scale covers the destination, centred and cropped.
        const float s = std::min(sx, sy);
        const int left = (dstW - int(float(srcW) / s)) / 2;
        const int top = (dstH - int(float(srcH) / s)) / 2;
        for (int y = 0; y < dstH; ++y)
            for (int x = 0; x < dstW; ++x)
                take(x, y, int64_t(float(x - left) * s), int64_t(float(y - top) * s));
    }
}

uint8_t CImageConverter::ResizeImage(int srcW, int srcH, int dstW, int dstH, uint8_t* out,
                                     int mode) {
    if (dstW <= 0 || dstH <= 0 || !out || !holdsPlanesOfItsSize())
        return 0;
    const uint64_t held = uint64_t(m_planeWidth) * m_planeHeight;
    if (mode == 1) {
        // Blue first, as the 24-bit bitmaps of the static form and the drawing surface hold it.
        const uint64_t count = uint64_t(dstW) * uint64_t(dstH);
        for (uint64_t i = 0; count <= held && i < count; ++i) {
            out[3 * i] = m_blue[i];
            out[3 * i + 1] = m_green[i];
            out[3 * i + 2] = m_red[i];
        }
        return 0;
    }
    if (srcW <= 0 || srcH <= 0 || uint64_t(srcW) * uint64_t(srcH) > held)
        return 0;
    const float sx = float(srcW) / float(dstW);
    const float sy = float(srcH) / float(dstH);
    // The average is a reduction: enlarging would leave destination pixels without a share.
    if (sx >= 1.0f && sy >= 1.0f)
        areaAverage(m_red, m_green, m_blue, srcW, srcH, dstW, dstH, sx, sy, out);
    return 0;
}
