#pragma once

// The styles of an existing shape tag read back into a shape under construction, so that the
// shape can be drawn again with them; the outline of the tag is not read.

#include "CSWFInput.h"

#include <vector>

struct tag_data_s;

namespace shape_style_reader {

// Owns the shape it reads (and the fills of DefineShape4 line styles, which a line style does
// not own) until it goes out of scope.
class ParsedShape {
public:
    explicit ParsedShape(CSWFInput& lists);
    ~ParsedShape();
    ParsedShape(const ParsedShape&) = delete;
    ParsedShape& operator=(const ParsedShape&) = delete;

    // Reads the id, the bounds and both style arrays of a DefineShape, 2, 3 or 4 body; false
    // when the body ends inside them or holds a fill type no shape has.
    bool read(tag_data_s* tag);
    SWFShape_s* shape() { return &shape_; }

private:
    bool readFillStyles(CSWFInput& in, int version);
    bool readLineStyles(CSWFInput& in, int version);
    SWFFillStyle_s* readFillStyle(CSWFInput& in, int version);

    CSWFInput& lists_;
    SWFShape_s shape_{};
    std::vector<SWFFillStyle_s*> lineFills_;
};

} // namespace shape_style_reader
