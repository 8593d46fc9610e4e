#pragma once

// The wider vector forms of the encoder are built where the compiler can target AVX2 function by
// function and the rest of the build has SSE2; they run only where the processor has AVX2. Only
// the functions marked HALVANE_AVX2 are built for it, and FMA stays off: no multiply and add are
// fused into one rounding, so the lanes round as the scalar and SSE2 code does.
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define HALVANE_AVX2_LANES 1
#define HALVANE_AVX2 __attribute__((target("avx2")))
#else
#define HALVANE_AVX2_LANES 0
#endif

namespace halvane::images {

// True when the processor runs the AVX2 forms, asked once.
bool hasAvx2();

} // namespace halvane::images
