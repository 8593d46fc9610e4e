#pragma once

// The main-movie tags of an authored document written as SWF and as QXF, read back by the
// tests' own record walker, for the authoring tests that hold the written bytes against what
// they drew.

#include "writer_test_support.h"

#include <cstdint>
#include <vector>

namespace authoring_written {

using tarvo::test::Bytes;

struct WrittenForm {
    const char* name;
    signed char toQXF;
};

constexpr WrittenForm kWrittenForms[] = {{"SWF", 0}, {"QXF", 1}};

// Every main-movie tag of one write, up to the End tag; empty when the write failed.
inline std::vector<writer_test::Record> writtenTags(CHalvane& document, signed char toQXF) {
    const writer_test::Movie movie =
        writer_test::ParseMovie(writer_test::WriteAuthored(document, toQXF, {0, 0, 550, 400}));
    if (!movie.valid)
        return {};
    return movie.records;
}

// The bodies of the written tags with the code, in file order.
inline std::vector<Bytes> bodiesWithCode(const std::vector<writer_test::Record>& tags,
                                         uint16_t code) {
    std::vector<Bytes> bodies;
    for (const writer_test::Record& tag : tags)
        if (tag.code == code)
            bodies.push_back(tag.body);
    return bodies;
}

} // namespace authoring_written
