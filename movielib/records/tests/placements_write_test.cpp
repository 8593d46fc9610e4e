/*
 * Tests CSWFOutput's PlaceObject and clip-action writers by comparing their bytes with bodies
 * built by hand. Placement gathers every WritePlaceObjectTag argument, with defaults that mean
 * absent, so each test sets only the fields it checks. Expected matrices and colour transforms are
 * taken from the writer's own WriteMatrix and WriteCXform output. Clip actions are checked in both
 * the 16-bit and 32-bit event-flag forms that the output version selects, through both the buffer
 * and the vector-taking overload.
 */
#include "CSWFOutput.h"
#include "SWFPlacementRecords.h"
#include "case_rows.h"
#include "swf_builder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::u16le;
using tarvo::test::u32le;

// Copies the writer's whole output buffer; each test writes into a fresh CSWFOutput, so this holds
// only what the test wrote.
Bytes written(CSWFOutput& out) {
    return Bytes(out.getOutputBufferPtr()->begin(), out.getOutputBufferPtr()->end());
}

_VyMatrix kIdentity = {1.0f, 0.0f, 0.0f, 1.0f, 0, 0};

// One PlaceObject call with everything absent unless a case sets it.
struct Placement {
    // 26 by default; PlaceObject3 tests set 70.
    uint16_t code = 26;
    uint16_t characterId = 0;
    uint16_t depth = 3;
    _VyMatrix* matrix = nullptr;
    _VyCxform* colorTransform = nullptr;
    uint8_t move = 0;
    char* name = nullptr;
    SWFActionCompiledList_s* actions = nullptr;
    // -1 leaves the ratio or clip depth out, while 0 is a real value that is written, as
    // RatioZeroIsWritten checks.
    int ratio = -1;
    int clipDepth = -1;
    uint8_t cacheAsBitmap = 0;
    uint8_t hasBlendMode = 0;
    uint8_t hasFilters = 0;
    uint8_t filterCount = 0;
    SWFFilter_s* filters = nullptr;
    uint8_t blendMode = 0;

    Bytes write() {
        CSWFOutput out;
        out.WritePlaceObjectTag(code, characterId, depth, matrix, colorTransform, move, name,
                                actions, ratio, clipDepth, cacheAsBitmap, hasBlendMode, hasFilters,
                                filterCount, filters, blendMode);
        return written(out);
    }
};

// With move set and only a matrix, the flag byte is 0x05, followed by depth 3 and the matrix;
// characterId 0 writes no id.
TEST(PlaceObjectWriter, MoveWithAMatrixOnly) {
    _VyMatrix moved = {1.0f, 0.0f, 0.0f, 1.0f, 20, 0};
    Placement p;
    p.move = 1;
    p.matrix = &moved;
    CSWFOutput matrixOut;
    matrixOut.WriteMatrix(&moved);
    EXPECT_EQ(p.write(), concat({bytes({0x05}), u16le(3), written(matrixOut)}));
}

TEST(PlaceObjectWriter, RatioZeroIsWritten) {
    Placement p;
    p.ratio = 0;
    // Only the ratio's flag 0x10 is set, and the two-byte ratio follows the depth.
    EXPECT_EQ(p.write(), concat({bytes({0x10}), u16le(3), u16le(0)}));
}

TEST(PlaceObjectWriter, EveryPlaceObject2FieldInOrder) {
    _VyCxform add10 = {0, 0, 256, 256, 256, 256, 10, 0, 0, 0};
    uint8_t code[] = {0x07, 0x00};
    // One action item for event flag 0x1 with a code length of 2.
    SWFASCodeItem_s item = {0, 0x1, 2, code, nullptr, 0};
    std::vector<SWFASCodeItem_s*> items = {&item};
    SWFActionCompiledList_s actions = {0x1, 0, &items};
    char name[] = "ball";
    Placement p;
    p.characterId = 7;
    p.matrix = &kIdentity;
    p.colorTransform = &add10;
    p.name = name;
    p.actions = &actions;
    p.ratio = 2;
    p.clipDepth = 9;
    CSWFOutput cxformOut;
    cxformOut.WriteCXform(&add10, 26);
    // A zero word, the list's event flags 1, one record with flags 1 and size 2 followed by its
    // two code bytes, then a 32-bit zero end: the wide form used when no version is set.
    const Bytes clipActions =
        concat({u16le(0), u32le(1), u32le(1), u32le(2), bytes({7, 0}), u32le(0)});
    // With every field present the flag byte is 0xFE, and the fields follow in the order depth,
    // id, matrix, colour transform, ratio, name, clip depth and clip actions; kIdentity writes as
    // one zero byte.
    EXPECT_EQ(p.write(),
              concat({bytes({0xFE}), u16le(3), u16le(7), bytes({0x00}), written(cxformOut),
                      u16le(2), bytes({'b', 'a', 'l', 'l', 0}), u16le(9), clipActions}));
}

// A list with no items counts as absent: the flag byte announces no clip actions and nothing
// follows the depth.
TEST(PlaceObjectWriter, AnEmptyActionListAnnouncesNoClipActions) {
    std::vector<SWFASCodeItem_s*> none;
    SWFActionCompiledList_s actions = {0x1, 0, &none};
    Placement p;
    p.actions = &actions;
    EXPECT_EQ(p.write(), concat({bytes({0x00}), u16le(3)}));
}

// PlaceObject3: filters, then the blend mode, then the BitmapCache byte that players read
// whenever its flag is set.
struct Place3Case {
    uint8_t cacheAsBitmap;
    uint8_t hasBlendMode;
    uint8_t hasFilters;
    Bytes expected;
};

// With blend mode alone the byte 3 follows the depth, and with caching alone the byte 1. With all
// three flags, the filter list comes first, then blend mode 3, then cache byte 1.
TEST(PlaceObjectWriter, PlaceObject3TrailingFields) {
    SWFFilterBlur_s blur = {1.0f, 1.0f, 1};
    SWFFilter_s filter = {};
    filter.filterId = kFilterBlur;
    filter.blur.blur = &blur;
    const Bytes blurBytes = concat({bytes({1}), u32le(0x10000), u32le(0x10000), bytes({0x08})});
    const Place3Case cases[] = {
        {0, 1, 0, concat({bytes({0x00, 0x02}), u16le(3), bytes({3})})},
        {1, 0, 0, concat({bytes({0x00, 0x04}), u16le(3), bytes({1})})},
        {1, 1, 1, concat({bytes({0x00, 0x07}), u16le(3), bytes({1}), blurBytes, bytes({3, 1})})},
    };
    for (const Place3Case& c : cases) {
        SCOPED_TRACE(tarvo::test::rowOf(cases, c));
        Placement p;
        p.code = 70;
        p.cacheAsBitmap = c.cacheAsBitmap;
        p.hasBlendMode = c.hasBlendMode;
        p.hasFilters = c.hasFilters;
        p.filterCount = 1;
        p.filters = &filter;
        p.blendMode = 3;
        EXPECT_EQ(p.write(), c.expected);
    }
}

// A PlaceObject3's filter count covers the filters it writes: one of an unknown id has no body.
TEST(PlaceObjectWriter, PlaceObject3LeavesOutFiltersOfUnknownIds) {
    SWFFilterBlur_s blur = {1.0f, 1.0f, 1};
    SWFFilter_s filters[3] = {};
    filters[0].filterId = kFilterBlur;
    filters[0].blur.blur = &blur;
    filters[1].filterId = 8;
    // The third filter copies the first, so dropping the unknown one in the middle leaves a count
    // of 2 and two identical blur bodies.
    filters[2] = filters[0];
    const Bytes blurBytes = concat({bytes({1}), u32le(0x10000), u32le(0x10000), bytes({0x08})});
    Placement p;
    p.code = 70;
    p.hasFilters = 1;
    p.filterCount = 3;
    p.filters = filters;
    EXPECT_EQ(p.write(), concat({bytes({0x00, 0x01}), u16le(3), bytes({2}), blurBytes, blurBytes}));
}

// The clip actions of a placement take the form of the writer's output version: 16-bit event
// flags and end flag before SWF 6, 32-bit from 6 on; 8 after construction.
TEST(PlaceObjectWriter, ClipActionsTakeTheFormOfTheOutputVersion) {
    uint8_t code[] = {0x07, 0x00};
    SWFASCodeItem_s item = {0, 0x1, 2, code, nullptr, 0};
    std::vector<SWFASCodeItem_s*> items = {&item};
    SWFActionCompiledList_s actions = {0x1, 0, &items};
    // The flag byte, depth 2 and id 2 are shared by both forms; only the event flags and end flag
    // change width.
    const Bytes head = concat({bytes({0x82}), u16le(2), u16le(2)});
    const Bytes narrow =
        concat({head, u16le(0), u16le(1), u16le(1), u32le(2), bytes({7, 0}), u16le(0)});
    const Bytes wide =
        concat({head, u16le(0), u32le(1), u32le(1), u32le(2), bytes({7, 0}), u32le(0)});
    struct Case {
        int version; // 0: never set
        Bytes expected;
    };
    const Case cases[] = {{0, wide}, {5, narrow}, {4, narrow}, {6, wide}, {10, wide}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        CSWFOutput out;
        if (c.version)
            out.SetOutputVersion(static_cast<uint8_t>(c.version));
        out.WritePlaceObjectTag(26, 2, 2, nullptr, nullptr, 0, nullptr, &actions, -1, -1, 0, 0, 0,
                                0, nullptr, 0);
        EXPECT_EQ(written(out), c.expected);
        // The vector overload must produce the same bytes as the buffer form for each version.
        std::vector<unsigned char> lent;
        out.WritePlaceObjectTag(&lent, 26, 2, 2, nullptr, nullptr, 0, nullptr, &actions, -1, -1, 0,
                                0, 0, 0, nullptr, 0);
        EXPECT_EQ(Bytes(lent.begin(), lent.end()), c.expected);
    }
}

TEST(PlaceObjectWriter, VectorFormWritesIntoTheGivenVector) {
    CSWFOutput out;
    std::vector<unsigned char> target;
    uint8_t* first = out.WritePlaceObjectTag(&target, 26, 0, 3, nullptr, nullptr, 0, nullptr,
                                             nullptr, -1, -1, 0, 0, 0, 0, nullptr, 0);
    EXPECT_EQ(target, concat({bytes({0x00}), u16le(3)}));
    // The returned pointer is the start of the vector's data, and the writer's own buffer stays
    // empty.
    EXPECT_EQ(first, target.data());
    EXPECT_EQ(out.GetBufferSize(), 0u);
}

struct ClipActionsCase {
    int version;
    uint32_t eventFlags;
    Bytes expected;
};

TEST(ClipActionsWriter, EventFlagWidthAndKeyPressRecords) {
    // Ten code bytes; the version-6 row with flag 0x20000 writes one extra zero byte before the
    // code, so its size is 11. The version-5 row narrows 0x20001 to the 16-bit flags 0x1 and
    // writes no extra byte.
    uint8_t code[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
    const Bytes codeBytes(code, code + 10);
    const ClipActionsCase cases[] = {
        {6, 0x20000,
         concat({u16le(0), u32le(0x20000), u32le(0x20000), u32le(11), bytes({0}), codeBytes,
                 u32le(0)})},
        {8, 0x1, concat({u16le(0), u32le(0x1), u32le(0x1), u32le(10), codeBytes, u32le(0)})},
        {5, 0x20001, concat({u16le(0), u16le(0x1), u16le(0x1), u32le(10), codeBytes, u16le(0)})},
    };
    for (const ClipActionsCase& c : cases) {
        SCOPED_TRACE(tarvo::test::rowOf(cases, c));
        SWFASCodeItem_s item = {0, c.eventFlags, 10, code, nullptr, 0};
        std::vector<SWFASCodeItem_s*> items = {&item};
        SWFActionCompiledList_s actions = {c.eventFlags, 0, &items};
        CSWFOutput out;
        // WriteActions returns 1 when it writes a list.
        EXPECT_EQ(out.WriteActions(&actions, c.version), 1u);
        EXPECT_EQ(written(out), c.expected) << c.version;
    }
}

TEST(ClipActionsWriter, NothingForNoList) {
    CSWFOutput out;
    // A null list and a list with no items both return 0 and write nothing.
    EXPECT_EQ(out.WriteActions(nullptr, 8), 0u);
    std::vector<SWFASCodeItem_s*> none;
    SWFActionCompiledList_s empty = {0, 0, &none};
    EXPECT_EQ(out.WriteActions(&empty, 8), 0u);
    EXPECT_EQ(out.GetBufferSize(), 0u);
}

} // namespace
