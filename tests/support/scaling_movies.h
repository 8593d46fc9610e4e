#pragma once

// Movies whose opening files tens of thousands of records of one kind, each after a lookup among
// the records filed before it: what the scaling tests and the benchmark's scaling rows open.

#include "swf_builder.h"

#include <cstdint>

namespace tarvo::test {

// Frame numbers and character ids are 16 bits: counts stay below 65536.

// A sprite defined once, then frames frames that each place it at one depth and remove it: each
// removal closes the placement of the frame before.
Bytes placeAndRemoveMovie(unsigned frames);

// frames frames that each stop a device vibration that never started: each stop looks for a
// start through every earlier frame.
Bytes vibrationStopsMovie(unsigned frames);

// One ExportAssets tag that names the ids 1 to names, then gives the first name again in
// capitals to one more id: each name is checked, ignoring case, against those filed before it.
Bytes exportNamesMovie(uint16_t names);

} // namespace tarvo::test
