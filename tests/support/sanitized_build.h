// Whether the code under test is built with AddressSanitizer. Its redzones around every
// local make each stack frame several times larger, so a recursion of a given depth needs
// several times the stack it needs in a plain build.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool ADDRESS_SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool ADDRESS_SANITIZED = true;
#else
inline constexpr bool ADDRESS_SANITIZED = false;
#endif
#else
inline constexpr bool ADDRESS_SANITIZED = false;
#endif
