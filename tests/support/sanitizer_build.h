#pragma once

// Whether this test program runs under AddressSanitizer, whose checks make timed work several
// times slower: time bounds that tell linear from quadratic work take that into account.

namespace tarvo::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

} // namespace tarvo::test
