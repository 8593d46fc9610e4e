// CFlashParser: ExportAssets and SymbolClass bodies with entries renamed or dropped.

#include "records/body_editing_internal.h"
#include "records/parser_internal.h"

#include "CSWFOutput.h"

using namespace parser;
using namespace body_editing;

// Renames or drops the entry of id in the ExportAssets body at the cursor. Only the entries
// present in the body are kept, and the count written is theirs.
uint8_t CFlashParser::ReplaceExportAssetName(tag_data_s* tag, uint16_t id, char* name) {
    if (!tag)
        return 0;
    const uint16_t count = GetWord();
    if (count == 0)
        return 0;
    const bool drop = !name || !*name;
    const uint8_t* end = GetInputBufferEndPtr();

    CSWFOutput out;
    out.WriteUInt16(0); // the count, set below
    uint16_t written = 0;
    size_t lastNameOffset = 0;
    size_t lastNameLength = 0;
    for (unsigned i = 0; i < count && GetRemainBytes() >= 2; ++i) {
        const uint16_t entryId = GetWord();
        char* oldName = GetString(nullptr);
        if (entryId == id && drop)
            continue;
        const char* kept = entryId == id ? name : oldName;
        const size_t keptLength = entryId == id ? std::strlen(name) : BoundedLength(oldName, end);
        out.WriteUInt16(entryId);
        lastNameOffset = out.GetBufferSize();
        lastNameLength = keptLength;
        out.WriteBuffer(reinterpret_cast<const uint8_t*>(kept), static_cast<int>(keptLength));
        out.WriteUInt8(0);
        ++written;
    }
    out.UpdateUInt8(0, static_cast<uint8_t>(written));
    out.UpdateUInt8(1, static_cast<uint8_t>(written >> 8));

    const size_t size = out.GetBufferSize();
    uint8_t* rebuilt = CopyBytes(out.GetBuffer(), size);
    if (!rebuilt)
        return 0;
    const bool nameFollowsBody = NameBorrowedFromBody(tag);
    TagTakeBody(tag, rebuilt, static_cast<uint32_t>(size));
    // The record names its last entry, as the parser leaves it.
    if (nameFollowsBody) {
        TagLendName(tag, written ? reinterpret_cast<char*>(rebuilt + lastNameOffset) : nullptr);
        tag->nameLength = written ? static_cast<uint32_t>(lastNameLength) : 0;
    }
    return 1;
}
