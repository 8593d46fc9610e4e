// Opening a movie: the whole file into memory, its header, then its tags one record at a time
// through the parser, which reports each tag back to the document for filing. A large
// compressed body is inflated on a thread of its own while its tags are read.

#include "CHalvane.h"

#include "CFlashParser.h"
#include "export_name_index.h"
#include "records/record_refusal.h"
#include "records/tag_codes.h"
#include "streamed_inflate.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t kStateFileOpened = 0x01;
constexpr uint8_t kStateTagsParsed = 0x02;
constexpr uint8_t kStateDeferredParsing = 0x04;
constexpr uint8_t kUnparsedPayload = 0x02;

enum OpenMode : unsigned char { kOpen = 0, kMerge = 1, kMergeAsSprite = 2, kMergeWithAction = 3 };

// The last error of a document whose movie was cut off (GetErrorText gives its text).
constexpr uint32_t kMovieCutOff = 2;
// Magic, version and file length: the bytes before those that the reader covers.
constexpr uint64_t kFixedHeaderSize = 8;

// A movie whose bytes end before its declared length while its tags are still being read was
// cut off. One whose tags reach their End tag is whole, whatever length its header declares;
// one that ends without an End tag at its declared length was written so.
bool isCutOff(uint64_t heldBytes, uint32_t declaredLength, bool endTagRead) {
    return heldBytes < declaredLength && !endTagRead;
}

// Releases what a header parse allocated when the caller keeps none of it.
struct ParsedMovie {
    unsigned char* movie = nullptr;
    unsigned char allocated = 0;
};

// A body inflated while its tags are read, and the reader working in it: the reader lets go
// of the body before the body goes.
struct StreamedReader {
    explicit StreamedReader(CSWFInput& reader) : reader(reader) {}
    ~StreamedReader() {
        if (body)
            reader.SetInputBufferPtr(nullptr, nullptr);
    }
    CSWFInput& reader;
    std::unique_ptr<movie_inflate::StreamedInflate> body;
};

} // namespace

unsigned int CHalvane::OpenFile(FILE* file, FlashFileHeader_s* header,
                                unsigned short* existingSpriteId, unsigned char mode,
                                unsigned char importLib) {
    if (!file || std::fseek(file, 0, SEEK_END) != 0)
        return 0;
    long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    if (size < 8 || static_cast<unsigned long>(size) > 0xFFFFFFFFul)
        return 0;
    // One zero byte past the data, like every buffer lent to a reader.
    auto* data = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(size) + 1, 1));
    if (!data)
        return 0;
    size_t got = std::fread(data, 1, static_cast<size_t>(size), file);
    unsigned int result = 0;
    unsigned int opened = OpenBuffer(data, static_cast<unsigned int>(got), header, existingSpriteId,
                                     nullptr, &result, nullptr, mode, importLib);
    std::free(data);
    // The bytes are gone: a deferred parse can no longer reach them (ReloadFlashTags refuses).
    SetInputBufferPtr(nullptr, nullptr);
    return opened;
}

unsigned int CHalvane::OpenFile(FILE* file, unsigned short* existingSpriteId, unsigned char mode,
                                unsigned char importLib) {
    FlashFileHeader_s local = FlashFileHeader_s();
    return OpenFile(file, mode == kOpen ? &openedHeader : &local, existingSpriteId, mode,
                    importLib);
}

unsigned int CHalvane::OpenBuffer(unsigned char* data, unsigned int size, FlashFileHeader_s* header,
                                  unsigned short* existingSpriteId, unsigned char** movie,
                                  unsigned int* result, unsigned char* movieAllocated,
                                  unsigned char mode, unsigned char importLib) {
    if (mode == kOpen) {
        Clear();
        outputHeader.backgroundFlags &= static_cast<uint8_t>(~kBackgroundSetByMovie);
        lastErrorCode = 0;
        droppedTagCount = 0;
        parser->ResetParse(parseMode);
    } else {
        parser->ResetParse(3);
    }
    FlashFileHeader_s local = FlashFileHeader_s();
    FlashFileHeader_s* target = header ? header : (mode == kOpen ? &openedHeader : &local);
    if (result)
        *result = 0;
    if (movieAllocated)
        *movieAllocated = 0;

    unsigned char wrapped = 0, wrapperFlag = 0;
    unsigned int wrapperWord = 0, declared = 0;
    unsigned char* rawPayload = nullptr;
    ParsedMovie parsed;
    // Only a movie whose tags are read right away, and whose inflated bytes nobody keeps, has
    // its body inflated while the tags are read.
    const bool loadsAtOnce = mode == kOpen && !(stateFlags & kStateDeferredParsing) && !movie;
    StreamedReader streamed(*this);
    if (!ParseHeaderFromBuffer(data, size, target, &wrapped, &wrapperWord, &wrapperFlag,
                               &rawPayload, &parsed.movie, &parsed.allocated, &declared,
                               loadsAtOnce ? &streamed.body : nullptr))
        return 0;
    if (wrapperFlag & kUnparsedPayload) {
        // A payload this library does not parse carries no tags.
        std::free(rawPayload);
        return 0;
    }
    if (result)
        *result = declared;
    if (mode == kOpen && target != &openedHeader)
        openedHeader = *target;
    parser->SetCurFileType(target->fileType, target->version);

    unsigned int opened = declared;
    if (mode == kOpen) {
        outputHeader = *target;
        skipTagTypes = 0;
        if (stateFlags & kStateDeferredParsing) {
            stateFlags = static_cast<uint8_t>((stateFlags | kStateFileOpened) & ~kStateTagsParsed);
        } else {
            // Read before the load: the post area's images move the reader elsewhere.
            const uint64_t readerBytes =
                static_cast<uint64_t>(GetInputBufferEndPtr() - GetInputBufferStartPtr());
            if (LoadFlashTags(target->frameCount, importLib, streamed.body.get())) {
                stateFlags |= kStateFileOpened | kStateTagsParsed;
                const uint64_t held =
                    kFixedHeaderSize + (streamed.body ? streamed.body->Finish() : readerBytes);
                const bool endTagRead =
                    !tags->empty() && IsEndTag(static_cast<short>(tags->back()->code));
                if (isCutOff(held, declared, endTagRead))
                    lastErrorCode = kMovieCutOff;
            } else {
                opened = 0;
            }
        }
        loadedImageCompFactor = IsQXF() ? 3 : 100;
    } else if (!LoadMergedMovie(target, existingSpriteId, mode, importLib)) {
        opened = 0;
    }

    if (movie) {
        *movie = parsed.movie;
        if (movieAllocated)
            *movieAllocated = parsed.allocated;
    } else if (parsed.allocated) {
        std::free(parsed.movie);
        SetInputBufferPtr(nullptr, nullptr);
    }
    return opened;
}

unsigned int CHalvane::OpenBuffer(unsigned char* data, unsigned int size,
                                  unsigned short* existingSpriteId, unsigned char** movie,
                                  unsigned int* result, unsigned char* movieAllocated,
                                  unsigned char mode, unsigned char importLib) {
    return OpenBuffer(data, size, nullptr, existingSpriteId, movie, result, movieAllocated, mode,
                      importLib);
}

unsigned int CHalvane::AddFile(FILE* file) {
    FlashFileHeader_s local = FlashFileHeader_s();
    return OpenFile(file, &local, nullptr, kMerge, 0);
}

unsigned int CHalvane::AddFileAsSubSprite(FILE* file) {
    FlashFileHeader_s local = FlashFileHeader_s();
    return OpenFile(file, &local, nullptr, kMergeAsSprite, 0);
}

unsigned int CHalvane::AddFileAsSpriteWithAction(FILE* file, FlashFileHeader_s* header,
                                                 unsigned short* existingSpriteId) {
    FlashFileHeader_s local = FlashFileHeader_s();
    return OpenFile(file, header ? header : &local, existingSpriteId, kMergeWithAction, 0);
}

unsigned int CHalvane::ImportLibrary(FILE* file, unsigned char mode) {
    return OpenFile(file, nullptr, mode, 1);
}

unsigned int CHalvane::LoadFlashTags(unsigned short headerFrameCount, unsigned char importLib) {
    return LoadFlashTags(headerFrameCount, importLib, nullptr);
}

// With a stream, each record is read once the stream has produced all of it, and the post
// area once the stream has ended.
unsigned int CHalvane::LoadFlashTags(unsigned short headerFrameCount, unsigned char importLib,
                                     movie_inflate::StreamedInflate* stream) {
    const export_name_index::LoadScope exportNameIndex(reservedMap, exportAssets, symbolClasses);
    parser->SetOffsetId(maxId);
    parser->SetTagParseCallback(CALLBACK_FLASH_TAG_PARSED, CALLBACK_CHECK_RESOURCE, this);
    // The frame control records, display items, sprite levels and movie clips describe the
    // tags the document holds, which an open has cleared together with them: a load that reads
    // on behind loaded tags (a forced reload) keeps them, and what the movie said of its
    // background, so that its StartSounds and placements are still written.
    if (tags->empty())
        outputHeader.backgroundFlags &=
            static_cast<uint8_t>(~(kBackgroundSetByMovie | kBackgroundInsert));
    memoryRefused = 0;
    for (;;) {
        if (stream)
            movie_inflate::ExtendOverNextRecord(*this, *stream);
        uint8_t* const recordStart = GetInputBufferCurPtr();
        tag_data_s* tag = ReadTag(1, 1);
        if (!tag && record_refusal::RefusedAt(*this, recordStart))
            return 0;
        if (!tag)
            break;
        if (tag->code == tag_code::SetBackgroundColor && frameCount == 0)
            outputHeader.backgroundFlags |= kBackgroundSetByMovie;
        if (tag->code == tag_code::ShowFrame && importLib) {
            FreeTag(tag);
            continue;
        }
        parser->ParseTag(tag, &frameCount, headerFrameCount, 0);
        if (tag->frame == 0)
            tag->frame = static_cast<uint16_t>(frameCount + 1);
        uint16_t code = tag->code;
        AddTagToList(static_cast<sprite_tag_s*>(nullptr), tag,
                     GetTagCategory(static_cast<int16_t>(code)));
        if (IsEndTag(static_cast<short>(code)))
            break;
    }
    if (stream) {
        movie_inflate::ExtendOverWholeBody(*this, *stream);
        if (stream->OutOfMemory())
            return 0;
    }
    if (memoryRefused || parser->IsChildRefused())
        return 0;
    const unsigned char postTagsRead = ReadPostTags();
    FreeAllPostTags();
    maxId = parser->GetMaxId();
    return postTagsRead;
}

// A caller's buffer comes without its length, so nothing of it can be read safely: the reader
// is left empty and no tag is loaded.
unsigned int CHalvane::LoadFlashTags(unsigned char* data, unsigned short headerFrameCount,
                                     unsigned char importLib) {
    SetInputBufferPtr(data, data);
    return LoadFlashTags(headerFrameCount, importLib);
}

unsigned int CHalvane::ReloadFlashTags(unsigned char force) {
    if (!force && (stateFlags & kStateTagsParsed))
        return 0;
    if (!GetInputBufferStartPtr())
        return 0;
    skipTagTypes = 0;
    unsigned int loaded = LoadFlashTags(openedHeader.frameCount, 0);
    stateFlags |= kStateFileOpened | kStateTagsParsed;
    return loaded;
}

unsigned short CHalvane::CALLBACK_CHECK_RESOURCE(void* context, unsigned short id) {
    return static_cast<CHalvane*>(context)->GetRefId(id);
}
