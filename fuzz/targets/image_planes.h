#pragma once

// The colour and alpha planes a decoder hands out: touched at the size it reports, then freed.

#include "fuzz_input.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace tarvo::fuzz {

struct DecodedPlanes {
    uint8_t* red = nullptr;
    uint8_t* green = nullptr;
    uint8_t* blue = nullptr;
    uint8_t* alpha = nullptr;
    uint8_t* pixels = nullptr;
    uint16_t width = 0;
    uint16_t height = 0;

    DecodedPlanes() = default;
    DecodedPlanes(const DecodedPlanes&) = delete;
    DecodedPlanes& operator=(const DecodedPlanes&) = delete;
    ~DecodedPlanes() {
        for (uint8_t* plane : {red, green, blue, alpha, pixels})
            std::free(plane);
    }

    void touchAll() const {
        const size_t samples = size_t{width} * height;
        for (const uint8_t* plane : {red, green, blue, alpha})
            touch(plane, plane ? samples : 0);
    }
};

} // namespace tarvo::fuzz
