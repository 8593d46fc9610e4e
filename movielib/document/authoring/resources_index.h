#pragma once

// A merge looks every image and font of the merged movie up among those the document holds, to
// share the equal ones: scanned, that is quadratic in the number of images. While a merge runs,
// the image list is looked up through a hash of each image's data and the font list through its
// font names, both built at the first lookup and extended as the lists grow. The index lives in
// the document's reserved slot map for the length of one merge only: outside it the lists can be
// changed by anyone holding them, and the single lookups made there scan the list.

#include "SWFTagData.h"
#include "document/reserved_slots.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace resource_index {

using reserved_slots::ReservedSlots;
using TagList = std::vector<tag_data_s*>;
// The font name of a font record, or null when it has none.
using FontNameOf = std::function<const char*(tag_data_s*)>;

// Indexes the two lists of a document while it lives. A scope opened while another one runs
// leaves the index to the outer scope.
class MergeScope {
public:
    MergeScope(ReservedSlots* slots, const TagList* images, const TagList* fonts);
    ~MergeScope();
    MergeScope(const MergeScope&) = delete;
    MergeScope& operator=(const MergeScope&) = delete;

private:
    ReservedSlots* slots_;
    bool owner_;
};

// The data an image record is compared by: its loaded body after the sub-header; false when
// the record has none.
bool ImageDataOf(const tag_data_s* image, const uint8_t** data, uint32_t* size);

// What an image must share with another besides its data to be the same image: its tag code
// and the fields of its sub-header after the character id (format, width, height and
// colour-table size of a lossless image, the alpha offset of a JPEG with alpha, the coding and
// size of a device image).
struct ImageForm {
    uint16_t code = 0;
    const uint8_t* fields = nullptr;
    uint32_t fieldsSize = 0;
};

// The form of a record; false when its body holds no sub-header (a placeholder of the post
// area before its payload is read).
bool ImageFormOf(const tag_data_s* image, ImageForm* form);

// Whether a record has that form; a record without a form is not known to differ.
bool HasImageForm(const tag_data_s* image, const ImageForm& form);

// Whether a record's size agrees with width x height: a size of 0 on either side is not known
// and agrees with any.
bool ImageSizeAgrees(const tag_data_s* image, uint16_t width, uint16_t height);

// An image of the list that a lookup takes besides equal data.
using ImageMatch = std::function<bool(const tag_data_s*)>;

// The first image of the list whose data is exactly size bytes equal to data and that the match
// takes, null when none: through the index while a scope is open, else by a scan of the list.
tag_data_s* FindEqualImage(ReservedSlots* slots, const TagList* images, const uint8_t* data,
                           uint32_t size, const ImageMatch& match);

// With a scope open: the id of the first font of the list whose name equals name, 0 when none.
std::optional<uint16_t> FindFont(ReservedSlots* slots, const TagList* fonts, const char* name,
                                 const FontNameOf& nameOf);

} // namespace resource_index
