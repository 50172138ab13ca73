// EMBOSSA_ASAN is defined when the tests run under AddressSanitizer, whose
// shadow memory makes address-space limits (RLIMIT_AS) unusable: tests that
// starve a child of memory skip themselves there.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define EMBOSSA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EMBOSSA_ASAN 1
#endif
#endif
