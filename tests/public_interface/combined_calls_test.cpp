// Document calls combined as a caller outside the library combines them: a removal while a clip
// is being built, and a removed id that the movie still places. Each movie is written and opened
// again.

#include "CHalvane.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr unsigned short kDefineShape3 = 32;

SWFShape_s* Rectangle(CHalvane& movie) {
    SWFShape_s* shape = movie.StartShape(0, 20, 0, 0, 0, 255, 0.0f, 0.0f, 0);
    movie.SetFillStyleLeft(shape, 200, 0, 0, 255);
    movie.AddRect(shape, 0.0f, 0.0f, 50.0f, 20.0f);
    return shape;
}

// Written as SWF and opened again: the number of tags the second document holds, 0 when the
// write or the open failed.
size_t ReopenedTagCount(CHalvane& movie) {
    unsigned char* out = nullptr;
    const unsigned size = movie.WriteToBuffer(&out, 0, 0, 0, 8, _VyRect{0, 0, 100, 100}, 12.0f, 2);
    CHalvane reopened;
    const bool opened =
        size && reopened.OpenBuffer(out, size, nullptr, nullptr, nullptr, nullptr, 0, 0);
    const size_t count = opened ? reopened.GetTagsPtr()->size() : 0;
    std::free(out);
    return count;
}

TEST(PublicCombinedCalls, ShapesRemovedWhileTheirClipIsOpen) {
    CHalvane movie;
    sprite_tag_s* clip = movie.StartMovieClip(0, 0);
    ASSERT_NE(clip, nullptr);
    EXPECT_NE(movie.WriteShapeToMovieClip(clip, Rectangle(movie), 1, nullptr, nullptr, nullptr,
                                          nullptr, 0, -1, -1),
              0);
    EXPECT_EQ(movie.RemoveRealTagByType(movie.GetShapeTagsPtr(), kDefineShape3, nullptr), 1);
    movie.AddShowFrameTag(clip, 1);
    ASSERT_NE(movie.EndMovieClip(clip, nullptr, 1, 0, 0, 0, nullptr, nullptr), nullptr);
    movie.AddShowFrameTag(nullptr, 1);
    EXPECT_GT(ReopenedTagCount(movie), 0u);
}

TEST(PublicCombinedCalls, APlacedCharactersIdIsNotHandedOutAgain) {
    CHalvane movie;
    SWFShape_s* first = Rectangle(movie);
    const unsigned short firstId = first->id;
    EXPECT_NE(movie.EndShape(first, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1), 0);
    movie.AddShowFrameTag(nullptr, 1);
    ASSERT_EQ(movie.RemoveRealTag(firstId, 1, 1), 1);
    SWFShape_s* second = Rectangle(movie);
    EXPECT_NE(second->id, firstId) << "frame 1 still places the first id";
    EXPECT_NE(movie.EndShape(second, 1, nullptr, nullptr, nullptr, nullptr, 0, -1, -1), 0);
    movie.AddShowFrameTag(nullptr, 1);
    EXPECT_GT(ReopenedTagCount(movie), 0u);
}

} // namespace
