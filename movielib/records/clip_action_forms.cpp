// PlaceObject2 bodies with their CLIPACTIONS rewritten between the 16-bit event flags of SWF 5
// and the 32-bit flags of SWF 6 and later.

#include "records/clip_action_forms.h"

#include "CSWFInput.h"
#include "records/byte_order.h"
#include "records/placement_flags.h"

#include <cstring>

namespace clip_action_forms {

namespace {

using namespace placement_flags;

constexpr uint32_t kClipEventKeyPress = 0x20000;
constexpr uint32_t kNarrowFlagsMask = 0xFFFF;

// The offset of CLIPACTIONS in a PlaceObject2 body: after the fields its flags announce.
uint32_t clipActionsOffset(const uint8_t* body, uint32_t length) {
    CSWFInput reader;
    uint8_t* start = const_cast<uint8_t*>(body);
    reader.SetInputBufferPtr(start + 1, start + length);
    const uint8_t flags = body[0];
    reader.GetWord();
    if (flags & kPlaceHasCharacter)
        reader.GetWord();
    if (flags & kPlaceHasMatrix) {
        _VyMatrix matrix;
        reader.GetMatrix(&matrix);
    }
    if (flags & kPlaceHasColorTransform) {
        _VyCxform cxform;
        reader.GetCxform(&cxform, 1);
    }
    if (flags & kPlaceHasRatio)
        reader.GetWord();
    if (flags & kPlaceHasName)
        reader.GetString(nullptr);
    if (flags & kPlaceHasClipDepth)
        reader.GetWord();
    if (reader.GetRemainBytes() <= 0)
        return 0;
    return static_cast<uint32_t>(reader.GetInputBufferCurPtr() - start);
}

// Reads the clip actions of one form and writes (or, without an output, counts) them in the
// other; false for clip actions that do not end inside the body.
class Rewriter {
public:
    Rewriter(const uint8_t* at, const uint8_t* end, bool wideIn, uint8_t* out)
        : at_(at), end_(end), wideIn_(wideIn), out_(out) {}

    bool Run() {
        uint32_t reserved = 0, allFlags = 0;
        if (!Read(2, &reserved) || !ReadFlags(&allFlags))
            return false;
        Emit(0, 2);
        EmitFlags(allFlags);
        for (;;) {
            uint32_t flags = 0, size = 0;
            if (!ReadFlags(&flags))
                return false;
            if (flags == 0)
                break;
            if (!Read(4, &size) || size > static_cast<uint64_t>(end_ - at_))
                return false;
            const uint8_t* actions = at_;
            at_ += size;
            // Only the wide form has a key-press event, and its record carries the key code
            // ahead of the actions.
            if (wideIn_ && (flags & kClipEventKeyPress) && size > 0) {
                ++actions;
                --size;
            }
            if (!wideIn_ || (flags & kNarrowFlagsMask) != 0)
                EmitRecord(flags, actions, size);
        }
        EmitFlags(0);
        return true;
    }

    uint32_t Written() const { return written_; }
    uint8_t* Out() const { return out_; }

private:
    bool Read(int bytes, uint32_t* value) {
        if (end_ - at_ < bytes)
            return false;
        *value = byte_order::loadLittleEndian(at_, bytes);
        at_ += bytes;
        return true;
    }

    bool ReadFlags(uint32_t* flags) { return Read(wideIn_ ? 4 : 2, flags); }

    void Emit(uint32_t value, int bytes) {
        if (out_)
            out_ = byte_order::storeLittleEndian(out_, value, bytes);
        written_ += static_cast<uint32_t>(bytes);
    }

    // The output has the other form: narrow flags keep the low half of wide ones.
    void EmitFlags(uint32_t flags) {
        if (wideIn_)
            Emit(flags & kNarrowFlagsMask, 2);
        else
            Emit(flags, 4);
    }

    void EmitRecord(uint32_t flags, const uint8_t* actions, uint32_t size) {
        EmitFlags(flags);
        Emit(size, 4);
        if (out_ && size) {
            std::memcpy(out_, actions, size);
            out_ += size;
        }
        written_ += size;
    }

    const uint8_t* at_;
    const uint8_t* end_;
    bool wideIn_;
    uint8_t* out_;
    uint32_t written_ = 0;
};

// The converted body's length (and with out, its bytes); 0 when the body keeps its form.
uint32_t convert(const uint8_t* body, uint32_t length, int fromVersion, int toVersion,
                 uint8_t* out) {
    if (!body || length < 3 || !(body[0] & kPlaceHasClipActions) ||
        !FormsDiffer(fromVersion, toVersion))
        return 0;
    const uint32_t offset = clipActionsOffset(body, length);
    if (offset == 0)
        return 0;
    Rewriter counter(body + offset, body + length, fromVersion >= 6, nullptr);
    if (!counter.Run())
        return 0;
    if (out) {
        std::memcpy(out, body, offset);
        Rewriter(body + offset, body + length, fromVersion >= 6, out + offset).Run();
    }
    return offset + counter.Written();
}

} // namespace

uint32_t ConvertedLength(const uint8_t* body, uint32_t length, int fromVersion, int toVersion) {
    return convert(body, length, fromVersion, toVersion, nullptr);
}

uint8_t* WriteConverted(const uint8_t* body, uint32_t length, int fromVersion, int toVersion,
                        uint8_t* out) {
    return out + convert(body, length, fromVersion, toVersion, out);
}

} // namespace clip_action_forms
