// Finds ID3v1 and ID3v2 tags in an MP3 file so that frame scanning skips them.

#include "media/sounds/id3_probe.h"

#include <cstring>

namespace halvane::sounds {
namespace {

// An ID3v1 tag is a fixed 128-byte block; an ID3v2 header, or footer, is 10 bytes.
constexpr uint32_t kId3v1Length = 128;
constexpr uint32_t kId3v2HeaderLength = 10;
constexpr uint8_t kId3v2FooterFlag = 0x10;

bool startsWith(const uint8_t* head, size_t available, const char* magic) {
    const size_t length = std::strlen(magic);
    return available >= length && std::memcmp(head, magic, length) == 0;
}

// An ID3v2 header: "ID3", major and revision below 0xFF, flags, four syncsafe size bytes.
bool looksLikeId3v2Header(const uint8_t* head, size_t available) {
    if (available < kId3ProbeBytes || !startsWith(head, available, "ID3"))
        return false;
    // Version bytes of 0xFF rule the header out, and so do size bytes with the top bit set, since
    // a syncsafe size uses seven bits per byte.
    if (head[3] == 0xFF || head[4] == 0xFF)
        return false;
    for (int i = 6; i < 10; ++i)
        if (head[i] >= 0x80)
            return false;
    return true;
}

uint32_t syncsafeSize(const uint8_t* size) {
    // Seven bits come from each byte, most significant first: 00 00 02 01 gives 2 × 128 + 1 = 257,
    // so the tag takes 267 bytes.
    return uint32_t{size[0]} << 21 | uint32_t{size[1]} << 14 | uint32_t{size[2]} << 7 | size[3];
}

} // namespace

Id3Probe ProbeId3Tag(const uint8_t* head, size_t available) {
    Id3Probe probe;
    if (head == nullptr)
        return probe;
    if (startsWith(head, available, "TAG")) {
        probe.kind = kId3v1;
        probe.length = kId3v1Length;
        return probe;
    }
    if (!looksLikeId3v2Header(head, available))
        return probe;
    const uint8_t major = head[3];
    // Only major versions 2 to 4 count as a tag.
    if (major < 2 || major > 4)
        return probe;
    probe.kind = kId3v2;
    probe.length = kId3v2HeaderLength + syncsafeSize(head + 6);
    // A version-4 tag with the footer flag has a second 10-byte block after its data.
    if (major == 4 && (head[5] & kId3v2FooterFlag))
        probe.length += kId3v2HeaderLength;
    return probe;
}

Id3Probe ProbeId3Tag(FILE* file) {
    uint8_t head[kId3ProbeBytes];
    // The position is restored after the read, even when fewer than 10 bytes were there.
    const long position = std::ftell(file);
    const size_t got = std::fread(head, 1, sizeof head, file);
    std::fseek(file, position, SEEK_SET);
    return ProbeId3Tag(head, got);
}

} // namespace halvane::sounds
