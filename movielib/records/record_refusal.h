#pragma once

// How a loader tells a record the reader refused from the end of the movie's data.

#include "CSWFInput.h"

#include <cstdint>

namespace record_refusal {

// The reader refuses a record it has no memory for by standing still at its start; at the end
// of the data or before a record cut short it stops elsewhere or with too little left.
inline bool RefusedAt(CSWFInput& reader, const uint8_t* recordStart) {
    return reader.GetInputBufferCurPtr() == recordStart && reader.GetRemainBytes() >= 2;
}

} // namespace record_refusal
