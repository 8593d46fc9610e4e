#pragma once

// The opened movie's frame rate and rectangle as its file has them. FlashFileHeader_s keeps
// whole frames per second and whole pixels, and its layout is binary interface, so the exact
// values ride in two of its reserved fields: the 8.8 rate's two bytes in reserved0, and in
// reserved1 the twips that truncation to pixels dropped from each edge, with a byte saying
// which of the two is kept. A header whose value a caller chose forgets the exact one.

#include "FlashFileHeader.h"

#include <cstdint>

namespace exact_frame {

namespace detail {

constexpr int kRemainders = 0; // four signed bytes: xmin, ymin, xmax, ymax
constexpr int kKept = 4;
constexpr uint8_t kRateKept = 0x01;
constexpr uint8_t kRectKept = 0x02;

inline int32_t Truncated(int32_t pixels, double twipsFactor) {
    return static_cast<int32_t>(pixels * twipsFactor);
}

} // namespace detail

// Called by the header parse, after it stored the pixel rectangle and the whole rate.
inline void Keep(FlashFileHeader_s* header, const _VyRect& twips, uint16_t rate88,
                 double twipsFactor) {
    using namespace detail;
    header->reserved0[0] = static_cast<uint8_t>(rate88);
    header->reserved0[1] = static_cast<uint8_t>(rate88 >> 8);
    uint8_t kept = kRateKept;
    const int32_t exact[4] = {twips.xmin, twips.ymin, twips.xmax, twips.ymax};
    const int32_t pixels[4] = {header->frameRect.xmin, header->frameRect.ymin,
                               header->frameRect.xmax, header->frameRect.ymax};
    bool fits = true;
    for (int edge = 0; edge < 4; ++edge) {
        const int64_t dropped = int64_t{exact[edge]} - Truncated(pixels[edge], twipsFactor);
        fits = fits && dropped >= INT8_MIN && dropped <= INT8_MAX;
        header->reserved1[kRemainders + edge] = static_cast<uint8_t>(static_cast<int8_t>(dropped));
    }
    if (fits)
        kept |= kRectKept;
    header->reserved1[kKept] = kept;
}

inline void ForgetRate(FlashFileHeader_s* header) {
    header->reserved1[detail::kKept] &= static_cast<uint8_t>(~detail::kRateKept);
}

inline void ForgetRect(FlashFileHeader_s* header) {
    header->reserved1[detail::kKept] &= static_cast<uint8_t>(~detail::kRectKept);
}

// The rate of from becomes to's, with its exact form when from keeps one.
inline void CopyRate(const FlashFileHeader_s& from, FlashFileHeader_s* to) {
    to->frameRate = from.frameRate;
    to->reserved0[0] = from.reserved0[0];
    to->reserved0[1] = from.reserved0[1];
    to->reserved1[detail::kKept] =
        static_cast<uint8_t>((to->reserved1[detail::kKept] & ~detail::kRateKept) |
                             (from.reserved1[detail::kKept] & detail::kRateKept));
}

inline void CopyRect(const FlashFileHeader_s& from, FlashFileHeader_s* to) {
    to->frameRect = from.frameRect;
    for (int edge = 0; edge < 4; ++edge)
        to->reserved1[detail::kRemainders + edge] = from.reserved1[detail::kRemainders + edge];
    to->reserved1[detail::kKept] =
        static_cast<uint8_t>((to->reserved1[detail::kKept] & ~detail::kRectKept) |
                             (from.reserved1[detail::kKept] & detail::kRectKept));
}

// The 8.8 rate the header was read with, while its whole rate is still that one's.
inline bool Rate(const FlashFileHeader_s& header, uint16_t* rate88) {
    if (!(header.reserved1[detail::kKept] & detail::kRateKept) ||
        header.reserved0[1] != static_cast<uint8_t>(header.frameRate))
        return false;
    *rate88 = static_cast<uint16_t>(header.reserved0[0] | (header.reserved0[1] << 8));
    return true;
}

// The rectangle in twips the header was read with.
inline bool Twips(const FlashFileHeader_s& header, double twipsFactor, _VyRect* twips) {
    using namespace detail;
    if (!(header.reserved1[kKept] & kRectKept))
        return false;
    const _VyRect& pixels = header.frameRect;
    auto edge = [&](int32_t pixel, int index) {
        const auto dropped = static_cast<int8_t>(header.reserved1[kRemainders + index]);
        return static_cast<int32_t>(int64_t{Truncated(pixel, twipsFactor)} + dropped);
    };
    *twips = _VyRect{edge(pixels.xmin, 0), edge(pixels.ymin, 1), edge(pixels.xmax, 2),
                     edge(pixels.ymax, 3)};
    return true;
}

} // namespace exact_frame
