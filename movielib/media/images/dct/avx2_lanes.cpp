// Detection, once per process, of the AVX2 lanes the image codecs may use.

#include "avx2_lanes.h"

namespace halvane::images {

bool hasAvx2() {
#if HALVANE_AVX2_LANES
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return supported;
#else
    return false;
#endif
}

} // namespace halvane::images
