// A streamed MP3 sound: its SoundStreamHead (45) and the SoundStreamBlock (19) records that
// carry its frames, one block per movie frame, cut by the document's CSWFSound.

#include "CHalvane.h"

#include "CSWFSound.h"
#include "media/sounds/mpeg_audio_header.h"
#include "records/byte_order.h"
#include "records/tag_codes.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

constexpr uint32_t kStreamMp3 = 1;
constexpr uint32_t kStreamFlv = 2;
constexpr uint8_t kPlaybackBits = 0x0F;
constexpr uint32_t kBlockHeader = 4; // sample count and seek samples

uint16_t clampToU16(int value) {
    return static_cast<uint16_t>(std::clamp(value, 0, 0xFFFF));
}

// SeekSamples is a signed 16-bit field that counts samples of the block's own frames: a block
// skips no more than it carries, and a block without frames skips nothing.
uint16_t seekSamplesOfBlock(int balance, uint16_t sampleCount) {
    const int most = std::min<int>(sampleCount, std::numeric_limits<int16_t>::max());
    return static_cast<uint16_t>(std::clamp(balance, 0, most));
}

} // namespace

unsigned int CHalvane::AddSoundStreamHead(FILE* file, unsigned int streamType, float frameRate,
                                          float start) {
    swfSound->SetStreamFilePtr(file);
    swfSound->SetStreamType(static_cast<uint8_t>(streamType));
    swfSound->InitVars();
    int flags = 0;
    if (streamType == kStreamMp3 && file)
        flags = swfSound->GetStreamFlagFromMp3File(file, frameRate, start);
    else if (streamType == kStreamFlv)
        flags = swfSound->GetStreamFlagFromFLV(file, frameRate, start);
    uint8_t body[6];
    body[0] = static_cast<uint8_t>(flags & kPlaybackBits);
    body[1] = static_cast<uint8_t>(flags);
    uint8_t* end =
        byte_order::storeLittleEndian(body + 2, clampToU16(swfSound->GetSamplesPerFrame()), 2);
    if (streamType == kStreamMp3)
        end = byte_order::storeLittleEndian(
            end, static_cast<uint16_t>(halvane::sounds::kMp3EncoderDelay), 2);
    return AddTag(tag_code::SoundStreamHead2, 0, 0, body, static_cast<unsigned int>(end - body), 0)
               ? 1
               : 0;
}

// The frames the next block takes are counted first, then read into it from where they start.
// A stream that runs out while it is counted rewinds to its first frame, and the next block
// starts there again: the count's position is where the stream goes on. The seek samples are
// the balance the stream carried into the block, as far as the block's own samples reach.
unsigned int CHalvane::AddSoundStreamBlock() {
    if (swfSound->GetStreamType() != kStreamMp3)
        return 0;
    const int seekSamples = swfSound->GetDelay();
    const long position = swfSound->GetCurStreamFilePos();
    uint32_t length = 0;
    long goesOnAt = position;
    if (position >= 0) {
        length = swfSound->FillStreamBlock_mp3(nullptr);
        goesOnAt = swfSound->GetCurStreamFilePos();
        swfSound->SetCurStreamFilePos(position);
    }
    if (length > std::numeric_limits<uint32_t>::max() - kBlockHeader)
        return 0;
    // The record comes with a zero-filled body of its length, filed as a loaded block is.
    tag_data_s* block = AddTag(tag_code::SoundStreamBlock, 0, 0, nullptr, length + kBlockHeader, 0);
    if (!block)
        return 0;
    const uint16_t sampleCount = clampToU16(swfSound->GetNumSamples());
    uint8_t* at = byte_order::storeLittleEndian(block->body, sampleCount, 2);
    at = byte_order::storeLittleEndian(at, seekSamplesOfBlock(seekSamples, sampleCount), 2);
    swfSound->WriteMP3(at, length);
    if (goesOnAt >= 0)
        swfSound->SetCurStreamFilePos(goesOnAt);
    return 0;
}

unsigned char CHalvane::AddSoundStreamHeadTag(tag_data_s*, unsigned char) {
    return 1;
}

unsigned char CHalvane::AddSoundStreamBlockTag(tag_data_s*, unsigned char) {
    return 1;
}

unsigned int CHalvane::GetStreamBlocksMaxLength() {
    return swfSound->GetStreamBlocksMaxLength();
}

unsigned int CHalvane::GetStreamSoundLength(unsigned char* buffer) {
    return GetStreamSoundLength(buffer, 0);
}

// Reads the next block ahead and puts the stream back where it stood. Without a buffer the
// block is only measured; a block larger than the buffer is refused. Neither leaves the sample
// balance of the stream changed, so that the block measured is the block filled next.
unsigned int CHalvane::GetStreamSoundLength(unsigned char* buffer, unsigned int capacity) {
    if (swfSound->GetStreamType() != kStreamMp3)
        return 0;
    const long position = swfSound->GetCurStreamFilePos();
    if (position < 0)
        return 0;
    const int delay = swfSound->GetDelay();
    const uint32_t length = swfSound->FillStreamBlock_mp3(nullptr);
    swfSound->SetCurStreamFilePos(position);
    swfSound->SetDelay(delay);
    if (!buffer || length > capacity)
        return buffer ? 0 : length;
    const uint32_t filled = swfSound->FillStreamBlock_mp3(buffer, capacity);
    swfSound->SetCurStreamFilePos(position);
    swfSound->SetDelay(delay);
    return filled;
}
