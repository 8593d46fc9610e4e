// Reading DefineSprite bodies into movie clips: one clip per sprite, nested ones after their
// parent, the children written on without header or End tag, and bodies cut short or nested
// without end read without harm.

#include "CHalvane.h"
#include "corpus.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using tarvo::test::bytes;
using tarvo::test::concat;
using tarvo::test::tag;
using tarvo::test::u16le;
using writer_test::Bytes;

// Builds a DefineSprite body: the id and frame count as two little-endian 16-bit fields, the
// children appended unchanged, then an empty code-0 End record unless withEnd is false. For
// example, SpriteBody(5, 1, {tag(1, {})}, false) gives the 4-byte head followed only by the
// ShowFrame record.
Bytes SpriteBody(uint16_t id, uint16_t frames, const std::vector<Bytes>& children,
                 bool withEnd = true) {
    Bytes body = concat({u16le(id), u16le(frames)});
    for (const Bytes& child : children)
        body.insert(body.end(), child.begin(), child.end());
    return withEnd ? concat({body, tag(0, {})}) : body;
}

// Reduces a record list to its codes in list order, so that a clip's display list can be compared
// with a plain vector.
std::vector<uint16_t> Codes(const CHalvane::TagVector& records) {
    std::vector<uint16_t> codes;
    for (const tag_data_s* record : records)
        codes.push_back(record->code);
    return codes;
}

// Runs ParseSprites over one body and keeps its two results: the clips it makes, and the bytes it
// writes for their children. The destructor releases every clip it holds.
struct ParsedSprites {
    std::vector<sprite_tag_s*> clips;
    Bytes written;
    unsigned int writtenLength = 0;

    ParsedSprites(CHalvane& document, Bytes& body, unsigned short timelineId) {
        // The buffer is twice the body plus 64 bytes, so the children and any added records fit.
        // The returned pointer marks where writing stopped, and written copies exactly that range.
        std::vector<unsigned char> out(body.size() * 2 + 64);
        unsigned char* end =
            document.ParseSprites(&clips, body.data(), static_cast<unsigned>(body.size()),
                                  out.data(), timelineId, nullptr, &writtenLength);
        written.assign(out.data(), end);
    }
    // For each clip, the display records are freed one by one, then both list objects, then the
    // clip itself with free.
    ~ParsedSprites() {
        for (sprite_tag_s* clip : clips) {
            for (tag_data_s* record : *clip->displayList)
                CSWFInput::FreeTag(record);
            delete clip->displayList;
            delete clip->defineList;
            std::free(clip);
        }
    }
};

TEST(SpriteParsing, NestedSpritesBecomeClipsAndChildrenAreWrittenOn) {
    CHalvane document;
    // Registers a sound start for timeline 20 that refers to character 9, the id that the expected
    // soundStart record carries.
    document.AddSoundPlayStart(nullptr, 20, 9, 1, 0, 0, 0);
    const Bytes nested = SpriteBody(21, 1, {tag(9, bytes({1, 2, 3})), tag(1, {})});
    // The outer sprite 20 has two frames. The first holds a code-12 record, a StartSound of
    // character 9, and a ShowFrame. The second holds the nested sprite 21 and a ShowFrame.
    Bytes body = SpriteBody(20, 2,
                            {tag(12, bytes({0x07, 0x00})), tag(15, concat({u16le(9), bytes({0})})),
                             tag(1, {}), tag(39, nested), tag(1, {})});
    ParsedSprites parsed(document, body, 20);

    // Each sprite, nested ones too, becomes one clip, and the nested clip comes after its parent.
    ASSERT_EQ(parsed.clips.size(), 2u);
    const sprite_tag_s& outer = *parsed.clips[0];
    EXPECT_EQ(outer.code, 39);
    EXPECT_EQ(outer.id, 20);
    EXPECT_EQ(outer.frameCount, 2);
    // The outer display list keeps the code-39 record where it stood but has no StartSound (15).
    // No End record is stored.
    EXPECT_EQ(Codes(*outer.displayList), (std::vector<uint16_t>{12, 1, 39, 1}));
    // The nested sprite is not filed as a definition of its parent.
    EXPECT_TRUE(outer.defineList->empty());
    const sprite_tag_s& inner = *parsed.clips[1];
    EXPECT_EQ(inner.id, 21);
    EXPECT_EQ(inner.frameCount, 1);
    EXPECT_EQ(Codes(*inner.displayList), (std::vector<uint16_t>{9, 1}));

    // The sound start of the sprite's first frame stands before its ShowFrame; the loaded
    // StartSound is not copied.
    const Bytes soundStart = bytes({0xC5, 0x03, 9, 0, 0x10, 0, 0});
    // The nested sprite's children (9, 1) are written where its DefineSprite record stood, between
    // the outer first-frame children and the outer second ShowFrame. No head or End is written for
    // either sprite.
    EXPECT_EQ(parsed.written, concat({tag(12, bytes({0x07, 0x00})), soundStart, tag(1, {}),
                                      tag(9, bytes({1, 2, 3})), tag(1, {}), tag(1, {})}));
    // The reported length must agree with the span between the buffer start and the returned end
    // pointer.
    EXPECT_EQ(parsed.writtenLength, parsed.written.size());
}

// clips is the number of clips expected, and written is the exact byte string expected from the
// parse.
struct HostileCase {
    const char* name;
    Bytes body;
    size_t clips;
    Bytes written;
};

// The innermost sprite, with id levels + 1, is complete with its End. Each enclosing level wraps
// the body so far in a code-39 record and leaves out its own End. For levels = 2 this gives sprite
// 1 holding sprite 2, which holds sprite 3.
Bytes NestedWithoutEnd(int levels) {
    Bytes body = SpriteBody(static_cast<uint16_t>(levels + 1), 1, {tag(1, {})});
    for (int level = levels; level > 0; --level)
        body = SpriteBody(static_cast<uint16_t>(level), 1, {tag(39, body)}, false);
    return body;
}

// Concatenates count empty ShowFrame records.
Bytes ShowFrames(int count) {
    Bytes out;
    for (int i = 0; i < count; ++i)
        out = concat({out, tag(1, {})});
    return out;
}

// The first case has 3 bytes, one short of the 4-byte head, and still yields one clip with nothing
// written. In the next two cases, the only child written is the ShowFrame before the broken
// record. With 32 levels plus the innermost sprite, 33 clips come out and the innermost ShowFrame
// is written. At 40 levels the count stays at 33.
std::vector<HostileCase> HostileCases() {
    return {
        {"body shorter than its head", bytes({5, 0, 1}), 1, {}},
        {"child running past the body",
         concat({SpriteBody(5, 1, {tag(1, {})}, false), bytes({0x3F, 0x03, 0x10, 0, 0, 0, 1, 2})}),
         1, tag(1, {})},
        {"long header cut short",
         concat({SpriteBody(5, 1, {tag(1, {})}, false), bytes({0x3F, 0x03, 0x10})}), 1, tag(1, {})},
        // Clips are made down to the nesting limit; deeper sprites stay records of their parent.
        {"sprites nested without end", NestedWithoutEnd(40), 33, {}},
        {"sprites nested to the limit", NestedWithoutEnd(32), 33, ShowFrames(1)},
    };
}

TEST(SpriteParsing, HostileBodiesAreReadWithinTheirBytes) {
    for (HostileCase& c : HostileCases()) {
        SCOPED_TRACE(c.name);
        CHalvane document;
        // Each case gets a fresh document so that no state carries over from the case before.
        // Timeline 5 is used for all of them.
        ParsedSprites parsed(document, c.body, 5);
        EXPECT_EQ(parsed.clips.size(), c.clips);
        EXPECT_EQ(parsed.written, c.written);
    }
}

// Over the sprites of real movies: a sprite without nested sprites is read into one clip whose
// children are written exactly as the output writer rewrites its body, without head and End.
TEST(SpriteParsingCorpus, ClipsOfRealSpritesMatchTheirRewrittenBodies) {
    // Skips the test when no corpus is present.
    TARVO_REQUIRE_CORPUS();
    size_t sprites = 0;
    for (const char* folder : {"swf-tags", "avm1"}) {
        for (const auto& path : tarvo::test::corpusMovies(folder)) {
            SCOPED_TRACE(path.filename().string());
            writer_test::OpenedMovie opened(tarvo::test::readFile(path));
            if (!opened.opened)
                continue;
            CHalvane& document = opened.document;
            for (tag_data_s* sprite : *document.GetSpritesTagsPtr()) {
                // Only DefineSprite records with at least the 4-byte id and frame-count head are
                // read.
                if (sprite->code != 39 || sprite->length < 4)
                    continue;
                Bytes body(sprite->body, sprite->body + sprite->length);
                // The writer's output has the 4-byte head and the 2-byte End around the children,
                // unlike the parser's output.
                std::vector<unsigned char> rewritten(body.size() * 2 + 1024);
                unsigned int rewrittenLength = 0;
                document.WriteSpriteTagsToBuffer(body.data(), static_cast<unsigned>(body.size()),
                                                 rewritten.data(), sprite->characterId, nullptr,
                                                 &rewrittenLength);
                // The rewrite and the parse run on the same document. The skip state is reset
                // before the parse and again after it, so each pass starts alike.
                document.ResetSkipModeAllObjectCtrlTags(2);
                ParsedSprites parsed(document, body, sprite->characterId);
                document.ResetSkipModeAllObjectCtrlTags(2);
                ASSERT_FALSE(parsed.clips.empty());
                EXPECT_EQ(parsed.clips[0]->id, sprite->characterId);
                // Only sprites read into a single clip are compared. A nested sprite makes the
                // parse write its children inline.
                if (parsed.clips.size() != 1)
                    continue;
                // At least 6 bytes are needed so that stripping the 4-byte head and the 2-byte End
                // leaves a valid range.
                ASSERT_GE(rewrittenLength, 6u);
                EXPECT_EQ(parsed.written,
                          Bytes(rewritten.data() + 4, rewritten.data() + rewrittenLength - 2));
                ++sprites;
            }
        }
    }
    // Fails the test if the corpus held no sprite that reached the comparison.
    EXPECT_GT(sprites, 0u);
    std::printf("%zu sprites of the corpus read into clips\n", sprites);
}

} // namespace
