// Every corpus movie merged into a fresh document as a sprite and written: no tag names a
// character before the tag that defines it, where the movie written alone names none so.

#include "CHalvane.h"
#include "corpus.h"
#include "corpus_walk.h"
#include "movie_tags.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using tarvo::test::Bytes;
using tarvo::test::MovieTag;

uint16_t U16At(const Bytes& body, size_t at) {
    return at + 2 <= body.size() ? static_cast<uint16_t>(body[at] | body[at + 1] << 8) : 0;
}

// The offset after the NUL-terminated string at at.
size_t AfterString(const Bytes& body, size_t at) {
    while (at < body.size() && body[at] != 0)
        ++at;
    return at + 1;
}

// The ids of a list of u16 id and name entries starting at at (ExportAssets, SymbolClass,
// ImportAssets).
std::vector<uint16_t> NamedEntries(const Bytes& body, size_t at) {
    std::vector<uint16_t> ids;
    const unsigned count = U16At(body, at);
    at += 2;
    for (unsigned i = 0; i < count && at + 2 <= body.size(); ++i) {
        ids.push_back(U16At(body, at));
        at = AfterString(body, at + 2);
    }
    return ids;
}

// The offset after one SOUNDINFO record.
size_t AfterSoundInfo(const Bytes& body, size_t at) {
    if (at >= body.size())
        return at;
    const uint8_t flags = body[at++];
    at += (flags & 0x01 ? 4 : 0) + (flags & 0x02 ? 4 : 0) + (flags & 0x04 ? 2 : 0);
    if (flags & 0x08)
        at += at < body.size() ? 1 + 8u * body[at] : 0;
    return at;
}

std::vector<uint16_t> ButtonSoundIds(const Bytes& body) {
    std::vector<uint16_t> ids{U16At(body, 0)};
    size_t at = 2;
    for (int state = 0; state < 4 && at + 2 <= body.size(); ++state) {
        const uint16_t sound = U16At(body, at);
        at += 2;
        if (sound != 0) {
            ids.push_back(sound);
            at = AfterSoundInfo(body, at);
        }
    }
    return ids;
}

std::vector<uint16_t> PlacedId(const Bytes& body, bool third) {
    if (body.size() < 2)
        return {};
    const bool hasCharacter = body[0] & 0x02;
    size_t at = third ? 4 : 3;
    if (third) {
        const uint8_t flags2 = body[1];
        const bool hasClassName = flags2 & 0x08;
        const bool hasImage = flags2 & 0x10;
        if (hasClassName || (hasImage && hasCharacter))
            at = AfterString(body, at);
    }
    return hasCharacter && at + 2 <= body.size() ? std::vector<uint16_t>{U16At(body, at)}
                                                 : std::vector<uint16_t>{};
}

// The character ids a tag names without defining them.
std::vector<uint16_t> NamedIds(const MovieTag& tag) {
    switch (tag.code) {
    case 3:  // FreeCharacter
    case 4:  // PlaceObject
    case 5:  // RemoveObject
    case 13: // DefineFontInfo
    case 15: // StartSound
    case 23: // DefineButtonCxform
    case 40: // NameCharacter
    case 59: // DoInitAction
    case 61: // VideoFrame
    case 62: // DefineFontInfo2
    case 73: // DefineFontAlignZones
    case 74: // CSMTextSettings
    case 78: // DefineScalingGrid
    case 88: // DefineFontName
        return tag.body.size() >= 2 ? std::vector<uint16_t>{U16At(tag.body, 0)}
                                    : std::vector<uint16_t>{};
    case 17:
        return ButtonSoundIds(tag.body);
    case 26:
        return PlacedId(tag.body, false);
    case 70:
        return PlacedId(tag.body, true);
    case 56: // ExportAssets
    case 76: // SymbolClass; id 0 is the main timeline
        return NamedEntries(tag.body, 0);
    default:
        return {};
    }
}

std::vector<uint16_t> DefinedIds(const MovieTag& tag) {
    if (document_test::CreatesCharacter(tag.code) && tag.body.size() >= 2)
        return {U16At(tag.body, 0)};
    if (tag.code == 57) // ImportAssets: URL, then the entries
        return NamedEntries(tag.body, AfterString(tag.body, 0));
    if (tag.code == 71) // ImportAssets2: URL, two reserved bytes, then the entries
        return NamedEntries(tag.body, AfterString(tag.body, 0) + 2);
    return {};
}

// The first id that a tag names before the tag that defines it, sprites' children walked where
// their sprite stands; 0 when there is none.
uint16_t FirstUseBeforeDefinition(const Bytes& movie) {
    const std::vector<MovieTag> tags = tarvo::test::movieTags(movie);
    std::map<uint16_t, size_t> definedAt;
    for (size_t i = tags.size(); i-- > 0;)
        for (uint16_t id : DefinedIds(tags[i]))
            definedAt[id] = i;
    for (size_t i = 0; i < tags.size(); ++i) {
        for (uint16_t id : NamedIds(tags[i])) {
            auto definition = definedAt.find(id);
            if (id != 0 && definition != definedAt.end() && definition->second > i)
                return id;
        }
    }
    return 0;
}

Bytes WrittenAlone(const Bytes& movie) {
    writer_test::OpenedMovie opened(movie);
    if (!opened.opened)
        return {};
    return writer_test::Write(opened.document, 0, 0, 0, 8);
}

Bytes WrittenAsMergedSprite(const Bytes& movie) {
    FILE* file = std::tmpfile();
    if (!file)
        return {};
    std::fwrite(movie.data(), 1, movie.size(), file);
    std::rewind(file);
    CHalvane document;
    const unsigned merged = document.AddFileAsSubSprite(file);
    std::fclose(file);
    if (merged == 0)
        return {};
    return writer_test::WriteAuthored(document, 0, _VyRect{0, 0, 550, 400});
}

TEST(MergeAsSpriteCorpus, NoCharacterIsNamedBeforeItsDefinition) {
    TARVO_REQUIRE_CORPUS();
    std::string faults;
    unsigned checked = 0;
    for (const char* folder : {"swf-tags", "avm1"}) {
        for (const auto& path : tarvo::test::corpusMovies(folder)) {
            const Bytes movie = tarvo::test::readFile(path);
            const Bytes alone = WrittenAlone(movie);
            if (alone.empty() || FirstUseBeforeDefinition(alone) != 0)
                continue;
            const Bytes merged = WrittenAsMergedSprite(movie);
            if (merged.empty())
                continue;
            ++checked;
            if (const uint16_t id = FirstUseBeforeDefinition(merged))
                faults += " " + path.filename().string() + " (id " + std::to_string(id) + ")";
        }
    }
    EXPECT_GT(checked, 0u);
    EXPECT_TRUE(faults.empty()) << "named before their definition after the merge:" << faults;
}

} // namespace
