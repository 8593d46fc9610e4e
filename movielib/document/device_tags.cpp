// Content identifiers (QXF tag 700): the loader's filing of a loaded identifier.

#include "CHalvane.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kCidLength = 36;

} // namespace

void CHalvane::FreeCIDInfoList() {
    for (cidInfo_s* record : *cidList)
        std::free(record);
    cidList->clear();
}

// The identifier is the body up to its first NUL, at most 36 bytes; the loaded tag itself is
// never written again, only the record it becomes.
int CHalvane::AddCIDInfo(tag_data_s* tag) {
    tag->writeState = 1;
    FreeCIDInfoList();
    auto* record = static_cast<cidInfo_s*>(std::calloc(1, sizeof(cidInfo_s)));
    size_t available = tag->body ? std::min<size_t>(tag->length, kCidLength) : 0;
    const void* nul = available ? std::memchr(tag->body, 0, available) : nullptr;
    size_t idLength = nul ? static_cast<const uint8_t*>(nul) - tag->body : available;
    if (idLength)
        std::memcpy(record->id, tag->body, idLength);
    cidList->push_back(record);
    return 1;
}
