#pragma once
// CR_ADDRESS_SANITIZER is 1 in a build under AddressSanitizer, whichever compiler made it (one
// names it with a macro, the other only answers a feature query).
#if defined(__SANITIZE_ADDRESS__)
#define CR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CR_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef CR_ADDRESS_SANITIZER
#define CR_ADDRESS_SANITIZER 0
#endif
