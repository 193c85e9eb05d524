#pragma once

// Whether this build runs under AddressSanitizer (gcc says so with a macro,
// clang through __has_feature): its shadow memory needs address space that
// limits and huge-page checks must leave alone.

namespace tl {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool built_with_address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool built_with_address_sanitizer = true;
#else
inline constexpr bool built_with_address_sanitizer = false;
#endif
#else
inline constexpr bool built_with_address_sanitizer = false;
#endif

} // namespace tl
