#pragma once

// Whether this build runs under the address sanitizer. Pools and arenas of
// our own hand out every block as an allocation of its own there, so that
// the sanitizer still checks each block's use and scans it for leaks.

#if defined(__SANITIZE_ADDRESS__)
#define QOR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QOR_ADDRESS_SANITIZER 1
#endif
#endif

namespace qor {

#if defined(QOR_ADDRESS_SANITIZER)
inline constexpr bool underAddressSanitizer = true;
#else
inline constexpr bool underAddressSanitizer = false;
#endif

} // namespace qor
