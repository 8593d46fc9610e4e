// CSWFInput: reading one tag record and releasing it.
#include "CSWFInput.h"
#include "records/tag_codes.h"

#include <cstdlib>
#include <cstring>

namespace {

// Lengths from here on are refused outright, whatever the input holds.
constexpr uint32_t kTagLengthLimit = 0x3FFFFFFF;

tag_data_s* newTagRecord() {
    return static_cast<tag_data_s*>(std::calloc(1, sizeof(tag_data_s)));
}

// A heap copy of a body with one zero byte past its length, so that a string running to the
// end of the body stays terminated.
uint8_t* copyBody(const uint8_t* source, uint32_t length) {
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(size_t{length} + 1));
    if (!copy)
        return nullptr;
    std::memcpy(copy, source, length);
    copy[length] = 0;
    return copy;
}

} // namespace

// A record that cannot be allocated leaves the reader at its start, where input cut short
// leaves it past the header: the caller can tell a refused allocation from the end of the data.
tag_data_s* CSWFInput::ReadTag(uint8_t copy, uint8_t skipBody) {
    if (GetRemainBytes() < 2)
        return nullptr;
    uint8_t* const recordStart = GetInputBufferCurPtr();
    const uint16_t header = GetWord();
    const uint16_t code = static_cast<uint16_t>(header >> 6);
    uint32_t length = header & 0x3Fu;
    const bool longForm = length == tag_header::kLongLengthMark;
    if (longForm) {
        // A long header cut short is short input like any other.
        if (GetRemainBytes() < 4)
            return nullptr;
        length = GetDWord();
    }
    if (length >= kTagLengthLimit || length > static_cast<uint32_t>(GetRemainBytes()))
        return nullptr;
    tag_data_s* tag = newTagRecord();
    if (!tag) {
        SetInputBufferCurPtr(recordStart);
        return nullptr;
    }
    tag->code = code;
    tag->length = length;
    tag->headerSize = longForm ? tag_header::kLongSize : tag_header::kShortSize;
    tag->longHeader = longForm || tag_header::LengthNeedsLongForm(length) ? 1 : 0;
    if (length == 0)
        return tag;
    uint8_t* bodyStart = GetInputBufferCurPtr();
    if (copy) {
        uint8_t* body = copyBody(bodyStart, length);
        if (!body) {
            std::free(tag);
            SetInputBufferCurPtr(recordStart);
            return nullptr;
        }
        TagTakeBody(tag, body, length);
    } else {
        TagLendBody(tag, bodyStart, length);
    }
    if (skipBody)
        SkipBytes(static_cast<int>(length));
    return tag;
}

void CSWFInput::FreeTag(tag_data_s* tag) {
    if (!tag)
        return;
    std::free(tag->matrix);
    std::free(tag->colorTransform);
    TagReleaseBody(tag);
    TagReleaseName(tag);
    TagReleasePrefix(tag);
    TagReleaseConvertedBody(tag);
    std::free(tag);
}

char* CSWFInput::StrDup(const char* s) {
    const size_t length = s ? std::strlen(s) : 0;
    char* copy = static_cast<char*>(std::calloc(length + 1, 1));
    if (copy && length)
        std::memcpy(copy, s, length);
    return copy;
}
