// The QXF post area as a movie loads: reference tags become placeholders in the post list, and
// the payloads that follow the End tag are read into them.

#include "CHalvane.h"

#include <cstdlib>
#include <utility>

namespace {

constexpr uint8_t kInPostList = 0x04;

} // namespace

unsigned char CHalvane::AddTagToPost(unsigned int offset, tag_data_s* tag, unsigned int length) {
    tag->postValue1 = offset;
    tag->writeState |= kInPostList;
    postTags->push_back(tag);
    postOffset = offset + length;
    return 1;
}

unsigned char CHalvane::AddTagToPost(tag_data_s* tag, unsigned int length) {
    return AddTagToPost(postOffset, tag, length);
}

// The reader stands after the End tag; each placeholder takes the next payload, whose size is
// its second post value, and becomes the tag its reference stood for.
unsigned char CHalvane::ReadPostTags() {
    for (tag_data_s* tag : *postTags) {
        uint32_t payloadLength = tag->postValue2;
        int remaining = GetRemainBytes();
        if (remaining < 0 || static_cast<uint32_t>(remaining) < payloadLength)
            break;
        std::swap(tag->code, tag->pairedCode);
        uint8_t* payload = nullptr;
        if (payloadLength) {
            // One zero byte past the payload keeps strings read in place terminated.
            payload = static_cast<uint8_t*>(std::calloc(payloadLength + 1u, 1));
            ReadBytes(payload, payloadLength);
        }
        TagTakeBody(tag, payload, payloadLength);
        tag->postValue1 = 0;
        tag->postValue2 = 0;
    }
    return 1;
}

void CHalvane::FreeAllPostTags() {
    for (tag_data_s* tag : *postTags)
        tag->writeState &= static_cast<uint8_t>(~kInPostList);
    postTags->clear();
    postOffset = 0;
}
