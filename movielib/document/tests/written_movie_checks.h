#pragma once

// A written SWF or QXF movie read back by the tests' own record reader, sprites' children
// beside their sprite, and the checks every written movie must pass: characters defined once,
// on the main timeline, before every placement, button record and bitmap fill that refers to
// them; sprite bodies of sprite tags only.

#include "CSWFInput.h"
#include "authoring_shape_records.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace written_movie {

using tarvo::test::Bytes;

constexpr uint16_t kPlaceObject2 = 26;
constexpr uint16_t kDefineShape3 = 32;
constexpr uint16_t kDefineButton2 = 34;
constexpr uint16_t kDefineSprite = 39;

inline uint16_t U16At(const Bytes& body, size_t at) {
    return static_cast<uint16_t>(body[at] | body[at + 1] << 8);
}

// One written tag and the timeline it stands in: 0 for the main one, else the sprite's id.
struct WrittenTag {
    uint16_t timeline;
    uint16_t code;
    Bytes body;
};

struct WrittenMovie {
    bool valid = false;
    std::vector<WrittenTag> tags; // each sprite's children right after the sprite
};

// The tags of an SWF or QXF movie, read with the independent record reader.
inline WrittenMovie ReadWritten(const Bytes& file) {
    WrittenMovie out;
    const writer_test::Movie movie = writer_test::ParseMovie(file);
    out.valid = movie.valid;
    for (const writer_test::Record& record : movie.records) {
        out.tags.push_back({0, record.code, record.body});
        if (record.code != kDefineSprite || record.body.size() < 4)
            continue;
        std::vector<writer_test::Record> children;
        out.valid = writer_test::ReadRecords(record.body.data() + 4,
                                             record.body.data() + record.body.size(), &children) &&
                    out.valid;
        for (const writer_test::Record& child : children)
            out.tags.push_back({U16At(record.body, 0), child.code, child.body});
    }
    return out;
}

inline bool IsSpriteChild(uint16_t code) {
    static const std::set<uint16_t> kChildren = {0,  1,  4,  5,  12, 15, 18, 19,
                                                 26, 28, 43, 45, 61, 70, 89};
    return kChildren.count(code) != 0;
}

// The characters each tag refers to: placed, shown by a button record, or filled with.
inline std::vector<uint16_t> ReferencesOf(const WrittenTag& t) {
    std::vector<uint16_t> ids;
    if (t.code == kPlaceObject2) {
        const auto placed = authoring_shape_test::decodePlaceObject2(t.body);
        if (placed.id != 0)
            ids.push_back(placed.id);
    } else if (t.code == kDefineButton2) {
        for (const auto& record : authoring_shape_test::decodeButtonRecords(t.body))
            ids.push_back(record.first);
    } else if (t.code == kDefineShape3) {
        for (uint16_t bitmap : authoring_shape_test::decodeDefineShape3(t.body).bitmapFills)
            if (bitmap != 0xFFFF)
                ids.push_back(bitmap);
    }
    return ids;
}

// Checks what every written movie must hold. Returns the defining code of every character.
inline std::map<uint16_t, uint16_t> ExpectWellFormed(const WrittenMovie& movie) {
    EXPECT_TRUE(movie.valid);
    std::map<uint16_t, uint16_t> defined;
    for (const WrittenTag& t : movie.tags) {
        SCOPED_TRACE(testing::Message() << "tag " << t.code << " in timeline " << t.timeline);
        if (t.timeline != 0) {
            EXPECT_TRUE(IsSpriteChild(t.code)) << "no sprite may hold this tag";
        } else if (CSWFInput::IsDefineTag(static_cast<int16_t>(t.code)) && t.body.size() >= 2) {
            EXPECT_TRUE(defined.emplace(U16At(t.body, 0), t.code).second)
                << "character " << U16At(t.body, 0) << " defined twice";
        }
        for (uint16_t id : ReferencesOf(t))
            EXPECT_TRUE(defined.count(id)) << "refers to " << id;
    }
    return defined;
}

// A character that the movie defines is defined before any tag refers to it; a reference to a
// character the movie never defines (one removed from the document) shows nothing and passes.
inline void ExpectNoUseBeforeDefinition(const WrittenMovie& movie) {
    EXPECT_TRUE(movie.valid);
    std::map<uint16_t, size_t> definedAt;
    for (size_t i = 0; i < movie.tags.size(); ++i) {
        const WrittenTag& t = movie.tags[i];
        if (t.timeline == 0 && CSWFInput::IsDefineTag(static_cast<int16_t>(t.code)) &&
            t.body.size() >= 2)
            definedAt.emplace(U16At(t.body, 0), i);
    }
    for (size_t i = 0; i < movie.tags.size(); ++i) {
        for (uint16_t id : ReferencesOf(movie.tags[i])) {
            auto definition = definedAt.find(id);
            EXPECT_TRUE(definition == definedAt.end() || definition->second < i)
                << "tag " << i << " (code " << movie.tags[i].code << ") refers to " << id
                << ", defined only by tag " << definition->second;
        }
    }
}

} // namespace written_movie
