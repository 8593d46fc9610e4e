// Sequences of document calls as a caller makes them: movie clips started and ended, shapes
// drawn and written into the main movie or a clip in every form, frames, removals, images,
// sounds, buttons, merged movies, removed characters and tag types, replaced images, export
// names and labels, and writes in every output form. Each sequence runs on an empty document and
// again on a small movie. Every written movie must open again and write again, and must name no
// character before the tag that defines it where the movie it started from names none so.
//
// The input is laid out in document_calls.h. The target keeps the clips, shapes and buttons
// that the calls started and hands the library only those still open: the library must survive
// every valid sequence of calls, not a caller that breaks its contract.

#include "document_calls.h"
#include "CHalvane.h"
#include "SWFPlacementRecords.h"
#include "call_resources.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"
#include "memory_file.h"
#include "movie_references.h"
#include "output_forms.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

namespace {

using tarvo::fuzz::CallResources;
using tarvo::fuzz::chooseOutput;
using tarvo::fuzz::FileBytes;
using tarvo::fuzz::HeapBytes;
using tarvo::fuzz::OpenBytes;
using tarvo::fuzz::openMovie;
using tarvo::fuzz::OutputForm;
using tarvo::fuzz::require;

// Caps on what one input can make: the number of calls read, open clips, shapes and buttons,
// merges and sound streams. Calls past a cap are skipped, or, for shapes and buttons, the newest
// is finished at once.
constexpr size_t kMaxCalls = 40;
constexpr size_t kMaxClips = 3;
constexpr size_t kMaxShapes = 3;
constexpr size_t kMaxButtons = 2;
constexpr int kMaxMerges = 2;
constexpr size_t kMaxStreams = 2;
// Passed where the library takes -1 for a ratio or clip depth the call does not set.
constexpr int kAbsent = -1;

// One four-byte record from the input: the step code and three argument bytes that each step
// decodes in its own way.
struct Call {
    uint8_t code, a, b, c;
};

// The written movie, or an empty one when the write gave nothing.
std::unique_ptr<HeapBytes> writeMovie(CHalvane& document, const OutputForm& form, _VyRect stage,
                                      float rate) {
    // chooseOutput is called first to set the document up for the chosen form. A null buffer or a
    // 0 length gives an empty HeapBytes rather than a null pointer, so callers only check the
    // size.
    chooseOutput(document, form.toQXF);
    unsigned char* out = nullptr;
    const unsigned size = document.WriteToBuffer(&out, form.toQXF, form.compressed, form.postArea,
                                                 8, stage, rate, document.GetFrameCount());
    auto written = std::make_unique<HeapBytes>(out, size && out ? size : 0);
    std::free(out);
    tarvo::fuzz::touch(written->data(), written->size());
    return written;
}

// Reports the tag code and the character id on stderr before require fails, so the failing record
// can be seen.
void requireReferencesInOrder(HeapBytes& movie) {
    const auto early = tarvo::fuzz::FindEarlyReference(movie.data(), movie.size());
    if (early)
        std::fprintf(stderr, "tag %u names character %u before its definition\n", early->code,
                     early->characterId);
    require(!early, "a written movie names a character before the tag that defines it");
}

// A movie clip the calls started, with what the target filed into it.
struct OpenClip {
    sprite_tag_s* clip;
    // Ids filed here may be shown on this clip's timeline by pickCharacter even though the main
    // movie's id map may not list them yet.
    std::vector<uint16_t> characters; // shapes and buttons defined in it
};

// A shape being drawn. A bitmap-filled shape handed out by AddImage, or one that a button
// already shows, belongs where its definition went: home (the main movie when null) once
// bound.
struct OpenShape {
    SWFShape_s* shape;
    bool bound = false;
    // While bound is false the shape is written wherever writeShape picks; once bound it may only
    // go to home.
    OpenClip* home = nullptr;
};

struct OpenButton {
    SWFButton_s* button;
    OpenClip* home; // the main movie when null
};

// One of the document's lists that RemoveRealTagByType empties of one tag code.
struct TypedList {
    // A CHalvane getter for one tag list; removeType calls it on the document being edited.
    CHalvane::TagVector* (CHalvane::*list)();
    uint16_t code;
};

// Pairs each list with a tag code it holds; a list can appear with several codes, and GetTagsPtr
// is paired with four.
const TypedList kTypedLists[] = {
    {&CHalvane::GetShapeTagsPtr, 32},
    {&CHalvane::GetShapeTagsPtr, 2},
    {&CHalvane::GetShapeTagsPtr, 83},
    {&CHalvane::GetImageTagsPtr, 20},
    {&CHalvane::GetImageTagsPtr, 21},
    {&CHalvane::GetImageTagsPtr, 36},
    {&CHalvane::GetSpritesTagsPtr, 39},
    {&CHalvane::GetButtonTagsPtr, 34},
    {&CHalvane::GetSoundTagsPtr, 14},
    {&CHalvane::GetFontTagsPtr, 48},
    {&CHalvane::GetTextTagsPtr, 37},
    {&CHalvane::GetActionTagsPtr, 12},
    {&CHalvane::GetDisplayItemTagsPtr, 26},
    {&CHalvane::GetVideoTagsPtr, 60},
    {&CHalvane::GetStreamSoundTagsPtr, 19},
    {&CHalvane::GetStreamSoundHeadTagsPtr, 45},
    {&CHalvane::GetTagsPtr, 26},
    {&CHalvane::GetTagsPtr, 1},
    {&CHalvane::GetTagsPtr, 43},
    {&CHalvane::GetTagsPtr, 56},
    {&CHalvane::GetFirstFrameTagsPtr, 14},
    {&CHalvane::GetInitialTagsPtr, 9},
};

// Character kinds that a placement or a button record may show.
constexpr uint16_t kPlaceableCodes[] = {2, 7, 11, 22, 32, 33, 34, 37, 39, 46, 60, 83, 84};

// Linear search of a fixed 13-entry table.
bool isPlaceable(uint16_t code) {
    return std::find(std::begin(kPlaceableCodes), std::end(kPlaceableCodes), code) !=
           std::end(kPlaceableCodes);
}

// Writable arrays, since the calls that take these names take char*. gLabels also serves as export
// names.
char gLabels[][8] = {"intro", "loop", "end", "_alpha"};
char gShapeName[] = "shape";
char gButtonName[] = "button";
char gSoundName[] = "saw";
char gUrlPrefix[] = "http";
char gText[] = "Hello";
char gFont[] = "_sans";
char gVariable[] = "field";

// A stop, or a GetURL of a page into a window.
uint8_t gStopAction[] = {0x07, 0x00};
// The byte block passed whole to AddCompiledActionScript when bit 0 of b is set; its length comes
// from sizeof.
uint8_t gUrlAction[] = {0x83, 0x0F, 0x00, 'h', 't', 't', 'p', ':',  '/', '/',
                        'a',  '/',  0x00, '_', 't', 'o', 'p', 0x00, 0x00};

// Replays one decoded call sequence against a single document. It keeps the clips, shapes, buttons
// and streams the calls started, so that each step hands the library only objects still open, and
// at the end finishes them all and writes. A Session is used for one run only.
class Session {
public:
    using Step = void (Session::*)(const Call&);
    // One member function per call code, in code order; perform indexes it.
    static const Step kSteps[];

    Session(CHalvane& document, bool fromMovie, bool checkReferences)
        : document_(document), checkReferences_(checkReferences) {
        // The opened header is only read for a document that opened a movie; an empty document
        // keeps the default stage and rate.
        const FlashFileHeader_s* opened = document.GetOpenedFileHeaderPtr();
        if (fromMovie) {
            stage_ = opened->frameRect;
            rate_ = static_cast<float>(opened->frameRate);
        }
    }

    // Every call runs first, then whatever is still open is finished, and the final write uses
    // finalForm modulo the number of output forms, so any byte picks a form.
    void run(const std::vector<Call>& calls, uint8_t finalForm) {
        for (const Call& call : calls)
            perform(call);
        finishAll();
        writeAndReopen(tarvo::fuzz::kOutputForms[finalForm % tarvo::fuzz::kOutputFormCount]);
    }

private:
    void perform(const Call& call) {
        (this->*kSteps[call.code % tarvo::fuzz::document_calls::kCallCount])(call);
    }

    // The main movie (null) or one of the open clips.
    OpenClip* pickTimeline(uint8_t pick) {
        // Slot 0 is the main movie and slots 1 up to the clip count are the open clips; with 2
        // clips, pick 7 gives 7 % 3 = 1, the first clip.
        const size_t choice = pick % (clips_.size() + 1);
        return choice == 0 ? nullptr : clips_[choice - 1].get();
    }
    static sprite_tag_s* clipOf(OpenClip* timeline) { return timeline ? timeline->clip : nullptr; }

    OpenShape* pickShape(uint8_t pick) {
        return shapes_.empty() ? nullptr : &shapes_[pick % shapes_.size()];
    }

    // A character the timeline may show: one the main movie defines, or for a clip one that was
    // filed into it; 0 when there is none.
    uint16_t pickCharacter(OpenClip* timeline, uint8_t pick) {
        std::vector<uint16_t> ids;
        // Only ids whose defining tag is of a placeable kind are offered from the document's id
        // map; a clip's own filed characters are added after them, so an id can appear twice.
        for (const auto& [id, tag] : *document_.GetTagIdsPtr())
            if (tag && isPlaceable(tag->code))
                ids.push_back(static_cast<uint16_t>(id));
        if (timeline)
            ids.insert(ids.end(), timeline->characters.begin(), timeline->characters.end());
        return ids.empty() ? 0 : ids[pick % ids.size()];
    }

    uint16_t pickDefinedId(uint8_t pick) {
        const CHalvane::TagIdMap& ids = *document_.GetTagIdsPtr();
        if (ids.empty())
            return 0;
        auto at = ids.begin();
        // std::advance walks the map in key order, so pick selects the pick % size-th smallest id,
        // of any tag kind.
        std::advance(at, pick % ids.size());
        return static_cast<uint16_t>(at->first);
    }

    static tagRGBA colour(uint8_t seed) {
        // Each channel keeps its low 8 bits, and alpha always has the top bit set, so it is at
        // least 128; seed 3 gives 111, 17, 159, 0x83.
        return {static_cast<uint8_t>(seed * 37), static_cast<uint8_t>(seed * 91),
                static_cast<uint8_t>(seed * 53), static_cast<uint8_t>(seed | 0x80)};
    }

    // Twips on a 40-twip grid of 16 x 16 points.
    static int gridX(uint8_t seed) { return (seed & 0x0F) * 40; }
    // The high nibble picks the row, so 0x35 is column 5, row 3, giving x 200 and y 120.
    static int gridY(uint8_t seed) { return (seed >> 4) * 40; }

    static _VyMatrix moved(uint8_t seed) {
        // An identity scale with the grid point times four as the translation; seed 0x35 moves by
        // 800, 480.
        return {1.0f, 0.0f, 0.0f, 1.0f, gridX(seed) * 4, gridY(seed) * 4};
    }

    // Timeline calls.

    void startClip(const Call&) {
        // At most three clips are open at once; further start calls do nothing.
        if (clips_.size() >= kMaxClips)
            return;
        if (sprite_tag_s* clip = document_.StartMovieClip(0, 0))
            clips_.push_back(std::make_unique<OpenClip>(OpenClip{clip, {}}));
    }

    void endClip(const Call& call) {
        if (clips_.empty())
            return;
        // a picks which open clip ends; bit 0 of b places it and bit 1 passes a matrix from c.
        const size_t at = call.a % clips_.size();
        endClip(at, call.b & 1, (call.b & 2) != 0, call.c);
    }

    void endClip(size_t at, bool place, bool withMatrix, uint8_t seed) {
        OpenClip* timeline = clips_[at].get();
        // Buttons homed in the clip are ended and shape homes moved to the main movie before the
        // OpenClip is erased, since erasing frees it and any pointer left to it would dangle.
        endButtonsOf(timeline);
        for (OpenShape& shape : shapes_)
            if (shape.home == timeline)
                shape.home = nullptr; // its definitions now stand in the main movie
        _VyMatrix matrix = moved(seed);
        unsigned short frames = 0;
        document_.EndMovieClip(timeline->clip, &frames, place, 0, 0, 0,
                               withMatrix ? &matrix : nullptr, nullptr);
        clips_.erase(clips_.begin() + static_cast<long>(at));
    }

    void showFrame(const Call& call) {
        // The frame count is 1 or 2, from bit 0 of b.
        document_.AddShowFrameTag(clipOf(pickTimeline(call.a)), 1 + call.b % 2);
    }

    void removePlacements(const Call& call) {
        // c % 5 − 1 runs from −1 to 3, so c 0 passes −1; bit 7 of c is the last argument.
        const int last = call.c % 5 - 1;
        document_.AddRemoveTags(clipOf(pickTimeline(call.a)), (call.b & 1) ? 5 : 28,
                                call.b >> 1 & 3, last, call.c >> 7);
    }

    void removeAtDepth(const Call& call) {
        sprite_tag_s* clip = clipOf(pickTimeline(call.a));
        const uint8_t depth = static_cast<uint8_t>(1 + call.c % 4);
        // Bit 0 of b picks the form that names a character at the depth or the depth-only form;
        // the depth is 1 to 4 from c. Both pickTimeline calls use the same byte and no clip
        // changes between them, so they pick the same timeline.
        if (call.b & 1)
            document_.AddRemoveTag(clip, 5, pickCharacter(pickTimeline(call.a), call.b >> 1), depth,
                                   call.c >> 7);
        else
            document_.AddRemoveTag2(clip, depth, call.c >> 7);
    }

    void updateMatrix(const Call& call) {
        OpenClip* timeline = pickTimeline(call.a);
        _VyMatrix matrix = moved(call.c);
        // Bit 0 of b decides whether a character is named; otherwise id 0 is passed. The depth, 1
        // to 4, comes from a, the same byte that picked the timeline.
        const uint16_t id = (call.b & 1) ? pickCharacter(timeline, call.b >> 1) : 0;
        document_.UpdateMatrix(clipOf(timeline), id, &matrix,
                               static_cast<uint16_t>(1 + call.a % 4));
    }

    void frameLabel(const Call& call) {
        document_.AddFrameLabelTag(clipOf(pickTimeline(call.a)), gLabels[call.b % 4]);
    }

    void action(const Call& call) {
        const bool url = call.b & 1;
        document_.AddCompiledActionScript(clipOf(pickTimeline(call.a)), 0,
                                          url ? gUrlAction : gStopAction,
                                          url ? sizeof gUrlAction : sizeof gStopAction);
    }

    void exportName(const Call& call) {
        // Export names are only given to characters the main movie defines; with none the call is
        // skipped.
        const uint16_t id = pickCharacter(nullptr, call.a);
        if (!id)
            return;
        SWFExport_s entry{id, gLabels[call.b % 4]};
        document_.AddExportAssets(&entry, 1);
    }

    // Shapes.

    void startShape(const Call& call) {
        if (shapes_.size() >= kMaxShapes)
            return;
        const tagRGBA line = colour(call.c);
        // Bit 1 of a picks line type 5 or 0, and bit 0 picks StartShapeX, whose width is in steps
        // of 20, or StartShape with a width of 0 to 4.
        const int lineType = (call.a & 2) ? 5 : 0;
        SWFShape_s* shape =
            (call.a & 1) ? document_.StartShapeX(lineType, static_cast<uint16_t>(20 * (call.b % 5)),
                                                 line.r, line.g, line.b, line.a, 0, 0, 0)
                         : document_.StartShape(lineType, static_cast<uint16_t>(call.b % 5), line.r,
                                                line.g, line.b, line.a, 0.0f, 0.0f, 0);
        // A shape that could not be started is not kept, so later steps only see real shapes.
        if (shape)
            shapes_.push_back(OpenShape{shape});
    }

    void draw(const Call& call) {
        OpenShape* open = pickShape(call.a);
        if (!open)
            return;
        SWFShape_s* shape = open->shape;
        const int x = gridX(call.c), y = gridY(call.c);
        // b % 10 picks the drawing call and c the grid point, so the same shape can receive any
        // mix of pen moves, lines, curves and rectangles.
        switch (call.b % 10) {
        case 0:
            document_.AddRectX(shape, x, y, x + 400, y + 300);
            break;
        case 1:
            document_.DrawCircleX(shape, x, y, 20.0f + call.b);
            break;
        case 2:
            document_.AddLineX(shape, x - 300, y - 300);
            break;
        case 3:
            document_.AddLineToX(shape, x, y);
            break;
        case 4:
            document_.DrawCurveToX(shape, x, 0, x, y);
            break;
        case 5:
            document_.DrawCubicToX(shape, x, 0, 0, y, x, y);
            break;
        case 6:
            document_.DrawArcX(shape, 100.0f, 15.0f * (call.c % 24), 200.0f);
            break;
        case 7:
            drawPolyLine(shape, x, y, call.b >> 4);
            break;
        case 8:
            document_.MovePenToX(shape, x, y);
            break;
        default:
            document_.AddRect(shape, 0.0f, 0.0f, x / 20.0f, y / 20.0f);
            break;
        }
    }

    void drawPolyLine(SWFShape_s* shape, int x, int y, uint8_t flags) {
        // The square's corners in points (twips over 20), each with its own command byte; the
        // three flags passed are bits 0 to 2 of b >> 4.
        tagRPoint2 points[] = {{0, 0}, {x / 20.0, 0}, {x / 20.0, y / 20.0}, {0, y / 20.0}};
        char commands[] = {6, 2, 4, 3};
        document_.AddPolyLineX(shape, points, commands, 4, flags & 1, flags >> 1 & 1,
                               flags >> 2 & 1);
    }

    void style(const Call& call) {
        OpenShape* open = pickShape(call.a);
        if (!open)
            return;
        SWFShape_s* shape = open->shape;
        const tagRGBA first = colour(call.c), second = colour(static_cast<uint8_t>(call.c + 7));
        // b % 6 picks a solid fill, a line style, a gradient or a shape style; the two gradients
        // use bit 3 of b as their last argument.
        switch (call.b % 6) {
        case 0:
            document_.SetFillStyleLeft(shape, first.r, first.g, first.b, first.a);
            break;
        case 1:
            document_.SetFillStyleRight(shape, first.r, first.g, first.b, first.a);
            break;
        case 2:
            document_.SetLineStyle(shape, 40, first.r, first.g, first.b, first.a);
            break;
        case 3:
            document_.AddLinearGradientFill(shape, 0.0f, first, 1.0f, second, nullptr, 1,
                                            call.b >> 3 & 1);
            break;
        case 4:
            document_.AddRadialGradientFill(shape, 0.0f, first, 1.0f, second, 1.0f, 1.0f, 10.0f,
                                            10.0f, 1, call.b >> 3 & 1);
            break;
        default:
            // Three fields of c are passed: c % 3, bits 2-3 and bits 4-5.
            document_.SetShapeStyle(shape, call.c % 3, call.c >> 2 & 3, call.c >> 4 & 3, 0, 0, 1);
            break;
        }
    }

    void writeShape(const Call& call) {
        if (shapes_.empty())
            return;
        const size_t at = call.a % shapes_.size();
        // A bound shape goes to its home; an unbound one to whichever timeline b picks.
        OpenClip* timeline = shapes_[at].bound ? shapes_[at].home : pickTimeline(call.b);
        writeShape(at, timeline, call.c);
    }

    // Bits 0 placement, 1-2 depth (0 takes the next), 3-4 which of the writes.
    void writeShape(size_t at, OpenClip* timeline, uint8_t how) {
        SWFShape_s* shape = shapes_[at].shape;
        // The shape is taken off the open list before the write, since the write hands it to the
        // library and it must not be drawn or written again; its id is read before that for the
        // same reason.
        shapes_.erase(shapes_.begin() + static_cast<long>(at));
        const uint16_t id = shape->id;
        const uint8_t place = how & 1;
        const uint16_t depth = how >> 1 & 3;
        sprite_tag_s* clip = clipOf(timeline);
        _VyMatrix matrix = moved(how);
        // With how 0x09, place is 1, depth 0 and bits 3-4 give 1, the WriteShape form with a
        // matrix and a name. Values 2 and 3 both take the list form, where bit 5 chooses 2 or
        // kAbsent as the ratio.
        switch (how >> 3 & 3) {
        case 0:
            if (clip)
                document_.EndShapeToMovieClip(clip, shape, place, nullptr, nullptr, nullptr,
                                              nullptr, depth, kAbsent, kAbsent);
            else
                document_.EndShape(shape, place, nullptr, nullptr, nullptr, nullptr, depth, kAbsent,
                                   kAbsent);
            break;
        case 1:
            if (clip)
                document_.WriteShapeToMovieClip(clip, shape, place, &matrix, nullptr, gShapeName,
                                                nullptr, depth, kAbsent, kAbsent);
            else
                document_.WriteShape(shape, place, &matrix, nullptr, gShapeName, nullptr, depth,
                                     kAbsent, kAbsent);
            break;
        default:
            document_.WriteShapeToMovieClip(
                clip ? clip->displayList : nullptr, clip ? clip->defineList : nullptr, shape, place,
                &matrix, nullptr, nullptr, nullptr, depth, (how & 0x20) ? 2 : kAbsent, kAbsent);
            break;
        }
        // Writing into a clip files the shape's id there so pickCharacter can offer it on that
        // clip.
        if (timeline)
            timeline->characters.push_back(id);
    }

    void maskShape(const Call& call) {
        OpenClip* timeline = pickTimeline(call.a);
        const tagRGBA fill = colour(call.c);
        unsigned short depth = 0;
        const uint16_t width = static_cast<uint16_t>(10 + call.b), height = 30;
        // AddMaskShape has a clip form and a main movie form; both report the depth used.
        if (timeline)
            document_.AddMaskShape(timeline->clip, &depth, width, height, gShapeName, fill.r,
                                   fill.g, fill.b, fill.a);
        else
            document_.AddMaskShape(nullptr, nullptr, &depth, width, height, gShapeName, fill.r,
                                   fill.g, fill.b, fill.a);
    }

    // Images.

    void addImage(const Call& call) {
        const bool png = call.a & 1;
        OpenClip* timeline = pickTimeline(call.b);
        const CallResources& files = CallResources::get();
        unsigned short shapeId = 0, bitmapId = 0, width = 0, height = 0, ok = 0;
        char type = -1;
        // Bit 0 of c places the image, bit 1 halves its scale, (c >> 2) % 5 is passed as one more
        // choice, and the grid point from c gives the position.
        const uint8_t place = call.c & 1;
        const float scale = (call.c & 2) ? 0.5f : 1.0f;
        SWFShape_s* shape = document_.AddImage(
            OpenBytes(png ? files.png : files.jpeg), clipOf(timeline), call.a >> 1 & 1, &shapeId,
            &bitmapId, &type, &width, &height, &ok, place, (call.c >> 2) % 5, scale, scale,
            gridX(call.c), gridY(call.c));
        // Only a placed image's shape is filed in the clip.
        if (timeline && shapeId && place)
            timeline->characters.push_back(shapeId);
        // AddImage may also return a shape still open for drawing; it is kept bound to the image's
        // timeline.
        if (shape)
            keepBitmapShape(shape, timeline, width, height);
    }

    // The caller draws the outline of a shape handed out without one and writes it where its
    // bitmap is.
    void keepBitmapShape(SWFShape_s* shape, OpenClip* timeline, int width, int height) {
        // Draws lines over the image's width and height in twips (20 per pixel), then a line to
        // 0,0, before the shape is kept.
        document_.AddLineX(shape, width * 20, 0);
        document_.AddLineX(shape, 0, height * 20);
        document_.AddLineToX(shape, 0, 0);
        shapes_.push_back(OpenShape{shape, true, timeline});
        // Past the shape cap, the newest shape is written at once into its home with how 1:
        // placed, at the next depth, through EndShape or EndShapeToMovieClip.
        if (shapes_.size() > kMaxShapes)
            writeShape(shapes_.size() - 1, timeline, 1);
    }

    void replaceImage(const Call& call) {
        const CHalvane::TagVector& images = *document_.GetImageTagsPtr();
        if (images.empty())
            return;
        // a picks an existing image tag by position, and its character id is replaced with the PNG
        // or JPEG from bit 0 of b.
        const uint16_t id = images[call.a % images.size()]->characterId;
        const bool png = call.b & 1;
        const CallResources& files = CallResources::get();
        unsigned short width = 0, height = 0;
        document_.ReplaceImage(id, OpenBytes(png ? files.png : files.jpeg), &width, &height,
                               call.c & 1, call.c >> 1 & 1);
    }

    // Buttons.

    void addButton(const Call& call) {
        OpenClip* timeline = pickTimeline(call.a);
        const uint8_t states = static_cast<uint8_t>(1 + call.c % 15);
        _VyMatrix matrix = moved(call.c);
        SWFButton_s* button = nullptr;
        // b % 4 picks the form: a character with a matrix, a shape still being drawn, a character
        // at a position with scale, or a button with no character.
        switch (call.b % 4) {
        case 0:
            button = document_.AddButton(clipOf(timeline), pickCharacter(timeline, call.b >> 2),
                                         states, &matrix, nullptr, gButtonName, nullptr, 0, 1);
            break;
        case 1:
            button = addButtonOfShape(call, states);
            break;
        case 2:
            button = document_.AddButton(clipOf(timeline), pickCharacter(timeline, call.b >> 2),
                                         gridX(call.c) / 20.0f, gridY(call.c) / 20.0f, 1.0f, 0.0f,
                                         states, nullptr, nullptr, 0, 1);
            break;
        default:
            button = document_.AddButton(clipOf(timeline), static_cast<unsigned short>(0), states,
                                         nullptr, nullptr, nullptr, nullptr, 0, 0);
            break;
        }
        if (button)
            keepButton(button, timeline);
    }

    // A button of a shape still being drawn files the shape's definition where the button goes,
    // which binds the shape there.
    SWFButton_s* addButtonOfShape(const Call& call, uint8_t states) {
        // The shape comes from b >> 2 and the timeline from a, unless the shape is already bound,
        // in which case its home is used.
        OpenShape* open = pickShape(call.b >> 2);
        if (!open)
            return nullptr;
        OpenClip* timeline = open->bound ? open->home : pickTimeline(call.a);
        // Binding here means the shape's later write in writeShape and finishAll goes to the
        // timeline where the button filed its definition.
        open->bound = true;
        open->home = timeline;
        SWFButton_s* button = document_.AddButton(clipOf(timeline), open->shape, states, nullptr,
                                                  nullptr, nullptr, nullptr, 0, call.c >> 7);
        if (timeline)
            timeline->characters.push_back(open->shape->id);
        return button;
    }

    void keepButton(SWFButton_s* button, OpenClip* timeline) {
        buttons_.push_back(OpenButton{button, timeline});
        // Past the button cap the newest button is ended straight away with seed 0.
        if (buttons_.size() > kMaxButtons)
            endButton(buttons_.size() - 1, 0);
    }

    void defineButtonShape(const Call& call) {
        if (buttons_.empty())
            return;
        OpenButton& open = buttons_[call.a % buttons_.size()];
        // Only characters the button's own timeline may show are offered; the state mask passed is
        // c % 16.
        document_.DefineButtonShape(open.button, pickCharacter(open.home, call.b),
                                    static_cast<uint8_t>(call.c % 16));
    }

    void endButton(const Call& call) {
        if (!buttons_.empty())
            endButton(call.a % buttons_.size(), call.c);
    }

    void endButton(size_t at, uint8_t seed) {
        // A copy is taken before erasing, since erasing would invalidate a reference into
        // buttons_.
        const OpenButton open = buttons_[at];
        buttons_.erase(buttons_.begin() + static_cast<long>(at));
        _VyMatrix matrix = moved(seed);
        const uint16_t id = open.button->id;
        // The button's id is filed in its clip only when EndButton returns non-zero and its home
        // is a clip.
        if (document_.EndButton(clipOf(open.home), open.button, &matrix, nullptr, nullptr) &&
            open.home)
            open.home->characters.push_back(id);
    }

    void endButtonsOf(const OpenClip* timeline) {
        // Walks backwards so that erasing an entry does not shift the ones still to be visited.
        for (size_t at = buttons_.size(); at-- > 0;)
            if (buttons_[at].home == timeline)
                endButton(at, 0);
    }

    // Sounds and text.

    void addSound(const Call& call) {
        const CallResources& files = CallResources::get();
        unsigned short id = 0;
        const uint16_t frame = call.b % 3;
        // Bit 0 of a hands the library the whole WAV file as a stream; otherwise the raw samples
        // are passed in memory.
        if (call.a & 1) {
            tarvo::fuzz::MemoryFile wave(const_cast<uint8_t*>(files.wav.data()), files.wav.size());
            document_.AddSound(wave.get(), gSoundName, 3, &id, 0, 0, 0, frame, call.c & 1);
            return;
        }
        // The samples behind the WAV header, as 16-bit PCM.
        constexpr size_t kWaveHeader = 44;
        // makeWave writes a 44-byte header, so what follows is 800 bytes, or 400 16-bit samples,
        // the count passed here.
        document_.AddSound(const_cast<uint8_t*>(files.wav.data()) + kWaveHeader,
                           static_cast<unsigned>(files.wav.size() - kWaveHeader), gSoundName, 3,
                           &id, 8, static_cast<unsigned>((files.wav.size() - kWaveHeader) / 2), 0,
                           0, 0, 100, 0, frame);
    }

    void streamHead(const Call& call) {
        if (streams_.size() >= kMaxStreams)
            return;
        const FileBytes& mp3 = CallResources::get().mp3;
        // The stream is kept in streams_ for the rest of the session, since later
        // AddSoundStreamBlock calls name no stream and the document reads from the open head's
        // file.
        streams_.push_back(std::make_unique<tarvo::fuzz::MemoryFile>(
            const_cast<uint8_t*>(mp3.data()), mp3.size()));
        document_.AddSoundStreamHead(streams_.back()->get(), 1, 12.0f, 0.1f * (call.a % 3));
    }

    void streamBlock(const Call&) {
        // Blocks are only added once a stream head has been opened.
        if (!streams_.empty())
            document_.AddSoundStreamBlock();
    }

    void textField(const Call& call) {
        tagRGBA textColour = colour(call.c);
        // Bit 0 of b gives the field a colour and bits 1 to 3 are passed as a 0 to 7 argument.
        document_.AddTextField(gText, gFont, 12, (call.b & 1) ? &textColour : nullptr,
                               _VyRect{0, 0, 100, 20}, call.b >> 1 & 7, nullptr, gVariable, nullptr,
                               nullptr, nullptr, 0);
    }

    // Merges, removals and writes.

    // The authored movie, the base movie or the last SWF movie the calls wrote.
    void merge(const Call& call) {
        // At most two merges per session, each counted even if the add fails.
        if (merges_ >= kMaxMerges)
            return;
        const CallResources& files = CallResources::get();
        const uint8_t source = call.a % 3;
        // a % 3 picks the source; source 2 before any SWF write falls back to the authored movie.
        const FileBytes& movie = source == 1                   ? files.baseMovie
                                 : source == 2 && lastWritten_ ? *lastWritten_
                                                               : files.authoredMovie;
        const uint8_t mode = call.b % 3;
        ++merges_;
        // The MemoryFile exists only for this call; the library reads the movie while the call
        // runs.
        tarvo::fuzz::MemoryFile file(const_cast<uint8_t*>(movie.data()), movie.size());
        if (mode == 0) {
            document_.AddFile(file.get());
        } else if (mode == 1) {
            document_.AddFileAsSubSprite(file.get());
        } else {
            FlashFileHeader_s header{};
            unsigned short spriteId = 0;
            document_.AddFileAsSpriteWithAction(file.get(), &header, &spriteId);
        }
    }

    void removeCharacter(const Call& call) {
        const uint16_t id = pickDefinedId(call.a);
        if (!id)
            return;
        // Bits 0 of b and of c are the two flags passed.
        document_.RemoveRealTag(id, call.b & 1, call.c & 1);
    }

    void removeType(const Call& call) {
        // a picks one list-and-code pair from kTypedLists.
        const TypedList& typed = kTypedLists[call.a % (sizeof kTypedLists / sizeof kTypedLists[0])];
        CHalvane::TagVector* list = (document_.*typed.list)();
        // Only tag code 12 may receive gUrlPrefix, chosen by bit 0 of b; other codes always pass
        // null.
        document_.RemoveRealTagByType(list, typed.code,
                                      (typed.code == 12 && (call.b & 1)) ? gUrlPrefix : nullptr);
    }

    void write(const Call& call) {
        writeAndReopen(tarvo::fuzz::kOutputForms[call.a % tarvo::fuzz::kOutputFormCount]);
    }

    // The written movie opens in a document of its own and writes again in the same form.
    void writeAndReopen(const OutputForm& form) {
        std::unique_ptr<HeapBytes> written = writeMovie(document_, form, stage_, rate_);
        // An empty write is not an error here; reopening and the later checks are skipped.
        if (!written->size())
            return;
        // Reference order is only checked when the movie the session started from names its
        // characters in order.
        if (checkReferences_)
            requireReferencesInOrder(*written);
        CHalvane reopened;
        require(openMovie(reopened, *written) != 0, "a written movie did not open");
        // Only SWF output is kept for merge, since QXF output is never fed back as a movie.
        if (!form.toQXF) {
            lastWritten_ = std::make_unique<FileBytes>(written->begin(), written->end());
        }
        const FlashFileHeader_s* header = reopened.GetOpenedFileHeaderPtr();
        std::unique_ptr<HeapBytes> again =
            writeMovie(reopened, form, header->frameRect, static_cast<float>(header->frameRate));
        if (!again->size())
            return;
        if (checkReferences_)
            requireReferencesInOrder(*again);
        CHalvane reopenedAgain;
        require(openMovie(reopenedAgain, *again) != 0, "a movie written again did not open");
    }

    // What a caller finishes before the last write: its buttons, its shapes and its clips.
    void finishAll() {
        // Buttons end first, since a button can show a shape or sit in a clip; then shapes are
        // written into their homes, with unbound ones going to the main movie; then clips end
        // last-first, each placed, so every open object reaches the written movie.
        while (!buttons_.empty())
            endButton(buttons_.size() - 1, 0);
        while (!shapes_.empty())
            writeShape(shapes_.size() - 1, shapes_.back().home, 0);
        while (!clips_.empty())
            endClip(clips_.size() - 1, true, false, 0);
    }

    CHalvane& document_;
    bool checkReferences_;
    // Stage and rate for a session on an empty document; the constructor replaces them with the
    // opened movie's when there is one.
    _VyRect stage_{0, 0, 200, 150};
    float rate_ = 12.0f;
    std::vector<std::unique_ptr<OpenClip>> clips_;
    std::vector<OpenShape> shapes_;
    std::vector<OpenButton> buttons_;
    std::vector<std::unique_ptr<tarvo::fuzz::MemoryFile>> streams_;
    // Merges done so far, held against kMaxMerges.
    int merges_ = 0;
    // The last SWF movie this session wrote, kept for a merge of source 2.
    std::unique_ptr<FileBytes> lastWritten_;
};

// In the order of the call codes.
const Session::Step Session::kSteps[] = {
    &Session::startClip,        &Session::endClip,       &Session::showFrame,
    &Session::removePlacements, &Session::removeAtDepth, &Session::updateMatrix,
    &Session::frameLabel,       &Session::action,        &Session::exportName,
    &Session::startShape,       &Session::draw,          &Session::style,
    &Session::writeShape,       &Session::maskShape,     &Session::addImage,
    &Session::replaceImage,     &Session::addButton,     &Session::defineButtonShape,
    &Session::endButton,        &Session::addSound,      &Session::streamHead,
    &Session::streamBlock,      &Session::textField,     &Session::merge,
    &Session::removeCharacter,  &Session::removeType,    &Session::write,
};
// This only checks that there is one entry per call code; the order of the entries must be kept to
// match the codes by hand.
static_assert(sizeof Session::kSteps / sizeof Session::kSteps[0] ==
                  tarvo::fuzz::document_calls::kCallCount,
              "one step per call code");

std::vector<Call> readCalls(tarvo::fuzz::InputCursor& input) {
    std::vector<Call> calls;
    // Reads up to 40 four-byte calls while input remains.
    while (input.size() && calls.size() < kMaxCalls) {
        Call call;
        call.code = input.byte();
        call.a = input.byte();
        call.b = input.byte();
        call.c = input.byte();
        calls.push_back(call);
    }
    return calls;
}

} // namespace

int tarvo::fuzz::document_calls::fuzzOne(const uint8_t* data, size_t size) {
    // Taking the resources first builds them before either session needs them.
    const CallResources& files = CallResources::get();
    InputCursor input(data, size);
    const uint8_t finalForm = input.byte();
    const std::vector<Call> calls = readCalls(input);
    {
        CHalvane document;
        document.SetOutputVersion(8);
        // The empty document always checks reference order, since it starts from no movie.
        Session(document, false, true).run(calls, finalForm);
    }
    // The base movie is copied into HeapBytes before opening; the second session runs only if it
    // opens, and checks reference order only when the base movie itself is in order.
    HeapBytes movie(files.baseMovie.data(), files.baseMovie.size());
    CHalvane document;
    if (openMovie(document, movie))
        Session(document, true, files.baseReferencesInOrder).run(calls, finalForm);
    return 0;
}
