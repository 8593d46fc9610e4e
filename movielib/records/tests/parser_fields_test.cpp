/*
 * Tests that CFlashParser, given an id offset, rewrites every character id in a tag body in place
 * and fills the record's fields, using TestOwner's callbacks to capture what it reports. Each
 * FieldCase builds a minimal body from a shift, so parsing the shift-0 body with an offset of 100
 * must yield the shift-100 body byte for byte. The same cases are then cut at every length to
 * check that short bodies change only id bytes. A second fixture parses single records without
 * setting a mode or offset, then checks the record's fields and the last Report the callback
 * recorded.
 */
#include "parser_test_owner.h"

#include "CFlashParser.h"
#include "case_rows.h"
#include "swf_builder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace parser_test;
using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::cstring;
using tarvo::test::tag;
using tarvo::test::u16le;
using tarvo::test::u32le;

// A body whose character ids are all shifted by shift.
using BodyMaker = std::function<Bytes(uint16_t shift)>;

// One parameter row: the tag code, a maker of its body, and the fields the record must hold after
// its shift-0 body is parsed with an offset of 100.
struct FieldCase {
    const char* name;
    uint16_t code;
    BodyMaker body;
    uint16_t characterId; // after a shift of 100
    // The first bitmap id the parse stores, also after a shift of 100; 0 where the case expects
    // the zeroed record field to stay untouched.
    uint16_t bitmapId1;
};

// Lets gtest print a case by its name in failure messages.
std::ostream& operator<<(std::ostream& out, const FieldCase& c) {
    return out << c.name;
}

// Writes base plus shift as a little-endian 16-bit id, truncated to 16 bits; for example base 7
// and shift 100 give 107, the bytes 0x6B 0x00.
Bytes id(uint16_t base, uint16_t shift) {
    return u16le(static_cast<uint16_t>(base + shift));
}

const Bytes kNoRect = bytes({0x00}); // Nbits 0
const Bytes kNoMatrix = bytes({0x00});
const Bytes kNoCxform = bytes({0x00});
// A MORPHGRADRECORD: start ratio and RGBA, end ratio and RGBA.
const Bytes kMorphRecord = bytes({0, 255, 0, 0, 255, 255, 0, 0, 255, 255});
// A MORPHGRADIENT of one record: the count byte, then the record.
const Bytes kOneRecordMorphGradient = concat({bytes({0x01}), kMorphRecord});

// Ids are written only through id(), so body(0) and body(100) differ only in those bytes and every
// other byte is literal. Tags with no character id use a maker that ignores the shift and expect
// both fields to stay 0.
const FieldCase kFieldCases[] = {
    {"DefineShapeBitmapFill", 2,
     [](uint16_t s) {
         // The ids at bases 1 and 7 become 101 and 107, the case's expected characterId and
         // bitmapId1; ModeOneLeavesBitmapFillsUnread reuses this body.
         return concat({id(1, s), kNoRect, bytes({1, 0x41}), id(7, s), kNoMatrix, bytes({0}),
                        bytes({0x10, 0x00})});
     },
     101, 107},
    // A NewStyles record's bitmap fill is found in parse mode 3.
    {"DefineShape3NewStyles", 32,
     [](uint16_t s) {
         // Only the ids at bases 1 and 9 move; u16le(20) and u16le(40) are the same in both
         // bodies, so the parser must step over them without shifting.
         return concat({id(1, s), kNoRect, bytes({0, 2}), u16le(20), bytes({1, 2, 3, 4}), u16le(40),
                        bytes({5, 6, 7, 8}), bytes({0x00}), bytes({0x40}), bytes({1, 0x40}),
                        id(9, s), kNoMatrix, bytes({0}), bytes({0x10}), bytes({0x00})});
     },
     101, 109},
    // LINESTYLE2 with JoinStyle 2 (a miter limit follows) and a bitmap fill.
    {"DefineShape4LineStyle2", 83,
     [](uint16_t s) {
         // Only the ids at bases 1 and 8 move; u16le(20) and u16le(3) stay literal in both bodies.
         return concat({id(1, s), kNoRect, kNoRect, bytes({0x00}), bytes({0}), bytes({1}),
                        u16le(20), bytes({0x28, 0x00}), u16le(3), bytes({0x42}), id(8, s),
                        kNoMatrix, bytes({0x00, 0x00})});
     },
     101, 108},
    {"DefineShape4FocalGradient", 83,
     [](uint16_t s) {
         // u16le(0x100) is literal, so the parse must step over it unchanged to reach the id at
         // base 3.
         return concat({id(1, s), kNoRect, kNoRect, bytes({0x00}), bytes({2, 0x13}), kNoMatrix,
                        bytes({0x52, 0, 1, 2, 3, 4, 255, 5, 6, 7, 8}), u16le(0x100), bytes({0x41}),
                        id(3, s), kNoMatrix, bytes({0}), bytes({0x00, 0x00})});
     },
     101, 103},
    // The fill styles follow the offset of the end edges directly.
    {"DefineMorphShapeBitmapFill", 46,
     [](uint16_t s) {
         return concat({id(1, s), kNoRect, kNoRect, u32le(0), bytes({1, 0x40}), id(6, s), kNoMatrix,
                        kNoMatrix, bytes({0}), bytes({0x00, 0x00})});
     },
     101, 106},
    {"DefineMorphShape2LineStyle2Fill", 84,
     [](uint16_t s) {
         // Four empty rectangles and the zero offset precede the styles; the id at base 4 gives
         // the expected bitmapId1 of 104.
         return concat({id(1, s), kNoRect, kNoRect, kNoRect, kNoRect, bytes({0}), u32le(0),
                        bytes({0}), bytes({1}), u16le(20), u16le(40), bytes({0x08, 0x00}),
                        bytes({0x41}), id(4, s), kNoMatrix, kNoMatrix, bytes({0x00, 0x00})});
     },
     101, 104},
    // The focal points after a focal gradient (here bytes that would read as a bitmap fill of
    // id 5) come before the next fill style.
    {"DefineMorphShape2FocalGradient", 84,
     [](uint16_t s) {
         // u32le(27) and the literal 0x05 after 0x41 are the same in both bodies, so the test
         // fails if that 5 is shifted; only the id at base 5 becomes 105.
         return concat({id(1, s), kNoRect, kNoRect, kNoRect, kNoRect, bytes({0}), u32le(27),
                        bytes({2, 0x13}), kNoMatrix, kNoMatrix, kOneRecordMorphGradient,
                        bytes({0x41, 0x05, 0x00, 0x00}), bytes({0x41}), id(5, s), kNoMatrix,
                        kNoMatrix, bytes({0}), bytes({0x00, 0x00})});
     },
     101, 105},
    // First byte 0x52: spread and interpolation mode 1 above a count of 2.
    {"DefineMorphShape2GradientModes", 84,
     [](uint16_t s) {
         // Exactly two kMorphRecord copies follow, so the bitmap id at base 5 is reached only if
         // the count is taken from the low bits and the mode bits are not read as part of it.
         return concat({id(1, s), kNoRect, kNoRect, kNoRect, kNoRect, bytes({0}), u32le(37),
                        bytes({2, 0x10}), kNoMatrix, kNoMatrix, bytes({0x52}), kMorphRecord,
                        kMorphRecord, bytes({0x41}), id(5, s), kNoMatrix, kNoMatrix, bytes({0}),
                        bytes({0x00, 0x00})});
     },
     101, 105},
    {"PlaceObject", 4,
     [](uint16_t s) {
         return concat({id(5, s), u16le(1), kNoMatrix});
     },
     105, 0},
    {"PlaceObjectWithCxform", 4,
     [](uint16_t s) {
         // The previous body with a colour transform appended; the leading id must still be the
         // only byte pair that moves.
         return concat({id(5, s), u16le(1), kNoMatrix, kNoCxform});
     },
     105, 0},
    {"PlaceObject2NameAndMatrix", 26,
     [](uint16_t s) {
         // Here the character id follows the flag byte and the depth, unlike PlaceObject, where it
         // leads the body.
         return concat({bytes({0x26}), u16le(1), id(5, s), kNoMatrix, cstring("clip")});
     },
     105, 0},
    // The class name stands between the depth and the character id.
    {"PlaceObject3ClassName", 70,
     [](uint16_t s) {
         return concat({bytes({0x02, 0x08}), u16le(1), cstring("pkg.Ball"), id(5, s)});
     },
     105, 0},
    {"PlaceObject3Image", 70,
     [](uint16_t s) {
         return concat({bytes({0x02, 0x10}), u16le(1), cstring("Img"), id(5, s)});
     },
     105, 0},
    {"RemoveObject", 5,
     [](uint16_t s) {
         // The 16-bit value after the id stays literal.
         return concat({id(5, s), u16le(3)});
     },
     105, 0},
    {"DefineButton", 7,
     [](uint16_t s) {
         // The id at base 3 inside the button record is shifted too, while characterId holds only
         // the button's own id.
         return concat(
             {id(1, s), bytes({0x01}), id(3, s), u16le(1), kNoMatrix, bytes({0}), bytes({0})});
     },
     101, 0},
    // Records after one with a filter list are walked too.
    {"DefineButton2FilterList", 34,
     [](uint16_t s) {
         // The zero runs of 9, 5 and 19 bytes are literal; the second record's id at base 4
         // becomes 104 only if the parser steps over them exactly.
         return concat({id(1, s),      bytes({0}),  u16le(0),     bytes({0x11}), id(3, s),
                        u16le(1),      kNoMatrix,   kNoCxform,    bytes({2, 1}), Bytes(9, 0),
                        bytes({4, 1}), Bytes(5, 0), Bytes(19, 0), bytes({0x21}), id(4, s),
                        u16le(2),      kNoMatrix,   kNoCxform,    bytes({3}),    bytes({0})});
     },
     101, 0},
    {"DefineText", 11,
     [](uint16_t s) {
         // The font id at base 2 inside the text record moves as well; characterId holds only the
         // text's own id.
         return concat({id(1, s), kNoRect, kNoMatrix, bytes({1, 1}), bytes({0x88}), id(2, s),
                        u16le(240), bytes({1, 0x80}), bytes({0})});
     },
     101, 0},
    {"DefineText2", 33,
     [](uint16_t s) {
         // Two text records carry font ids at bases 2 and 3, and both must be shifted.
         return concat({id(1, s), kNoRect, kNoMatrix, bytes({1, 1}), bytes({0x8C}), id(2, s),
                        bytes({1, 2, 3, 4}), u16le(240), bytes({0}), bytes({0x88}), id(3, s),
                        u16le(100), bytes({0}), bytes({0})});
     },
     101, 0},
    {"DefineEditTextFontClass", 37,
     [](uint16_t s) {
         // The font id at base 2 follows the 16-bit flags word; the strings and u16le(240) after
         // it stay literal.
         return concat({id(1, s), kNoRect, u16le(0x8081), id(2, s), cstring("Font"), u16le(240),
                        cstring("v"), cstring("hi")});
     },
     101, 0},
    {"DefineSound", 14,
     [](uint16_t s) {
         return concat({id(1, s), bytes({0x2E}), u32le(16)});
     },
     101, 0},
    {"StartSound", 15,
     [](uint16_t s) {
         return concat({id(1, s), bytes({0x04}), u16le(2)});
     },
     101, 0},
    {"DefineButtonSound", 17,
     [](uint16_t s) {
         // Ids at bases 1 to 4 are spread among literal fields and zero runs, and each must move
         // by 100.
         return concat({id(1, s), id(2, s), bytes({0}), u16le(0), id(3, s), bytes({0x08, 1}),
                        Bytes(8, 0), id(4, s), bytes({0x03}), u32le(1), u32le(2)});
     },
     101, 0},
    {"DoInitAction", 59,
     [](uint16_t s) {
         return concat({id(1, s), bytes({0x07, 0x00})});
     },
     101, 0},
    {"DefineBitsLossless", 20,
     [](uint16_t s) {
         return concat({id(1, s), bytes({3}), u16le(2), u16le(2), bytes({1, 0})});
     },
     101, 0},
    {"DefineBitsJPEG3", 35,
     [](uint16_t s) {
         return concat({id(1, s), u32le(0), bytes({0xFF})});
     },
     101, 0},
    {"ExportAssets", 56,
     [](uint16_t s) {
         // The two exported ids at bases 1 and 2 both move, and characterId takes the first,
         // giving 101.
         return concat({u16le(2), id(1, s), cstring("a"), id(2, s), cstring("b")});
     },
     101, 0},
    {"SymbolClass", 76,
     [](uint16_t s) {
         return concat({u16le(1), id(1, s), cstring("Main")});
     },
     101, 0},
    {"ImportAssets2", 71,
     [](uint16_t s) {
         // The imported id follows the file name and two literal bytes.
         return concat({cstring("lib.swf"), bytes({1, 0}), u16le(1), id(1, s), cstring("x")});
     },
     101, 0},
    {"DefineScalingGrid", 78,
     [](uint16_t s) {
         return concat({id(1, s), kNoRect});
     },
     101, 0},
    {"DefineFont2", 48,
     [](uint16_t s) {
         return concat({id(1, s), bytes({0, 1, 2, 'A', 0})});
     },
     101, 0},
    {"DeviceLosslessReference", 573,
     [](uint16_t s) {
         return concat({id(1, s), u32le(10), u32le(20)});
     },
     101, 0},
    {"DeviceSoundReference", 515,
     [](uint16_t s) {
         return concat({id(1, s), u32le(10), u32le(20)});
     },
     101, 0},
    {"DefineBitsJPEG2", 21,
     [](uint16_t s) {
         return concat({id(1, s), bytes({0xFF, 0xD8, 0xFF, 0xD9})});
     },
     101, 0},
    {"DeviceLossyImage", 513,
     [](uint16_t s) {
         return concat({id(1, s), bytes({'V', 'Y', 'I', 2, 0, 4, 0, 2, 0, 0, 0, 0, 0})});
     },
     101, 0},
    {"DeviceLosslessImage", 570,
     [](uint16_t s) {
         return concat({id(1, s), bytes({'U', 'C', 'L', 2, 0}), u16le(4), u16le(2), bytes({0})});
     },
     101, 0},
    {"DefineVideoStream", 60,
     [](uint16_t s) {
         return concat({id(1, s), u16le(2), u16le(16), u16le(16), bytes({0, 2})});
     },
     101, 0},
    {"VideoFrame", 61,
     [](uint16_t s) {
         return concat({id(1, s), u16le(0), bytes({1, 2})});
     },
     101, 0},
    {"StartSound2", 89,
     [](uint16_t) {
         // With no character id, the body must come back unchanged and both fields stay 0.
         return concat({cstring("Boom"), bytes({0x04}), u16le(1)});
     },
     0, 0},
    {"DoActionGetURL", 12,
     [](uint16_t) {
         return concat({bytes({0x83}), u16le(5), cstring("a"), cstring("_b"), bytes({0})});
     },
     0, 0},
    {"Metadata", 77,
     [](uint16_t) {
         const std::string xml = "<dc:title>T</dc:title><dc:description>D</dc:description>";
         // The body is the raw text with no terminating zero of its own; TagRecord appends one
         // after the counted length.
         return Bytes(xml.begin(), xml.end());
     },
     0, 0},
    {"ContentIdentifier", 700, [](uint16_t) { return cstring("0123456789"); }, 0, 0},
    {"DeviceSound", 514,
     [](uint16_t s) {
         // The id at base 7 gives characterId 107.
         return concat({id(7, s), bytes({2, 0x3E}), u32le(16)});
     },
     107, 0},
};

// Each test gets a fresh parser with no owner pointer, in parse mode 3, with TestOwner's callbacks
// installed and an id offset of 100.
class FieldParserTest : public ::testing::TestWithParam<FieldCase> {
protected:
    CFlashParser parser{nullptr};
    TestOwner owner;

    void SetUp() override {
        // Mode 3 reaches bitmap fills inside shape styles; ModeOneLeavesBitmapFillsUnread shows
        // that mode 1 leaves them unread.
        parser.ResetParse(3);
        owner.Install(parser);
        parser.SetOffsetId(100);
    }
};

TEST_P(FieldParserTest, ShiftsEveryIdOfAMinimalBody) {
    const FieldCase& c = GetParam();
    // The record holds the shift-0 body, and parsing must rewrite it into the shift-100 body in
    // place.
    TagRecord record(c.code, c.body(0));
    uint16_t frame = 0;
    // frame is a local that the parser may update through the pointer; the frame count passed is
    // 1.
    parser.ParseTag(record.get(), &frame, 1, 0);
    EXPECT_EQ(record.body(), c.body(100));
    EXPECT_EQ(record->characterId, c.characterId);
    EXPECT_EQ(record->bitmapId1, c.bitmapId1);
    // A complete minimal body must parse without the parser refusing the merge.
    EXPECT_EQ(parser.IsMergeRefused(), 0);
}

// Every cut of the body is read within its bytes (the sanitizer build checks the reads) and
// changes nothing but bytes of the ids.
TEST_P(FieldParserTest, BodyCutShortChangesOnlyIds) {
    const FieldCase& c = GetParam();
    const Bytes original = c.body(0);
    const Bytes shifted = c.body(100);
    // Cuts run from 0, an empty body that TagRecord stores as a null body, up to one byte short of
    // the full body.
    for (size_t cut = 0; cut < original.size(); ++cut) {
        TagRecord record(c.code, Bytes(original.begin(), original.begin() + cut));
        uint16_t frame = 0;
        parser.ParseTag(record.get(), &frame, 1, 0);
        const Bytes after = record.body();
        // A byte may differ from the unshifted body only by taking the shifted body's value at
        // that position, so any other change fails the test.
        for (size_t i = 0; i < cut; ++i) {
            if (after[i] != original[i]) {
                EXPECT_EQ(after[i], shifted[i]) << "cut " << cut << " byte " << i;
            }
        }
    }
}

// Each case becomes its own test, named after FieldCase::name.
INSTANTIATE_TEST_SUITE_P(Tags, FieldParserTest, ::testing::ValuesIn(kFieldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Unlike FieldParserTest, it sets no parse mode or offset, and frame carries over between parses
// in one test. parse returns the last report, so the callback must have fired at least once.
struct FieldsFixture : ::testing::Test {
    CFlashParser parser{nullptr};
    TestOwner owner;
    uint16_t frame = 0;
    void SetUp() override { owner.Install(parser); }
    const Report& parse(TagRecord& record) {
        parser.ParseTag(record.get(), &frame, 1, 0);
        return owner.reports.back();
    }
};

// Parse mode 1 shifts only the ids at the start of shape bodies.
TEST_F(FieldsFixture, ModeOneLeavesBitmapFillsUnread) {
    // characterId 1 shows the leading id is read unshifted, and bitmapId1 keeps its zeroed 0
    // because mode 1 never reads the fill style.
    parser.ResetParse(1);
    TagRecord record(2, kFieldCases[0].body(0));
    parse(record);
    EXPECT_EQ(record->characterId, 1);
    EXPECT_EQ(record->bitmapId1, 0);
}

TEST_F(FieldsFixture, PlaceObject2ReadsItsFields) {
    // Flags 0x26, depth 3, id 5, a two-byte matrix and a name; the test expects no ratio, clip
    // depth or colour transform to be read, so those stay 0 or null.
    TagRecord record(
        26, concat({bytes({0x26}), u16le(3), u16le(5), bytes({0x04, 0x00}), cstring("clip")}));
    parse(record);
    EXPECT_EQ(record->placeFlags, 0x26);
    EXPECT_EQ(record->depth, 3);
    EXPECT_EQ(record->characterId, 5);
    ASSERT_NE(record->matrix, nullptr);
    EXPECT_STREQ(record->name, "clip");
    EXPECT_EQ(record->ratio, 0);
    EXPECT_EQ(record->clipDepth, 0);
    EXPECT_EQ(record->colorTransform, nullptr);
}

TEST_F(FieldsFixture, PlaceObjectReadsACxformOnlyWhenBytesRemain) {
    // The two bodies differ only in the trailing kNoCxform byte, and only the second gets a
    // colorTransform allocated.
    TagRecord without(4, concat({u16le(5), u16le(1), kNoMatrix}));
    parse(without);
    EXPECT_EQ(without->colorTransform, nullptr);
    TagRecord with(4, concat({u16le(5), u16le(1), kNoMatrix, kNoCxform}));
    parse(with);
    EXPECT_NE(with->colorTransform, nullptr);
}

TEST_F(FieldsFixture, SoundTagsReportTheirFormat) {
    // subHeaderSize 7 is the whole body: a 2-byte id, the format byte and the 4-byte value
    // reported as 16.
    TagRecord sound(14, concat({u16le(1), bytes({0x2E}), u32le(16)}));
    const Report& soundReport = parse(sound);
    EXPECT_EQ(soundReport.info1, 0x2E);
    EXPECT_EQ(soundReport.info2, 0);
    EXPECT_EQ(soundReport.value, 16u);
    EXPECT_EQ(sound->subHeaderSize, 7u);
    EXPECT_EQ(sound->mediaType, 32u);

    // The device form has one extra byte before the format byte, making the header 8 bytes; that
    // byte comes back as info2 and placeFlags.
    TagRecord device(514, concat({u16le(7), bytes({2, 0x3E}), u32le(16)}));
    const Report& deviceReport = parse(device);
    EXPECT_EQ(deviceReport.info1, 0x3E);
    EXPECT_EQ(deviceReport.info2, 2);
    EXPECT_EQ(device->subHeaderSize, 8u);
    EXPECT_EQ(device->placeFlags, 2);
    EXPECT_EQ(device->sampleCount, 16u);

    // A 515 reference is paired with code 514, and its two 32-bit values are kept in postValue1
    // and postValue2 rather than reported as value.
    TagRecord reference(515, concat({u16le(7), u32le(10), u32le(20)}));
    const Report& referenceReport = parse(reference);
    EXPECT_EQ(reference->pairedCode, 514);
    EXPECT_EQ(reference->postValue1, 10u);
    EXPECT_EQ(reference->postValue2, 20u);
    EXPECT_EQ(referenceReport.value, 0u);
}

TEST_F(FieldsFixture, RawSoundHeaderOfADeviceSound) {
    Bytes body = concat({u16le(7), bytes({2, 0x3E}), u32le(16)});
    uint16_t id = 0;
    uint8_t isDevice = 0, formatByte = 0, deviceCode = 0;
    unsigned soundType = 0, sampleCount = 0, headerSize = 0;
    // The static parse needs no parser instance. It returns the 32-bit value after the format
    // byte, here 16, and reports a device sound for code 514.
    EXPECT_EQ(CFlashParser::ParseDefineSound(body.data(), static_cast<unsigned>(body.size()), 514,
                                             &id, &isDevice, &soundType, &sampleCount, &formatByte,
                                             &deviceCode, &headerSize),
              16u);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(isDevice, 1);
    EXPECT_EQ(soundType, 32u);
    EXPECT_EQ(formatByte, 0x3E);
    EXPECT_EQ(deviceCode, 2);
    EXPECT_EQ(headerSize, 8u);
}

// The file type given to SetCurFileType, with the info1 and info2 that StartSound must report for
// the same body.
struct LoopCase {
    uint8_t fileType;
    uint8_t info1;
    uint8_t info2;
};

TEST_F(FieldsFixture, StartSoundLoopsBySwfAndQxf) {
    // The same 16-bit value 0x0305 comes back as 100 and 0x05 for file type 0x01, but split into
    // its bytes 3 and 5 for types 0x02 and 0x22.
    const LoopCase cases[] = {{0x01, 100, 0x05}, {0x02, 3, 5}, {0x22, 3, 5}};
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(tarvo::test::rowOf(cases, c));
        parser.SetCurFileType(c.fileType, 8);
        TagRecord record(15, concat({u16le(1), bytes({0x04}), u16le(0x0305)}));
        const Report& report = parse(record);
        EXPECT_EQ(report.info1, c.info1) << int(c.fileType);
        EXPECT_EQ(report.info2, c.info2) << int(c.fileType);
        EXPECT_EQ(record->quality, c.info1);
        EXPECT_EQ(record->placeFlags2, c.info2);
    }
    // Bodies that end after the flag byte: with 0x20, info3 is 1; with 0x00, no loop count is read
    // and info1 stays 0.
    TagRecord stop(15, concat({u16le(1), bytes({0x20})}));
    EXPECT_EQ(parse(stop).info3, 1);
    TagRecord noLoops(15, concat({u16le(1), bytes({0x00})}));
    EXPECT_EQ(parse(noLoops).info1, 0);
}

TEST_F(FieldsFixture, StartSound2OwnsItsClassName) {
    // name must point to a copy the record owns, as kTagOwnsName shows, and nameLength excludes
    // the terminating zero.
    TagRecord record(89, concat({cstring("Boom"), bytes({0x00})}));
    parse(record);
    EXPECT_STREQ(record->name, "Boom");
    EXPECT_EQ(record->nameLength, 4u);
    EXPECT_TRUE(record->flags & kTagOwnsName);
}

// A description of null means no text may be reported.
struct MetadataCase {
    const char* xml;
    const char* title; // null: no owned name
    const char* description;
};

TEST_F(FieldsFixture, MetadataTitleAndDescription) {
    // Rows cover a closed title, a title left open to the end of the text, a description with
    // markup inside, an open description, and an empty title, which yields no name.
    const MetadataCase cases[] = {
        {"<dc:title>Demo</dc:title>", "Demo", nullptr},
        {"<dc:title>Demo", "Demo", nullptr},
        {"<dc:description>About <b>it</b></dc:description>", nullptr, "About <b>it"},
        {"<dc:description>Open ended", nullptr, "Open ended"},
        {"<dc:title></dc:title>", nullptr, nullptr},
    };
    for (const MetadataCase& c : cases) {
        SCOPED_TRACE(c.xml);
        const std::string xml = c.xml;
        TagRecord record(77, Bytes(xml.begin(), xml.end()));
        const Report& report = parse(record);
        if (c.title) {
            EXPECT_STREQ(record->name, c.title) << c.xml;
            EXPECT_EQ(record->nameLength, strlen(c.title));
        } else {
            EXPECT_EQ(record->name, nullptr) << c.xml;
        }
        // The description arrives as text with value as its length, which TestOwner copies into
        // report.text.
        EXPECT_EQ(report.hasText, c.description != nullptr) << c.xml;
        if (c.description) {
            // The third row shows that the description stops at the first closing tag, here the
            // one that closes b, so it ends at "it".
            EXPECT_EQ(report.text, c.description) << c.xml;
        }
    }
}

TEST_F(FieldsFixture, FileAttributesSplitTheirFlags) {
    // A FileAttributes body of one 32-bit word, 0x79; the direct call reads from the parser's
    // input range, so that range is set to the body first.
    TagRecord record(69, u32le(0x79));
    parser.SetInputBufferPtr(record->body, record->body + record->length);
    uint8_t network = 0, metadata = 0, as3 = 0, gpu = 0, blit = 0;
    // The call returns the whole flag word, and the five outputs together must sum to 5 for these
    // flags.
    EXPECT_EQ(parser.ParseFileAttributes(record.get(), &network, &metadata, &as3, &gpu, &blit),
              0x79);
    EXPECT_EQ(network + metadata + as3 + gpu + blit, 5);
}

TEST_F(FieldsFixture, BitmapsReportFormatAndTableSize) {
    // subHeaderSize 8 covers the 2-byte id, the format byte, the two 16-bit sizes and the final
    // byte, which is reported as info2.
    TagRecord record(20, concat({u16le(1), bytes({3}), u16le(2), u16le(2), bytes({15})}));
    const Report& report = parse(record);
    EXPECT_EQ(report.info1, 3);
    EXPECT_EQ(report.info2, 15);
    EXPECT_EQ(record->quality, 100);
    EXPECT_EQ(record->subHeaderSize, 8u);
    EXPECT_EQ(record->width, 2);
}

TEST_F(FieldsFixture, DeviceTagsPairAndReport) {
    // An empty body is stored as a null body, yet the parser still calls back for the tag.
    TagRecord vibration(563, {});
    const Report& report = parse(vibration);
    EXPECT_EQ(report.info1, 100);
    EXPECT_EQ(report.info3, 1);
    TagRecord resource(575, u16le(4));
    parse(resource);
    EXPECT_EQ(resource->pairedCode, 576);
    TagRecord identifier(700, cstring("ID"));
    EXPECT_EQ(parse(identifier).value, 1u);
}

} // namespace
