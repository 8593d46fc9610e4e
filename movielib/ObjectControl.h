#pragma once

// object_ctrl_s: per-frame control records and display items of the document.

#include "SWFTagData.h"

#include <cstdint>
#include <vector>

// One per-frame control record (a sound start or stop, a device vibration start or stop) or one
// display item (a bitmap shown through a placed shape, a placed movie clip). The document files
// these records by timeline and frame. Its field order and widths are part of the library's
// exported interface: exported lookups hand the records out. Records are zero-filled when made.
struct object_ctrl_s {
    uint16_t timelineId;  // 0 for the main timeline, else the DefineSprite that holds the event
    uint16_t characterId; // the sound, or the shown bitmap or movie clip; 0 for vibrations
    uint16_t depth;       // display depth of a display item; 0 for control records
    uint16_t refId1;      // the source tag's bitmapId1
    uint16_t refId2;      // the source tag's bitmapId2
    uint32_t ctrlClass;   // kind bit of the tag category: see ObjectControlClass
    uint32_t length;      // bytes the record takes when written as a control tag
    uint8_t kind;         // 1 start, 2 stop
    uint8_t fromFile;     // 1 when the loader made the record
    uint8_t loops;        // loop count of a sound start
    uint16_t startFrame;  // frame of a start; on a stop, the start frame of the start it closes
    uint16_t endFrame;    // frame of a stop; on a start its last frame, 0 while it is open
    uint16_t frameSpan;   // frames from start to end inclusive, once known
    uint8_t ownsTag;      // 1 when the record frees tag with itself
    uint8_t skipBits;     // bit 0 skip, bit 1 skip once (cleared after each write)
    uint8_t paired;       // 1 when a start has its end; stops are made paired
    uint8_t deviceOnly;   // 1 when the record is written into QXF output only
    tag_data_s* tag;      // the tag the event came from, borrowed unless ownsTag; may be null
    uint32_t volume;      // sound start: 0 to 255, 0 meaning the default 100 in QXF output
};

// Values of object_ctrl_s::ctrlClass (the kind bits of the tag category word).
enum ObjectControlClass : uint32_t {
    kCtrlClassSprite = 0x2,
    kCtrlClassImage = 0x8,
    kCtrlClassSound = 0x20,
    kCtrlClassVideo = 0x200,
    kCtrlClassVibration = 0x40000,
};

// Values of object_ctrl_s::kind.
enum ObjectControlKind : uint8_t {
    kCtrlStart = 1,
    kCtrlStop = 2,
};

// One sound envelope point of a SOUNDINFO record.
struct envPoint {
    uint32_t position; // in 44 kHz samples
    uint16_t leftLevel;
    uint16_t rightLevel;
};

// A frame range of a play-information record; a last frame below 1 is an open end.
struct OnFramePlayInfo_s {
    int32_t firstFrame;
    int32_t lastFrame;
};

// A video frame range with two heap buffers that it owns.
struct OnFramePlayVideoInfo_s {
    int32_t firstFrame;
    int32_t lastFrame;
    void* firstBuffer;
    void* secondBuffer;
};

// Play-information records. The document keeps and frees lists of them; zero-filled heap blocks.
struct SoundDataInfo {
    uint16_t soundId;
    uint16_t secondKey;
    std::vector<OnFramePlayInfo_s*>* ranges;
};

struct VibrationDataInfo {
    uint16_t id;
    uint16_t reserved;
    std::vector<OnFramePlayInfo_s*>* ranges;
};

struct VideoDataInfo {
    uint16_t id;
    uint16_t secondKey;
    std::vector<OnFramePlayVideoInfo_s*>* ranges;
};
