// Frame control records: sound starts and stops and device vibrations, filed by timeline and
// frame outside the tag stream, their pairing, lookups, skip marks and release.

#include "CHalvane.h"
#include "ObjectControl.h"
#include "frame_control_index.h"
#include "reserved_slots.h"
#include "tag_writer_constants.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <unordered_map>

using frame_control_index::DropIndexes;
using reserved_slots::ReservedSlots;

namespace {

// Bits of the mode argument of AddObjectControlInfoOnFrame.
constexpr unsigned char kAddStart = 0x01;
constexpr unsigned char kAddStop = 0x02;

// Bits of object_ctrl_s::skipBits.
constexpr uint8_t kSkip = 0x01;
constexpr uint8_t kSkipOnce = 0x02;

object_ctrl_s* newControlRecord(uint16_t timelineId, uint16_t characterId, uint16_t depth,
                                uint32_t ctrlClass, uint8_t kind, uint8_t deviceOnly) {
    // calloc zeroes every field the function does not set, so a new record starts with no skip
    // bits, no pair, endFrame 0, reference ids 0 and no owned tag. By isOpen it is therefore open
    // until something closes or pairs it.
    auto* record = static_cast<object_ctrl_s*>(std::calloc(1, sizeof(object_ctrl_s)));
    if (!record)
        return nullptr;
    record->timelineId = timelineId;
    record->characterId = characterId;
    record->depth = depth;
    record->ctrlClass = ctrlClass;
    record->kind = kind;
    record->deviceOnly = deviceOnly;
    return record;
}

void freeControlRecord(object_ctrl_s* record) {
    // Only a tag the record owns is freed with it; a borrowed tag (ownsTag 0) stays with whoever
    // holds it.
    if (record->ownsTag)
        CSWFInput::FreeTag(record->tag);
    std::free(record);
}

CHalvane::ObjCtrlFrameMap* timelineFrames(CHalvane::ObjCtrlMap* map, uint16_t timelineId) {
    auto found = map->find(timelineId);
    return found == map->end() ? nullptr : found->second;
}

CHalvane::ObjCtrlFrameMap* makeTimelineFrames(CHalvane::ObjCtrlMap* map, uint16_t timelineId) {
    // operator[] inserts a null entry for an unseen timeline, and the vector behind it is
    // allocated here, so every timeline in the map has a non-null frame map.
    CHalvane::ObjCtrlFrameMap*& frames = (*map)[timelineId];
    if (!frames)
        frames = new CHalvane::ObjCtrlFrameMap;
    return frames;
}

CHalvane::ObjCtrlVector* frameRecords(CHalvane::ObjCtrlFrameMap* frames, uint16_t frame) {
    auto found = frames->find(frame);
    return found == frames->end() ? nullptr : found->second;
}

void fileRecord(CHalvane::ObjCtrlFrameMap* frames, uint16_t frame, object_ctrl_s* record) {
    // As in makeTimelineFrames, a new frame gets its vector on first filing, so records are
    // appended in filing order within their frame.
    CHalvane::ObjCtrlVector*& records = (*frames)[frame];
    if (!records)
        records = new CHalvane::ObjCtrlVector;
    records->push_back(record);
}

bool matchesEvent(const object_ctrl_s* record, uint16_t timelineId, uint32_t ctrlClass,
                  uint16_t characterId, uint16_t refId1, uint8_t kind) {
    // Timeline and class must match exactly; a characterId, refId1 or kind of 0 matches any value.
    // For example, kind 0 finds a start or a stop alike.
    return record->timelineId == timelineId && record->ctrlClass == ctrlClass &&
           (characterId == 0 || record->characterId == characterId) &&
           (refId1 == 0 || record->refId1 == refId1) && (kind == 0 || record->kind == kind);
}

// An item that a removal closes in frame 1 ends in frame 0, and endFrame 0 also means "not
// ended yet"; the paired mark that every closing sets tells the two apart.
bool isOpen(const object_ctrl_s* record) {
    return record->endFrame == 0 && !record->paired;
}

// The lookups that a load makes at each removal and each stop want the oldest open record of a
// depth or character, or the newest unpaired start of a class, in a timeline that may hold tens
// of thousands of closed records; each record filed first asks whether its frame already holds
// the same event, in a frame that may hold tens of thousands of placed characters. A scan of the
// timeline per lookup would make the load quadratic, so each timeline keeps, beside its frame map,
// the records that can still be found in the order of the scan. A record only ever leaves that
// state (nothing reopens a closed item or unpairs a start), so an index entry found closed is
// dropped for good when a lookup meets it: every entry is dropped at most once.
//
// The indexes live in the document's reserved slot map, since its data members are binary
// interface. They hold record pointers, so they are dropped whole whenever records are freed.
class TimelineIndex {
public:
    // Records of a frame get order numbers in vector order, which keeps their filing order. Across
    // frames the keys sort by frame first, so the order in which the map yields frames does not
    // matter.
    explicit TimelineIndex(const CHalvane::ObjCtrlFrameMap& frames) {
        for (const auto& [frame, records] : frames)
            for (object_ctrl_s* record : *records)
                Add(record, frame);
    }

    void Add(object_ctrl_s* record, uint16_t frame) {
        AddEvent(record, frame);
        const uint64_t order = nextOrder_++;
        if (isOpen(record)) {
            // Frame in the top 16 bits and filing order below, so the buckets sort by frame, then
            // filing order. Frame 3 with order 7 gives (3 << 48) | 7, which sorts before every key
            // of frame 4.
            const uint64_t oldestFirst = (uint64_t{frame} << kFrameShift) | order;
            openByDepth_[record->depth].emplace(oldestFirst, record);
            openByCharacter_[record->characterId].emplace(oldestFirst, record);
        }
        // A start made with a frame count is paired at creation, so only starts still waiting for
        // their stop enter these buckets.
        if (record->kind == kCtrlStart && !record->paired) {
            // Inverting the frame makes higher frames sort first. Frame 10 gives 65525 << 48,
            // which sorts before frame 2's 65533 << 48; within one frame the earlier-filed start
            // still comes first.
            const uint64_t newestFrameFirst = (uint64_t{0xFFFFu - frame} << kFrameShift) | order;
            startsByClass_[record->ctrlClass].emplace(newestFrameFirst, record);
            startsByCharacter_[ClassAndCharacter(record->ctrlClass, record->characterId)].emplace(
                newestFrameFirst, record);
        }
    }

    // The first open record, in frame order, of the character (when not 0) or else the depth.
    object_ctrl_s* OldestOpen(uint16_t timelineId, uint16_t characterId, uint16_t depth) {
        // Both buckets hold records of every timeline that shares this frame map's depth or
        // character, so the timeline is checked as the wanted condition, not as the drop
        // condition.
        Bucket* open =
            characterId != 0 ? Find(openByCharacter_, characterId) : Find(openByDepth_, depth);
        return FirstLive(open, isOpen, [&](const object_ctrl_s* record) {
            return record->timelineId == timelineId;
        });
    }

    // The unpaired start that the scan from the highest frame down meets first, and its frame.
    object_ctrl_s* NewestUnpairedStart(uint16_t timelineId, uint32_t ctrlClass,
                                       uint16_t characterId, uint16_t refId1, uint16_t* frame) {
        // A characterId of 0 makes the lookup search the whole class, keyed by class alone.
        // Otherwise the class and character are packed into one key by ClassAndCharacter.
        Bucket* starts = characterId != 0
                             ? Find(startsByCharacter_, ClassAndCharacter(ctrlClass, characterId))
                             : Find(startsByClass_, ctrlClass);
        // Set by FirstLive only on a hit, and read below only in that case to recover the frame
        // from the key.
        Bucket::iterator found;
        object_ctrl_s* start = FirstLive(
            starts, [](const object_ctrl_s* r) { return r->kind == kCtrlStart && !r->paired; },
            [&](const object_ctrl_s* record) {
                return record->timelineId == timelineId &&
                       (refId1 == 0 || record->refId1 == refId1);
            },
            &found);
        if (start)
            *frame = static_cast<uint16_t>(0xFFFFu - (found->first >> kFrameShift));
        return start;
    }

    // The first record of the frame, in filing order, that matches the event (see matchesEvent);
    // records is the frame's vector. A lookup for any kind (0) scans the frame.
    object_ctrl_s* FirstOfEvent(const CHalvane::ObjCtrlVector& records, uint16_t frame,
                                uint16_t timelineId, uint32_t ctrlClass, uint16_t characterId,
                                uint16_t refId1, uint8_t kind) {
        // The fallback scans must use the same rule as the index keys, so both paths go through
        // matchesEvent.
        auto matches = [&](const object_ctrl_s* record) {
            return matchesEvent(record, timelineId, ctrlClass, characterId, refId1, kind);
        };
        if (kind == 0)
            return FirstInFrame(records, matches);
        // All six parts must match exactly. AddEvent filed each record with and without its
        // character and reference id, so a lookup that passes 0 for either still finds it.
        auto found = firstByEvent_.find(
            EventKey::Of(frame, timelineId, ctrlClass, characterId, refId1, kind));
        if (found == firstByEvent_.end())
            return nullptr;
        if (matches(found->second))
            return found->second;
        // The record was changed after it was filed (through the exported records a caller
        // holds): the frame is searched once and the entry set right.
        object_ctrl_s* first = FirstInFrame(records, matches);
        if (first)
            found->second = first;
        else
            firstByEvent_.erase(found);
        return first;
    }

private:
    using Bucket = std::map<uint64_t, object_ctrl_s*>;
    // Frame numbers sit above this bit in the bucket keys, so filing orders must stay below 2^48
    // to keep their place under the frame.
    static constexpr unsigned kFrameShift = 48;

    // An event of one frame: its frame, timeline, character and reference id, class and kind.
    struct EventKey {
        uint64_t where;
        uint64_t what;

        static EventKey Of(uint16_t frame, uint16_t timelineId, uint32_t ctrlClass,
                           uint16_t characterId, uint16_t refId1, uint8_t kind) {
            // where takes 16 bits each of frame, timeline, character and reference id. what takes
            // the class above the 8-bit kind, so no two events share a key.
            return {(uint64_t{frame} << 48) | (uint64_t{timelineId} << 32) |
                        (uint64_t{characterId} << 16) | refId1,
                    (uint64_t{ctrlClass} << 8) | kind};
        }
        bool operator==(const EventKey& other) const {
            return where == other.where && what == other.what;
        }
    };
    struct EventKeyHash {
        size_t operator()(const EventKey& key) const {
            // what is multiplied before it is mixed into where, so keys that differ only in class
            // or kind spread over the buckets.
            return std::hash<uint64_t>()(key.where ^ (key.what * 0x9E3779B97F4A7C15ull));
        }
    };

    // A lookup that gives 0 for the character or the reference id matches any, so each record
    // is filed under the four keys with and without them; the first record filed keeps a key.
    void AddEvent(object_ctrl_s* record, uint16_t frame) {
        // unordered_map::emplace leaves an existing key alone. The first record filed for an event
        // stays its answer, matching the first-in-vector result of a frame scan.
        for (uint16_t characterId : {record->characterId, uint16_t{0}})
            for (uint16_t refId1 : {record->refId1, uint16_t{0}})
                firstByEvent_.emplace(EventKey::Of(frame, record->timelineId, record->ctrlClass,
                                                   characterId, refId1, record->kind),
                                      record);
    }

    template <typename Match>
    static object_ctrl_s* FirstInFrame(const CHalvane::ObjCtrlVector& records, Match matches) {
        // This is the linear search used for kind-0 lookups and for repairing a stale event entry.
        auto found = std::find_if(records.begin(), records.end(), matches);
        return found == records.end() ? nullptr : *found;
    }

    static uint64_t ClassAndCharacter(uint32_t ctrlClass, uint16_t characterId) {
        return (uint64_t{ctrlClass} << 16) | characterId;
    }

    // A missing bucket comes back as null, which FirstLive treats as empty.
    template <typename Key> static Bucket* Find(std::unordered_map<Key, Bucket>& buckets, Key key) {
        auto found = buckets.find(key);
        return found == buckets.end() ? nullptr : &found->second;
    }

    // The first entry that still holds (others are dropped) and that the lookup wants (others
    // are kept for other lookups: a record moved to another timeline, another reference id).
    template <typename Holds, typename Wanted>
    static object_ctrl_s* FirstLive(Bucket* bucket, Holds holds, Wanted wanted,
                                    Bucket::iterator* position = nullptr) {
        if (!bucket)
            return nullptr;
        // The iterator advances only past kept entries, because erase already returns the next
        // one.
        for (auto entry = bucket->begin(); entry != bucket->end();) {
            if (!holds(entry->second)) {
                // Erasure is final: the entry is closed or paired, and no code reopens a record,
                // so no later lookup could want it.
                entry = bucket->erase(entry);
                continue;
            }
            if (wanted(entry->second)) {
                if (position)
                    *position = entry;
                return entry->second;
            }
            ++entry;
        }
        return nullptr;
    }

    // This counter increases on every Add and breaks ties between records of the same frame.
    uint64_t nextOrder_ = 0;
    // Open records by depth, oldest frame first, serving OldestOpen when no character is given.
    std::unordered_map<uint16_t, Bucket> openByDepth_;
    // Open records by character id, oldest frame first.
    std::unordered_map<uint16_t, Bucket> openByCharacter_;
    // Unpaired starts by class, highest frame first, serving NewestUnpairedStart for character 0.
    std::unordered_map<uint32_t, Bucket> startsByClass_;
    // Unpaired starts by class and character packed together, highest frame first.
    std::unordered_map<uint64_t, Bucket> startsByCharacter_;
    // The first filed record of each exact event key, serving FirstOfEvent for kinds other than 0.
    std::unordered_map<EventKey, object_ctrl_s*, EventKeyHash> firstByEvent_;
};

using TimelineIndexes = std::unordered_map<const CHalvane::ObjCtrlFrameMap*, TimelineIndex>;

// One slot holds the indexes of every timeline of every record map, each keyed by the address of
// its frame map.
constexpr reserved_slots::Slot<TimelineIndexes> kIndexSlot{reserved_slots::kTimelineIndexes};

// The index of a timeline's frames, built at its first lookup.
TimelineIndex& indexOf(ReservedSlots* slots, const CHalvane::ObjCtrlFrameMap* frames) {
    // The slot is created on demand. A timeline missing from it is indexed from its current frames
    // in one pass, so a record filed before that moment is still found.
    TimelineIndexes& indexes = reserved_slots::Ensure(slots, kIndexSlot);
    auto found = indexes.find(frames);
    if (found == indexes.end())
        found = indexes.emplace(frames, TimelineIndex(*frames)).first;
    return found->second;
}

// A record filed after its timeline's index was built joins it.
void noteFiled(ReservedSlots* slots, const CHalvane::ObjCtrlFrameMap* frames, object_ctrl_s* record,
               uint16_t frame) {
    // With no slot or no entry for this timeline nothing is recorded; the next indexOf builds the
    // index from the frames, which already hold the record.
    TimelineIndexes* indexes = reserved_slots::Find(slots, kIndexSlot);
    if (!indexes)
        return;
    auto found = indexes->find(frames);
    if (found != indexes->end())
        found->second.Add(record, frame);
}

void markSkip(object_ctrl_s* record, uint8_t mode) {
    // Mode 0 clears both marks. Otherwise kSkip takes precedence, so a mode of 3 sets only kSkip.
    if (mode == 0)
        record->skipBits &= static_cast<uint8_t>(~(kSkip | kSkipOnce));
    else if (mode & kSkip)
        record->skipBits |= kSkip;
    else if (mode & kSkipOnce)
        record->skipBits |= kSkipOnce;
}

// Marks (remove 0) or takes out and frees (remove not 0) the records of one timeline's frames
// that match; returns how many.
template <typename Match>
unsigned markOrRemove(CHalvane::ObjCtrlFrameMap* frames, Match matches, uint8_t mode,
                      uint8_t remove) {
    unsigned count = 0;
    for (auto& [frame, records] : *frames) {
        // Marking leaves the records and their pointers in place, so the indexes stay valid in
        // this branch.
        if (!remove) {
            for (object_ctrl_s* record : *records) {
                if (matches(record)) {
                    markSkip(record, mode);
                    ++count;
                }
            }
            continue;
        }
        // remove_if applies the predicate exactly once per element, so each matching record is
        // freed once before erase cuts the vector. An emptied frame keeps its now-empty vector.
        auto kept = std::remove_if(records->begin(), records->end(), [&](object_ctrl_s* record) {
            if (!matches(record))
                return false;
            freeControlRecord(record);
            ++count;
            return true;
        });
        records->erase(kept, records->end());
    }
    return count;
}

// This applies markOrRemove to every timeline of the map and sums the counts.
template <typename Match>
unsigned markOrRemoveEverywhere(CHalvane::ObjCtrlMap* map, Match matches, uint8_t mode,
                                uint8_t remove) {
    unsigned count = 0;
    for (auto& [timelineId, frames] : *map)
        count += markOrRemove(frames, matches, mode, remove);
    return count;
}

// The vector itself is deleted too, so the owner must drop its own pointer to it.
void freeRanges(std::vector<OnFramePlayInfo_s*>* ranges) {
    if (!ranges)
        return;
    for (OnFramePlayInfo_s* range : *ranges)
        std::free(range);
    delete ranges;
}

void freeVideoRanges(std::vector<OnFramePlayVideoInfo_s*>* ranges) {
    if (!ranges)
        return;
    for (OnFramePlayVideoInfo_s* range : *ranges) {
        if (!range)
            continue;
        // Both buffers are freed with each range; null entries are skipped.
        std::free(range->firstBuffer);
        std::free(range->secondBuffer);
        std::free(range);
    }
    delete ranges;
}

bool rangeHolds(const OnFramePlayInfo_s* range, int frame) {
    // A lastFrame below 1 leaves the range open-ended. A range 5..0 holds frame 5 and every later
    // frame; a range 5..10 holds neither 4 nor 11.
    return range->firstFrame <= frame && (frame <= range->lastFrame || range->lastFrame < 1);
}

} // namespace

void frame_control_index::DropIndexes(ReservedSlots* slots) {
    // The whole slot goes at once, for every timeline of every map, and each timeline is indexed
    // again from its frames at its next lookup.
    reserved_slots::Drop(slots, kIndexSlot);
}

// Adding.

unsigned char CHalvane::AddObjectControlInfoOnFrame(
    ObjCtrlMap* map, unsigned short timelineId, unsigned short characterId, unsigned short depth,
    tag_data_s* tag, unsigned short frame, unsigned short frames, unsigned int ctrlClass,
    unsigned char mode, int volume, unsigned char loops, unsigned char deviceOnly,
    unsigned char fromFile) {
    // Both the null-map case and every path below return 1; an allocation failure is reported only
    // through memoryRefused.
    if (!map)
        return 1;
    // The reference id comes from the tag when there is one. It is part of the event key, so a
    // second start of the same sound with another reference id is a new record.
    const uint16_t refId = tag ? tag->bitmapId1 : 0;
    ObjCtrlFrameMap* timeline = makeTimelineFrames(map, timelineId);
    const uint8_t volumeByte = static_cast<uint8_t>(volume);
    // With only kAddStop set the stop lands on frame itself. A start with frames 5 at frame 10
    // puts its stop at 10 + 5 - 1 = 14.
    uint16_t stopFrame = frame;

    object_ctrl_s* start = nullptr;
    bool startMade = false;
    if (mode & kAddStart) {
        if (frames > 0) {
            stopFrame = static_cast<uint16_t>(frame + frames - 1);
        } else {
            // A start without a frame count never adds its stop.
            mode &= static_cast<unsigned char>(~kAddStop);
            stopFrame = 0;
        }
        // An identical start already in the frame is reused rather than doubled. startMade then
        // stays false, so the existing record's length and volume are not recomputed.
        unsigned char found = 0;
        IsExistObjectControlInfoOnFrame(timeline, timelineId, characterId, refId, frame, ctrlClass,
                                        kCtrlStart, &found, &start);
        if (!found) {
            start =
                newControlRecord(timelineId, characterId, depth, ctrlClass, kCtrlStart, deviceOnly);
            if (start) {
                // Set before filing: the index files the record under it.
                start->refId1 = refId;
                start->startFrame = frame;
                if (frames > 0) {
                    start->frameSpan = frames;
                    start->endFrame = stopFrame;
                    start->paired = 1;
                }
                fileRecord(timeline, frame, start);
                // This must follow fileRecord: if the timeline has no index yet, the index built
                // at the next lookup reads the record from the frames.
                noteFiled(reservedMap, timeline, start, frame);
                startMade = true;
            } else {
                memoryRefused = 1;
            }
        }
    }

    object_ctrl_s* stop = nullptr;
    if (mode & kAddStop) {
        unsigned char found = 0;
        IsExistObjectControlInfoOnFrame(timeline, timelineId, characterId, refId, stopFrame,
                                        ctrlClass, kCtrlStop, &found, &stop);
        if (!found) {
            stop =
                newControlRecord(timelineId, characterId, depth, ctrlClass, kCtrlStop, deviceOnly);
            if (stop) {
                stop->refId1 = refId;
                stop->endFrame = stopFrame;
                stop->paired = 1;
                fileRecord(timeline, stopFrame, stop);
                noteFiled(reservedMap, timeline, stop, stopFrame);
            } else {
                memoryRefused = 1;
            }
        }
    }

    // Only a newly made start is recalculated; an existing one found in the frame keeps its
    // values.
    if (startMade)
        ReCalcObjectCtrlTagLength(start, timelineId, frame, tag, volumeByte, loops, fromFile);
    // A stop found already filed in its frame still goes through the pairing and recalculation
    // below.
    if (stop) {
        if (!start) {
            // A lone stop closes the unpaired start that the scan from the highest frame down
            // meets first. For a start at frame 4 and a stop at 9, the span becomes 9 - 4 + 1 = 6.
            object_ctrl_s* open = nullptr;
            FindObjectStartCtrlOnFrame(timeline, timelineId, characterId, refId, stopFrame,
                                       ctrlClass, &open);
            if (open) {
                open->paired = 1;
                open->endFrame = stopFrame;
                open->frameSpan = static_cast<uint16_t>(stopFrame - open->startFrame + 1);
                start = open;
            }
        }
        if (start)
            stop->startFrame = start->startFrame;
        // A stop is given its start's frame so GetObjectControlList can match the two by character
        // and start frame.
        ReCalcObjectCtrlTagLength(stop, timelineId, stopFrame, tag, volumeByte, loops, fromFile);
    }
    return 1;
}

unsigned char CHalvane::AddObjectControlInfoOnFrame(
    unsigned short timelineId, unsigned short characterId, unsigned short depth, tag_data_s* tag,
    unsigned short frame, unsigned short frames, unsigned int ctrlClass, unsigned char mode,
    int volume, unsigned char loops, unsigned char deviceOnly, unsigned char fromFile) {
    // The overload without a map files into the frame control map, objCtrlList.
    return AddObjectControlInfoOnFrame(objCtrlList, timelineId, characterId, depth, tag, frame,
                                       frames, ctrlClass, mode, volume, loops, deviceOnly,
                                       fromFile);
}

unsigned char CHalvane::ReCalcObjectCtrlTagLength(object_ctrl_s* record, unsigned short timelineId,
                                                  unsigned short frame, tag_data_s* tag,
                                                  unsigned char volume, unsigned char loops,
                                                  unsigned char fromFile) {
    const bool isStart = record->kind == kCtrlStart;
    if (record->ctrlClass == kCtrlClassSound) {
        // These are the byte counts WriteObjCtrlTagToBuffer emits. A start is a 2-byte header,
        // 2-byte id, 1 flag byte and 2-byte loop or volume value, 7 in all; a stop drops the
        // 2-byte value, leaving 5.
        record->length = isStart ? 7 : 5;
        if (isStart) {
            record->loops = loops;
            record->volume = volume;
        }
    } else {
        // A vibration tag is its 2-byte short header alone. Any other class counts as 0 toward
        // GetObjectCtrlTagsLength.
        record->length = record->ctrlClass == kCtrlClassVibration ? 2 : 0;
        record->volume = volume;
    }

    // The parser hands a sprite's child tags to the loader only for the length of its callback,
    // so a control record made from one keeps no pointer to it.
    const bool transientChild = tag && IsObjectCtrlTag(tag->code) && tag->parentSpriteId != 0;
    record->tag = transientChild ? nullptr : tag;
    record->fromFile = fromFile;
    if (tag) {
        record->refId1 = tag->bitmapId1;
        record->refId2 = tag->bitmapId2;
    }

    // Each nonzero reference id that names a known tag is stamped with this use.
    for (uint16_t refId : {record->refId1, record->refId2}) {
        if (refId == 0)
            continue;
        auto found = tagIds->find(refId);
        if (found == tagIds->end() || !found->second)
            continue;
        tag_data_s* referenced = found->second;
        // A start records the frame of first use and a stop the frame of last use. Each is set
        // only while still 0, so the first control to reach it keeps its frame.
        uint16_t& usedFrame = isStart ? referenced->frame : referenced->lastUseFrame;
        if (usedFrame == 0)
            usedFrame = frame;
        if (referenced->parentSpriteId == 0)
            referenced->parentSpriteId = timelineId;
    }
    return 1;
}

unsigned char CHalvane::AddSoundPlayStart(tag_data_s* tag, unsigned short timelineId,
                                          unsigned short soundId, int frame, unsigned char volume,
                                          unsigned char loops, unsigned char fromFile) {
    // With a frame count of 0 a start never adds its stop; a later AddSoundPlayStop pairs it.
    return AddObjectControlInfoOnFrame(objCtrlList, timelineId, soundId, 0, tag,
                                       static_cast<unsigned short>(frame), 0, kCtrlClassSound,
                                       kAddStart, volume, loops, 0, fromFile);
}

unsigned char CHalvane::AddSoundPlayStop(tag_data_s* tag, unsigned short timelineId,
                                         unsigned short soundId, int frame, unsigned char volume,
                                         unsigned char loops, unsigned char fromFile) {
    return AddObjectControlInfoOnFrame(objCtrlList, timelineId, soundId, 0, tag,
                                       static_cast<unsigned short>(frame), 0, kCtrlClassSound,
                                       kAddStop, volume, loops, 0, fromFile);
}

// A stop frame before the start frame adds the start alone. Start 3 and stop 7 give frames 5, and
// the stop is filed at frame 3 + 5 - 1 = 7.
unsigned char CHalvane::AddSoundPlayStartNStop(unsigned short timelineId, unsigned short soundId,
                                               unsigned short startFrame, unsigned short stopFrame,
                                               unsigned char volume, unsigned char loops) {
    if (stopFrame < startFrame)
        return AddObjectControlInfoOnFrame(objCtrlList, timelineId, soundId, 0, nullptr, startFrame,
                                           0, kCtrlClassSound, kAddStart, volume, loops, 0, 0);
    const auto frames = static_cast<unsigned short>(stopFrame - startFrame + 1);
    return AddObjectControlInfoOnFrame(objCtrlList, timelineId, soundId, 0, nullptr, startFrame,
                                       frames, kCtrlClassSound, kAddStart | kAddStop, volume, loops,
                                       0, 0);
}

unsigned char CHalvane::AddSoundPlayInfo(unsigned short timelineId, unsigned short soundId,
                                         int startFrame, int stopFrame, int, unsigned char volume,
                                         unsigned char loops, int) {
    // Both frames are cut to 16 bits, and the two unnamed int arguments are not used.
    return AddSoundPlayStartNStop(timelineId, soundId, static_cast<unsigned short>(startFrame),
                                  static_cast<unsigned short>(stopFrame), volume, loops);
}

unsigned char CHalvane::AddVibrationStart(tag_data_s* tag, unsigned short timelineId, int frame,
                                          int value, unsigned char fromFile) {
    // Vibrations are filed under character 0 and depth 0 and marked device-only, so the writer
    // skips them for non-QXF output.
    return AddObjectControlInfoOnFrame(objCtrlList, timelineId, 0, 0, tag,
                                       static_cast<unsigned short>(frame), 0, kCtrlClassVibration,
                                       kAddStart, value, 0, 1, fromFile);
}

unsigned char CHalvane::AddVibrationStop(tag_data_s* tag, unsigned short timelineId, int frame,
                                         int value, unsigned char fromFile) {
    return AddObjectControlInfoOnFrame(objCtrlList, timelineId, 0, 0, tag,
                                       static_cast<unsigned short>(frame), 0, kCtrlClassVibration,
                                       kAddStop, value, 0, 1, fromFile);
}

unsigned char CHalvane::AddVibrationInfo(tag_data_s* tag, unsigned short timelineId, int startFrame,
                                         int stopFrame, int value, unsigned char,
                                         unsigned char fromFile) {
    // Start and stop are filed by two separate calls. The stop therefore pairs with the newest
    // unpaired vibration start of the timeline, found by the index, not necessarily the one added
    // just above.
    AddVibrationStart(tag, timelineId, startFrame, value, fromFile);
    AddVibrationStop(tag, timelineId, stopFrame, value, fromFile);
    return 1;
}

// Lookups.

object_ctrl_s* CHalvane::IsObjectControlAddedCurFrame(ObjCtrlVector* records,
                                                      unsigned short timelineId,
                                                      unsigned int ctrlClass,
                                                      unsigned short characterId,
                                                      unsigned short refId1, unsigned char kind) {
    if (!records)
        return nullptr;
    // This is a linear scan with the same matching rule as the index lookups, over one frame's
    // vector.
    for (object_ctrl_s* record : *records) {
        if (matchesEvent(record, timelineId, ctrlClass, characterId, refId1, kind))
            return record;
    }
    return nullptr;
}

CHalvane::ObjCtrlVector* CHalvane::IsExistObjectControlInfoOnFrame(
    ObjCtrlFrameMap* frames, unsigned short timelineId, unsigned short characterId,
    unsigned short refId1, unsigned short frame, unsigned int ctrlClass, unsigned char kind,
    unsigned char* found, object_ctrl_s** record) {
    // On the first lookup of a timeline this builds its index. It returns the frame's vector even
    // when nothing matches, and leaves *record untouched then.
    ObjCtrlVector* records = frames ? frameRecords(frames, frame) : nullptr;
    object_ctrl_s* match = records ? indexOf(reservedMap, frames)
                                         .FirstOfEvent(*records, frame, timelineId, ctrlClass,
                                                       characterId, refId1, kind)
                                   : nullptr;
    if (found)
        *found = match ? 1 : 0;
    if (match && record)
        *record = match;
    return records;
}

CHalvane::ObjCtrlVector* CHalvane::FindObjectStartCtrlOnFrame(
    ObjCtrlFrameMap* frames, unsigned short timelineId, unsigned short characterId,
    unsigned short refId1, unsigned short, unsigned int ctrlClass, object_ctrl_s** record) {
    if (!frames)
        return nullptr;
    // The frame argument is not used: the search covers every frame of the timeline, highest
    // first.
    uint16_t frame = 0;
    object_ctrl_s* start =
        indexOf(reservedMap, frames)
            .NewestUnpairedStart(timelineId, ctrlClass, characterId, refId1, &frame);
    if (!start)
        return nullptr;
    if (record)
        *record = start;
    // This returns the vector of the frame where the start was found, not of the frame asked for.
    return frameRecords(frames, frame);
}

CHalvane::ObjCtrlFrameMap* CHalvane::GetFrameByObjCtrlsList(unsigned short timelineId) {
    return timelineFrames(objCtrlList, timelineId);
}

CHalvane::ObjCtrlVector* CHalvane::GetObjectCtrlsListOnCurFrame(unsigned short timelineId,
                                                                unsigned short frame) {
    ObjCtrlFrameMap* frames = timelineFrames(objCtrlList, timelineId);
    return frames ? frameRecords(frames, frame) : nullptr;
}

object_ctrl_s* CHalvane::GetObjectControlTag(ObjCtrlMap* map, unsigned short timelineId,
                                             unsigned short characterId, unsigned short depth) {
    ObjCtrlFrameMap* frames = map ? timelineFrames(map, timelineId) : nullptr;
    if (!frames)
        return nullptr;
    // A characterId of 0 searches by depth. Closed records met on the way leave the index for
    // good.
    return indexOf(reservedMap, frames).OldestOpen(timelineId, characterId, depth);
}

object_ctrl_s* CHalvane::GetObjectControlTag(unsigned short timelineId, unsigned short characterId,
                                             unsigned short depth) {
    return GetObjectControlTag(objCtrlList, timelineId, characterId, depth);
}

object_ctrl_s* CHalvane::GetImageDisplayTag(unsigned short timelineId, unsigned short characterId,
                                            unsigned short depth) {
    // Image display records share the index slot with the frame controls; their timelines are told
    // apart by frame map address.
    return GetObjectControlTag(imageDispList, timelineId, characterId, depth);
}

int CHalvane::GetObjectControlList(ObjCtrlFrameMap* frames, ObjCtrlVector* out, unsigned short,
                                   unsigned int ctrlClass) {
    if (!out)
        return 0;
    // The out vector is cleared up front, so an absent timeline leaves it empty and returns 0.
    out->clear();
    if (!frames)
        return 0;
    // The unpaired elements of out by character id and start frame, newest last: a record
    // closes the newest of them, so that the merge stays linear.
    std::unordered_map<uint32_t, std::vector<object_ctrl_s*>> unpaired;
    for (auto& [frame, records] : *frames) {
        for (object_ctrl_s* record : *records) {
            if (record->ctrlClass != ctrlClass)
                continue;
            // For character 3 starting at frame 5 the key is (3 << 16) | 5 = 196613. Its stop
            // carries the same start frame, so it finds that start here.
            const uint32_t key = (uint32_t{record->characterId} << 16) | record->startFrame;
            auto candidates = unpaired.find(key);
            if (candidates != unpaired.end() && !candidates->second.empty()) {
                object_ctrl_s* merged = candidates->second.back();
                candidates->second.pop_back();
                // The merge writes back into the records themselves, marking the start paired and
                // giving it the stop's end frame. The stop that closes it is left out of out.
                merged->paired = 1;
                merged->endFrame = record->endFrame;
                continue;
            }
            out->push_back(record);
            // Only unpaired records wait to be closed; a paired record stands alone in out.
            if (!record->paired)
                unpaired[key].push_back(record);
        }
    }
    return static_cast<int>(out->size());
}

int CHalvane::GetObjectControlList(ObjCtrlMap* map, ObjCtrlVector* out, unsigned short timelineId,
                                   unsigned int ctrlClass) {
    ObjCtrlFrameMap* frames = map ? timelineFrames(map, timelineId) : nullptr;
    return GetObjectControlList(frames, out, timelineId, ctrlClass);
}

int CHalvane::GetObjectControlList(ObjCtrlVector* out, unsigned short timelineId,
                                   unsigned int ctrlClass) {
    return GetObjectControlList(objCtrlList, out, timelineId, ctrlClass);
}

int CHalvane::GetSoundControlList(ObjCtrlVector* out, unsigned short timelineId) {
    return GetObjectControlList(objCtrlList, out, timelineId, kCtrlClassSound);
}

int CHalvane::GetVibrationControlList(ObjCtrlVector* out, unsigned short timelineId) {
    return GetObjectControlList(objCtrlList, out, timelineId, kCtrlClassVibration);
}

int CHalvane::GetObjectCtrlTagsCount(unsigned short timelineId, unsigned short frame) {
    ObjCtrlVector* records = GetObjectCtrlsListOnCurFrame(timelineId, frame);
    // The count covers every record of the frame, including ones marked to be skipped.
    return records ? static_cast<int>(records->size()) : 0;
}

unsigned char CHalvane::IsObjectCtrlTag(unsigned short code) {
    // The control record codes are decided by tag_writer::IsControlRecordCode.
    return tag_writer::IsControlRecordCode(code) ? 1 : 0;
}

// Skipping and removing.

unsigned int CHalvane::SkipObjCtrlTags(unsigned short timelineId, unsigned short characterId,
                                       unsigned char mode, unsigned char remove) {
    ObjCtrlFrameMap* frames = timelineFrames(objCtrlList, timelineId);
    if (!frames)
        return 0;
    // The indexes hold pointers to records about to be freed, so they go first. Marking leaves
    // records in place and keeps them.
    if (remove)
        DropIndexes(reservedMap);
    auto named = [characterId](const object_ctrl_s* r) { return r->characterId == characterId; };
    return markOrRemove(frames, named, mode, remove);
}

unsigned int CHalvane::SkipObjCtrlTagsByType(unsigned int ctrlClass, unsigned char mode,
                                             unsigned char remove) {
    // Removal may free records of any timeline, so all indexes are dropped before it.
    if (remove)
        DropIndexes(reservedMap);
    auto ofClass = [ctrlClass](const object_ctrl_s* r) { return r->ctrlClass == ctrlClass; };
    return markOrRemoveEverywhere(objCtrlList, ofClass, mode, remove);
}

unsigned int CHalvane::SkipAllObjCtrlTags(unsigned short characterId, unsigned char mode,
                                          unsigned char remove) {
    // This is the same drop as in SkipObjCtrlTagsByType, for a removal across every timeline.
    if (remove)
        DropIndexes(reservedMap);
    auto named = [characterId](const object_ctrl_s* r) { return r->characterId == characterId; };
    return markOrRemoveEverywhere(objCtrlList, named, mode, remove);
}

unsigned int CHalvane::RemoveObjCtrlTags(unsigned short timelineId, unsigned short characterId) {
    // Mode 0 is unused when remove is set; the matching records are freed.
    return SkipObjCtrlTags(timelineId, characterId, 0, 1);
}

unsigned int CHalvane::RemoveAllObjCtrlTags(unsigned short characterId) {
    return SkipAllObjCtrlTags(characterId, 0, 1);
}

unsigned int CHalvane::RemoveAllObjCtrlTagsByType(unsigned int ctrlClass) {
    return SkipObjCtrlTagsByType(ctrlClass, 0, 1);
}

unsigned int CHalvane::RemoveAllSoundCtrlTags() {
    // This frees every sound control record in every timeline and returns how many.
    return RemoveAllObjCtrlTagsByType(kCtrlClassSound);
}

unsigned int CHalvane::RemoveAllVibrationCtrlTags() {
    return RemoveAllObjCtrlTagsByType(kCtrlClassVibration);
}

unsigned char CHalvane::ResetSkipModeAllObjectCtrlTags(unsigned char mode) {
    uint8_t cleared = 0;
    // Mode kSkip clears both marks, and kSkipOnce clears only the one-write mark the writer sets.
    // Any other mode changes nothing.
    if (mode & kSkip)
        cleared = kSkip | kSkipOnce;
    else if (mode & kSkipOnce)
        cleared = kSkipOnce;
    if (cleared == 0)
        return 1;
    for (auto& [timelineId, frames] : *objCtrlList) {
        for (auto& [frame, records] : *frames) {
            for (object_ctrl_s* record : *records)
                record->skipBits &= static_cast<uint8_t>(~cleared);
        }
    }
    return 1;
}

// Freeing.

void CHalvane::FreeAllObjectCtrlTags(ObjCtrlMap* map) {
    if (!map)
        return;
    // Dropping clears the indexes of every map, so freeing the image display records also drops
    // the frame control indexes, which are rebuilt at their next lookup.
    DropIndexes(reservedMap);
    for (auto& [timelineId, frames] : *map) {
        for (auto& [frame, records] : *frames) {
            for (object_ctrl_s* record : *records)
                freeControlRecord(record);
            delete records;
        }
        delete frames;
    }
    // The map object itself stays alive and empty for reuse.
    map->clear();
}

void CHalvane::FreeAllObjectCtrlTags() {
    FreeAllObjectCtrlTags(objCtrlList);
}

void CHalvane::FreeAllImageDisplayTags() {
    FreeAllObjectCtrlTags(imageDispList);
}

// Borrowed tags are never freed here; a tag that a record owns goes with the record, as in every
// other release of a record.
void CHalvane::ClearObjectControlInfoOnFrame() {
    // This frees the same records as FreeAllObjectCtrlTags(): every frame control record and any
    // tag it owns.
    FreeAllObjectCtrlTags(objCtrlList);
}

// Play information.

SoundDataInfo* CHalvane::AllocSoundPlayInfo(unsigned short soundId, unsigned short secondKey) {
    // calloc zeroes the fields not set here. The caller must add the info to soundPlayInfo for the
    // free-list functions to release it.
    auto* info = static_cast<SoundDataInfo*>(std::calloc(1, sizeof(SoundDataInfo)));
    if (!info)
        return nullptr;
    info->soundId = soundId;
    info->secondKey = secondKey;
    // The range vector is owned by the info and deleted by freeRanges in FreeSoundPlayInfoList.
    info->ranges = new std::vector<OnFramePlayInfo_s*>;
    return info;
}

SoundDataInfo* CHalvane::GetSoundPlayInfo(unsigned short soundId, unsigned short secondKey) {
    // The first info matching both keys is returned, in list order.
    for (SoundDataInfo* info : *soundPlayInfo) {
        if (info && info->soundId == soundId && info->secondKey == secondKey)
            return info;
    }
    return nullptr;
}

VibrationDataInfo* CHalvane::GetVibrationInfo(unsigned short id) {
    for (VibrationDataInfo* info : *vibrationInfo) {
        if (info && info->id == id)
            return info;
    }
    return nullptr;
}

OnFramePlayInfo_s* CHalvane::GetFrameOfPlayInfo(std::vector<OnFramePlayInfo_s*>* ranges, int a,
                                                int b) {
    if (!ranges)
        return nullptr;
    // This returns the first range, in vector order, that holds either frame. With a at 3, b at 8
    // and a range of 5..10, b matches.
    for (OnFramePlayInfo_s* range : *ranges) {
        if (range && (rangeHolds(range, a) || rangeHolds(range, b)))
            return range;
    }
    return nullptr;
}

void CHalvane::FreeOnFramePlayInfo(std::vector<OnFramePlayInfo_s*>* ranges) {
    freeRanges(ranges);
}

void CHalvane::FreeOnFramePlayVideoInfo(std::vector<OnFramePlayVideoInfo_s*>* ranges) {
    freeVideoRanges(ranges);
}

void CHalvane::FreeSoundPlayInfoList() {
    for (SoundDataInfo* info : *soundPlayInfo) {
        if (!info)
            continue;
        // Each info's ranges are freed before the info itself, which was allocated with calloc and
        // so is released with free.
        freeRanges(info->ranges);
        std::free(info);
    }
    // The list is emptied but kept, so it can be filled again.
    soundPlayInfo->clear();
}

void CHalvane::FreeVibrationInfoList() {
    for (VibrationDataInfo* info : *vibrationInfo) {
        if (!info)
            continue;
        freeRanges(info->ranges);
        std::free(info);
    }
    vibrationInfo->clear();
}

void CHalvane::FreeVideoPlayInfoList() {
    for (VideoDataInfo* info : *videoPlayInfo) {
        if (!info)
            continue;
        // Video ranges go through freeVideoRanges, which also frees each range's two buffers.
        freeVideoRanges(info->ranges);
        std::free(info);
    }
    videoPlayInfo->clear();
}
