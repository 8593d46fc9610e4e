// Loaded records as an outside caller meets them: a class name renamed or removed is written as
// the document's map says, in every write; a merged morph shape's bitmap fill names the merged
// bitmap under its new id; a made export name goes with its definition; a record's count sizes
// its write; a forced reload loses nothing; and a name moved to a DefineFont4 stays with it.

#include "CHalvane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes operator+(Bytes left, const Bytes& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

Bytes u16(unsigned value) {
    return {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
}

Bytes text(const std::string& s) {
    Bytes bytes(s.begin(), s.end());
    bytes.push_back(0);
    return bytes;
}

Bytes tag(unsigned code, const Bytes& body) {
    return u16(code << 6 | static_cast<unsigned>(body.size())) + body; // short bodies only
}

// An SWF movie with a zero-sized frame, 12 frames per second and one frame.
Bytes movie(unsigned char version, const Bytes& tags) {
    const Bytes frame = {0x00, 0x00, 0x0C, 0x01, 0x00};
    const Bytes all = frame + tags + tag(1, {}) + tag(0, {});
    const unsigned length = static_cast<unsigned>(8 + all.size());
    return Bytes{'F', 'W', 'S', version} + u16(length & 0xFFFF) + u16(length >> 16) + all;
}

Bytes shape(unsigned id) {
    return tag(2, u16(id) + Bytes{0, 0, 0, 0, 0});
}

struct Written {
    Bytes bytes;
    explicit Written(CHalvane& document, signed char toQXF = 0, unsigned char version = 9) {
        unsigned char* out = nullptr;
        const unsigned size = document.WriteToBuffer(&out, toQXF, 0, 0, version);
        bytes.assign(out, out + size);
        std::free(out);
    }
    size_t Count(const std::string& name) const {
        const Bytes needle = text(name);
        size_t count = 0;
        for (auto at = bytes.begin();
             (at = std::search(at, bytes.end(), needle.begin(), needle.end())) != bytes.end(); ++at)
            ++count;
        return count;
    }
};

TEST(PublicLoadedRecords, ARenamedOrRemovedClassNameIsWrittenAsTheMapSays) {
    const Bytes binaryData = tag(87, u16(1) + Bytes{0, 0, 0, 0, 1, 2, 3});
    const Bytes symbols = tag(76, u16(2) + u16(1) + text("EmbedData") + u16(0) + text("Main"));
    Bytes source = movie(9, binaryData + symbols);
    CHalvane document;
    ASSERT_NE(document.OpenBuffer(source.data(), static_cast<unsigned>(source.size()), nullptr,
                                  nullptr, nullptr, nullptr, 0, 0),
              0u);
    std::string renamed = "NewClass";
    ASSERT_EQ(document.UpdateSymbolClassName(document.GetTag(1), renamed.data()), 1);
    for (int write = 0; write < 2; ++write) {
        const Written written(document);
        EXPECT_EQ(written.Count("NewClass"), 1u);
        EXPECT_EQ(written.Count("EmbedData"), 0u);
        EXPECT_EQ(written.Count("Main"), 1u);
    }
    ASSERT_EQ(document.RemoveSymbolClass(1), 1);
    const Written removed(document);
    EXPECT_EQ(removed.Count("NewClass"), 0u);
    EXPECT_EQ(removed.Count("Main"), 1u);
}

// A DefineMorphShape2 whose focal gradient fill is followed by a bitmap fill of the character 5;
// the focal points' bytes would read as a bitmap fill of 5 as well.
Bytes morphShapeShowing(unsigned id, unsigned bitmapId) {
    const Bytes gradientRecord = {0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    const Bytes body = u16(id) + Bytes{0, 0, 0, 0, 0, 27, 0, 0, 0, 2, 0x13, 0, 0, 1} +
                       gradientRecord + Bytes{0x41, 0x05, 0x00, 0x00, 0x41} + u16(bitmapId) +
                       Bytes{0, 0, 0, 0, 0, 0};
    return tag(84, body);
}

TEST(PublicLoadedRecords, AMergedMorphShapesFillNamesTheMergedCharacter) {
    Bytes first = movie(8, shape(1) + shape(2) + shape(3));
    Bytes merged = movie(8, shape(5) + morphShapeShowing(6, 5));
    CHalvane document;
    ASSERT_NE(document.OpenBuffer(first.data(), static_cast<unsigned>(first.size()), nullptr,
                                  nullptr, nullptr, nullptr, 0, 0),
              0u);
    ASSERT_NE(document.OpenBuffer(merged.data(), static_cast<unsigned>(merged.size()), nullptr,
                                  nullptr, nullptr, nullptr, 1, 0),
              0u);
    const tag_data_s* mergedShape = nullptr;
    const tag_data_s* morph = nullptr;
    for (const tag_data_s* tag : *document.GetTagsPtr()) {
        if (tag->code == 2)
            mergedShape = tag;
        else if (tag->code == 84)
            morph = tag;
    }
    ASSERT_NE(mergedShape, nullptr);
    EXPECT_NE(mergedShape->characterId, 5);
    ASSERT_NE(morph, nullptr);
    ASSERT_EQ(morph->code, 84);
    ASSERT_EQ(morph->length, 39u);
    const Bytes body(morph->body, morph->body + morph->length);
    EXPECT_EQ(Bytes(body.begin() + 26, body.begin() + 30), (Bytes{0x41, 0x05, 0x00, 0x00}));
    EXPECT_EQ(Bytes(body.begin() + 31, body.begin() + 33), u16(mergedShape->characterId));
}

// A name given to binary data is written where its definition is, and left out with it by a
// QXF 8 output, which carries no binary data.
TEST(PublicLoadedRecords, AnExportNameGoesWithTheDefinitionItNames) {
    Bytes source = movie(8, tag(87, u16(1) + Bytes{0, 0, 0, 0, 1, 2, 3}));
    CHalvane document;
    ASSERT_NE(document.OpenBuffer(source.data(), static_cast<unsigned>(source.size()), nullptr,
                                  nullptr, nullptr, nullptr, 0, 0),
              0u);
    std::string name = "dm_Exported";
    ASSERT_EQ(document.AddExportAsset(1, name.data(), document.GetTag(1)), 1);
    for (int write = 0; write < 2; ++write) {
        EXPECT_EQ(Written(document, 0, 8).Count(name), 1u);
        EXPECT_EQ(Written(document, 1, 8).Count(name), 0u);
    }
}

// A caller sizes its buffer for one record from the record's count: an SWF 5 placement's clip
// actions, which a QXF 8 output rewrites with 32-bit event flags, fit a buffer of that size.
TEST(PublicLoadedRecords, EveryRecordFitsABufferOfItsCount) {
    const Bytes clipActions =
        u16(0) + u16(1) + u16(1) + u16(2) + u16(0) + Bytes{0x07, 0x00} + u16(0);
    const Bytes sprite = tag(39, u16(1) + u16(1) + tag(1, {}) + tag(0, {}));
    Bytes source = movie(5, sprite + tag(26, Bytes{0x82} + u16(1) + u16(1) + clipActions));
    CHalvane document;
    ASSERT_NE(document.OpenBuffer(source.data(), static_cast<unsigned>(source.size()), nullptr,
                                  nullptr, nullptr, nullptr, 0, 0),
              0u);
    document.SetOutputImageCompFactor(3);
    document.SetOutputFormat(1, 0, 0, 8, 0.0f, 0, 1);
    document.SetOutputImageFormat(1, 3, 1);
    document.ConvertImages(3, 3, 1, 0, -1, 0);
    bool placementGrew = false;
    for (tag_data_s* record : *document.GetTagsPtr()) {
        const unsigned counted = document.GetTagLength(record);
        // Exactly the counted bytes, so that a longer write runs past the block.
        auto* buffer = static_cast<unsigned char*>(std::malloc(counted + 1));
        ASSERT_NE(buffer, nullptr);
        const unsigned written = static_cast<unsigned>(document.WriteTag(buffer, record) - buffer);
        std::free(buffer);
        EXPECT_EQ(written, counted) << "code " << record->code;
        placementGrew |= record->code == 26 && written > record->length + 2;
    }
    EXPECT_TRUE(placementGrew);
}

// A forced reload after a complete load reads on behind the loaded tags: the movie, its
// StartSound among them, is written as a fresh document writes it.
TEST(PublicLoadedRecords, AForcedReloadLosesNothing) {
    const Bytes sound = tag(14, u16(1) + Bytes{0x00} + u16(4) + u16(0) + Bytes{1, 2, 3, 4});
    Bytes source = movie(8, sound + tag(15, u16(1) + Bytes{0x00}));
    CHalvane fresh, reloaded;
    for (CHalvane* document : {&fresh, &reloaded})
        ASSERT_NE(document->OpenBuffer(source.data(), static_cast<unsigned>(source.size()), nullptr,
                                       nullptr, nullptr, nullptr, 0, 0),
                  0u);
    ASSERT_EQ(reloaded.ReloadFlashTags(1), 1u);
    for (signed char toQXF : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(toQXF));
        EXPECT_EQ(Written(reloaded, toQXF, 8).bytes, Written(fresh, toQXF, 8).bytes);
    }
}

// A caller moves an export name to a DefineFont4: first to the font, while the shape still
// holds it, then away from the shape. Every write names the font, as the map does.
TEST(PublicLoadedRecords, AMovedNameStaysWithTheFontThatKeepsIt) {
    const Bytes font = tag(91, u16(1) + Bytes{0} + text("Dummy"));
    for (bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "renamed");
        Bytes source = movie(10, font + shape(2));
        CHalvane document;
        ASSERT_NE(document.OpenBuffer(source.data(), static_cast<unsigned>(source.size()), nullptr,
                                      nullptr, nullptr, nullptr, 0, 0),
                  0u);
        std::string name = "MovedName";
        std::string away = "MovedAway";
        ASSERT_EQ(document.AddExportAsset(2, name.data(), document.GetTag(2)), 2);
        ASSERT_EQ(document.ReplaceExportSymbolName(document.GetExportAssetsTagPtr(),
                                                   document.GetTag(1), name.data()),
                  1);
        ASSERT_EQ(removed ? document.RemoveExportAsset(2)
                          : document.UpdateExportAssetsName(2, away.data()),
                  1);
        for (signed char toQXF : {0, 1}) {
            SCOPED_TRACE(static_cast<int>(toQXF));
            Written written(document, toQXF, 10);
            EXPECT_EQ(written.Count(name), 1u);
            EXPECT_EQ(written.Count(away), removed ? 0u : 1u);
            CHalvane reopened;
            ASSERT_NE(reopened.OpenBuffer(written.bytes.data(),
                                          static_cast<unsigned>(written.bytes.size()), nullptr,
                                          nullptr, nullptr, nullptr, 0, 0),
                      0u);
            EXPECT_STREQ(reopened.IsExistExportAsset(1), "MovedName");
        }
    }
}

} // namespace
