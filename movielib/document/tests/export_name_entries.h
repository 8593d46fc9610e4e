#pragma once

// The export and class entries of written movies, the output forms they are written in, and
// the definitions whose names the writer does not write right after them.

#include "CHalvane.h"
#include "corpus.h"
#include "document/export_entries.h"
#include "document_fixtures.h"
#include "writer_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace export_name_test {

using tarvo::test::Bytes;

// (code, id, name) of every export and class entry, in the order the movie has them.
using NameEntry = std::tuple<uint16_t, uint16_t, std::string>;
using NameEntries = std::vector<NameEntry>;

struct OutputForm {
    const char* name;
    signed char toQXF;
    signed char compressed;
};

constexpr OutputForm kOutputForms[] = {
    {"SWF", 0, 0}, {"SWF compressed", 0, 1}, {"QXF", 1, 0}, {"QXF compressed", 1, 1}};

inline NameEntries NameEntriesOf(const writer_test::Movie& movie) {
    NameEntries entries;
    for (const writer_test::Record& record : movie.records) {
        if (record.code != 56 && record.code != 76)
            continue;
        for (const auto& [id, name] : export_entries::ReadEntries(
                 record.body.data(), static_cast<uint32_t>(record.body.size())))
            entries.emplace_back(record.code, id, std::string(name));
    }
    return entries;
}

inline NameEntries NameEntriesOf(const Bytes& written) {
    const writer_test::Movie movie = writer_test::ParseMovie(written);
    EXPECT_TRUE(movie.valid);
    return NameEntriesOf(movie);
}

// One write at the opened movie's version.
inline Bytes WrittenIn(CHalvane& document, const OutputForm& form) {
    return writer_test::Write(document, form.toQXF, form.compressed, 0, 0);
}

inline NameEntries WrittenNameEntries(CHalvane& document, const OutputForm& form) {
    return NameEntriesOf(WrittenIn(document, form));
}

inline Bytes NamesTag(uint16_t code, const std::vector<std::pair<uint16_t, const char*>>& entries) {
    Bytes body = tarvo::test::u16le(static_cast<uint16_t>(entries.size()));
    for (const auto& [id, name] : entries)
        body = tarvo::test::concat({body, tarvo::test::u16le(id), tarvo::test::cstring(name)});
    return tarvo::test::tag(code, body);
}

inline Bytes BinaryDataTag(uint16_t id) {
    return tarvo::test::tag(87, tarvo::test::concat({tarvo::test::u16le(id), tarvo::test::u32le(0),
                                                     tarvo::test::bytes({1, 2, 3})}));
}

inline Bytes Font4Tag(uint16_t id) {
    return tarvo::test::tag(91,
                            tarvo::test::concat({tarvo::test::u16le(id), tarvo::test::bytes({0}),
                                                 tarvo::test::cstring("Dummy")}));
}

// A DefineBitsJPEG4 of an empty JPEG stream and no alpha.
inline Bytes Jpeg4Tag(uint16_t id) {
    return tarvo::test::tag(
        90,
        tarvo::test::concat({tarvo::test::u16le(id), tarvo::test::u32le(4), tarvo::test::u16le(0),
                             tarvo::test::bytes({0xFF, 0xD8, 0xFF, 0xD9})}));
}

// Every real movie that opens: visit(its file name, its bytes, the document it opened into).
template <typename Visit> void ForEachOpenedCorpusMovie(Visit&& visit) {
    for (const char* folder : {"swf-tags", "avm1"}) {
        for (const auto& path : tarvo::test::corpusMovies(folder)) {
            const Bytes movie = tarvo::test::readFile(path);
            writer_test::OpenedMovie probe(movie);
            if (probe.opened)
                visit(path.filename().string(), movie, probe.document);
        }
    }
}

inline CHalvane::SymbolNameMap* MapOf(CHalvane& document, uint16_t code) {
    return code == 56 ? document.GetExportAssetsTagPtr() : document.GetSymbolClassTagPtr();
}

} // namespace export_name_test
