// The exported record writers as an outside caller uses them: what they refuse leaves nothing in
// the output, and what they write a reader of the record's own layout reads to its end.

#include "CHalvane.h"
#include "CSWFInput.h"
#include "CSWFOutput.h"
#include "SWFPlacementRecords.h"
#include "SWFShapeRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes written(CSWFOutput& out) {
    return Bytes(out.getOutputBufferPtr()->begin(), out.getOutputBufferPtr()->end());
}

TEST(PublicRecordWriters, RefusalsLeaveNothingInTheOutput) {
    for (const uint8_t type : {0x01, 0x20, 0x80}) {
        SCOPED_TRACE(int{type});
        SWFFillStyle_s fill{};
        fill.type = type;
        CSWFOutput out;
        EXPECT_EQ(out.WriteFillStyle(&fill, 32), 0);
        std::vector<unsigned char> lent;
        EXPECT_EQ(out.WriteFillStyle(&lent, &fill, 83), 0);
        EXPECT_TRUE(written(out).empty());
        EXPECT_TRUE(lent.empty());
    }

    CSWFInput lists;
    SWFShape_s shape{};
    lists.InitShapesMemberVars(&shape);
    for (int i = 0; i < 3; ++i)
        lists.AddShapesSolidFillStyle(&shape, 0, 0, 0, 255);
    SWFStyleChangeRecord_s change{};
    change.flags = kStyleChangeFillStyle1;
    change.fillStyle1 = 7;
    ShapeRecord_s record{kShapeStyleChange, &change};
    CSWFOutput shapeOut;
    EXPECT_EQ(shapeOut.WriteShapeRecord(&shape, &record), 0);
    EXPECT_EQ(shapeOut.FlushBits(), nullptr);
    EXPECT_TRUE(written(shapeOut).empty());
    lists.FreeShapesMemberVars(&shape, true);

    SWFFilter_s unknown{};
    unknown.filterId = 200;
    std::vector<SWFFilter_s*> filters{&unknown};
    CSWFOutput filterOut;
    EXPECT_EQ(filterOut.WriteFilterList(&filters), 0);
    filterOut.WriteSWFFilter(&unknown);
    EXPECT_TRUE(written(filterOut).empty());
}

TEST(PublicRecordWriters, ADefineButton2ColourTransformKeepsItsAlphaTerms) {
    _VyCxform cxform{0, 0, 128, 256, 256, 200, 0, 0, 0, 0};
    CSWFOutput out;
    EXPECT_EQ(out.WriteCXform(&cxform, 34), 1);
    const Bytes bytes = written(out);
    Bytes padded = bytes;
    padded.push_back(0);
    CSWFInput reader;
    reader.SetInputBufferPtr(padded.data(), padded.data() + bytes.size());
    _VyCxform back{};
    reader.GetCxform(&back, 1);
    EXPECT_EQ(reader.GetRemainBytes(), 0);
    EXPECT_EQ(back.multR, 128);
    EXPECT_EQ(back.multA, 200);
}

// A new document, a clip placed with one clip action, written at the document's own version:
// version 5, whose clip actions have 16-bit event flags and end flag.
TEST(PublicRecordWriters, ANewDocumentsClipActionsTakeTheVersionItIsWrittenAt) {
    CHalvane movie;
    sprite_tag_s* clip = movie.StartMovieClip(0, 0);
    ASSERT_NE(clip, nullptr);
    movie.AddShowFrameTag(clip, 1);
    tag_data_s* sprite = movie.EndMovieClip(clip, nullptr, 0, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(sprite, nullptr);
    unsigned char code[] = {0x07, 0x00};
    SWFASCodeItem_s item{0, 1, 2, code, nullptr, 0};
    std::vector<SWFASCodeItem_s*> items{&item};
    SWFActionCompiledList_s actions{1, 0, &items};
    const unsigned short depth = movie.WritePlaceObjectTag(
        sprite->characterId, 0, 0, nullptr, nullptr, nullptr, &actions, nullptr, -1, -1);
    ASSERT_NE(depth, 0);
    movie.AddShowFrameTag(nullptr, 1);
    unsigned char* out = nullptr;
    const unsigned size = movie.WriteToBuffer(&out, 0, 0, 0, movie.GetOutputVersion());
    ASSERT_GT(size, 0u);
    const Bytes file(out, out + size);
    std::free(out);
    EXPECT_EQ(file[3], 5);
    // PlaceObject2 of the sprite with its clip actions: reserved, all events, one event of a
    // 2-byte action block, the end flag.
    const Bytes body = {0x82, static_cast<unsigned char>(depth), 0,
                        static_cast<unsigned char>(sprite->characterId), 0};
    const Bytes clipActions = {0, 0, 1, 0, 1, 0, 2, 0, 0, 0, 0x07, 0x00, 0, 0};
    const unsigned header = 26u << 6 | static_cast<unsigned>(body.size() + clipActions.size());
    Bytes tagged = {static_cast<unsigned char>(header), static_cast<unsigned char>(header >> 8)};
    tagged.insert(tagged.end(), body.begin(), body.end());
    tagged.insert(tagged.end(), clipActions.begin(), clipActions.end());
    EXPECT_NE(std::search(file.begin(), file.end(), tagged.begin(), tagged.end()), file.end());
}

} // namespace
