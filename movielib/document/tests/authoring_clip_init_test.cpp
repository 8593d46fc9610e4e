// A movie clip authored with init actions and an export name, as a component is built: the
// DoInitAction follows the DefineSprite it initialises, the id map names the sprite, and the
// export name is written once, after the sprite.

#include "CHalvane.h"
#include "movie_tags.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using tarvo::test::Bytes;
using tarvo::test::MovieTag;

constexpr uint16_t kDefineShape3 = 32;
constexpr uint16_t kDefineSprite = 39;
constexpr uint16_t kExportAssets = 56;
constexpr uint16_t kDoInitAction = 59;

uint16_t U16At(const Bytes& body, size_t at) {
    return static_cast<uint16_t>(body[at] | body[at + 1] << 8);
}

// Where the first tag of that code and leading id stands in the walk; -1 when there is none.
long PositionOf(const std::vector<MovieTag>& tags, uint16_t code, uint16_t id) {
    for (size_t i = 0; i < tags.size(); ++i)
        if (tags[i].code == code && tags[i].body.size() >= 2 && U16At(tags[i].body, 0) == id)
            return static_cast<long>(i);
    return -1;
}

// The export entries of every ExportAssets tag that name that character.
int ExportsOf(const std::vector<MovieTag>& tags, uint16_t id, const std::string& name) {
    int count = 0;
    for (const MovieTag& tag : tags) {
        if (tag.code != kExportAssets || tag.body.size() < 2)
            continue;
        size_t at = 2;
        for (unsigned entry = U16At(tag.body, 0); entry > 0 && at + 2 <= tag.body.size(); --entry) {
            const uint16_t entryId = U16At(tag.body, at);
            const std::string entryName(reinterpret_cast<const char*>(tag.body.data() + at + 2));
            count += entryId == id && entryName == name ? 1 : 0;
            at += 2 + entryName.size() + 1;
        }
    }
    return count;
}

TEST(AuthoredClip, InitActionsFollowTheClipAndItsExportIsWrittenOnce) {
    CHalvane doc;
    sprite_tag_s* clip = doc.StartMovieClip(0, 0);
    ASSERT_NE(clip, nullptr);
    const uint16_t clipId = clip->id;
    SWFShape_s* shape = doc.StartShapeX(1, 20, 0, 0, 0, 255, 0, 0, 0);
    doc.AddRect(shape, 0.0f, 0.0f, 10.0f, 10.0f);
    const uint16_t shapeId = shape->id;
    doc.EndShapeToMovieClip(clip, shape, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1);
    uint8_t stop[] = {0x07, 0x00}; // Stop, End
    tag_data_s* init = doc.AddCompiledActionScript(clip, clipId, stop, sizeof stop);
    ASSERT_NE(init, nullptr);
    doc.AddShowFrameTag(clip, 1);
    tag_data_s* sprite = doc.EndMovieClip(clip, nullptr, 1, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(sprite, nullptr);
    char name[] = "Clip";
    SWFExport_s entry{clipId, name};
    ASSERT_EQ(doc.AddExportAssets(&entry, 1), 1);
    doc.AddShowFrameTag(nullptr, 1);

    EXPECT_EQ(doc.FindTag(clipId), sprite);
    const Bytes written = writer_test::WriteAuthored(doc, 0, _VyRect{0, 0, 100, 100});
    const std::vector<MovieTag> tags = tarvo::test::movieTags(written);
    const long spriteAt = PositionOf(tags, kDefineSprite, clipId);
    ASSERT_GE(spriteAt, 0);
    EXPECT_LT(PositionOf(tags, kDefineShape3, shapeId), spriteAt);
    EXPECT_GT(PositionOf(tags, kDoInitAction, clipId), spriteAt);
    EXPECT_EQ(ExportsOf(tags, clipId, name), 1);

    writer_test::OpenedMovie reopened(written);
    ASSERT_NE(reopened.opened, 0u);
    ASSERT_NE(reopened.document.FindTag(clipId), nullptr);
    EXPECT_EQ(reopened.document.FindTag(clipId)->code, kDefineSprite);
    EXPECT_STREQ(reopened.document.IsExistExportAsset(clipId), name);
}

} // namespace
