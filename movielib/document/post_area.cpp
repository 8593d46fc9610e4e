// The QXF post area as a movie loads: reference tags become placeholders in the post list, and
// the payloads that follow the End tag are read into them.

#include "CHalvane.h"
#include "records/tag_codes.h"

#include <cstdlib>
#include <utility>

namespace {

constexpr uint8_t kInPostList = 0x04;

// A lossless device image read from the post area learns its size and coding from the header
// of its payload. The id stays the placeholder's, under which the document has filed it.
void readImageSize(tag_data_s* image) {
    CSWFInput reader;
    reader.SetInputBufferPtr(image->body, image->body + image->length);
    tag_data_s header{};
    header.mediaType = image->mediaType;
    reader.ParseBitmapTagHeader(&header, tag_code::DeviceLosslessImage, &image->width,
                                &image->height, nullptr, nullptr, nullptr, nullptr);
    image->mediaType = header.mediaType;
}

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

// The reader stands after the End tag, at the start of the post area. Each placeholder names
// where its payload lies in the area (its first post value) and how long it is (its second),
// so a list that is not in offset order still gives every record its own payload. Reading
// stops at the first payload that the area cannot hold.
unsigned char CHalvane::ReadPostTags() {
    uint8_t* const area = GetInputBufferCurPtr();
    const int available = GetRemainBytes();
    const uint64_t areaSize = available > 0 ? static_cast<uint64_t>(available) : 0;
    for (tag_data_s* tag : *postTags) {
        const uint64_t offset = tag->postValue1;
        const uint32_t payloadLength = tag->postValue2;
        if (offset > areaSize || payloadLength > areaSize - offset)
            break;
        uint8_t* payload = nullptr;
        if (payloadLength) {
            // One zero byte past the payload keeps strings read in place terminated.
            payload = static_cast<uint8_t*>(std::calloc(payloadLength + 1u, 1));
            if (!payload)
                return 0;
            SetInputBufferCurPtr(area + offset);
            ReadBytes(payload, payloadLength);
        }
        std::swap(tag->code, tag->pairedCode);
        TagTakeBody(tag, payload, payloadLength);
        if (tag->code == tag_code::DeviceLosslessImage)
            readImageSize(tag);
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
