// CFlashParser: DefineButtonSound bodies rewritten without the sounds the output cannot carry.

#include "records/parser_internal.h"
#include "records/sound_info.h"

#include <algorithm>
#include <cstring>

// A DefineButtonSound body without the sounds that the output cannot carry.

namespace {

constexpr int kButtonStates = 4;
constexpr unsigned kButtonIdSize = 2;

// The size of the SOUNDINFO at src, cut to the bytes that are there.
size_t soundInfoSize(const uint8_t* src, const uint8_t* srcEnd) {
    if (!src || srcEnd <= src)
        return 0;
    const size_t available = static_cast<size_t>(srcEnd - src);
    const uint8_t flags = src[0];
    size_t size = 1;
    if (flags & sound_info::kHasInPoint)
        size += 4;
    if (flags & sound_info::kHasOutPoint)
        size += 4;
    if (flags & sound_info::kHasLoops)
        size += 2;
    if (flags & sound_info::kHasEnvelope) {
        const uint8_t points = size < available ? src[size] : 0;
        size += 1 + size_t(points) * 8;
    }
    return std::min(size, available);
}

} // namespace

uint8_t* CFlashParser::CopyStartSoundBody(uint8_t* src, uint8_t* srcEnd, uint8_t* dst,
                                          uint8_t** dstEnd) {
    const size_t size = soundInfoSize(src, srcEnd);
    if (size > 0)
        std::memcpy(dst, src, size);
    if (dstEnd)
        *dstEnd = dst + size;
    return src + size;
}

// Never writes more than it reads, so dst needs no more room than the source body.
unsigned CFlashParser::ReAllocDefineButtonSound(uint8_t* src, unsigned srcLength, uint8_t* dst,
                                                void* context, ButtonSoundKeepCallback keep) {
    if (!src || !dst || srcLength < kButtonIdSize)
        return 0;
    uint8_t* const srcEnd = src + srcLength;
    uint8_t* in = src;
    uint8_t* out = dst;
    std::memcpy(out, in, kButtonIdSize);
    in += kButtonIdSize;
    out += kButtonIdSize;
    bool kept = false;
    for (int state = 0; state < kButtonStates && srcEnd - in >= 2; ++state) {
        const uint16_t soundId = static_cast<uint16_t>(in[0] | (in[1] << 8));
        in += 2;
        if (soundId != 0 && keep && keep(context, soundId, 0)) {
            std::memcpy(out, in - 2, 2);
            in = CopyStartSoundBody(in, srcEnd, out + 2, &out);
            kept = true;
            continue;
        }
        out[0] = out[1] = 0;
        out += 2;
        if (soundId != 0)
            in += soundInfoSize(in, srcEnd);
    }
    return kept ? static_cast<unsigned>(out - dst) : kButtonIdSize;
}
