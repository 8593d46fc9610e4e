#pragma once

// tag_data_s: one tag of a movie and the buffers it owns.

#include "SWFGeometry.h"

#include <cstdint>
#include <cstdlib>

// One tag of a movie. Its field order is part of the library's exported interface. A record is
// zero-filled when it is made; the buffers it owns (see the ownership bits of flags) are freed
// by CSWFInput::FreeTag.
struct tag_data_s {
    uint16_t code;
    uint16_t pairedCode;          // partner code of a QXF post-area tag and its reference tag
    uint16_t convertedCode;       // code of the converted body; 0 = none
    uint16_t convertedPairedCode; // reference code of convertedCode when it is a post-area code
    uint16_t parentSpriteId;      // 0 at top level
    uint16_t sourceId;            // the id from which id remapping started
    uint16_t characterId;         // after remapping; placed or removed character for placements
    uint16_t depth;
    uint16_t bitmapId1; // first bitmap character of a shape's bitmap fills
    uint16_t bitmapId2; // the latest further bitmap character of a shape's bitmap fills
    uint16_t nesting;   // sprite nesting level of a DefineSprite
    uint16_t frame;
    uint16_t lastUseFrame;
    uint16_t spriteFrameCount;
    uint32_t length; // body length in bytes
    uint32_t nameLength;
    uint32_t convertedLength;
    uint32_t prefixLength;
    uint8_t headerSize;     // 2 or 6
    uint32_t subHeaderSize; // bytes at the start of the body before its payload
    uint32_t convertedPartLength;
    uint32_t postValue1; // position of the payload in the QXF post area
    uint32_t postValue2; // size of the payload in the QXF post area
    uint16_t width;
    uint16_t height;
    uint8_t* body;
    uint8_t* convertedBody;
    uint8_t* prefix; // bytes written ahead of the converted body
    char* name;      // instance, variable, class, export name or title text, by tag
    uint32_t mediaType;
    uint32_t convertedType;
    uint32_t sampleCount;
    uint8_t flags; // see TagFlag
    uint8_t writeState;
    uint8_t quality;
    uint8_t convertedQuality;  // 255 = none
    _VyMatrix* matrix;         // always owned
    _VyCxform* colorTransform; // always owned
    uint16_t ratio;
    uint16_t clipDepth;
    uint8_t placeFlags;
    uint8_t soundSetting;
    uint8_t placeFlags2;
    uint8_t apiFlags;
    uint8_t longHeader;
    uint8_t fileVersion; // of the movie whose record forms the body holds; 0 when not known
};

// Bits of tag_data_s::flags.
enum TagFlag : uint8_t {
    kTagOwnsBody = 0x01,
    kTagOwnsConvertedBody = 0x02,
    kTagOwnsPrefix = 0x04,
    kTagOwnsName = 0x08,
    kTagWriteConverted = 0x10,     // the converted body is written in place of the body
    kTagSpriteActionCopy = 0x20,   // action-list copy of an action tag inside a sprite
    kTagConvertedClearMark = 0x40, // cleared together with the converted body
    kTagHeldOutsideList = 0x80,    // held by a document member outside the main list
};

// The ownership rules of a tag record, kept in one place: a buffer is owned exactly when it was
// handed over through one of the Take functions, and a Release function frees only what the
// record owns.

inline bool TagOwns(const tag_data_s* tag, TagFlag bit) {
    return (tag->flags & bit) != 0;
}

inline void TagReleaseBody(tag_data_s* tag) {
    if (TagOwns(tag, kTagOwnsBody))
        std::free(tag->body);
    tag->body = nullptr;
    tag->flags &= static_cast<uint8_t>(~kTagOwnsBody);
}

// Makes a heap body the record's own; the previous body is released first.
inline void TagTakeBody(tag_data_s* tag, uint8_t* body, uint32_t length) {
    TagReleaseBody(tag);
    tag->body = body;
    tag->length = length;
    if (body)
        tag->flags |= kTagOwnsBody;
}

// Points the record at a body it does not own.
inline void TagLendBody(tag_data_s* tag, uint8_t* body, uint32_t length) {
    TagReleaseBody(tag);
    tag->body = body;
    tag->length = length;
}

inline void TagReleaseConvertedBody(tag_data_s* tag) {
    if (TagOwns(tag, kTagOwnsConvertedBody))
        std::free(tag->convertedBody);
    tag->convertedBody = nullptr;
    tag->convertedLength = 0;
    tag->flags &= static_cast<uint8_t>(~(kTagOwnsConvertedBody | kTagConvertedClearMark));
}

inline void TagTakeConvertedBody(tag_data_s* tag, uint8_t* body, uint32_t length) {
    TagReleaseConvertedBody(tag);
    tag->convertedBody = body;
    tag->convertedLength = length;
    if (body)
        tag->flags |= kTagOwnsConvertedBody;
}

inline void TagReleasePrefix(tag_data_s* tag) {
    if (TagOwns(tag, kTagOwnsPrefix))
        std::free(tag->prefix);
    tag->prefix = nullptr;
    tag->prefixLength = 0;
    tag->flags &= static_cast<uint8_t>(~kTagOwnsPrefix);
}

inline void TagTakePrefix(tag_data_s* tag, uint8_t* prefix, uint32_t length) {
    TagReleasePrefix(tag);
    tag->prefix = prefix;
    tag->prefixLength = length;
    if (prefix)
        tag->flags |= kTagOwnsPrefix;
}

inline void TagReleaseName(tag_data_s* tag) {
    if (TagOwns(tag, kTagOwnsName))
        std::free(tag->name);
    tag->name = nullptr;
    tag->nameLength = 0;
    tag->flags &= static_cast<uint8_t>(~kTagOwnsName);
}

inline void TagTakeName(tag_data_s* tag, char* name, uint32_t length) {
    TagReleaseName(tag);
    tag->name = name;
    tag->nameLength = length;
    if (name)
        tag->flags |= kTagOwnsName;
}

// Points the name at text inside the body (not owned).
inline void TagLendName(tag_data_s* tag, char* name) {
    TagReleaseName(tag);
    tag->name = name;
}
