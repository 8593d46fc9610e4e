// Content identifiers (QXF tag 700) and the required library version (QXF tag 800): the
// document's CID list and the device tags made from it before a QXF write.

#include "CHalvane.h"
#include "records/tag_codes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kCidLength = 36;
constexpr size_t kCidTextCapacity = 127;
constexpr size_t kRequiredVersionLength = 4;
// Device library versions 1 to 4 know no identifier: their tag 700 is all zeros.
constexpr unsigned char kLastVersionWithoutCid = 4;
constexpr unsigned char kFirstVersionWithRequiredVersion = 3;

cidInfo_s* newCidRecord(const char* id, size_t idLength, const char* text) {
    auto* record = static_cast<cidInfo_s*>(std::calloc(1, sizeof(cidInfo_s)));
    if (!record)
        return nullptr;
    if (idLength)
        std::memcpy(record->id, id, std::min(idLength, kCidLength));
    if (text)
        std::memcpy(record->text, text, strnlen(text, kCidTextCapacity));
    return record;
}

tag_data_s* findTag(CHalvane::TagVector* list, unsigned short code) {
    auto found = std::find_if(list->begin(), list->end(),
                              [code](const tag_data_s* tag) { return tag->code == code; });
    return found == list->end() ? nullptr : *found;
}

// Stores body as the only tag of this code among the initial tags, updating one made before;
// false when there is no memory for it.
bool storeInitialTag(CHalvane::TagVector* initialTags, unsigned short code, const uint8_t* body,
                     uint32_t length) {
    if (tag_data_s* tag = findTag(initialTags, code)) {
        auto* copy = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(length) + 1, 1));
        if (!copy)
            return false;
        std::memcpy(copy, body, length);
        TagTakeBody(tag, copy, length);
        return true;
    }
    tag_data_s* tag =
        CHalvane::AllocTag(code, 0, 0, const_cast<uint8_t*>(body), length, 0, nullptr, 0);
    if (!tag)
        return false;
    initialTags->push_back(tag);
    return true;
}

} // namespace

void CHalvane::FreeCIDInfoList() {
    for (cidInfo_s* record : *cidList)
        std::free(record);
    cidList->clear();
}

int CHalvane::AddCIDInfo(char* id, char* text, unsigned char replace) {
    if (replace)
        FreeCIDInfoList();
    cidInfo_s* record = newCidRecord(id, id ? strnlen(id, kCidLength) : 0, text);
    if (!record)
        return 0;
    cidList->push_back(record);
    return 1;
}

int CHalvane::SetCIDInfo(char* id, char* text) {
    return AddCIDInfo(id, text, 1);
}

// The identifier is the body up to its first NUL, at most 36 bytes; the loaded tag itself is
// never written again, only the record it becomes.
int CHalvane::AddCIDInfo(tag_data_s* tag) {
    tag->writeState = 1;
    FreeCIDInfoList();
    size_t available = tag->body ? std::min<size_t>(tag->length, kCidLength) : 0;
    const void* nul = available ? std::memchr(tag->body, 0, available) : nullptr;
    size_t idLength = nul ? static_cast<const uint8_t*>(nul) - tag->body : available;
    cidInfo_s* record = newCidRecord(reinterpret_cast<const char*>(tag->body), idLength, nullptr);
    if (!record)
        return 0;
    cidList->push_back(record);
    return 1;
}

cidInfo_s* CHalvane::GetCIDInfo(int index) {
    if (index < 0 || static_cast<size_t>(index) >= cidList->size())
        return nullptr;
    return (*cidList)[static_cast<size_t>(index)];
}

cidInfo_s* CHalvane::GetCIDInfo() {
    return GetCIDInfo(0);
}

unsigned char* CHalvane::ConvertCIDInfoToBuffer(unsigned char* out, unsigned char version) {
    uint8_t body[kCidLength];
    std::memset(body, '0', kCidLength);
    const bool versionKnowsCid = version == 0 || version > kLastVersionWithoutCid;
    if (versionKnowsCid && !cidList->empty())
        std::memcpy(body, cidList->front()->id, kCidLength);
    if (out)
        return WriteTag(out, tag_code::ContentIdentifier, body, kCidLength);
    if (!storeInitialTag(initialTags, tag_code::ContentIdentifier, body, kCidLength))
        memoryRefused = 1;
    return nullptr;
}

unsigned char* CHalvane::ConvertRequiredLibVersionToBuffer(unsigned char* out) {
    const uint8_t body[kRequiredVersionLength] = {
        requiredLibVersion.major, requiredLibVersion.minor,
        static_cast<uint8_t>(requiredLibVersion.build & 0xFF),
        static_cast<uint8_t>(requiredLibVersion.build >> 8)};
    if (out)
        return WriteTag(out, tag_code::RequiredVersion, const_cast<uint8_t*>(body),
                        kRequiredVersionLength);
    if (!storeInitialTag(initialTags, tag_code::RequiredVersion, body, kRequiredVersionLength))
        memoryRefused = 1;
    return nullptr;
}

// 0 when a record could not be stored: an earlier write's record would go out unchanged. A
// write calls this first, so that a refusal noted here is its own.
unsigned char CHalvane::ConvertAllAddedCtrlTags(unsigned char toQXF) {
    if (!toQXF)
        return 1;
    memoryRefused = 0;
    const unsigned char version = outputHeader.version;
    ConvertCIDInfoToBuffer(nullptr, version);
    if (version >= kFirstVersionWithRequiredVersion && requiredVersionWrite)
        ConvertRequiredLibVersionToBuffer(nullptr);
    return memoryRefused ? 0 : 1;
}
